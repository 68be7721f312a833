/*
 * Maps the sample image at its preferred base and at another one, then reads both through address
 * spaces and compares them. The fixture parses the sample file once and builds both mappings from
 * it, so the tests can tell the file's own bytes from memory made for the mapping. Further tests
 * cover 32-bit wrap-around, region rights, refused accesses and the range of bases that mapImage
 * accepts. Those on the limits of the base use a copy of the file with a larger image size.
 */
#include "frt/image/MappedImage.h"
#include "frt/memory/AddressSpace.h"

#include "SampleImage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace frt::pe {
namespace {

using testing::makeSampleImage;
using testing::SampleImage;
using testing::valueOrFail;

// The mapping as the run time reads it: in an address space of its own.
AddressSpace spaceOf(MappedImage mapped)
{
    // Taking the mapping by value leaves the fixture's own MappedImage usable after the move. A
    // failure throws, since a gtest ASSERT cannot be used in a function that returns a value;
    // gtest reports the exception as a failed test.
    AddressSpace space;
    if (auto placed = space.map(std::move(mapped)); !placed)
        throw std::runtime_error(placed.error().message());
    return space;
}

// The members depend on their order of declaration: the image is parsed from sample.file, the
// mappings come from the image, and the spaces from the mappings. Read-only stretches point into
// sample.file, so that vector must stay unchanged in place while the mappings are in use.
class Mapping : public ::testing::Test {
protected:
    // With the sample's base of 0x00400000 the delta is 0x0FC00000.
    static constexpr std::uint32_t otherBase = 0x10000000;

    SampleImage sample = makeSampleImage();
    PeImage image = valueOrFail(PeImage::parse(sample.file));
    MappedImage preferred = valueOrFail(mapImage(image, image.imageBase()));
    MappedImage moved = valueOrFail(mapImage(image, otherBase));
    AddressSpace atPreferred = spaceOf(preferred);
    AddressSpace atOther = spaceOf(moved);

