/*
 * Checks showMessageBox through the dialog it opens and the number it returns. The call blocks
 * while the box is up, so a ModalCloser made beforehand answers the box from a timer that fires
 * inside the call. Where a test needs the box's contents, the closer's callback copies them into
 * locals before answering, and the expectations on them run once the call is back.
 */
#include "ModalCloser.h"

#include "frt/ui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace frt::ui::test {
namespace {

using SB = QMessageBox::StandardButton;

TEST(MessageBox, Code16ShowsOneOkButtonTheCriticalIconAndTheTitle)
{
    // Filled in by the callback while the box is up. The start values of the icon, modality and
    // button differ from the expected ones, so a callback that didn't run can't pass.
    QString title, text;
    QList<QAbstractButton*> buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    SB okButton = SB::NoButton;
    ModalCloser closer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons();
        icon = box->icon();
        modality = box->windowModality();
        // front() needs a non-empty list. The button is looked up here because the pointers belong
        // to the box; after the call only the list's size is read.
        if (buttons.size() == 1)
            okButton = box->standardButton(buttons.front());
        ModalCloser::press(SB::Ok)(modal);
    });
    const std::int32_t answer = showMessageBox(u"Incorrect password", 16, u"Zudezuz");
    ASSERT_TRUE(closer.acted());
    EXPECT_EQ(answer, MessageBoxAnswer::Ok);
    EXPECT_EQ(title, "Zudezuz");
    EXPECT_EQ(text, "Incorrect password");
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_EQ(okButton, SB::Ok);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

// One row of the table. In a code the low part picks the buttons and the multiple of 16 the icon:
// 2 | 48 is Abort, Retry, Ignore with the warning icon.
struct AnswerCase {
    std::int32_t code;
    QList<SB> buttons; // in the order shown
    QMessageBox::Icon icon;
    SB pressed;        // NoButton: Escape
    std::int32_t answer;
};

TEST(MessageBox, EachCodeShowsItsButtonsAndIconAndReturnsTheStandardAnswer)
{
    // The NoButton rows show that Escape's answer depends on the button set: 1 with Ok alone, 2
    // where there is a Cancel, 3 for Abort, Retry, Ignore and 7 for Yes, No.
    const AnswerCase cases[] = {
        { 0, { SB::Ok }, QMessageBox::NoIcon, SB::Ok, 1 },
        { 16, { SB::Ok }, QMessageBox::Critical, SB::NoButton, 1 },
        { 1 | 32, { SB::Ok, SB::Cancel }, QMessageBox::Question, SB::Cancel, 2 },
        { 1, { SB::Ok, SB::Cancel }, QMessageBox::NoIcon, SB::NoButton, 2 },
        { 2 | 48, { SB::Abort, SB::Retry, SB::Ignore }, QMessageBox::Warning, SB::Ignore, 5 },
        { 2, { SB::Abort, SB::Retry, SB::Ignore }, QMessageBox::NoIcon, SB::Retry, 4 },
        { 2, { SB::Abort, SB::Retry, SB::Ignore }, QMessageBox::NoIcon, SB::NoButton, 3 },
        { 3 | 64, { SB::Yes, SB::No, SB::Cancel }, QMessageBox::Information, SB::Yes, 6 },
        { 3, { SB::Yes, SB::No, SB::Cancel }, QMessageBox::NoIcon, SB::NoButton, 2 },
        { 4, { SB::Yes, SB::No }, QMessageBox::NoIcon, SB::No, 7 },
        { 4, { SB::Yes, SB::No }, QMessageBox::NoIcon, SB::NoButton, 7 },
        { 5, { SB::Retry, SB::Cancel }, QMessageBox::NoIcon, SB::Retry, 4 },
        { 5, { SB::Retry, SB::Cancel }, QMessageBox::NoIcon, SB::NoButton, 2 },
    };
    for (const AnswerCase& c : cases) {
        QList<SB> shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalCloser closer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                shown.push_back(box->standardButton(button));
            icon = box->icon();
            if (c.pressed == SB::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                ModalCloser::press(c.pressed)(box);
        });
        const std::int32_t answer = showMessageBox(u"prompt", c.code, u"title");
        ASSERT_TRUE(closer.acted()) << "code " << c.code;
        EXPECT_EQ(answer, c.answer) << "code " << c.code;
        // Both lists are sorted by enum value, so this compares which buttons appear and not their
        // order, which a dialog's layout may change.
        std::sort(shown.begin(), shown.end());
        QList<SB> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << "code " << c.code;
        EXPECT_EQ(icon, c.icon) << "code " << c.code;
    }
}

TEST(MessageBox, TheCloseBoxGivesTheCancelLikeAnswer)
{
    for (auto [code, answer] : { std::pair { 0, 1 }, std::pair { 1, 2 }, std::pair { 4, 7 } }) {
        ModalCloser closer(ModalCloser::close());
        EXPECT_EQ(showMessageBox(u"prompt", code, u"title"), answer) << "code " << code;
        EXPECT_TRUE(closer.acted());
    }
}

TEST(MessageBox, TheDefaultButtonFollowsTheCode)
{
    SB defaultButton = SB::NoButton;
    ModalCloser closer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        defaultButton = box->standardButton(box->defaultButton());
        // Return triggers the default button, so the answer depends on it too: 3 gives Yes, No,
        // Cancel and 0x100 moves the default to the second, No.
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(showMessageBox(u"prompt", 3 | 0x100, u"title"), MessageBoxAnswer::No);
    EXPECT_EQ(defaultButton, SB::No);
}

} // namespace
} // namespace frt::ui::test
