/*
 * Checks the reading side of the resources against a section that the project's own builder makes.
 * The section is placed in a mapped image, then a ResourceReader walks its directory from type to
 * name to language to data, and readIconGroup and readVersionBlock decode what it finds. The good
 * cases compare the decoded values with the art and version values that went in. The broken cases
 * change a few bytes or the directory size first, and expect a particular error.
 */
#include "frt/resources/ResourceReader.h"

#include "ProgramResources.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Must match the address given to the builder, because data entries hold addresses relative to the
// image and not to the section.
constexpr std::uint32_t sectionRva = 0x2000;

// A mapped image that holds the program's resource section at 0x2000, and
// nothing else but zeros before it.
struct MappedResources {
    // Declared before L, which is initialized from it; members are initialized in the order of
    // their declaration.
    frt::ResourceContents contents = programResourceContents();
    std::vector<std::uint8_t> image;
    std::uint32_t directorySize = 0;
    // Length of the version block. The blocks stored after it move with this length, so their
    // offsets are written as a constant plus L.
    std::size_t L = contents.versionBlock.size();

    MappedResources()
    {
        frt::ResourceSection section = valueOrThrow(frt::buildResourceSection(sectionRva, contents));
        // With zeros up to the section, an index into the image equals its relative address.
        image.assign(sectionRva, 0);
        image.insert(image.end(), section.bytes.begin(), section.bytes.end());
        directorySize = section.usedSize();
    }
    // Passes directorySize as it stands at the call, so a test that changes it has to do so before
    // asking for the reader.
    frt::ResourceReader reader() const { return frt::ResourceReader::overMappedImage(image, sectionRva, directorySize); }
    // Offsets count from the start of the section, as in the layout tests; the low byte is stored
    // first.
    void putU16(std::size_t sectionOffset, std::uint16_t v)
    {
        image[sectionRva + sectionOffset] = static_cast<std::uint8_t>(v);
        image[sectionRva + sectionOffset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void putU32(std::size_t sectionOffset, std::uint32_t v)
    {
        putU16(sectionOffset, static_cast<std::uint16_t>(v));
        putU16(sectionOffset + 2, static_cast<std::uint16_t>(v >> 16));
    }
    std::uint32_t u32(std::size_t sectionOffset) const { return *frt::readU32At(image, sectionRva + sectionOffset); }
    // The version block starts at 336 and the icon group follows it directly.
    std::size_t group() const { return 336 + L; }
    // The last block: after the group of 48 bytes, image 30003 of 296 and image 30002 of 744, so
    // 336 + 48 + 296 + 744 = 1424.
    std::size_t icon30001() const { return 1424 + L; }
};

// The pixels a decoder should give: 0xAARRGGBB with full alpha, or 0 in all four parts where the
// mask is set, whatever the palette index there.
std::vector<std::uint32_t> expectedArgb(const frt::IconImage& art)
{
    auto palette = frt::standardPalette(art.bitCount);
    std::vector<std::uint32_t> argb;
    for (std::size_t i = 0; i < art.indices.size(); ++i) {
        const frt::PaletteColour& c = palette[art.indices[i]];
        argb.push_back(art.transparent[i] ? 0u : 0xFF000000u | std::uint32_t { c.red } << 16 | std::uint32_t { c.green } << 8 | c.blue);
    }
    return argb;
}

TEST(ResourceReader, DecodesTheIconGroupBackToTheArt)
{
    MappedResources mapped;
    frt::Result<std::vector<frt::DecodedIcon>> icons = frt::readIconGroup(mapped.reader());
    ASSERT_TRUE(icons) << icons.error().message();
    std::array<frt::IconImage, 3> art = programIconArt();
    ASSERT_EQ(icons->size(), 3u);
    // The group lists 30001, 30002 and 30003 in the order of the art array, so the same index
    // serves both.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*icons)[i].width, art[i].width);
        EXPECT_EQ((*icons)[i].height, art[i].height);
        EXPECT_EQ((*icons)[i].argb, expectedArgb(art[i]));
    }
}

TEST(ResourceReader, FindsTheVersionBlockUnderItsLanguageAndReadsIt)
{
    MappedResources mapped;
    // 16 is the version resource type. The language is not asked for; the reader reports the one
    // it found.
    frt::Result<frt::ResourceReader::Data> block = mapped.reader().find(16, 1);
    ASSERT_TRUE(block) << block.error().message();
    EXPECT_EQ(block->rva, sectionRva + 336);
    EXPECT_EQ(block->language, 1033);
    EXPECT_EQ(block->codePage, 1200u);
    EXPECT_EQ(block->codePageRva, sectionRva + 248 + 8); // the first data entry's CodePage
    // Passing the block's address lets positions in errors be given as image addresses instead of
    // offsets in the block.
    frt::Result<frt::VersionInfo> info = frt::readVersionBlock(block->bytes, frt::atRelativeAddress(block->rva));
    ASSERT_TRUE(info) << info.error().message();
    // The high word is the major number and the low word the minor, so 1.0 is 0x00010000.
    EXPECT_EQ(info->fileVersionMS, 0x00010000u);
    EXPECT_EQ(info->fileVersionLS, 0u);
    EXPECT_EQ(info->productVersionMS, 0x00010000u);
    EXPECT_EQ(info->productVersionLS, 0u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "CompanyName", "none" },
        { "ProductName", "Zudezuz" },
        { "FileVersion", "1.00" },
        { "ProductVersion", "1.00" },
        { "InternalName", "Zudezuz" },
        { "OriginalFilename", "Zudezuz.exe" },
    };
    EXPECT_EQ(info->strings, expected);
    ASSERT_EQ(info->translations.size(), 1u);
    EXPECT_EQ(info->translations[0].language, 0x0409);
    EXPECT_EQ(info->translations[0].codePage, 1200);
    // The key joins the translation's language and code page in hex: 0x0409 is 1033, and 0x04B0 is
    // 1200.
    EXPECT_EQ(info->stringTables, std::vector<std::string> { "040904B0" });
}