    // Compares addresses, not contents, so an equal copy of the bytes does not count as being in
    // the file.
    bool inFile(Bytes bytes) const
    {
        return bytes.data() >= sample.file.data() && bytes.data() + bytes.size() <= sample.file.data() + sample.file.size();
    }
};

TEST_F(Mapping, AtThePreferredBaseEachSectionHoldsItsContentsThenZeros)
{
    EXPECT_EQ(preferred.base(), image.imageBase());
    ASSERT_EQ(preferred.size(), image.sizeOfImage());
    for (const SectionDescription& s : sample.description.sections) {
        // Runs to the end of the section's last page, beyond its virtual size: the 4444 bytes of
        // .data are checked as 0x2000 bytes, all zero because it has no contents.
        for (std::uint32_t i = 0; i < alignUp(s.virtualSize, sectionAlignment); ++i) {
            const std::uint8_t expected = i < s.contents.size() ? s.contents[i] : 0;
            ASSERT_EQ(valueOrFail(atPreferred.read8(image.imageBase() + s.rva + i)), expected) << s.name << " +" << i;
        }
    }
}

TEST_F(Mapping, AtAnotherBaseOnlyTheRelocatedWordsMoveAndEachByTheDelta)
{
    const std::uint32_t delta = otherBase - image.imageBase();
    const std::set<std::uint32_t> relocated(sample.relocationRvas.begin(), sample.relocationRvas.end());
    std::vector<bool> inRelocatedWord(image.sizeOfImage());
    for (std::uint32_t rva : relocated) {
        const std::uint32_t before = valueOrFail(atPreferred.read32(image.imageBase() + rva));
        const std::uint32_t after = valueOrFail(atOther.read32(otherBase + rva));
        EXPECT_EQ(after, before + delta) << hex(rva);
        for (std::uint32_t i = 0; i < 4; ++i)
            inRelocatedWord[rva + i] = true;
    }
    // The headers are a region too, so the image base stored in them must read the same in both
    // mappings.
    for (const Region& region : moved.regions()) {
        for (std::uint32_t rva = region.rva; rva < region.rva + region.size; ++rva) {
            if (!inRelocatedWord[rva]) {
                ASSERT_EQ(valueOrFail(atOther.read8(otherBase + rva)), valueOrFail(atPreferred.read8(image.imageBase() + rva)))
                    << hex(rva);
            }
        }
    }
    // The entry's push now names the moved code.
    EXPECT_EQ(valueOrFail(atOther.read32(otherBase + sample.codeRva + 1)), otherBase + sample.codeRva + 0x100);
}

// Read-only memory is the file's own bytes; only the writable sections, the
// zeros after a section's file data and, at another base, the words that
// relocations move get memory of their own.
TEST_F(Mapping, ReadOnlyMemoryIsTheFilesBytesSaveTheWordsThatRelocationsMove)
{
    std::set<std::uint32_t> relocatedBytes;
    for (std::uint32_t rva : sample.relocationRvas)
        for (std::uint32_t i = 0; i < 4; ++i)
            relocatedBytes.insert(rva + i);
    for (const MappedImage* mapping : { &preferred, &moved }) {
        const bool relocated = mapping == &moved;
        std::set<std::uint32_t> ownBytes;
        for (const Stretch& stretch : mapping->stretches()) {
            const Region& region = mapping->regions()[stretch.region];
            const std::string at = region.name + " +" + hex(stretch.rva - region.rva) + (relocated ? " moved" : "");
            // Writable memory is separate from the file even where nothing is relocated, so that a
            // write cannot change the file's bytes.
            if (region.writable) {
                EXPECT_TRUE(stretch.isOwn()) << at;
            } else if (!stretch.isOwn()) {
                EXPECT_TRUE(inFile(stretch.inPlace)) << at;
            } else if (!std::ranges::all_of(stretch.own, [](std::uint8_t b) { return b == 0; })) {
                // What is left is read-only memory of its own with some non-zero byte. Zero fill
                // is passed over above, so the set stays empty at the preferred base and equals
                // the relocated bytes at the other.
                for (std::uint32_t rva = stretch.rva; rva < stretch.rva + stretch.size(); ++rva)
                    ownBytes.insert(rva);
            }
        }
        // Memory of its own that is not zeros holds exactly the relocated words.
        EXPECT_EQ(ownBytes, relocated ? relocatedBytes : std::set<std::uint32_t> {});
    }
    // The code section is read through the file in place.
    EXPECT_TRUE(inFile(valueOrFail(atPreferred.view(image.imageBase() + sample.codeRva, 16))));
}

TEST_F(Mapping, AViewAcrossARelocatedWordReadsWhole)
{
    // A relocated word is memory of its own; the bytes around it are the file's.
    const std::uint32_t word = sample.codeRva + 0x200;
    ASSERT_TRUE(std::ranges::count(sample.relocationRvas, word) == 1);
    // Confirms that the mapping is split right behind the word; without the split the view below
    // would not cross stretches and the test would show nothing.
    ASSERT_TRUE(std::ranges::any_of(moved.stretches(), [&](const Stretch& s) { return s.rva == word + 4; }));
    // The 16 bytes are 6 before the word, the 4 of the word and 6 after it, so the word starts at
    // index 6 of the view.
    const std::uint32_t start = word - 6;
    const Bytes view = valueOrFail(atOther.view(otherBase + start, 16));
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(view[i], valueOrFail(atOther.read8(otherBase + start + i))) << hex(start + i);
    EXPECT_EQ(ByteReader(view.subspan(6, 4)).u32(),
        valueOrFail(atPreferred.read32(image.imageBase() + word)) + (otherBase - image.imageBase()));
    // The range takes 4 bytes from the headers and 4 from .text; regions that touch are still not
    // joined into one view.
    EXPECT_FALSE(atOther.view(otherBase + sample.codeRva - 4, 8)) << "a view across two sections";
}

TEST_F(Mapping, RelocationWrapsModulo32Bits)
{
    // A word that would pass 4 GiB after the move wraps around, as on the machine.
    std::vector<std::uint8_t> file = sample.file;
    const std::uint32_t rva = sample.codeRva + 0x200; // a relocated word
    const Section& text = image.sections()[0];
    // The word at RVA 0x1200 lies at file offset 0x200 + (0x1200 - 0x1000) = 0x400. The file's
    // checksum is not updated, so the test relies on parse accepting the old one.
    testing::store32(file, text.rawOffset + (rva - text.rva), 0xFFFFFFF0);
    PeImage changed = valueOrFail(PeImage::parse(file));
    AddressSpace mapped = spaceOf(valueOrFail(mapImage(changed, otherBase)));
    // 0xFFFFFFF0 + 0x0FC00000 leaves 0x0FBFFFF0 once the carry out of bit 31 is dropped.
    EXPECT_EQ(valueOrFail(mapped.read32(otherBase + rva)), 0xFFFFFFF0u + (otherBase - changed.imageBase()));
}

TEST_F(Mapping, RegionsCarryTheSectionsRights)
{
    // The three flags are read, write and execute. Sizes are rounded up to whole pages, so the
    // 4444 bytes of .data give 0x2000.
    const std::vector<Region> expected {
        { "headers", 0, 0x1000, true, false, false },
        { ".text", 0x1000, 0x3000, true, false, true },
        { ".data", 0x4000, 0x2000, true, true, false },
        { ".reloc", 0x6000, 0x1000, true, false, false },
    };
    EXPECT_EQ(moved.regions(), expected);
}

TEST_F(Mapping, WritesToReadOnlySectionsAndAccessOutsideTheImageAreRefused)
{
    const std::uint32_t code = otherBase + sample.codeRva;
    const std::uint32_t data = otherBase + sample.dataRva;

    auto toCode = atOther.write32(code + 0x40, 1);
    ASSERT_FALSE(toCode);
    EXPECT_EQ(toCode.error().what, "write to the read-only region .text");
    EXPECT_FALSE(atOther.write32(otherBase, 1)); // the headers

    ASSERT_TRUE(atOther.write32(data + 0x024, 0x12345678));
    EXPECT_EQ(valueOrFail(atOther.read32(data + 0x024)), 0x12345678u);
    // Words are little-endian: 0x12345678 is stored as 78 56 34 12, so the upper half is found 2
    // bytes on.
    EXPECT_EQ(valueOrFail(atOther.read16(data + 0x026)), 0x1234u);
    EXPECT_EQ(valueOrFail(atOther.read8(data + 0x024)), 0x78u);

    EXPECT_FALSE(atOther.read32(otherBase - 4));
    // The first two bytes are inside the image and the last two outside; one byte outside is
    // enough to refuse the read.
    EXPECT_FALSE(atOther.read32(otherBase + moved.size() - 2));
    // 0xFFFFFFFE + 4 wraps to 2 in 32 bits, so a plain comparison of end addresses would not
    // notice this range.
    EXPECT_FALSE(atOther.view(0xFFFFFFFE, 4));
    EXPECT_FALSE(atOther.write32(data + 0x2000 - 2, 0)); // across the end of the data section
}

// The file of an image of 128 KiB: its sections stay where they are, the image grows.
std::vector<std::uint8_t> largeImageFile(const SampleImage& sample)
{
    std::vector<std::uint8_t> file = sample.file;
    // SizeOfImage is found from e_lfanew past the 4-byte PE signature and the COFF header. The
    // sample's 0x7000 bytes would fit at any multiple of 64 KiB below 4 GiB; 0x20000 bytes do not
    // fit at 0xFFFF0000, which makes the size check reachable.
    testing::store32(file, testing::load32(file, dos::e_lfanew) + 4 + coff::size + optional::SizeOfImage, 0x20000);
    return file;
}

struct RefusedBase {
    const char* name;
    std::uint32_t base;
    const char* error;
};

void PrintTo(const RefusedBase& c, std::ostream* out) { *out << c.name; }

class MappingRefuses : public ::testing::TestWithParam<RefusedBase> {};

// Each base is refused with its own message, at the base it names.
TEST_P(MappingRefuses, ABaseThatCannotHoldTheImage)
{
    const std::vector<std::uint8_t> file = largeImageFile(makeSampleImage());
    auto result = mapImage(valueOrFail(PeImage::parse(file)), GetParam().base);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().what, GetParam().error);
    EXPECT_EQ(result.error().kind, PositionKind::Address);
    EXPECT_EQ(result.error().offset, GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(Bases, MappingRefuses, ::testing::Values(
    RefusedBase { "Zero", 0, "image base 0x00000000 is not a non-zero multiple of 64 KiB" },
    RefusedBase { "NotOn64KiB", 0x00401000, "image base 0x00401000 is not a non-zero multiple of 64 KiB" },
    RefusedBase { "PastFourGiB", 0xFFFF0000, "image of 0x20000 bytes does not fit below 4 GiB at 0xFFFF0000" }),
    [](const ::testing::TestParamInfo<RefusedBase>& test) { return std::string(test.param.name); });

// 0xFFFE0000 + 0x20000 is exactly 4 GiB, which is allowed although the end address no longer fits
// in 32 bits. One step of 64 KiB higher is the refused PastFourGiB case.
TEST_F(Mapping, TheHighestBaseThatHoldsTheImageMapsIt)
{
    const std::vector<std::uint8_t> file = largeImageFile(sample);
    const PeImage large = valueOrFail(PeImage::parse(file));
    AddressSpace top = spaceOf(valueOrFail(mapImage(large, 0xFFFE0000)));
    EXPECT_EQ(valueOrFail(top.read32(0xFFFE0000 + sample.codeRva + 1)), 0xFFFE0000 + sample.codeRva + 0x100);
}

} // namespace
} // namespace frt::pe
