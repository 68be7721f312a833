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
    explicit Places(const testing::SampleImage& sample)
        : image(valueOrFail(PeImage::parse(sample.file)))
    {
        pe = load32(sample.file, dos::e_lfanew);
        coffHeader = pe + 4;
        optionalHeader = coffHeader + coff::size;
        sectionTable = optionalHeader + optional::size;
        importDescriptor = fileOffset(sample.imports.importDirectory.rva);
        relocations = fileOffset(sample.relocRva);
    }

    std::uint32_t sectionHeader(std::uint32_t index) const { return sectionTable + index * static_cast<std::uint32_t>(section::size); }
    std::uint32_t directory(std::size_t index) const
    {
        return optionalHeader + static_cast<std::uint32_t>(optional::DataDirectories + index * optional::directoryEntrySize);
    }
    std::uint32_t fileOffset(std::uint32_t rva) const
    {
        const Section* s = image.sectionContaining(rva, 1);
        return s->rawOffset + (rva - s->rva);
    }

    PeImage image;
    std::uint32_t pe = 0, coffHeader = 0, optionalHeader = 0, sectionTable = 0;
    std::uint32_t importDescriptor = 0, relocations = 0;
};

enum class Stage { Parse, Imports, Relocations, MapElsewhere };

struct BrokenCase {
    const char* name;
    Stage stage;
    std::function<void(std::vector<std::uint8_t>&, const Places&, const testing::SampleImage&)> breakIt;
    std::string error;                     // a part of the error's text
    std::optional<std::uint64_t> offset {}; // where the error points, when the case fixes it
};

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
        if (auto mapped = mapImage(*image, 0x10000000); !mapped)
            return mapped.failure();
        return {};
    }
    return {};
}

