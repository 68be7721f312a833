#include "frt/records/RecordLayout.h"
#include "frt/runtime/Runtime.h"
#include "runtime/ProgramImageFixture.h"
#include "support/FakeUi.h"
#include "zudezuz/Handlers.h"

#include <algorithm>
#include <functional>

using namespace frt;
using namespace frt::records;
using testing_support::intact;
using testing_support::patch32;
using testing_support::programImage;

namespace {

using File = std::vector<std::uint8_t>;


std::uint32_t wordAt(Ref address)
{
    return *intact().memory.read32(address);
}

void replaceText(File& file, std::string_view from, std::string_view to)
{
    auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
    ASSERT_NE(at, file.end());
    std::copy(to.begin(), to.end(), at);
}

struct Fault {
    const char* name;
    std::function<void(File&)> breakIt;
    const char* expected; // a part of the error's text
};

void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class BrokenImage : public ::testing::TestWithParam<Fault> { };

// Each fault stops the program before it starts, with its own error: either
// the loader's or the binding of handlers to the image.
TEST_P(BrokenImage, IsRefusedWithItsOwnError)
{
    File file = programImage();
    GetParam().breakIt(file);
    std::string error;
    Result<LoadedProgram> program = loadProgram(file);
    if (!program) {
        error = program.error().message();
    } else {
        testing_support::FakeUi ui;
        auto runtime = Runtime::create(std::move(*program), zudezuz::nativeProcedures(), ui);
        ASSERT_FALSE(runtime) << "the broken image was accepted";
        error = runtime.error().message();
    }
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << "error was: " << error;
}

const Ref header = intact().project.projectHeader;
const FormInfo& form1 = intact().project.forms[0];
const FormInfo& form2 = intact().project.forms[1];
const ElementInfo& cmdOK = form1.elements[1];
const ElementInfo& form1Form = form1.elements[2];
const Ref cmdOKEntry = wordAt(cmdOK.eventTable + EventTable::events);

INSTANTIATE_TEST_SUITE_P(Faults, BrokenImage,
    ::testing::Values(
        Fault { "truncated", [](File& f) { f.resize(300); }, "" },
        Fault { "badDosMagic", [](File& f) { f[0] = 'X'; }, "MZ" },
        Fault { "headerMagic", [](File& f) { patch32(f, header, 0x12345678); }, "project header: bad magic" },
        Fault { "startupProcedure", [](File& f) { patch32(f, header + ProjectHeader::startupProcedure.offset, header); },
            "start-up procedure" },
        Fault { "formId",
            [](File& f) { patch32(f, wordAt(header + ProjectHeader::formsTable) + 80 + FormsTableEntry::formId, 0); },
            "forms table entry 1: form id" },
        Fault { "streamSize",
            [](File& f) { patch32(f, wordAt(header + ProjectHeader::formsTable) + FormsTableEntry::streamSize, 307); },
            "stream of Form1" },
        Fault { "streamOutsideImage",
            [](File& f) { patch32(f, wordAt(header + ProjectHeader::formsTable) + FormsTableEntry::stream, 0x00100000); },
            "stream of 308 bytes lies outside the image" },
        Fault { "typeIdentifier",
            [](File& f) { patch32(f, wordAt(header + ProjectHeader::formsTable) + FormsTableEntry::typeIdentifier, 0); },
            "type identifier differs" },
        Fault { "objectCount",
            [](File& f) {
                Ref table = wordAt(wordAt(header + ProjectHeader::projectInformation) + ProjectInformation::objectTable);
                patch32(f, table + ObjectTable::objectCount, 3 | 2 << 16);
            },
            "object table: object count" },
        Fault { "referenceOutsideImage",
            [](File& f) { patch32(f, header + ProjectHeader::projectInformation, 0x7FFF0000); },
            "project information of 572 bytes lies outside the image" },
        Fault { "eventCount", [](File& f) { patch32(f, cmdOK.record, 0x40 | 18 << 16); }, "event count 18" },
        Fault { "sinkPosition", [](File& f) { patch32(f, cmdOK.record + ElementRecord::sinkPosition, 0x3C); },
            "is not 0x34 + 4 x its place" },
        Fault { "sinkOutsideInstance",
            [](File& f) {
                patch32(f, wordAt(form1.objectRecord + ObjectRecord::privateObjectDescriptor) + PrivateObjectDescriptor::instanceSize, 60);
                Ref sizeRecord = wordAt(wordAt(wordAt(wordAt(header + ProjectHeader::projectInformation)
                                                       + ProjectInformation::objectTable)
                                                   + ObjectTable::objectDescriptors)
                    + ObjectDescriptor::instanceSizeRecord);
                patch32(f, sizeRecord, 12 | 60 << 16);
            },
            "lies outside the instance of 60 bytes" },
        Fault { "entryConstant", [](File& f) { patch32(f, cmdOKEntry + EventEntry::constant, 0x38); },
            "subtracts 0x38, not the sink position - 1 (0x37)" },
        Fault { "notAnEventEntry",
            [](File& f) { patch32(f, cmdOK.eventTable + EventTable::events + 4, header); },
            "cmdOK event 1: bytes at this address are not an event entry" },
        Fault { "jumpOutsideCodeArea",
            [](File& f) {
                // The jump now lands on the project header.
                Ref jump = cmdOKEntry + EventEntry::jump;
                patch32(f, jump + 1, header - (jump + 5));
            },
            "lies outside the code area" },
        Fault { "entryOfAnotherElement",
            [](File& f) { patch32(f, form1.elements[0].eventTable + EventTable::events, cmdOKEntry); },
            "txtPassword event 0: event entry subtracts 0x37, not the sink position - 1 (0x33)" },
        Fault { "missingNativeProcedure", [](File& f) { replaceText(f, std::string_view("Form_Load\0", 10), "Form_Lost"); },
            "no native procedure named Form_Lost" },
        Fault { "unknownImport", [](File& f) { replaceText(f, "frtMsgBox", "frtMsgBix"); },
            "import of unknown operation frtMsgBix" },
        Fault { "entryPointCode",
            [](File& f) { patch32(f, intact().entryPoint, 0x90909090); }, "entry point code is not" },
        Fault { "classReferenceOrder",
            [](File& f) {
                // Swap the class identifiers of the first two class references.
                Ref second = wordAt(wordAt(wordAt(header + ProjectHeader::projectInformation) + ProjectInformation::objectTable)
                    + ObjectTable::secondProjectInformation);
                Ref first = second + SecondProjectInformation::size;
                std::uint32_t a = wordAt(first + ClassReference::classIdentifier);
                std::uint32_t b = wordAt(first + ClassReference::size + ClassReference::classIdentifier);
                patch32(f, first + ClassReference::classIdentifier, b);
                patch32(f, first + ClassReference::size + ClassReference::classIdentifier, a);
            },
            "class reference 0" },
        Fault { "elementKindFlags", [](File& f) { patch32(f, header + ProjectHeader::elementKindFlags, 0x0030F014); },
            "element-kind flags lack the bit of kind 0x13" },
        Fault { "exceptHandler",
            [](File& f) {
                Ref information = wordAt(header + ProjectHeader::projectInformation);
                patch32(f, information + ProjectInformation::exceptHandler, wordAt(intact().entryPoint + 1));
            },
            "the exception handler reference does not lead to frtExceptHandler" },
        Fault { "codeEndMarker",
            [](File& f) { patch32(f, intact().project.codeEnd, 0); }, "code end marker not found" },
        Fault { "handledEventsList",
            [](File& f) {
                Ref list = wordAt(form1.objectRecord + ObjectRecord::size + OptionalPart::handledEvents);
                patch32(f, list, form1Form.eventTable);
            },
            "list of handled events entry 0 designates no event entry's jump" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BrokenImage, EveryTruncationIsRefusedWithoutReadingOutOfBounds)
{
    const File& whole = programImage();
    for (std::size_t size : { std::size_t { 0 }, std::size_t { 64 }, std::size_t { 512 }, std::size_t { 4096 },
             whole.size() / 2, whole.size() - 1 }) {
        File file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(loadProgram(file)) << "a file cut at " << size << " bytes was accepted";
    }
}

} // namespace
