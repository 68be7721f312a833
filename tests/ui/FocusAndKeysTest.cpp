/*
 * Drives the password window with simulated keys and mouse clicks, then checks the widgets and the
 * events the window raised. The window reports to passwordEvents, whose counts add up until
 * clear(), so a test that needs exact numbers for one action clears them just before it. Most
 * tests show the window first, because focus and painting depend on it being on screen.
 */
#include "WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace frt::ui::test {
namespace {

using FocusAndKeys = WindowFixture;

TEST_F(FocusAndKeys, FocusStartsInTheTextBoxAndTabGoesRound)
{
    FormWindow& window = passwordWindow();
    showAndWait(window);
    QLineEdit* textBox = window.textBox(txtPassword);
    QPushButton* button = window.button(cmdOK);
    EXPECT_EQ(QApplication::focusWidget(), textBox);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::GotFocus), 1u);

    // The key goes to whichever widget has the focus at that moment, so each step starts from
    // where the one before it ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::LostFocus), 1u);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::GotFocus), 1u);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), textBox);
    // The text box comes first in the order, so Backtab wraps round backwards to the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST_F(FocusAndKeys, EnterAndEscapeInTheTextBoxClickNothing)
{
    FormWindow& window = passwordWindow();
    showAndWait(window);
    QPushButton* button = window.button(cmdOK);
    // In a Qt dialog, Enter presses a default or auto-default button, even from another widget;
    // with both flags off it has nothing to press.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
    for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape })
        QTest::keyClick(window.textBox(txtPassword), key);
    // Delivers events still in the queue, so that a late click or unload would be counted before
    // the checks for none.
    QApplication::processEvents();
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::Click), 0u);
    EXPECT_TRUE(window.isShown());
    EXPECT_EQ(passwordEvents.count(formIndex, Event::Unload), 0u);
}

TEST_F(FocusAndKeys, TypingEditsTheTextAsTypedAndRaisesKeysAndChanges)
{
    FormWindow& window = passwordWindow();
    // Removes the design-time text, so that the box ends up holding just what is typed.
    ASSERT_TRUE(window.setText(txtPassword, u""));
    showAndWait(window);
    // Drops the events of the write above and of showing the window, which would otherwise spoil
    // the exact counts and the order checked below.
    passwordEvents.clear();
    QTest::keyClicks(window.textBox(txtPassword), "Mq7vRt2xLw");
    EXPECT_EQ(window.text(txtPassword), std::u16string(u"Mq7vRt2xLw"));
    // Ten characters give ten of each event; the capitals among them bring no separate KeyDown for
    // Shift.
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::Change), 10u);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::KeyDown), 10u);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::KeyPress), 10u);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::KeyUp), 10u);
    // Each key in its order: down, the character, the change it makes, up.
    const std::vector<std::pair<std::uint8_t, Event>> firstKey(passwordEvents.events.begin(),
        passwordEvents.events.begin() + 4);
    EXPECT_EQ(firstKey,
        (std::vector<std::pair<std::uint8_t, Event>> { { txtPassword, Event::KeyDown },
            { txtPassword, Event::KeyPress }, { txtPassword, Event::Change }, { txtPassword, Event::KeyUp } }));

    // Shift types no character: a KeyDown without a KeyPress.
    passwordEvents.clear();
    QTest::keyClick(window.textBox(txtPassword), Qt::Key_Shift);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::KeyDown), 1u);
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::KeyPress), 0u);
}

TEST_F(FocusAndKeys, TextIsReadAndWrittenCodeUnitForCodeUnit)
{
    FormWindow& window = passwordWindow();
    EXPECT_EQ(window.text(txtPassword), std::u16string(u"Text1")); // the design-time text
    // A byte order mark, a lone surrogate and a character outside ASCII survive unchanged.
    const std::u16string awkward { u'\xFEFF', u'a', u'\xD800', u'\x00E9', u'\x20AC' };
    passwordEvents.clear();
    ASSERT_TRUE(window.setText(txtPassword, awkward));
    EXPECT_EQ(window.text(txtPassword), awkward);
    // One write raises one change, however many code units it replaces.
    EXPECT_EQ(passwordEvents.count(txtPassword, Event::Change), 1u);
    ASSERT_TRUE(window.setText(txtPassword, u""));
    // An emptied text box still has a text, of length zero; nullopt is kept for elements that have
    // none.
    EXPECT_EQ(window.text(txtPassword), std::u16string());
    // A long text is kept whole: the description sets no limit.
    const std::u16string longText(40000, u'x');
    // QLineEdit's default limit is 32,767 characters, so a text of 40,000 would come back shorter
    // if that default were in force.
    ASSERT_TRUE(window.setText(txtPassword, longText));
    EXPECT_EQ(window.text(txtPassword), longText);

    // Elements that are no text box have no text.
    EXPECT_EQ(window.text(cmdOK), std::nullopt);
    // No element of this window has index 7, and that gives the same answer as an element without
    // text.
    EXPECT_EQ(window.text(7), std::nullopt);
    EXPECT_FALSE(window.setText(cmdOK, u"x"));
}

