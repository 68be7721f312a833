/*
 * Copies an intact sample image, damages it in one specific way and checks that the reader refuses
 * it with the expected text and position. Each row of a table names the damage, the stage that
 * must notice it and the error to expect; the parameterized test applies the damage to a fresh
 * copy, runs the stage and compares the result. Offsets come from the intact sample, so a damaged
 * field can't shift the place where the next write or the expected position falls. Two plain tests
 * at the end cover truncation at many lengths and mapping at the preferred base, where broken
 * relocations don't matter.
 */
#include "frt/image/MappedImage.h"
#include "frt/image/PeImage.h"

#include "SampleImage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace frt::pe {
namespace {

using testing::load32;
using testing::store16;
using testing::store32;
using testing::valueOrFail;

// Where the sample's structures lie in its file.
struct Places {
    // The sample must be intact: its image is parsed here, and the later lookups of file offsets
    // go through the section table of that parsed image.
    explicit Places(const testing::SampleImage& sample)
        : image(valueOrFail(PeImage::parse(sample.file)))
    {
        // The headers follow one another without gaps, so each offset is the previous one plus a
        // fixed size. In the sample the PE signature is at 0x80, the COFF header at 0x84, the
        // optional header at 0x98 and the section table at 0x178.
        pe = load32(sample.file, dos::e_lfanew);
        coffHeader = pe + 4;
        optionalHeader = coffHeader + coff::size;
        sectionTable = optionalHeader + optional::size;
        // The directories are given as RVAs, while the cases write into file bytes, so both have
        // to be converted through the sections.
        importDescriptor = fileOffset(sample.imports.importDirectory.rva);
        relocations = fileOffset(sample.relocRva);
    }

    // Section headers are 40 bytes each, so header 1 of the sample is at 0x178 + 40 = 0x1A0.
    std::uint32_t sectionHeader(std::uint32_t index) const { return sectionTable + index * static_cast<std::uint32_t>(section::size); }
    std::uint32_t directory(std::size_t index) const
    {
        // An entry is 8 bytes, an RVA followed by a size, so callers add 4 to reach the size.
        // Directory 2 of the sample is at 0x98 + 96 + 2 * 8 = 0x108.
        return optionalHeader + static_cast<std::uint32_t>(optional::DataDirectories + index * optional::directoryEntrySize);
    }
    // Turns an RVA into a file offset by its distance from the start of its section. With a
    // section at RVA 0x1000 whose raw data starts at 0x200, RVA 0x1010 gives 0x210. The RVA must
    // lie inside a section, since the pointer is used unchecked; addresses in the headers or
    // between sections don't qualify.
    std::uint32_t fileOffset(std::uint32_t rva) const
    {
        const Section* s = image.sectionContaining(rva, 1);
        return s->rawOffset + (rva - s->rva);
    }

