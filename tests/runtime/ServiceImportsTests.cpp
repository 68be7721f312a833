// A handler reaches each service it calls through the image's import slot,
// so an image that does not import one of them, or imports an operation
// twice, does not start.
#include "runtime/RuntimeFixture.h"

using namespace frt;
using testing_support::programImage;
using testing_support::replaceBytes;

namespace {

struct ImportChange {
    const char* name;
    std::string_view from, to; // in the import names
    std::string refusal;       // a part of the error's text
};

void PrintTo(const ImportChange& change, std::ostream* out)
{
    *out << change.name;
}

class ServiceImports : public ::testing::TestWithParam<ImportChange> { };

TEST_P(ServiceImports, EachServiceThatAHandlerCallsIsImportedOnce)
{
    std::vector<std::uint8_t> file = programImage();
    replaceBytes(file, GetParam().from, GetParam().to);
    Result<LoadedProgram> program = loadProgram(file);
    ASSERT_TRUE(program) << "the loader binds every name of the run time: " << program.error().message();
    testing_support::FakeUi ui;
    auto runtime = Runtime::create(std::move(*program), zudezuz::nativeProcedures(), ui);
    ASSERT_FALSE(runtime) << "the image was accepted";
    EXPECT_NE(runtime.error().message().find(GetParam().refusal), std::string::npos)
        << "error was: " << runtime.error().message();
    EXPECT_EQ(runtime.error().kind, PositionKind::Address);
    EXPECT_TRUE(ui.windows.empty());
}

INSTANTIATE_TEST_SUITE_P(Changes, ServiceImports,
    ::testing::Values(
        // frtStrCmp is an operation of the run time, but no handler of the program calls it.
        ImportChange { "messageBoxImportedAsAnotherOperation", std::string_view("frtMsgBox\0", 10),
            std::string_view("frtStrCmp\0", 10), "cmdOK_Click calls frtMsgBox, which the image does not import" },
        ImportChange { "objectSetNotImported", std::string_view("frtObjSet\0", 10), std::string_view("frtStrCmp\0", 10),
            "calls frtObjSet, which the image does not import" },
        ImportChange { "newImportedTwice", std::string_view("frtMsgBox\0", 10), std::string_view("frtNew2\0\0\0", 10),
            "frtNew2 is imported at" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
