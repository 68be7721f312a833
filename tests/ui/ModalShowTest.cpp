/*
 * Checks showing and closing a FormWindow, modally and modelessly. showModal blocks until its
 * window is closed, so the modal tests make a ModalCloser first; its callback runs inside that
 * call, acts on the open window and closes it to let the call return. What happened is then read
 * from the window and from the fixture's event listeners, which keep adding events until a test
 * clears them.
 */
#include "ModalCloser.h"
#include "WindowFixture.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>

namespace frt::ui::test {
namespace {

using ModalShow = WindowFixture;

// A click as the window system delivers it to the window, so that Qt's modality
// applies to it (QTest's widget functions hand the events to the widget directly).
void userClick(QWidget& widget)
{
    // Null until the widget has a native window, so the window must have been shown before it is
    // clicked.
    QWindow* window = widget.window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, widget.mapTo(widget.window(), widget.rect().center()));
    QApplication::processEvents();
}

// Finds the item's place in the menu bar and clicks there. The event goes straight to the widget,
// so unlike userClick this does not test modality.
void clickMenuItem(FormWindow& window, std::uint8_t index)
{
    QAction* item = window.menuItem(index);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, window.menuBar()->actionGeometry(item).center());
}

TEST_F(ModalShow, ReturnsOnlyOnceTheWindowIsClosedAndBlocksTheOtherWindow)
{
    FormWindow& password = passwordWindow();
    showAndWait(password);
    QTest::keyClicks(password.textBox(txtPassword), "typed");
    userClick(*password.button(cmdOK)); // reaches the button while nothing is modal
    // Shows that userClick does reach the button, so that a count of 0 later means the click was
    // blocked and not missed.
    ASSERT_EQ(passwordEvents.count(cmdOK, Event::Click), 1u);
    passwordEvents.clear();
    FormWindow& picture = pictureWindow();
    QSignalSpy closed(&picture, &FormWindow::closed);

    bool sawItModal = false;
    // Not 0, so the later check fails if the callback never runs.
    std::size_t clicksWhileBlocked = 99;
    ModalCloser closer([&](QWidget* modal) {
        sawItModal = modal == &picture && picture.isShown() && picture.isModal();
        // The password window takes no input meanwhile.
        userClick(*password.button(cmdOK));
        clicksWhileBlocked = passwordEvents.count(cmdOK, Event::Click);
        picture.close();
    });
    picture.showModal();

    EXPECT_TRUE(closer.acted());
    EXPECT_TRUE(sawItModal);
    EXPECT_EQ(clicksWhileBlocked, 0u);
    EXPECT_FALSE(picture.isShown());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(pictureEvents.count(formIndex, Event::QueryUnload), 1u);
    EXPECT_EQ(pictureEvents.count(formIndex, Event::Unload), 1u);
    EXPECT_FALSE(picture.isModal()); // modal only while shown modally
    // Back in the password window, with its text as typed.
    EXPECT_EQ(password.text(txtPassword), std::u16string(u"Text1typed"));
    EXPECT_TRUE(password.isShown());
}

TEST_F(ModalShow, ALaterShowShowsTheSameWindowAgain)
{
    FormWindow& picture = pictureWindow();
    for (int round = 0; round < 2; ++round) {
        // A closer acts only once, so each round needs its own.
        ModalCloser closer(ModalCloser::close());
        picture.showModal();
        EXPECT_TRUE(closer.acted()) << "round " << round;
        EXPECT_FALSE(picture.isShown());
    }
    // The listener isn't cleared between rounds, so one unload per round gives 2.
    EXPECT_EQ(pictureEvents.count(formIndex, Event::Unload), 2u);
    // The same contents: the menu item and the picture are still there.
    EXPECT_NE(picture.menuItem(cool2), nullptr);
    EXPECT_EQ(picture.clientArea()->size(), QSize(699, 492));
}

TEST_F(ModalShow, ChoosingTheMenuItemRaisesClickAndNothingElse)
{
    FormWindow& picture = pictureWindow();
    bool stillShownAndModal = false;
    std::vector<std::pair<std::uint8_t, Event>> raisedByTheChoice;
    std::size_t topLevelsBefore = 0, topLevelsAfter = 0;
    ModalCloser closer([&](QWidget*) {
        // Drops the events raised by showing the window, which would otherwise count as results of
        // the choice.
        pictureEvents.clear();
        topLevelsBefore = static_cast<std::size_t>(QApplication::topLevelWidgets().size());
        clickMenuItem(picture, cool2);
        QApplication::processEvents();
        // Copied before close(), which raises events of its own: QueryUnload and Unload.
        raisedByTheChoice = pictureEvents.events;
        topLevelsAfter = static_cast<std::size_t>(QApplication::topLevelWidgets().size());
        stillShownAndModal = picture.isShown() && QApplication::activeModalWidget() == &picture;
        picture.close();
    });
    picture.showModal();
    ASSERT_TRUE(closer.acted());
    EXPECT_EQ(std::count(raisedByTheChoice.begin(), raisedByTheChoice.end(), std::pair { cool2, Event::Click }), 1);
    // A click may cause repaints, so Paint is accepted from any element, but Click only from
    // cool2.
    for (const auto& [index, event] : raisedByTheChoice)
        EXPECT_TRUE(event == Event::Click ? index == cool2 : event == Event::Paint)
            << "element " << int(index) << " event " << int(event);
    EXPECT_TRUE(stillShownAndModal);
    EXPECT_EQ(topLevelsAfter, topLevelsBefore); // no window or menu opened
}

TEST_F(ModalShow, ClosingAModelessWindowHidesItAndTellsSo)
{
    FormWindow& password = passwordWindow();
    showAndWait(password);
    QSignalSpy closed(&password, &FormWindow::closed);
    password.close();
    EXPECT_FALSE(password.isShown());
    EXPECT_EQ(closed.count(), 1);
    // Shown again to check that close() only hid the window: it comes back with its text.
    showAndWait(password);
    EXPECT_TRUE(password.isShown());
    EXPECT_EQ(password.text(txtPassword), std::u16string(u"Text1"));
    password.close();
}

} // namespace
} // namespace frt::ui::test