    // Set in the initializer list, before the constructor's body runs, because fileOffset()
    // already needs it there.
    PeImage image;
    std::uint32_t pe = 0, coffHeader = 0, optionalHeader = 0, sectionTable = 0;
    std::uint32_t importDescriptor = 0, relocations = 0;
};

// The step in which a fault must show. Parse is the common first step of the other three, which is
// why the test can demand that parsing still succeeds for them.
enum class Stage { Parse, Imports, Relocations, MapElsewhere };

using File = std::vector<std::uint8_t>;
using Sample = testing::SampleImage;

// One row of the table. Both functions receive the places and the sample in their intact state;
// only the file passed to breakIt is a copy that may be changed.
struct BrokenCase {
    // Also becomes the last part of the test's name, so it has to be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    Stage stage;
    std::function<void(File&, const Places&, const Sample&)> breakIt;
    std::string error; // a part of the error's text
    // A function and not a value, because the table is built before the sample exists and some
    // positions depend on the sample's layout.
    std::function<Position(const Places&, const Sample&)> position;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.name;
}

// Parses the file, then runs the one further step the stage asks for. The first failure is passed
// on unchanged, so its text and position reach the test; a value that was read is dropped.
Result<void> runStage(Stage stage, Bytes file)
{
    auto image = PeImage::parse(file);
    if (!image)
        return image.failure();
    switch (stage) {
    case Stage::Parse:
        return {};
    case Stage::Imports:
        if (auto imports = image->imports(); !imports)
            return imports.failure();
        return {};
    case Stage::Relocations:
        if (auto relocations = image->baseRelocations(); !relocations)
            return relocations.failure();
        return {};
    case Stage::MapElsewhere:
        // The base has to differ from the sample's preferred one, as mapping at the preferred base
        // succeeds even with a broken relocation block.
        if (auto mapped = mapImage(*image, 0x10000000); !mapped)
            return mapped.failure();
        return {};
    }
    // Every enumerator returns inside the switch; this return only serves the path that the
    // compiler can't rule out.
    return {};
}

auto truncateTo(std::size_t size)
{
    // The size is captured by value because the function is called long after truncateTo() has
    // returned.
    return [size](File& f, const Places&, const Sample&) { f.resize(size); };
}

// A file offset that does not depend on the sample's layout.
auto fileOffset(std::uint64_t offset)
{
    return [offset](const Places&, const Sample&) { return atFileOffset(offset); };
}

// Returns an RVA, not a file offset. The file is a parameter so that the same lookup serves the
// copy being damaged and the intact sample.
std::uint32_t lookupTable(const File& f, const Places& p)
{
    return load32(f, p.importDescriptor + importDescriptor::OriginalFirstThunk);
}

// Import k's lookup entry and its slot, which hold the same value until the loader binds it.
void storeThunk(File& f, const Places& p, std::uint32_t k, std::uint32_t value)
{
    // Entries are 4 bytes, so import 1 is at +4. Both tables get the value: if only one changed,
    // the reader could report that they disagree instead of the bad value the case is about.
    store32(f, p.fileOffset(lookupTable(f, p) + 4 * k), value);
    store32(f, p.fileOffset(load32(f, p.importDescriptor + importDescriptor::FirstThunk) + 4 * k), value);
}

// The sample's relocation blocks: page 0x1000 at +0 (20 bytes), page 0x2000 at +20 (12), page 0x3000 at +32 (16).
const BrokenCase brokenCases[] = {
    // Headers.
    { "truncatedInTheDosHeader", Stage::Parse, truncateTo(0x20), "file too short for the DOS header: 32 bytes", fileOffset(0) },
    { "truncatedInTheCoffHeader", Stage::Parse, truncateTo(0x90), "leaves no room for the PE headers", fileOffset(dos::e_lfanew) },
    { "truncatedInTheOptionalHeader", Stage::Parse, truncateTo(0x100), "file too short for the optional header", fileOffset(0x98) },
    { "truncatedInTheSectionTable", Stage::Parse, truncateTo(0x190), "file too short for the section table of 3 sections",
        fileOffset(0x178) },
    { "truncatedInTheHeadersPadding", Stage::Parse, truncateTo(0x1F0), "SizeOfHeaders 0x200, expected at least 0x1F0",
        fileOffset(0x98 + optional::SizeOfHeaders) },
    { "truncatedInTheCodesRawData", Stage::Parse, truncateTo(0x1000),
        "section 0 (.text): raw data 0x200 + 0x2200 runs past the end of the file", fileOffset(0x178 + section::PointerToRawData) },
    { "badMz", Stage::Parse, [](File& f, const Places&, const Sample&) { f[1] = 'X'; },
        "DOS header: e_magic is 0x584D, expected 0x5A4D (\"MZ\")", fileOffset(0) },
    { "eLfanewOutOfRange", Stage::Parse, [](File& f, const Places&, const Sample&) { store32(f, dos::e_lfanew, 0xFFFFFFF0); },
        "DOS header: e_lfanew 0xFFFFFFF0 leaves no room", fileOffset(dos::e_lfanew) },
    { "badPeSignature", Stage::Parse, [](File& f, const Places& p, const Sample&) { f[p.pe + 2] = 1; },
        "PE signature: found 0x00014550, expected 0x00004550", fileOffset(0x80) },
    { "wrongMachine", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store16(f, p.coffHeader + coff::Machine, 0x8664); },
        "COFF header: machine 0x8664, expected 0x014C (i386)", fileOffset(0x84) },
    { "noSections", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store16(f, p.coffHeader + coff::NumberOfSections, 0); },
        "COFF header: 0 sections, expected 1 to 96", fileOffset(0x86) },
    { "wrongOptionalHeaderSize", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store16(f, p.coffHeader + coff::SizeOfOptionalHeader, 240); },
        "COFF header: SizeOfOptionalHeader 240, expected 224", fileOffset(0x94) },
    { "wrongOptionalMagic", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store16(f, p.optionalHeader + optional::Magic, 0x20B); },
        "optional header: magic 0x020B, expected 0x010B (PE32)", fileOffset(0x98) },
    { "sectionAlignmentNotAPowerOfTwo", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.optionalHeader + optional::SectionAlignment, 0x1800); },
        "SectionAlignment 0x1800 and FileAlignment 0x200, expected powers of two", fileOffset(0x98 + optional::SectionAlignment) },
    { "imageTooLarge", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.optionalHeader + optional::SizeOfImage, 0x20000000); },
        "SizeOfImage 0x20000000, expected at most 0x10000000", fileOffset(0x98 + optional::SizeOfImage) },
    { "sectionRawDataPastTheEndOfTheFile", Stage::Parse,
        [](File& f, const Places& p, const Sample&) {
            // The raw data now starts exactly at the end of the file, so already its first byte is
            // missing.
            store32(f, p.sectionHeader(2) + section::PointerToRawData, static_cast<std::uint32_t>(f.size()));
        },
        "section 2 (.reloc): raw data", fileOffset(0x178 + 2 * section::size + section::PointerToRawData) },
    { "overlappingSections", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.sectionHeader(1) + section::VirtualAddress, 0x3000); },
        "section 1 (.data): RVA 0x3000, expected at least", fileOffset(0x178 + section::size + section::VirtualAddress) },
    { "sectionRvaNotAligned", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.sectionHeader(1) + section::VirtualAddress, 0x4100); },
        "section 1 (.data): RVA 0x4100, expected a multiple of the section alignment",
        fileOffset(0x178 + section::size + section::VirtualAddress) },
    { "sectionPastSizeOfImage", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.optionalHeader + optional::SizeOfImage, 0x6000); },
        "section 2 (.reloc): RVA 0x6000 + 0x30 runs past SizeOfImage 0x6000",
        fileOffset(0x178 + 2 * section::size + section::VirtualSize) },
    { "entryPointOutsideTheSections", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.optionalHeader + optional::AddressOfEntryPoint, 0x3F00); },
        "optional header: entry point 0x3F00, expected inside a section", fileOffset(0x98 + optional::AddressOfEntryPoint) },
    { "dataDirectoryOutsideTheImage", Stage::Parse,
        [](File& f, const Places& p, const Sample&) { store32(f, p.directory(directory::Resource) + 4, 0x10000); },
        "data directory 2: 0x0 + 0x10000, expected inside the image",
        [](const Places& p, const Sample&) { return atFileOffset(p.directory(directory::Resource)); } },

    // Base relocations: errors at the file offset of the block or the entry.
    { "relocationBlockSize0", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store32(f, p.relocations + relocation::BlockSize, 0); },
        "base relocation block of page 0x1000 has size 0", [](const Places& p, const Sample&) { return atFileOffset(p.relocations); } },
    { "relocationBlockSizeBelowItsHeader", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store32(f, p.relocations + relocation::BlockSize, 6); },
        "base relocation block of page 0x1000 has size 6, expected 8 plus whole 2-byte entries",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations); } },
    { "relocationBlockPastTheDirectory", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store32(f, p.relocations + 20 + relocation::BlockSize, 0x100); },
        "base relocation block of page 0x2000 with size 256 runs past the directory's end",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 20); } },
    { "directoryEndsInsideABlock", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store32(f, p.directory(directory::BaseRelocation) + 4, 44); },
        "base relocation block of page 0x3000 with size 16 runs past the directory's end",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 32); } },
    { "directoryEndsInsideABlockHeader", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store32(f, p.directory(directory::BaseRelocation) + 4, 36); },
        "base relocation block header runs past the directory's end",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 32); } },
    { "relocationOutsideTheImage", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store32(f, p.relocations + 20, 0x7F000000); },
        "base relocation block of page 0x7F000000, expected a page inside the image's",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 20 + relocation::PageRva); } },
    { "relocationBetweenTwoSections", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store16(f, p.relocations + 32 + 8, 0x3FF0); },
        "base relocation of RVA 0x3FF0 lies outside every section",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 32 + relocation::headerSize); } },
    { "relocatedWordAcrossASectionsEnd", Stage::Relocations,
        [](File& f, const Places& p, const Sample& s) {
            // The relocated word starts 2 bytes before the section's end, so half of its 4 bytes
            // lie outside. If the section ended at 0x3100, the word would cover 0x30FE to 0x3101.
            const std::uint32_t end = s.codeRva + s.description.sections[0].virtualSize;
            // The two 0x3000 differ in meaning: the first puts type 3 (HIGHLOW) in the top four
            // bits, the second is the page of the third block. With an end of 0x3100 the entry is
            // 0x30FE. The offset must stay below 0x1000, or it would spill into the type.
            store16(f, p.relocations + 32 + 8, static_cast<std::uint16_t>(0x3000 | (end - 2 - 0x3000)));
        },
        "lies outside every section", [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 32 + 8); } },
    { "relocationOfAnotherType", Stage::Relocations,
        [](File& f, const Places& p, const Sample&) { store16(f, p.relocations + 32 + 8, 0xA000); },
        "base relocation of RVA 0x3000 has type 10; only HIGHLOW (3) and ABSOLUTE (0) are applied",
        [](const Places& p, const Sample&) { return atFileOffset(p.relocations + 32 + 8); } },
    { "mappingElsewhereAppliesTheBrokenRelocations", Stage::MapElsewhere,
        [](File& f, const Places& p, const Sample&) { store32(f, p.relocations + relocation::BlockSize, 0); },
        "base relocation block of page 0x1000 has size 0", [](const Places& p, const Sample&) { return atFileOffset(p.relocations); } },

    // Imports: errors at relative addresses.
    { "dllNameOutsideTheImage", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { store32(f, p.importDescriptor + importDescriptor::Name, 0xF00000); },
        "import directory: entry 0 at RVA", [](const Places&, const Sample&) { return atRelativeAddress(0xF00000); } },
    { "dllNameNotTerminated", Stage::Imports,
        [](File& f, const Places& p, const Sample& s) {
            // The DLL's name ends the code section: its NUL and the fill behind it become text.
            const auto nameEnd = static_cast<std::uint32_t>(s.imports.rva + s.imports.bytes.size() - 2);
            // The fill has to reach the end of the section's virtual size, because a single zero
            // left before it would terminate the name.
            const std::uint32_t codeEnd = s.codeRva + s.description.sections[0].virtualSize;
            for (std::uint32_t rva = nameEnd - 1; rva < codeEnd; ++rva)
                f[p.fileOffset(rva)] = 'X';
        },
        "is not terminated by a NUL inside its section",
        [](const Places& p, const Sample& s) {
            // The name's address is read from the intact sample; the case overwrites the text and
            // leaves the descriptor alone.
            return atRelativeAddress(load32(s.file, p.importDescriptor + importDescriptor::Name));
        } },
    { "functionNameOutsideTheImage", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { storeThunk(f, p, 0, 0xF00000); },
        "import 0 of FORMSRT.DLL: name at RVA 0xF00002 lies outside the image's file data",
        [](const Places&, const Sample&) { return atRelativeAddress(0xF00002); } },
    { "importByOrdinal", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { storeThunk(f, p, 1, 0x80000005); },
        "import lookup table of FORMSRT.DLL: entry 1 at RVA",
        [](const Places& p, const Sample& s) { return atRelativeAddress(lookupTable(s.file, p) + 4); } },
    { "lookupEntryDroppedToZero", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { store32(f, p.fileOffset(lookupTable(f, p) + 4), 0); },
        "import address table of FORMSRT.DLL: slot 1 holds",
        [](const Places& p, const Sample& s) {
            // Only the lookup entry was cleared, so the address table still holds its value. The
            // error is therefore expected at slot 1 of that table, 4 bytes after its start.
            return atRelativeAddress(load32(s.file, p.importDescriptor + importDescriptor::FirstThunk) + 4);
        } },
    { "importAddressTableOutsideTheSections", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { store32(f, p.importDescriptor + importDescriptor::FirstThunk, 0x3F00); },
        "import address table of FORMSRT.DLL: slot 0 at RVA 0x3F00 lies outside the file data of every section",
        [](const Places&, const Sample&) { return atRelativeAddress(0x3F00); } },
    { "importAddressTableInTheHeaders", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { store32(f, p.importDescriptor + importDescriptor::FirstThunk, 0x100); },
        "import address table of FORMSRT.DLL: slot 0 at RVA 0x100 lies in the headers, expected inside a section",
        [](const Places&, const Sample&) { return atRelativeAddress(0x100); } },
    { "importDirectoryWithoutItsZeroEntry", Stage::Imports,
        [](File& f, const Places& p, const Sample&) { store32(f, p.directory(directory::Import) + 4, 20); },
        "import directory: entry 1 at RVA",
        [](const Places&, const Sample& s) { return atRelativeAddress(s.imports.importDirectory.rva + importDescriptor::size); } },
};