std::vector<BrokenCase> brokenCases()
{
    using File = std::vector<std::uint8_t>;
    using S = testing::SampleImage;
    auto truncateTo = [](std::size_t size) { return [size](File& f, const Places&, const S&) { f.resize(size); }; };
    // The sample's relocation blocks: page 0x1000 at +0 (20 bytes), page 0x2000 at +20 (12), page 0x3000 at +32 (16).
    return {
        // Headers.
        { "truncated in the DOS header", Stage::Parse, truncateTo(0x20), "file too short for the DOS header: 32 bytes", 0 },
        { "truncated in the COFF header", Stage::Parse, truncateTo(0x90), "leaves no room for the PE headers", dos::e_lfanew },
        { "truncated in the optional header", Stage::Parse, truncateTo(0x100), "file too short for the optional header",
            0x98 },
        { "truncated in the section table", Stage::Parse, truncateTo(0x190),
            "file too short for the section table of 3 sections", 0x178 },
        { "truncated in the headers' padding", Stage::Parse, truncateTo(0x1F0), "SizeOfHeaders 0x200 does not cover",
            0x98 + optional::SizeOfHeaders },
        { "truncated in the code's raw data", Stage::Parse, truncateTo(0x1000),
            "section 0 (.text): raw data 0x200 + 0x2200 runs past the end of the file", 0x178 + section::PointerToRawData },
        { "bad MZ", Stage::Parse, [](File& f, const Places&, const S&) { f[1] = 'X'; },
            "DOS header: e_magic is 0x584D, expected \"MZ\"", 0 },
        { "e_lfanew out of range", Stage::Parse,
            [](File& f, const Places&, const S&) { store32(f, dos::e_lfanew, 0xFFFFFFF0); },
            "DOS header: e_lfanew 0xFFFFFFF0 leaves no room", dos::e_lfanew },
        { "bad PE signature", Stage::Parse, [](File& f, const Places& p, const S&) { f[p.pe + 2] = 1; },
            "PE signature: expected \"PE\\0\\0\"", 0x80 },
        { "wrong machine", Stage::Parse,
            [](File& f, const Places& p, const S&) { store16(f, p.coffHeader + coff::Machine, 0x8664); },
            "COFF header: machine 0x8664, expected 0x014C (i386)", 0x84 },
        { "no sections", Stage::Parse,
            [](File& f, const Places& p, const S&) { store16(f, p.coffHeader + coff::NumberOfSections, 0); },
            "COFF header: 0 sections, expected 1 to 96", 0x86 },
        { "wrong optional header size", Stage::Parse,
            [](File& f, const Places& p, const S&) { store16(f, p.coffHeader + coff::SizeOfOptionalHeader, 240); },
            "COFF header: SizeOfOptionalHeader 240, expected 224", 0x94 },
        { "wrong optional magic", Stage::Parse,
            [](File& f, const Places& p, const S&) { store16(f, p.optionalHeader + optional::Magic, 0x20B); },
            "optional header: magic 0x020B, expected 0x010B (PE32)", 0x98 },
        { "section alignment not a power of two", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.optionalHeader + optional::SectionAlignment, 0x1800); },
            "SectionAlignment 0x1800 and FileAlignment 0x200 are not powers of two", 0x98 + optional::SectionAlignment },
        { "image too large", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.optionalHeader + optional::SizeOfImage, 0x20000000); },
            "SizeOfImage 0x20000000 is above the limit", 0x98 + optional::SizeOfImage },
        { "section raw data past the end of the file", Stage::Parse,
            [](File& f, const Places& p, const S&) {
                store32(f, p.sectionHeader(2) + section::PointerToRawData, static_cast<std::uint32_t>(f.size()));
            },
            "section 2 (.reloc): raw data", 0x178 + 2 * section::size + section::PointerToRawData },
        { "overlapping sections", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.sectionHeader(1) + section::VirtualAddress, 0x3000); },
            "section 1 (.data): RVA 0x3000 overlaps the headers or the section before",
            0x178 + section::size + section::VirtualAddress },
        { "section RVA not aligned", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.sectionHeader(1) + section::VirtualAddress, 0x4100); },
            "section 1 (.data): RVA 0x4100 is not a multiple of the section alignment" },
        { "section past SizeOfImage", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.optionalHeader + optional::SizeOfImage, 0x6000); },
            "section 2 (.reloc): RVA 0x6000 + 0x30 runs past SizeOfImage 0x6000" },
        { "entry point outside the sections", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.optionalHeader + optional::AddressOfEntryPoint, 0x3F00); },
            "optional header: entry point 0x3F00 lies outside every section", 0x98 + optional::AddressOfEntryPoint },
        { "data directory outside the image", Stage::Parse,
            [](File& f, const Places& p, const S&) { store32(f, p.directory(directory::Resource) + 4, 0x10000); },
            "data directory 2: 0x0 + 0x10000 lies outside the image" },

        // Base relocations.
        { "relocation block size 0", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store32(f, p.relocations + relocation::BlockSize, 0); },
            "base relocation block of page 0x1000 has size 0" },
        { "relocation block size below its header", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store32(f, p.relocations + relocation::BlockSize, 6); },
            "base relocation block of page 0x1000 has size 6, not 8 plus whole 2-byte entries" },
        { "relocation block past the directory", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store32(f, p.relocations + 20 + relocation::BlockSize, 0x100); },
            "base relocation block of page 0x2000 with size 256 runs past the directory's end" },
        { "directory ends inside a block", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store32(f, p.directory(directory::BaseRelocation) + 4, 44); },
            "base relocation block of page 0x3000 with size 16 runs past the directory's end" },
        { "directory ends inside a block header", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store32(f, p.directory(directory::BaseRelocation) + 4, 36); },
            "base relocation block header runs past the directory's end" },
        { "relocation outside the image", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store32(f, p.relocations + 20, 0x7F000000); },
            "base relocation of RVA 0x7F000800 lies outside every section" },
        { "relocation between two sections", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store16(f, p.relocations + 32 + 8, 0x3FF0); },
            "base relocation of RVA 0x3FF0 lies outside every section" },
        { "relocated word across a section's end", Stage::Relocations,
            [](File& f, const Places& p, const S& s) {
                const std::uint32_t end = s.codeRva + s.description.sections[0].virtualSize;
                store16(f, p.relocations + 32 + 8, static_cast<std::uint16_t>(0x3000 | (end - 2 - 0x3000)));
            },
            "lies outside every section" },
        { "relocation of another type", Stage::Relocations,
            [](File& f, const Places& p, const S&) { store16(f, p.relocations + 32 + 8, 0xA000); },
            "base relocation of RVA 0x3000 has type 10; only HIGHLOW (3) and ABSOLUTE (0) are applied" },
        { "mapping elsewhere applies the broken relocations", Stage::MapElsewhere,
            [](File& f, const Places& p, const S&) { store32(f, p.relocations + relocation::BlockSize, 0); },
            "base relocation block of page 0x1000 has size 0" },

        // Imports.
        { "DLL name outside the image", Stage::Imports,
            [](File& f, const Places& p, const S&) { store32(f, p.importDescriptor + importDescriptor::Name, 0xF00000); },
            "import directory: entry 0: DLL name at RVA 0xF00000 lies outside the image's file data" },
        { "DLL name not terminated", Stage::Imports,
            [](File& f, const Places& p, const S& s) {
                // The DLL's name ends the code section: its NUL and the fill behind it become text.
                const auto nameEnd = static_cast<std::uint32_t>(s.imports.rva + s.imports.bytes.size() - 2);
                const std::uint32_t codeEnd = s.codeRva + s.description.sections[0].virtualSize;
                for (std::uint32_t rva = nameEnd - 1; rva < codeEnd; ++rva)
                    f[p.fileOffset(rva)] = 'X';
            },
            "is not terminated by a NUL inside its section" },
        { "function name outside the image", Stage::Imports,
            [](File& f, const Places& p, const S&) {
                const std::uint32_t lookup = load32(f, p.importDescriptor + importDescriptor::OriginalFirstThunk);
                store32(f, p.fileOffset(lookup), 0xF00000);
            },
            "import 0 of FORMSRT.DLL: name at RVA 0xF00002 lies outside the image's file data" },
        { "import by ordinal", Stage::Imports,
            [](File& f, const Places& p, const S&) {
                const std::uint32_t lookup = load32(f, p.importDescriptor + importDescriptor::OriginalFirstThunk);
                store32(f, p.fileOffset(lookup + 4), 0x80000005);
            },
            "import lookup table of FORMSRT.DLL: entry 1 imports by ordinal" },
        { "import address table outside the sections", Stage::Imports,
            [](File& f, const Places& p, const S&) { store32(f, p.importDescriptor + importDescriptor::FirstThunk, 0x3F00); },
            "import address table of FORMSRT.DLL: slot 0 at RVA 0x3F00 lies outside every section" },
        { "import directory without its zero entry", Stage::Imports,
            [](File& f, const Places& p, const S&) { store32(f, p.directory(directory::Import) + 4, 20); },
            "import directory: entry 1 at RVA" },
    };
}

