#include "frt/runtime/Interfaces.h"
#include "frt/runtime/Services.h"
#include "runtime/RuntimeFixture.h"

using namespace frt;
using testing_support::FakeWindow;

namespace {

class PasswordGate : public testing_support::RuntimeFixture {
protected:
    void SetUp() override { startProgram(); }

    bool showedIncorrectPassword() const
    {
        return !ui.messageBoxes.empty() && ui.messageBoxes.back().prompt == u"Incorrect password";
    }

    // Nothing of a click is left held: only the run time's own holds remain.
    void expectNothingHeld() const
    {
        EXPECT_EQ(runtime->referenceCount(form1), 1u);
        EXPECT_EQ(runtime->referenceCount(textBoxElement()), 1u);
    }
};

TEST_F(PasswordGate, LoadEmptiesTheTextBoxBeforeTheWindowIsShown)
{
    EXPECT_EQ(typed(), u"");
    EXPECT_TRUE(passwordWindow->isShown());
    EXPECT_EQ(form2Slot(), 0u) << "the picture window exists only after the first match";
    EXPECT_EQ(ui.window("Form2"), nullptr);
}

TEST_F(PasswordGate, BothWindowsCarryTheImagesIcon)
{
    const std::vector<std::pair<int, int>> images = { { 32, 32 }, { 32, 32 }, { 16, 16 } };
    EXPECT_EQ(passwordWindow->icons, images);
    type(u"Zk0zJo6pUi");
    click();
    EXPECT_EQ(ui.window("Form2")->icons, images);
}

TEST_F(PasswordGate, ObjectTemporariesOwnTheirReferenceUntilFreed)
{
    Ref element = 0;
    Ref held = frtObjSet(&element, formElement(form1, "txtPassword"));
    EXPECT_EQ(held, element);
    EXPECT_EQ(runtime->referenceCount(element), 2u) << "the accessor's reference, owned by the temporary";
    Ref released = element;
    frtFreeObj(&element);
    EXPECT_EQ(element, 0u);
    EXPECT_EQ(runtime->referenceCount(released), 1u);
    frtFreeObj(&element); // an empty temporary stays empty
    EXPECT_EQ(element, 0u);
    EXPECT_EQ(runtime->referenceCount(released), 1u);
}

struct Mismatch {
    const char* name;
    std::u16string_view text;
};

void PrintTo(const Mismatch& mismatch, std::ostream* out)
{
    *out << mismatch.name;
}

class PasswordMismatch : public PasswordGate, public ::testing::WithParamInterface<Mismatch> { };

TEST_P(PasswordMismatch, ShowsTheMessageBoxAndNoPictureWindow)
{
    type(GetParam().text);
    click();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].prompt, u"Incorrect password");
    EXPECT_EQ(ui.messageBoxes[0].code, 16) << "one OK button and the critical icon";
    EXPECT_EQ(ui.messageBoxes[0].title, u"Zudezuz") << "an absent title gives the program's title";
    EXPECT_EQ(form2Slot(), 0u);
    EXPECT_EQ(ui.window("Form2"), nullptr);
    EXPECT_EQ(typed(), GetParam().text) << "the check never writes the text";
    expectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Texts, PasswordMismatch,
    ::testing::Values(Mismatch { "empty", u"" }, Mismatch { "oneLetterCase", u"zk0zJo6pUi" },
        Mismatch { "trailingBlank", u"Zk0zJo6pUi " }, Mismatch { "leadingBlank", u" Zk0zJo6pUi" },
        Mismatch { "firstNine", u"Zk0zJo6pU" }, Mismatch { "fullWidth", u"Ｚk0zJo6pUi" },
        Mismatch { "typedInUpperCase", u"ZK0ZJO6PUI" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PasswordGate, ExactPasswordShowsThePictureWindowModallyUntilItIsClosed)
{
    int showsSeen = 0;
    ui.onModalShow = [&](FakeWindow& window) {
        ++showsSeen;
        EXPECT_EQ(window.description().form.name, "Form2");
        EXPECT_TRUE(window.isShown());
        EXPECT_NE(form2Slot(), 0u) << "the slot is filled before the show";
    };
    type(u"Zk0zJo6pUi");
    click();
    EXPECT_EQ(showsSeen, 1) << "the click returns only after the modal show";
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(form2Slot(), runtime->instanceOf(1));
    EXPECT_FALSE(ui.window("Form2")->isShown());
    EXPECT_EQ(typed(), u"Zk0zJo6pUi");
    expectNothingHeld();
}

TEST_F(PasswordGate, EveryLaterMatchShowsTheSameInstanceAgain)
{
    type(u"Zk0zJo6pUi");
    click();
    Ref first = form2Slot();
    click();
    click();
    EXPECT_EQ(form2Slot(), first);
    EXPECT_EQ(ui.windows.size(), 2u) << "one password window and one picture window";
    EXPECT_EQ(ui.window("Form2")->modalShows, 3);
}

TEST_F(PasswordGate, MismatchAfterAMatchShowsOnlyTheBox)
{
    type(u"Zk0zJo6pUi");
    click();
    Ref instance = form2Slot();
    type(u"nope");
    click();
    EXPECT_TRUE(showedIncorrectPassword());
    EXPECT_EQ(ui.window("Form2")->modalShows, 1);
    EXPECT_EQ(form2Slot(), instance);
}

TEST_F(PasswordGate, HowTheBoxIsDismissedDoesNotMatter)
{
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
    type(u"Zk0zJo6pUi");
    runtime->injectFault(FaultPoint::TextRead, static_cast<Status>(0x800A0005u));
    click();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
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
    type(u"Zk0zJo6pUi");
    runtime->injectFault(FaultPoint::Show, static_cast<Status>(0x80004005u));
    click();
    Ref instance = form2Slot();
    EXPECT_NE(instance, 0u);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"0x80004005"), std::u16string::npos);
    EXPECT_EQ(ui.window("Form2")->modalShows, 0);
    expectNothingHeld();
    click();
    EXPECT_EQ(form2Slot(), instance) << "no second instance";
    EXPECT_EQ(ui.window("Form2")->modalShows, 1);
}

class FailingLoad : public testing_support::RuntimeFixture { };

TEST_F(FailingLoad, FailedTextWriteReleasesTheElementAndTheProgramGoesOn)
{
    auto created = Runtime::create(testing_support::loadOrFail(testing_support::programImage()),
        zudezuz::nativeProcedures(), ui);
    ASSERT_TRUE(created);
    runtime = std::move(*created);
    runtime->injectFault(FaultPoint::TextWrite, static_cast<Status>(0x800A017Cu));
    runtime->start();
    form1 = runtime->instanceOf(0);
    passwordWindow = ui.window("Form1");
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"0x800A017C"), std::u16string::npos);
    EXPECT_EQ(ui.messageBoxes[0].title, u"Zudezuz");
    EXPECT_EQ(typed(), u"Text1") << "the write failed, so the design-time text stays";
    EXPECT_EQ(runtime->referenceCount(textBoxElement()), 1u);
    EXPECT_EQ(runtime->referenceCount(form1), 1u);
    EXPECT_TRUE(passwordWindow->isShown());
}

} // namespace
