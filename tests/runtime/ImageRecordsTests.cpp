/*
 * Compares the records in the program's image with fixed values, following them as a loader would.
 * The helpers start at the project header and read each next address out of the loaded memory,
 * down to forms, objects and elements. One parameterised test checks single fields at numeric
 * offsets, and the other tests check texts, section headers and relocation entries. The last test
 * loads the same bytes at a second base and expects the walk to find the same records, moved by
 * one constant distance.
 */
#include "frt/image/PeImage.h"
#include "frt/records/RecordLayout.h"
#include "zudezuz/contents/DataSection.h"
#include "runtime/ProgramImageFixture.h"

#include <functional>
#include <set>

using namespace frt;
using namespace frt::records;
namespace DataSection = zudezuz::DataSection;
using testing_support::loadOrFail;
using testing_support::programImage;

namespace {

// Where the records lie in the image loaded at its preferred base.
const LoadedProgram& program() { return testing_support::intact(); }
// The address is absolute, in the image as loaded at its preferred base, and has to be readable
// there, because the result of the read is unpacked at once.
std::uint32_t word(Ref address) { return *program().memory.read32(address); }
std::uint16_t half(Ref address) { return *program().memory.read16(address); }
Ref header() { return program().project.projectHeader; }
// Adding the field to the header gives the place of the reference; reading the word there follows
// it. The next helpers chain the same step, so a wrong word early in the chain shifts what the
// later ones read.
Ref formsTable() { return word(header() + ProjectHeader::formsTable); }
Ref information() { return word(header() + ProjectHeader::projectInformation); }
Ref objectTable() { return word(information() + ProjectInformation::objectTable); }
// Descriptors lie one after another, 48 bytes each, so form 1 is found 0x30 bytes behind form 0.
// The form index is not checked against the number of descriptors.
Ref descriptor(int form) { return word(objectTable() + ObjectTable::objectDescriptors) + 48u * form; }
Ref objectRecord(int form) { return program().project.forms[form].objectRecord; }
// The optional part has no reference of its own here: it is taken to start right where the object
// record ends. The entry "behind the optional part" below checks this placing against a word of
// the record itself.
Ref optionalPart(int form) { return objectRecord(form) + ObjectRecord::size; }
Ref privateDescriptor(int form) { return word(objectRecord(form) + ObjectRecord::privateObjectDescriptor); }
Ref data() { return program().project.dataSection; }
std::string text(Ref address) { return *program().memory.readText(address); }

using ImageRecords = ::testing::Test;

// One row of the value table: a label, a way to read the field, and the value it must have.
struct Field {
    const char* what;
    // This is a function and not a value, so the read happens inside the row's own test and a
    // wrong field is reported under its own name.
    std::function<std::uint32_t()> actual;
    // Some rows compute this from header(), data() or the forms, so the intact program is already
    // needed while the list is being built, before a test body runs.
    std::uint32_t expected;
};

// GoogleTest finds this overload by the parameter's namespace and prints the label. Without it a
// failure would show the raw bytes of the struct, which holds a std::function.
void PrintTo(const Field& field, std::ostream* out)
{
    *out << field.what;
}

class RecordField : public ::testing::TestWithParam<Field> { };

TEST_P(RecordField, HoldsItsValue)
{
    EXPECT_EQ(GetParam().actual(), GetParam().expected);
}

// Rows give offsets as plain numbers, so they also check the named layout constants that the
// helpers use. Words are little-endian, with the lower address in the low half: the path's first
// two characters, 0x002A and 0x005C, read as 0x005C002A, and 12 \| 72 << 16 is 0x0048000C, a 12
// followed by a 72. Comparing a full word with '*' also requires the three bytes behind the
// character to be zero. The 80 added for Form2 is the entry size that the "entry size" row checks.
INSTANTIATE_TEST_SUITE_P(ImageRecords, RecordField, ::testing::ValuesIn(std::vector<Field> {
        { "header magic", [] { return word(header()); }, 0x21354256 },
        { "build number", [] { return half(header() + 0x04); }, 3724 },
        { "language library", [] { return word(header() + 0x06); }, '*' },
        { "second language library", [] { return word(header() + 0x14); }, '~' },
        { "revision", [] { return half(header() + 0x22); }, 4 },
        { "locale", [] { return word(header() + 0x24); }, 0x0409 },
        { "second locale", [] { return word(header() + 0x28); }, 0 },
        { "start-up procedure", [] { return word(header() + 0x2C); }, 0 },
        { "element-kind flags", [] { return word(header() + 0x34); }, 0x0038F014 },
        { "element-kind flags 2", [] { return word(header() + 0x38); }, 0xFFFFFF00 },
        { "threading flags", [] { return word(header() + 0x3C); }, 8 },
        { "thread count", [] { return word(header() + 0x40); }, 1 },
        { "form count", [] { return half(header() + 0x44); }, 2 },
        { "external count", [] { return half(header() + 0x46); }, 0 },
        { "count", [] { return word(header() + 0x48); }, 233 },
        { "external table", [] { return word(header() + 0x50); }, header() },
        { "first string offset", [] { return word(header() + 0x58); }, 0x68 },
        { "second string offset", [] { return word(header() + 0x5C); }, 0x70 },
        { "registration offsets", [] { return word(word(header() + 0x54) + 0x04); }, 0x30 },
        { "registration empty string", [] { return word(word(header() + 0x54) + 0x08); }, 0x40 },
        { "registration major version", [] { return half(word(header() + 0x54) + 0x26); }, 1 },
        { "entry size", [] { return word(formsTable()); }, 80 },
        { "Form1 id", [] { return word(formsTable() + 0x24); }, 0 },
        { "Form1 flags", [] { return word(formsTable() + 0x28); }, 0x110 },
        { "Form1 stream size", [] { return word(formsTable() + 0x40); }, 308 },
        { "Form2 id", [] { return word(formsTable() + 80 + 0x24); }, 1 },
        { "Form2 flags", [] { return word(formsTable() + 80 + 0x28); }, 0x80 },
        { "Form2 stream size", [] { return word(formsTable() + 80 + 0x40); }, 1035546 },
        { "information version", [] { return word(information()); }, 500 },
        { "data size", [] { return word(information() + 0x14); }, 4436 },
        { "thread data", [] { return word(information() + 0x18); }, data() + 0x008 },
        { "data section", [] { return word(information() + 0x20); }, data() },
        { "project file path starts *\\A", [] { return word(information() + 0x24); }, 0x005C002A },
        { "information external table", [] { return word(information() + 0x234); }, header() },
        { "code start marker", [] { return word(word(information() + 0x0C)); }, 0xE9E9E9E9 },
        { "code end marker", [] { return word(word(information() + 0x10)); }, 0x9E9E9E9E },
        { "object table area", [] { return word(objectTable() + 0x04); }, data() + 0x040 },
        { "object table area 2", [] { return word(objectTable() + 0x14); }, data() + 0x030 },
        { "object table 10", [] { return half(objectTable() + 0x28); }, 10 },
        { "object counts", [] { return half(objectTable() + 0x2A) + half(objectTable() + 0x2C) + half(objectTable() + 0x2E); }, 6 },
        { "object table locales", [] { return word(objectTable() + 0x44) << 16 | word(objectTable() + 0x48); }, 0x04090408 },
        { "Form1 method count", [] { return word(descriptor(0) + 0x1C); }, 2 },
        { "Form2 method count", [] { return word(descriptor(1) + 0x1C); }, 0 },
        { "object type", [] { return word(descriptor(0) + 0x28); }, 0x18083 },
        { "Form1 instance size record", [] { return word(word(descriptor(0) + 0x08)); }, 12 | 72 << 16 },
        { "Form2 instance size record", [] { return word(word(descriptor(1) + 0x08)); }, 12 | 68 << 16 },
        { "Form2 object index", [] { return half(objectRecord(1) + 0x02); }, 1 },
        { "Form1 data block", [] { return word(objectRecord(0) + 0x1C); }, data() + 0x008 },
        { "Form2 data block", [] { return word(objectRecord(1) + 0x1C); }, data() + 0x01C },
        { "behind the optional part", [] { return word(objectRecord(0) + 0x34); }, optionalPart(0) + OptionalPart::size },
        { "Form1 element count", [] { return word(optionalPart(0) + 0x20); }, 3 },
        { "Form2 element count", [] { return word(optionalPart(1) + 0x20); }, 2 },
        { "Form1 handled events", [] { return half(optionalPart(0) + 0x28); }, 2 },
        { "optional 439", [] { return half(optionalPart(0) + 0x2A); }, 439 },
        { "optional 0x68 0x6C", [] { return word(optionalPart(1) + 0x2C); }, 0x6C0068 },
        { "Form2 empty list is its first event table",
            [] { return word(optionalPart(1) + 0x30); }, program().project.forms[1].elements[0].eventTable },
        { "Form1 class area", [] { return word(optionalPart(0) + 0x34); }, data() + 0xA50 },
        { "Form2 class area", [] { return word(optionalPart(1) + 0x34); }, data() + 0x34C },
        { "private instance size", [] { return word(privateDescriptor(0) + 0x38); }, 72 },
        { "private 4", [] { return word(privateDescriptor(1) + 0x3C); }, 4 },
        { "txtPassword index", [] { return word(program().project.forms[0].elements[0].record + 0x0C); }, 0x00030002 },
        { "cmdOK index", [] { return word(program().project.forms[0].elements[1].record + 0x0C); }, 0x00030001 },
        { "Form index", [] { return word(program().project.forms[0].elements[2].record + 0x24); }, 0xFFFFFFFF },
        { "cool2 index", [] { return word(program().project.forms[1].elements[1].record + 0x0C); }, 0x00030001 },
        { "clean-up descriptor 5 8", [] { return word(program().codeSection); }, 5 | 8 << 16 },
        { "second clean-up descriptor 5 8", [] { return word(program().codeSection + 16); }, 5 | 8 << 16 },
}));

TEST_F(ImageRecords, TextsAndNames)
{
    EXPECT_EQ(program().project.executableName, "Zudezuz");
    EXPECT_EQ(program().project.programTitle, "Zudezuz");
    // The word at 0x60 is an offset counted from the header, not an address, so the header is
    // added before the text is read.
    EXPECT_EQ(text(header() + word(header() + 0x60)), "");
    // Here the word at 0x54 is an address. The 0x30 added to it is the same offset that the
    // "registration offsets" row finds inside that record.
    EXPECT_EQ(text(word(header() + 0x54) + 0x30), program().project.projectName);
    EXPECT_EQ(text(word(objectTable() + 0x40)), program().project.projectName);
    // The order matters as much as the names: a handler's name is matched to its place in the
    // image's method-name table, where cmdOK_Click comes first.
    EXPECT_EQ(program().project.forms[0].procedureNames, (std::vector<std::string> { "cmdOK_Click", "Form_Load" }));
    // The flat list fixes the order of the elements within each form. Other tests pick them by
    // index, for example elements[1] of the first form for cmdOK, and depend on this order.
    std::vector<std::string> elements;
    for (const auto& form : program().project.forms)
        for (const ElementInfo& element : form.elements)
            elements.push_back(form.name + "." + element.name);
    EXPECT_EQ(elements, (std::vector<std::string> { "Form1.txtPassword", "Form1.cmdOK", "Form1.Form", "Form2.Form",
                            "Form2.cool2" }));
}

TEST_F(ImageRecords, ImageHeadersAreThoseOfTheProgram)
{
    // Parses the file's bytes directly, so the headers are checked as stored and not through the
    // loaded program.
    auto image = pe::PeImage::parse(programImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->timeDateStamp(), 0x37982FA6u);
    EXPECT_EQ(image->subsystem(), 2);
    std::vector<std::string> names;
    for (const pe::Section& section : image->sections()) {
        names.push_back(section.name);
        // Comparing the two truth values checks both directions: .data has to be writable, and a
        // section with another name must not be.
        EXPECT_EQ(section.writable(), section.name == ".data") << section.name << " is the only writable section";
    }
    EXPECT_EQ(names, (std::vector<std::string> { ".text", ".data", ".rsrc", ".reloc" }));
    EXPECT_EQ(image->sections()[1].virtualSize, 4444u);
    // Reads the loaded memory of the intact program in steps of four bytes. The assertion ends the
    // test at the first word that is not zero, instead of reporting each one.
    for (std::uint32_t offset = 0; offset < DataSection::size; offset += 4)
        ASSERT_EQ(word(data() + offset), 0u) << "the data section is zero at start";
}

// Every reference of the records has a relocation entry, and no other word
// does: each relocated word points into the image, and the words that the
// walk followed are among them.
TEST_F(ImageRecords, RelocationsAreExactlyTheReferences)
{
    auto image = pe::PeImage::parse(programImage());
    auto relocations = image->baseRelocations();
    ASSERT_TRUE(relocations);
    // The intact program is loaded at this same base, so the base plus an entry's offset is
    // directly an address that word() can read.
    Ref base = image->imageBase();
    // Holds absolute addresses of relocated words, not the addresses those words contain. Both
    // lists below are looked up by the place of the field.
    std::set<Ref> relocated;
    for (std::uint32_t rva : *relocations) {
        relocated.insert(base + rva);
        std::uint32_t target = word(base + rva);
        // The upper end is exclusive: a word equal to the base plus the image size already points
        // outside.
        EXPECT_TRUE(target >= base && target < base + image->sizeOfImage())
            << "relocated word at " << std::hex << base + rva << " holds " << target << ", outside the image";
    }
    // Places of words that hold addresses. The 1 added to the entry point skips the opcode byte of
    // the push, so that its four-byte operand is looked up.
    std::vector<std::pair<const char*, Ref>> references = {
        { "entry push", program().entryPoint + 1 },
        { "information", header() + ProjectHeader::projectInformation },
        { "forms table", header() + ProjectHeader::formsTable },
        { "external table", header() + ProjectHeader::externalTable },
        { "registration", header() + ProjectHeader::registration },
        { "Form1 stream", formsTable() + FormsTableEntry::stream },
        { "Form2 stream", formsTable() + 80 + FormsTableEntry::stream },
        { "except handler", information() + ProjectInformation::exceptHandler },
        { "object descriptors", objectTable() + ObjectTable::objectDescriptors },
        { "Form1 method names", descriptor(0) + ObjectDescriptor::methodNames },
        { "clean-up exit", program().codeSection + CleanupDescriptor::exit },
        { "clean-up block", program().codeSection + CleanupDescriptor::cleanupBlock },
    };
    // Adds three references for each element. With the five elements of the two forms that makes
    // 15, next to the 12 listed above.
    for (const auto& form : program().project.forms)
        for (const ElementInfo& element : form.elements)
            for (std::uint32_t offset : { ElementRecord::classIdentifier, ElementRecord::eventTable, ElementRecord::name })
                references.emplace_back("element record reference", element.record + offset);
    for (const auto& [what, field] : references)
        EXPECT_TRUE(relocated.contains(field)) << what << " at " << std::hex << field << " has no relocation";

    // Words that hold no address to be moved. If one had an entry, loading at another base would
    // add the distance to it, and an element count of 3 would turn into a huge number.
    const std::pair<const char*, Ref> spares[] = {
        { "start-up procedure 0", header() + ProjectHeader::startupProcedure.offset },
        { "forms table spare", formsTable() + FormsTableEntry::spare },
        { "Form2 method names spare", descriptor(1) + ObjectDescriptor::methodNames },
        { "object record spare", objectRecord(0) + ObjectRecord::spare },
        { "optional part spare", optionalPart(0) + OptionalPart::spare },
        { "element record spare", program().project.forms[0].elements[0].record + ElementRecord::spare },
        { "element count", optionalPart(0) + OptionalPart::elementCount },
    };
    for (const auto& [what, field] : spares)
        EXPECT_FALSE(relocated.contains(field)) << what << " must have no relocation";
}

TEST_F(ImageRecords, LoadingAtAnotherBaseGivesTheSameWalk)
{
    constexpr Ref otherBase = 0x10000000;
    // Loads the same bytes again at the other base; the intact program stays at its preferred base
    // for comparison.
    LoadedProgram moved = loadOrFail(programImage(), otherBase);
    // The one distance by which each address found in the second walk must differ. A reference
    // without a relocation entry would still point near the old base and break the comparison.
    const Ref delta = otherBase - program().imageBase;
    ASSERT_EQ(moved.imageBase, otherBase);
    EXPECT_EQ(moved.project.projectHeader, program().project.projectHeader + delta);
    EXPECT_EQ(moved.project.dataSection, program().project.dataSection + delta);
    // The loop below indexes two forms, so a different count has to end the test here. The size
    // assertions inside the loop protect the element and event indexes in the same way.
    ASSERT_EQ(moved.project.forms.size(), 2u);
    for (std::size_t form = 0; form < 2; ++form) {
        const FormInfo& a = program().project.forms[form];
        const FormInfo& b = moved.project.forms[form];
        EXPECT_EQ(b.objectRecord, a.objectRecord + delta);
        EXPECT_EQ(b.stream, a.stream + delta);
        ASSERT_EQ(b.elements.size(), a.elements.size());
        for (std::size_t i = 0; i < a.elements.size(); ++i)
            EXPECT_EQ(b.elements[i].eventTable, a.elements[i].eventTable + delta);
        ASSERT_EQ(b.handledEvents.size(), a.handledEvents.size());
        // Handled events are compared with the distance added because they are addresses in the
        // image.
        for (std::size_t i = 0; i < a.handledEvents.size(); ++i)
            EXPECT_EQ(b.handledEvents[i], a.handledEvents[i] + delta);
    }
    // The decoded description of the second form's stream must not depend on the base, so it is
    // compared without the distance.
    EXPECT_EQ(moved.streams[1].description, program().streams[1].description);
}

} // namespace