TEST(ResourceReader, ReadsThroughAnyFunctionOfTheImage)
{
    MappedResources mapped;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    // The function captures the image and the list by reference, so both are declared before the
    // reader and outlive it.
    frt::ResourceReader reader(
        [&](std::uint32_t rva, std::uint32_t size) -> frt::Result<frt::Bytes> {
            reads.emplace_back(rva, size);
            return frt::Bytes(mapped.image).subspan(rva, size);
        },
        sectionRva, mapped.directorySize);
    frt::Result<frt::ResourceReader::Data> group = reader.find(14, 1);
    ASSERT_TRUE(group) << group.error().message();
    EXPECT_EQ(group->bytes.size(), 48u);
    EXPECT_EQ(group->language, 0); // language-neutral
    // The data itself is read last, after the directory. Its size is a 6-byte header and three
    // entries of 14 bytes, 6 + 42 = 48.
    EXPECT_EQ(reads.back(), (std::pair<std::uint32_t, std::uint32_t> { sectionRva + 336 + mapped.L, 48 }));
}

// A title beyond ASCII reads back as the UTF-8 it was written from: a
// two-byte form and a point past U+FFFF, which the block holds as a surrogate pair.
TEST(ResourceReader, ReadsAVersionTextBeyondAsciiBackAsUtf8)
{
    frt::VersionValues values = zudezuz::versionValues();
    values.productName = "Z\xC3\xBC\xF0\x9F\x94\x92"; // Z, u with diaeresis, a padlock
    std::vector<std::uint8_t> block = valueOrThrow(frt::writeVersionBlock(values));
    frt::Result<frt::VersionInfo> info = frt::readVersionBlock(block);
    ASSERT_TRUE(info) << info.error().message();
    ASSERT_GE(info->strings.size(), 2u);
    // Strings keep the order in which they were written, so the product name comes second, after
    // the company name.
    EXPECT_EQ(info->strings[1], (std::pair<std::string, std::string> { "ProductName", "Z\xC3\xBC\xF0\x9F\x94\x92" }));
}

// One way to spoil a good image. The expected offset is a function because faults beyond the
// version block lie at a place that depends on L.
struct BrokenDirectory {
    const char* name;
    std::function<void(MappedResources&)> breakIt;
    std::string_view expectedWords;
    std::function<std::uint64_t(const MappedResources&)> expectedOffset;
};

