/*
 * Plays the user of the password window against a fake user interface: a test types a text, clicks
 * the button, and then looks at the message boxes, the windows and the slot that keeps the picture
 * window's instance. The fixture starts the program first, so the load handler has already run
 * when a test begins. Several tests also check that a click leaves no references held, including
 * after an injected fault. The load fault has its own fixture, because it must be set between
 * creation and start-up.
 */
#include "frt/runtime/Interfaces.h"
#include "frt/runtime/Services.h"
#include "runtime/RuntimeFixture.h"

using namespace frt;
using testing_support::FakeWindow;

namespace {

class PasswordGate : public testing_support::RuntimeFixture {
protected:
    void SetUp() override { startProgram(); }

    // Looks only at the latest box, so earlier boxes do not count. The test for an empty list
    // comes first because back() needs an element.
    bool showedIncorrectPassword() const
    {
        return !ui.messageBoxes.empty() && ui.messageBoxes.back().prompt == u"Incorrect password";
    }

    // Nothing of a click is left held: only the run time's own holds remain.
    void expectNothingHeld() const
    {
        EXPECT_EQ(runtime->holds(form1), 0u);
        EXPECT_EQ(runtime->holds(textBoxElement()), 0u);
    }
};

TEST_F(PasswordGate, LoadEmptiesTheTextBoxBeforeTheWindowIsShown)
{
    EXPECT_EQ(typed(), u"");
    EXPECT_TRUE(passwordWindow->isShown());
    EXPECT_EQ(form2Slot(), 0u) << "the picture window exists only after the first match";
    EXPECT_EQ(pictureWindow(), nullptr);
}

TEST_F(PasswordGate, BothWindowsCarryTheImagesIcon)
{
    // Width and height of each icon image, in the order the window received them; the repeated 32
    // by 32 pair stands for two separate images.
    const std::vector<std::pair<int, int>> images = { { 32, 32 }, { 32, 32 }, { 16, 16 } };
    EXPECT_EQ(passwordWindow->icons, images);
    // The picture window does not exist before the first match, so a match is needed before its
    // icons can be compared.
    typePassword();
    click();
    ASSERT_NE(pictureWindow(), nullptr);
    EXPECT_EQ(pictureWindow()->icons, images);
}

TEST_F(PasswordGate, ObjectTemporariesOwnTheirReferenceUntilFreed)
{
    Ref element = 0;
    // The accessor returns a reference that is already counted, and the temporary takes it over
    // without adding another: the count is 1, not 2.
    Ref held = frtObjSet(&element, formElement(form1, "txtPassword"));
    EXPECT_EQ(held, element);
    EXPECT_EQ(runtime->holds(element), 1u) << "the accessor's reference, owned by the temporary";
    // Freeing sets the temporary to 0, so its value is kept here to ask for the count afterwards.
    Ref released = element;
    frtFreeObj(&element);
    EXPECT_EQ(element, 0u);
    EXPECT_EQ(runtime->holds(released), 0u);
    frtFreeObj(&element); // an empty temporary stays empty
    EXPECT_EQ(element, 0u);
    EXPECT_EQ(runtime->holds(released), 0u);
}

// A text that differs from the expected password, made from it.
struct Mismatch {
    const char* name;
    // Takes the password by value, so a variant can edit its own copy. The lambdas in the table
    // capture nothing and therefore convert to this plain function pointer.
    std::u16string (*from)(std::u16string password);
};

void PrintTo(const Mismatch& mismatch, std::ostream* out)
{
    *out << mismatch.name;
}

// Switches ASCII letters only, whose two cases lie 0x20 apart: 'a' is 0x61 and 'A' is 0x41.
// Another unit comes back unchanged, so a result that differs from its input marks a letter.
char16_t otherCase(char16_t unit)
{
    if (unit >= u'a' && unit <= u'z')
        return static_cast<char16_t>(unit - 0x20);
    if (unit >= u'A' && unit <= u'Z')
        return static_cast<char16_t>(unit + 0x20);
    return unit;
}

class PasswordMismatch : public PasswordGate, public ::testing::WithParamInterface<Mismatch> { };

TEST_P(PasswordMismatch, ShowsTheMessageBoxAndNoPictureWindow)
{
    const std::u16string text = GetParam().from(testing_support::expectedPassword());
    // A variant can equal the password, for example when a password without letters has its case
    // switched. The click would then be a match, so the test is skipped.
    if (text == testing_support::expectedPassword())
        GTEST_SKIP() << "this setting of the password has no such variant";
    type(text);
    click();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].prompt, u"Incorrect password");
    EXPECT_EQ(ui.messageBoxes[0].code, 16) << "one OK button and the critical icon";
    EXPECT_EQ(ui.messageBoxes[0].title, u"Zudezuz") << "an absent title gives the program's title";
    EXPECT_EQ(form2Slot(), 0u);
    EXPECT_EQ(pictureWindow(), nullptr);
    EXPECT_EQ(typed(), text) << "the check never writes the text";
    expectNothingHeld();
}

