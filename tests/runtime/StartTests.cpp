/*
 * Runs the program's main entry on the fake windowing system and checks what a user would notice:
 * the exit status, the text on standard error, the message boxes and the windows left behind. Each
 * test chooses the header it passes and may tell the fake to refuse a window first. The last test
 * calls the fatal report directly to check its text conversion.
 */
#include "runtime/RuntimeFixture.h"

#include <cstdlib>

using namespace frt;

namespace {

class Start : public testing_support::RuntimeFixture {
protected:
    // Creates the run time without starting it, because main does the starting. form1 and
    // passwordWindow therefore stay null in these tests.
    void SetUp() override { createProgram(); }

    // Runs frtMain's work and returns the exit status, keeping what went to standard error.
    int runMain(Ref projectHeader)
    {
        ::testing::internal::CaptureStderr();
        int status = runtime->main(projectHeader);
        standardError = ::testing::internal::GetCapturedStderr();
        return status;
    }

    std::string standardError;
};

TEST_F(Start, AStartUpFormThatCannotBeBuiltIsReportedAndEndsTheProgramWithAFailure)
{
    // Has to be set before main runs, since main is what builds the window.
    ui.refusedWindow = "Form1";
    int status = runMain(runtime->program().project.projectHeader);
    EXPECT_NE(status, EXIT_SUCCESS);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"the window Form1 cannot be shown"), std::u16string::npos);
    EXPECT_EQ(ui.messageBoxes[0].title, u"Zudezuz");
    EXPECT_NE(standardError.find("the window Form1 cannot be shown"), std::string::npos) << standardError;
    EXPECT_EQ(ui.window("Form1"), nullptr);
}

TEST_F(Start, AnotherArgumentThanTheProjectHeaderIsRefused)
{
    Ref header = runtime->program().project.projectHeader;
    // Four bytes past the real header is an address that main must tell from the one in the loaded
    // project.
    int status = runMain(header + 4);
    EXPECT_NE(status, EXIT_SUCCESS);
    EXPECT_NE(standardError.find("not the project header " + hex(header)), std::string::npos) << standardError;
    EXPECT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_TRUE(ui.windows.empty()) << "nothing is built from a wrong start";
}

TEST_F(Start, TheProgramRunsOnceTheStartUpFormIsShown)
{
    EXPECT_EQ(runMain(runtime->program().project.projectHeader), EXIT_SUCCESS);
    EXPECT_TRUE(ui.messageBoxes.empty());
    ASSERT_NE(ui.window("Form1"), nullptr);
    EXPECT_TRUE(ui.window("Form1")->isShown());
}

} // namespace

namespace {

// The run time's messages are UTF-8, as the loader's are; one that quotes
// malformed bytes of a damaged image still shows, each such byte as U+FFFD.
TEST_F(Start, AMessageShowsItsUtf8TextAndMarksMalformedBytes)
{
    ::testing::internal::CaptureStderr();
    // FF cannot begin a sequence, and C3 needs a continuation byte but meets '!', so each is
    // marked alone and the '!' survives. Standard error gets the bytes as they are, plus a
    // newline.
    runtime->reportFatal("caf\xC3\xA9 \xF0\x9F\x98\x80 \xFF\xC3!");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "caf\xC3\xA9 \xF0\x9F\x98\x80 \xFF\xC3!\n");
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].prompt, u"caf\u00E9 \U0001F600 \uFFFD\uFFFD!");
    EXPECT_EQ(ui.messageBoxes[0].title, u"Zudezuz");
}

} // namespace