// Shares one sample and its places among all the cases. They are treated as read-only: a case that
// changed them would affect those that run after it.
class BrokenImage : public ::testing::TestWithParam<BrokenCase> {
protected:
    static void SetUpTestSuite()
    {
        // The sample comes first, since the places are computed from it.
        sample = new Sample(testing::makeSampleImage());
        places = new Places(*sample);
    }
    static void TearDownTestSuite()
    {
        // Deleted in the reverse order of creation, so the bytes that the places' image was parsed
        // from outlive it.
        delete places;
        delete sample;
    }
    // Static because GoogleTest creates a new fixture object for each test, while these must last
    // for the whole suite.
    static Sample* sample;
    static Places* places;
};

// Both stay null until SetUpTestSuite() has run, so they can't be used while the table or the test
// names are being built.
Sample* BrokenImage::sample = nullptr;
Places* BrokenImage::places = nullptr;

// Applies one row: damage a copy, run its stage, then compare the text, the kind of position and
// its value.
TEST_P(BrokenImage, EachFaultGivesItsOwnError)
{
    const BrokenCase& c = GetParam();
    // Many rows spell out offsets that follow from this one, such as 0x98 = 0x80 + 4 + 20 and
    // 0x178 = 0x98 + 224. If the sample's headers moved, the test would stop here and not with
    // misleading position errors.
    ASSERT_EQ(places->pe, 0x80u); // the offsets the cases name
    File file = sample->file;
    c.breakIt(file, *places, *sample);
    // The stage before the broken one still succeeds, so the fault is found where it belongs.
    if (c.stage != Stage::Parse) {
        EXPECT_TRUE(PeImage::parse(file));
    }
    Result<void> result = runStage(c.stage, file);
    // Has to end the test when it fails, because the lines below read the error, which a success
    // doesn't have.
    ASSERT_FALSE(result);
    // Looks for a part of the text, so a row can leave out numbers that depend on the sample's
    // layout.
    EXPECT_NE(result.error().what.find(c.error), std::string::npos) << result.error().message();
    const Position expected = c.position(*places, *sample);
    // The number alone wouldn't be enough: 0x100 could be a file offset or a relative address, and
    // the import cases expect the latter.
    EXPECT_EQ(result.error().kind, expected.kind) << result.error().message();
    EXPECT_EQ(result.error().offset, expected.value) << result.error().message();
}