// Each variant is close to the password, so a comparison that ignores case, blanks, width or
// length would wrongly accept one. In trailingNul a single character is added, which makes the
// string one unit longer; adding a literal would stop at the zero and add nothing.
INSTANTIATE_TEST_SUITE_P(Texts, PasswordMismatch,
    ::testing::Values(Mismatch { "empty", [](std::u16string) { return std::u16string(); } },
        Mismatch { "oneLetterCase",
            [](std::u16string p) {
                for (char16_t& unit : p)
                    if (otherCase(unit) != unit) {
                        // Changes the first letter only and stops, so the rest of the password
                        // still matches exactly.
                        unit = otherCase(unit);
                        break;
                    }
                return p;
            } },
        Mismatch { "trailingBlank", [](std::u16string p) { return p + u" "; } },
        Mismatch { "leadingBlank", [](std::u16string p) { return u" " + p; } },
        Mismatch { "lastCharacterMissing", [](std::u16string p) { return p.empty() ? p : p.substr(0, p.size() - 1); } },
        Mismatch { "fullWidthFirstLetter",
            [](std::u16string p) {
                // Only the visible ASCII characters 0x21 to 0x7E have such a form. 'A', 0x41,
                // becomes 0xFF21.
                if (!p.empty() && p[0] > 0x20 && p[0] < 0x7F)
                    p[0] = static_cast<char16_t>(p[0] - 0x20 + 0xFF00); // the full-width form of an ASCII character
                return p;
            } },
        Mismatch { "trailingNul", [](std::u16string p) { return p + u'\0'; } },
        Mismatch { "everyLetterInTheOtherCase",
            [](std::u16string p) {
                for (char16_t& unit : p)
                    unit = otherCase(unit);
                return p;
            } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PasswordGate, ExactPasswordShowsThePictureWindowModallyUntilItIsClosed)
{
    int showsSeen = 0;
    // Runs inside click(), while the window is modal. It sees a state that is over once the click
    // returns: the window is shown here and hidden in the check below.
    ui.onModalShow = [&](FakeWindow& window) {
        ++showsSeen;
        EXPECT_EQ(window.description().form.name, "Form2");
        EXPECT_TRUE(window.isShown());
        EXPECT_NE(form2Slot(), 0u) << "the slot is filled before the show";
    };
    typePassword();
    click();
    EXPECT_EQ(showsSeen, 1) << "the click returns only after the modal show";
    EXPECT_TRUE(ui.messageBoxes.empty());
    // Index 1 is Form2, so the slot must hold the very instance that the run time keeps for that
    // form.
    EXPECT_EQ(form2Slot(), runtime->instanceOf(1));
    ASSERT_NE(pictureWindow(), nullptr);
    EXPECT_FALSE(pictureWindow()->isShown());
    EXPECT_EQ(typed(), testing_support::expectedPassword());
    expectNothingHeld();
}

TEST_F(PasswordGate, EveryLaterMatchShowsTheSameInstanceAgain)
{
    typePassword();
    click();
    Ref first = form2Slot();
    // The text box still holds the password, so clicking again is another match without typing.
    click();
    click();
    EXPECT_EQ(form2Slot(), first);
    EXPECT_EQ(ui.windows.size(), 2u) << "one password window and one picture window";
    ASSERT_NE(pictureWindow(), nullptr);
    EXPECT_EQ(pictureWindow()->modalShows, 3);
}

TEST_F(PasswordGate, MismatchAfterAMatchShowsOnlyTheBox)
{
    typePassword();
    click();
    Ref instance = form2Slot();
    // The instance from the first match stays in its slot, and the show count stays at 1, so the
    // mismatch neither discards the window nor shows it again.
    type(u"nope");
    click();
    EXPECT_TRUE(showedIncorrectPassword());
    ASSERT_NE(pictureWindow(), nullptr);
    EXPECT_EQ(pictureWindow()->modalShows, 1);
    EXPECT_EQ(form2Slot(), instance);
}

TEST_F(PasswordGate, HowTheBoxIsDismissedDoesNotMatter)
{
    // The boxes add up over the three rounds, which is why three are expected after the loop.
    for (std::int32_t answer : { 1, 2, 0 }) {
        ui.answer = answer;
        type(u"wrong");
        click();
        EXPECT_TRUE(showedIncorrectPassword());
        EXPECT_EQ(typed(), u"wrong");
    }
    EXPECT_EQ(ui.messageBoxes.size(), 3u);
    expectNothingHeld();
}

TEST_F(PasswordGate, FailedTextReadShowsTheErrorAndNeitherBoxNorWindow)
{
    typePassword();
    // The fault strikes one read only: the second click below, with the same text and no new
    // fault, succeeds.
    runtime->injectFault(FaultPoint::TextRead, static_cast<Status>(0x800A0005u));
    click();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    // The status is looked for inside the prompt, so the wording around it is left open.
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"0x800A0005"), std::u16string::npos)
        << "the run-time error names its status";
    EXPECT_FALSE(showedIncorrectPassword());
    EXPECT_EQ(form2Slot(), 0u);
    expectNothingHeld();
    // The program goes on: the next click works.
    click();
    EXPECT_NE(form2Slot(), 0u);
}