// For places in the directory, which comes before the version block and so does not move with its
// length.
std::function<std::uint64_t(const MappedResources&)> inSection(std::size_t offset)
{
    return [offset](const MappedResources&) { return sectionRva + offset; };
}

class BrokenDirectories : public testing::TestWithParam<BrokenDirectory> {};

TEST_P(BrokenDirectories, EachFailsWithItsOwnError)
{
    // Built anew for each case, so one case's damage cannot reach another.
    MappedResources mapped;
    GetParam().breakIt(mapped);
    frt::Result<std::vector<frt::DecodedIcon>> icons = frt::readIconGroup(mapped.reader());
    ASSERT_FALSE(icons);
    EXPECT_NE(icons.error().what.find(GetParam().expectedWords), std::string::npos) << icons.error().what;
    EXPECT_EQ(icons.error().offset, GetParam().expectedOffset(mapped)) << icons.error().message();
    EXPECT_EQ(icons.error().kind, frt::PositionKind::RelativeAddress);
}

using M = MappedResources;

// Each table has a 16-byte header with its id count at 14, then 8-byte entries of id and offset.
// In the root, type 14 has its id at 24 and its offset at 28. Bit 31 of an offset marks a
// subtable, and bit 31 of an id marks a name. Each fault has to get past the checks made before
// its own: type 15 instead of 14 still keeps ascending order, and a width of 64 needs 40 + 8 + 256
// + 256 = 560 bytes, so the length error comes before any disagreement with the group.
INSTANTIATE_TEST_SUITE_P(Table, BrokenDirectories,
    testing::Values(
        BrokenDirectory { "DirectoryTooSmall", [](M& m) { m.directorySize = 10; }, "directory table at 0x2000 does not fit", inSection(0) },
        BrokenDirectory { "DirectoryOutsideTheImage", [](M& m) { m.directorySize = 0x100000; }, "outside the mapped image", inSection(0) },
        BrokenDirectory { "TooManyEntries", [](M& m) { m.putU16(14, 5000); }, "entries of the table at 0x2000 do not fit", inSection(16) },
        BrokenDirectory { "TableWithoutIds", [](M& m) { m.putU16(152 + 14, 0); }, "has no id entries", inSection(152 + 14) },
        BrokenDirectory { "TypeEntryLeadsToData", [](M& m) { m.putU32(28, 64); }, "leads to data where a subtable is expected", inSection(28) },
        BrokenDirectory { "SubtableOutsideTheDirectory", [](M& m) { m.putU32(28, 0x80000000u | 0x7000); }, "outside the directory", inSection(28) },
        BrokenDirectory { "LanguageEntryLeadsToATable", [](M& m) { m.putU32(172, 0x80000000u | 264); }, "subtable where a data entry is expected", inSection(172) },
        BrokenDirectory { "EntryNamedByAString", [](M& m) { m.putU32(24, 0x8000000Eu); }, "named by a string", inSection(24) },
        BrokenDirectory { "IdsOutOfOrder", [](M& m) { m.putU32(104, 30002); m.putU32(112, 30001); }, "not in ascending order", inSection(112) },
        BrokenDirectory { "NoIconGroup", [](M& m) { m.putU32(24, 15); }, "no entry 14", inSection(0) },
        BrokenDirectory { "EmptyResource", [](M& m) { m.putU32(268, 0); }, "empty resource", inSection(268) },
        BrokenDirectory { "DataOutsideTheImage", [](M& m) { m.putU32(264, 0xFFFF0000u); }, "outside the mapped image", [](const M&) { return 0xFFFF0000u; } },
        BrokenDirectory { "GroupOfWrongType", [](M& m) { m.putU16(m.group() + 2, 2); }, "type 1", [](const M& m) { return sectionRva + m.group(); } },
        BrokenDirectory { "GroupCountPastItsData", [](M& m) { m.putU16(m.group() + 4, 9); }, "9 entries do not fit in 48 bytes", [](const M& m) { return sectionRva + m.group() + 6; } },
        BrokenDirectory { "GroupEntrySizeDisagrees", [](M& m) { m.putU32(m.group() + 6 + 8, 303); }, "entry gives 303 bytes, image 30001 has 304", [](const M& m) { return sectionRva + m.group() + 14; } },
        BrokenDirectory { "GroupEntryWidthDisagrees", [](M& m) { m.image[sectionRva + m.group() + 6] = 16; }, "does not agree with image 30001", [](const M& m) { return sectionRva + m.group() + 6; } },
        BrokenDirectory { "GroupNamesAMissingImage", [](M& m) { m.putU16(m.group() + 6 + 12, 30004); }, "no entry 30004", inSection(88) },
        BrokenDirectory { "IconHeaderBroken", [](M& m) { m.putU32(m.icon30001(), 41); }, "biSize is 41", [](const M& m) { return sectionRva + m.icon30001(); } },
        BrokenDirectory { "IconHeightOdd", [](M& m) { m.putU32(m.icon30001() + 8, 63); }, "biHeight 63", [](const M& m) { return sectionRva + m.icon30001() + 8; } },
        BrokenDirectory { "IconLongerThanItsData", [](M& m) { m.putU32(m.icon30001() + 4, 64); }, "bytes needed", [](const M& m) { return sectionRva + m.icon30001() + 304; } }),
    [](const testing::TestParamInfo<BrokenDirectory>& param) { return std::string(param.param.name); });

