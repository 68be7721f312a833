/*
 * Pins the byte layout that buildResourceSection gives the program's resources: nine directory
 * tables, five data entries, 8 zero bytes, then the version block, the icon group and the three
 * images. The expected offsets are literal numbers, not taken from the builder, so a shift in the
 * layout shows up as a failure. Further tests check the icon group alone, its refusal of images
 * with missing or extra bytes, and how a longer version block moves what follows it.
 */
#include "frt/resources/ResourceSection.h"

#include "ProgramResources.h"

#include "frt/base/ByteReader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Not zero, so that an address in a data entry cannot be mistaken for an offset in the section.
constexpr std::uint32_t sectionRva = 0x5000;

class ResourceSectionLayout : public testing::Test {
protected:
    // The order of these members matters: the section and L are both initialized from contents.
    frt::ResourceContents contents = programResourceContents();
    frt::ResourceSection section = valueOrThrow(frt::buildResourceSection(sectionRva, contents));
    const std::size_t L = contents.versionBlock.size();

    std::uint32_t u32(std::size_t at) const { return *frt::readU32At(section.bytes, at); }
    std::uint16_t u16(std::size_t at) const { return *frt::readU16At(section.bytes, at); }
    bool holds(std::size_t at, const std::vector<std::uint8_t>& data) const
    {
        // The length is tested first, so the comparison cannot run past the end of the section.
        return at + data.size() <= section.bytes.size()
            && std::equal(data.begin(), data.end(), section.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
};

TEST_F(ResourceSectionLayout, UsedSizeIs1728PlusTheVersionBlock)
{
    EXPECT_EQ(L, 516u); // 468 and the ProductName String of "Zudezuz", 48 bytes
    // The fixed part is 336 bytes before the version block plus 48 + 296 + 744 + 304 after it,
    // which is 1728.
    EXPECT_EQ(section.usedSize(), 1728u + L);
    // The used part ends with the last block: icon 30001, 304 bytes at 1424 + L.
    ASSERT_EQ(contents.iconImages[0].size(), 304u);
    EXPECT_TRUE(holds(1424 + L, contents.iconImages[0]));
}

struct Table {
    std::size_t offset;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries; // id, OffsetToData with its flag
};

TEST_F(ResourceSectionLayout, NineTablesInTheirOrderWithEveryField)
{
    // The high bit of an entry's offset says that it leads to another table; without it the offset
    // leads to a data entry.
    const std::uint32_t sub = 0x80000000;
    // A table takes 16 bytes and 8 for each entry, so the root with three ends at 40, and the last
    // ends at 224 + 24 = 248, where the data entries start. Ids ascend within a table, but the
    // tables below are laid out in reverse: type 16 before 14 before 3, and image 30003 before
    // 30001.
    const Table tables[] = {
        { 0, { { 3, sub | 88 }, { 14, sub | 64 }, { 16, sub | 40 } } },
        { 40, { { 1, sub | 128 } } },
        { 64, { { 1, sub | 152 } } },
        { 88, { { 30001, sub | 224 }, { 30002, sub | 200 }, { 30003, sub | 176 } } },
        { 128, { { 1033, 248 } } },
        { 152, { { 0, 264 } } },
        { 176, { { 0, 280 } } }, // icon 30003
        { 200, { { 0, 296 } } }, // icon 30002
        { 224, { { 0, 312 } } }, // icon 30001
    };
    for (const Table& table : tables) {
        SCOPED_TRACE("table at " + std::to_string(table.offset));
        EXPECT_EQ(u32(table.offset), 0u); // Characteristics
        // All nine tables carry the same time stamp and version, so one set of checks serves them
        // all.
        EXPECT_EQ(u32(table.offset + 4), 0x37982FA5u);
        EXPECT_EQ(u16(table.offset + 8), 16); // MajorVersion
        EXPECT_EQ(u16(table.offset + 10), 0);
        EXPECT_EQ(u16(table.offset + 12), 0); // named entries
        EXPECT_EQ(u16(table.offset + 14), table.entries.size());
        for (std::size_t i = 0; i < table.entries.size(); ++i) {
            EXPECT_EQ(u32(table.offset + 16 + 8 * i), table.entries[i].first);
            EXPECT_EQ(u32(table.offset + 20 + 8 * i), table.entries[i].second);
        }
    }
}

// Five entries of 16 bytes from 248 end at 328, and the zeros fill up to 336, a multiple of 16.
// From there each block starts where the one before it ends.
TEST_F(ResourceSectionLayout, FiveDataEntriesThenZerosThenTheBlocks)
{
    struct Data {
        std::size_t blockOffset;
        const std::vector<std::uint8_t>* bytes;
        std::uint32_t size;
    };
    // The contents hold no group, as it is derived from the images, so it is built again here for
    // the comparison.
    const std::vector<std::uint8_t> group = valueOrThrow(frt::buildIconGroup(contents.iconImages));
    const Data data[] = {
        { 336, &contents.versionBlock, static_cast<std::uint32_t>(L) },
        { 336 + L, &group, 48 },
        { 384 + L, &contents.iconImages[2], 296 },
        { 680 + L, &contents.iconImages[1], 744 },
        { 1424 + L, &contents.iconImages[0], 304 },
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("data entry " + std::to_string(i));
        const std::size_t entry = 248 + 16 * i;
        EXPECT_EQ(u32(entry), sectionRva + data[i].blockOffset); // an address, not a section offset
        EXPECT_EQ(u32(entry + 4), data[i].size);
        EXPECT_EQ(u32(entry + 8), 1200u);
        EXPECT_EQ(u32(entry + 12), 0u);
        EXPECT_EQ(data[i].bytes->size(), data[i].size);
        EXPECT_TRUE(holds(data[i].blockOffset, *data[i].bytes));
    }
    EXPECT_TRUE(holds(328, std::vector<std::uint8_t>(8, 0)));
    // The version block's root wLength is the size in its data entry.
    EXPECT_EQ(u16(336), u32(248 + 4));
}

TEST(IconGroup, EntriesAgreeWithTheImages)
{
    frt::ResourceContents contents = programResourceContents();
    std::vector<std::uint8_t> group = valueOrThrow(frt::buildIconGroup(contents.iconImages));
    // Little-endian, 14 bytes an entry: width, height, colours, a zero, planes, bit count, size
    // and id. In the first, 0x30 0x01 is 0x0130 = 304, and 0x31 0x75 is 0x7531 = 30001.
    const std::vector<std::uint8_t> expected = {
        0, 0, 1, 0, 3, 0, // reserved, type 1, three images
        32, 32, 2, 0, 1, 0, 1, 0, 0x30, 0x01, 0, 0, 0x31, 0x75, // 30001: 32x32, 2 colours, 304 bytes
        32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 0x02, 0, 0, 0x32, 0x75, // 30002: 32x32, 16 colours, 744 bytes
        16, 16, 16, 0, 1, 0, 4, 0, 0x28, 0x01, 0, 0, 0x33, 0x75, // 30003: 16x16, 16 colours, 296 bytes
    };
    EXPECT_EQ(group, expected);
    // The images' own headers give twice the heights.
    EXPECT_EQ(*frt::readU32At(contents.iconImages[0], 8), 64u);
    EXPECT_EQ(*frt::readU32At(contents.iconImages[2], 8), 32u);
}

TEST(IconGroup, RefusesAnImageThatDoesNotRead)
{
    frt::ResourceContents contents = programResourceContents();
    // The 40-byte header stays whole, so the needed 744 can still be worked out from it; the
    // error's offset is where the data stops.
    contents.iconImages[1].resize(100);
    frt::Result<std::vector<std::uint8_t>> group = frt::buildIconGroup(contents.iconImages);
    ASSERT_FALSE(group);
    EXPECT_EQ(group.error().what, "icon group: image 30002: icon image: 744 bytes needed, 100 present");
    EXPECT_EQ(group.error().offset, 100u);
}

TEST(IconGroup, RefusesAnImageWithBytesAfterItsMask)
{
    frt::ResourceContents contents = programResourceContents();
    // One byte too many: the offset in the error, 296, is that of the first byte after the mask.
    contents.iconImages[2].push_back(0);
    frt::Result<std::vector<std::uint8_t>> group = frt::buildIconGroup(contents.iconImages);
    ASSERT_FALSE(group);
    EXPECT_EQ(group.error().what, "icon group: image 30003 of 297 bytes holds 296 bytes of header, colour table, "
                                  "bitmap and mask, then bytes after its mask");
    EXPECT_EQ(group.error().offset, 296u);
}

// A longer title moves only what follows the version block.
TEST(ResourceSection, VersionBlockLengthShiftsTheLaterBlocks)
{
    frt::ResourceContents contents = programResourceContents();
    frt::VersionValues values = zudezuz::versionValues();
    // 27 characters and a NUL take 56 bytes where "Zudezuz" took 16, so the block grows from 516
    // to 556 bytes and the group moves from 336 + 516 = 852 to 892.
    values.productName = "A much longer program title";
    contents.versionBlock = valueOrThrow(frt::writeVersionBlock(values));
    const std::size_t L = contents.versionBlock.size();
    frt::ResourceSection section = valueOrThrow(frt::buildResourceSection(0x3000, contents));
    EXPECT_EQ(section.usedSize(), 1728u + L);
    // The size field of the first data entry, 248 + 4. The next two checks read the address fields
    // of the group's entry and of image 30001's, the second and the last.
    EXPECT_EQ(*frt::readU32At(section.bytes, 252), L);
    EXPECT_EQ(*frt::readU32At(section.bytes, 264), 0x3000u + 336 + L);
    EXPECT_EQ(*frt::readU32At(section.bytes, 312), 0x3000u + 1424 + L);
}

} // namespace