TEST_F(PasswordGate, FailedShowKeepsTheInstanceInTheSlot)
{
    typePassword();
    runtime->injectFault(FaultPoint::Show, static_cast<Status>(0x80004005u));
    click();
    // The instance is stored before the show is tried, so a failed show leaves it in the slot and
    // the next click uses it again.
    Ref instance = form2Slot();
    EXPECT_NE(instance, 0u);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"0x80004005"), std::u16string::npos);
    ASSERT_NE(pictureWindow(), nullptr);
    EXPECT_EQ(pictureWindow()->modalShows, 0);
    expectNothingHeld();
    click();
    EXPECT_EQ(form2Slot(), instance) << "no second instance";
    EXPECT_EQ(pictureWindow()->modalShows, 1);
}

// Does not derive from PasswordGate, whose SetUp would already have run the load handler before a
// fault could be set.
class FailingLoad : public testing_support::RuntimeFixture { };

TEST_F(FailingLoad, FailedTextWriteReleasesTheElementAndTheProgramGoesOn)
{
    createProgram();
    ASSERT_TRUE(runtime);
    // Has to stand between creation and start-up: the run time must exist to take the fault, and
    // the load handler writes the text during start-up.
    runtime->injectFault(FaultPoint::TextWrite, static_cast<Status>(0x800A017Cu));
    runStartUp();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"0x800A017C"), std::u16string::npos);
    EXPECT_EQ(ui.messageBoxes[0].title, u"Zudezuz");
    EXPECT_EQ(typed(), u"Text1") << "the write failed, so the design-time text stays";
    EXPECT_EQ(runtime->holds(textBoxElement()), 0u);
    EXPECT_EQ(runtime->holds(form1), 0u);
    EXPECT_TRUE(passwordWindow->isShown());
}

} // namespace