TEST(IconImageDecoding, RefusesAColourIndexOutsideAShortTable)
{
    MappedResources mapped;
    std::vector<std::uint8_t> image = mapped.contents.iconImages[1]; // 4 bits, 16 colours
    image[32] = 4; // biClrUsed: only four colours
    // Cutting 48 bytes keeps the length right for a four-colour table: 40 + 16 + 512 + 128 = 696 =
    // 744 - 48. The bitmap is now taken to start at byte 56, where old palette entry 4 begins with
    // 0x80, which reads as pixel index 8.
    image.resize(image.size() - 48); // the table is 12 entries shorter
    frt::Result<frt::DecodedIcon> icon = frt::decodeIconImage(image);
    ASSERT_FALSE(icon);
    EXPECT_NE(icon.error().what.find("outside its table of 4"), std::string::npos) << icon.error().what;
}

// A 16-bit value to write over a good version block, low byte first, and part of the message that
// must follow.
struct BrokenVersion {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
    std::string_view expectedWords;
};

class BrokenVersionBlocks : public testing::TestWithParam<BrokenVersion> {};

TEST_P(BrokenVersionBlocks, FailWithTheirRule)
{
    std::vector<std::uint8_t> block = valueOrThrow(frt::writeVersionBlock(zudezuz::versionValues()));
    block[GetParam().offset] = static_cast<std::uint8_t>(GetParam().value);
    block[GetParam().offset + 1] = static_cast<std::uint8_t>(GetParam().value >> 8);
    frt::Result<frt::VersionInfo> info = frt::readVersionBlock(block);
    ASSERT_FALSE(info);
    EXPECT_NE(info.error().what.find(GetParam().expectedWords), std::string::npos) << info.error().what;
}

// A node starts with wLength, wValueLength and wType, then its key at 6. The root key takes 32
// bytes, so the fixed info with its signature starts at 6 + 32 = 38, filled to 40. The block is
// 516 bytes long: a root of 600 overruns it, and so does a child at 160 with 400, ending at 560.
// At 220 the first String begins; a length of 8 leaves only 2 bytes for its key, and a value
// length of 30 at 222 reaches beyond the node.
INSTANTIATE_TEST_SUITE_P(Table, BrokenVersionBlocks,
    testing::Values(BrokenVersion { "RootLongerThanTheBlock", 0, 600, "does not fit in its parent" },
        BrokenVersion { "WrongRootKey", 6, 'W', "root key" },
        BrokenVersion { "WrongSignature", 40, 0x1234, "signature" },
        BrokenVersion { "ChildLongerThanTheRoot", 160, 400, "does not fit in its parent" },
        BrokenVersion { "StringValuePastItsEnd", 222, 30, "runs past its node's end" },
        BrokenVersion { "KeyWithoutItsNul", 220, 8, "szKey runs past" }),
    [](const testing::TestParamInfo<BrokenVersion>& param) { return std::string(param.param.name); });

} // namespace