TEST(BrokenImage, EachFaultGivesItsOwnError)
{
    const testing::SampleImage sample = testing::makeSampleImage();
    const Places places(sample);
    ASSERT_EQ(places.pe, 0x80u); // the offsets the cases name
    for (const BrokenCase& c : brokenCases()) {
        std::vector<std::uint8_t> file = sample.file;
        c.breakIt(file, places, sample);
        // The stage before the broken one still succeeds, so the fault is found where it belongs.
        if (c.stage != Stage::Parse) {
            EXPECT_TRUE(PeImage::parse(file)) << c.name;
        }
        Result<void> result = runStage(c.stage, file);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().what.find(c.error), std::string::npos) << c.name << ": " << result.error().message();
        if (c.offset) {
            EXPECT_EQ(result.error().offset, *c.offset) << c.name << ": " << result.error().message();
        }
    }
}

TEST(BrokenImage, EveryTruncationIsRefusedWithoutReadingPastTheEnd)
{
    const testing::SampleImage sample = testing::makeSampleImage();
    const std::size_t lastHeaderByte = 0x200;
    for (std::size_t size = 0; size < sample.file.size(); size += size < lastHeaderByte ? 1 : 0x80) {
        std::vector<std::uint8_t> file(sample.file.begin(), sample.file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(PeImage::parse(file)) << size;
    }
}

TEST(BrokenImage, MappingAtThePreferredBaseNeedsNoRelocations)
{
    const testing::SampleImage sample = testing::makeSampleImage();
    const Places places(sample);
    std::vector<std::uint8_t> file = sample.file;
    store32(file, places.relocations + relocation::BlockSize, 0);
    PeImage image = valueOrFail(PeImage::parse(file));
    EXPECT_TRUE(mapImage(image, image.imageBase()));
}

} // namespace
} // namespace frt::pe