// Names each test after its row, as in Faults/BrokenImage.EachFaultGivesItsOwnError/badMz, so one
// fault can be run by a filter.
INSTANTIATE_TEST_SUITE_P(Faults, BrokenImage, ::testing::ValuesIn(brokenCases),
    [](const auto& param) { return std::string(param.param.name); });

// A plain test that doesn't use the fixture class, so it makes its own sample. The full size is
// left out of the loop, as that file is valid.
TEST(BrokenImage, EveryTruncationIsRefusedWithoutReadingPastTheEnd)
{
    const testing::SampleImage sample = testing::makeSampleImage();
    const std::size_t lastHeaderByte = 0x200;
    // Tries every size up to 0x200, where the headers end, and from there every 0x80 bytes: 0x1FF,
    // 0x200, 0x280 and so on. Small steps matter in the headers, where a cut can fall inside any
    // field.
    for (std::size_t size = 0; size < sample.file.size(); size += size < lastHeaderByte ? 1 : 0x80) {
        // Copied into a vector of its own length and not viewed inside the whole sample, where a
        // read past the cut would still find valid bytes.
        std::vector<std::uint8_t> file(sample.file.begin(), sample.file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(PeImage::parse(file)) << size;
    }
}

// Uses the same damage as the relocationBlockSize0 case, which makes reading the relocations fail,
// and shows that mapping at the image's own base succeeds all the same.
TEST(BrokenImage, MappingAtThePreferredBaseNeedsNoRelocations)
{
    const testing::SampleImage sample = testing::makeSampleImage();
    const Places places(sample);
    std::vector<std::uint8_t> file = sample.file;
    store32(file, places.relocations + relocation::BlockSize, 0);
    // Parsing has to succeed here, as it doesn't check the relocation blocks.
    PeImage image = valueOrFail(PeImage::parse(file));
    EXPECT_TRUE(mapImage(image, image.imageBase()));
}

} // namespace
} // namespace frt::pe