// The stored text is the box's text from the start, whenever its widget takes it: a write
// before the window shows changes it and raises one change, as a write to the widget does.
TEST_F(FocusAndKeys, TheStoredTextIsTheBoxsTextUntilAWriteReplacesIt)
{
    struct Case {
        const char* name;
        std::optional<std::u16string> writtenBeforeShow;
        std::u16string shown;
        // The number of Change events expected from the write and the showing together.
        std::size_t changes;
    };
    // Writing the text the box already holds raises no change, whereas emptying it raises one.
    for (const Case& c : { Case { "no write", std::nullopt, u"Text1", 0 }, Case { "emptied", u"", u"", 1 },
             Case { "same text", u"Text1", u"Text1", 0 } }) {
        SCOPED_TRACE(c.name);
        // Each case builds its own window, so it starts unshown and with the stored text, whatever
        // the case before it wrote.
        Result<std::unique_ptr<FormWindow>> built = FormWindow::create(zudezuz::passwordWindowDescription(), passwordEvents);
        ASSERT_TRUE(built) << built.error().message();
        FormWindow& window = **built;
        EXPECT_EQ(window.text(txtPassword), std::u16string(u"Text1"));
        // Cleared after building but before the write, so that a change raised while the window is
        // being shown counts as well.
        passwordEvents.clear();
        if (c.writtenBeforeShow) {
            ASSERT_TRUE(window.setText(txtPassword, *c.writtenBeforeShow));
        }
        EXPECT_EQ(window.text(txtPassword), c.shown);
        showAndWait(window);
        // Reads the widget directly as well, to prove that the text written before showing has
        // reached it.
        EXPECT_EQ(window.textBox(txtPassword)->text().toStdU16String(), c.shown);
        EXPECT_EQ(window.text(txtPassword), c.shown);
        EXPECT_EQ(passwordEvents.count(txtPassword, Event::Change), c.changes);
    }
}

TEST_F(FocusAndKeys, ButtonClicksAndKeysAreRaisedOnTheButton)
{
    FormWindow& window = passwordWindow();
    showAndWait(window);
    QPushButton* button = window.button(cmdOK);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::Click), 1u);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::MouseDown), 1u);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::MouseUp), 1u);
    button->setFocus();
    // Space clicks a focused push button when the key is released, so one press gives a KeyDown, a
    // KeyUp and a Click.
    QTest::keyClick(button, Qt::Key_Space);
    // The counts have not been cleared, so this is the mouse click plus the key's click.
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::Click), 2u);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::KeyDown), 1u);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::KeyUp), 1u);
    // A click on the bare client area is the form's.
    QTest::mouseClick(window.clientArea(), Qt::LeftButton, {}, QPoint(300, 3));
    // Both elements end at x = 296 (16 + 281 - 1), so the point (300, 3) lies beside them on the
    // form itself.
    EXPECT_EQ(passwordEvents.count(formIndex, Event::Click), 1u);
    EXPECT_EQ(passwordEvents.count(cmdOK, Event::Click), 2u);
}

TEST_F(FocusAndKeys, FormRaisesActivateResizeAndPaintWhenShown)
{
    FormWindow& window = passwordWindow();
    showAndWait(window);
    // Painting may come some time after the window is shown, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return passwordEvents.count(formIndex, Event::Paint) > 0; }));
    // At least one, not exactly one, since the windowing system may activate or resize a window
    // more than once while showing it.
    EXPECT_GE(passwordEvents.count(formIndex, Event::Activate), 1u);
    EXPECT_GE(passwordEvents.count(formIndex, Event::Resize), 1u);
}

} // namespace
} // namespace frt::ui::test
