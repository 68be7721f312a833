#include "frt/image/MappedImage.h"

#include "SampleImage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace frt::pe {
namespace {

using testing::makeSampleImage;
using testing::SampleImage;
using testing::valueOrFail;

class Mapping : public ::testing::Test {
protected:
    static constexpr std::uint32_t otherBase = 0x10000000;

    SampleImage sample = makeSampleImage();
    PeImage image = valueOrFail(PeImage::parse(sample.file));
    MappedImage preferred = valueOrFail(mapImage(image, image.imageBase()));
    MappedImage moved = valueOrFail(mapImage(image, otherBase));
};

TEST_F(Mapping, AtThePreferredBaseEachSectionHoldsItsContentsThenZeros)
{
    EXPECT_EQ(preferred.base(), image.imageBase());
    ASSERT_EQ(preferred.size(), image.sizeOfImage());
    for (const SectionDescription& s : sample.description.sections) {
        for (std::uint32_t i = 0; i < alignUp(s.virtualSize, sectionAlignment); ++i) {
            const std::uint8_t expected = i < s.contents.size() ? s.contents[i] : 0;
            ASSERT_EQ(preferred.memory()[s.rva + i], expected) << s.name << " +" << i;
        }
    }
}

TEST_F(Mapping, AtAnotherBaseOnlyTheRelocatedWordsMoveAndEachByTheDelta)
{
    const std::uint32_t delta = otherBase - image.imageBase();
    const std::set<std::uint32_t> relocated(sample.relocationRvas.begin(), sample.relocationRvas.end());
    std::vector<bool> inRelocatedWord(image.sizeOfImage());
    for (std::uint32_t rva : relocated) {
        const std::uint32_t before = valueOrFail(preferred.read32(image.imageBase() + rva));
        const std::uint32_t after = valueOrFail(moved.read32(otherBase + rva));
        EXPECT_EQ(after, before + delta) << hex(rva);
        for (std::uint32_t i = 0; i < 4; ++i)
            inRelocatedWord[rva + i] = true;
    }
    for (std::uint32_t rva = 0; rva < image.sizeOfImage(); ++rva) {
        if (!inRelocatedWord[rva]) {
            ASSERT_EQ(moved.memory()[rva], preferred.memory()[rva]) << hex(rva);
        }
    }
    // The entry's push now names the moved code.
    EXPECT_EQ(valueOrFail(moved.read32(otherBase + sample.codeRva + 1)), otherBase + sample.codeRva + 0x100);
}

TEST_F(Mapping, RelocationWrapsModulo32Bits)
{
    // A word that would pass 4 GiB after the move wraps around, as on the machine.
    std::vector<std::uint8_t> file = sample.file;
    const std::uint32_t rva = sample.codeRva + 0x200; // a relocated word
    const Section& text = image.sections()[0];
    testing::store32(file, text.rawOffset + (rva - text.rva), 0xFFFFFFF0);
    PeImage changed = valueOrFail(PeImage::parse(file));
    MappedImage mapped = valueOrFail(mapImage(changed, otherBase));
    EXPECT_EQ(valueOrFail(mapped.read32(otherBase + rva)), 0xFFFFFFF0u + (otherBase - changed.imageBase()));
}

TEST_F(Mapping, RegionsCarryTheSectionsRights)
{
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

    auto toCode = moved.write32(code + 0x40, 1);
    ASSERT_FALSE(toCode);
    EXPECT_EQ(toCode.error().what, "write at 0x10001040 in .text, which is read-only");
    EXPECT_FALSE(moved.write32(otherBase, 1)); // the headers

    ASSERT_TRUE(moved.write32(data + 0x024, 0x12345678));
    EXPECT_EQ(valueOrFail(moved.read32(data + 0x024)), 0x12345678u);
    EXPECT_EQ(valueOrFail(moved.read16(data + 0x026)), 0x1234u);
    EXPECT_EQ(valueOrFail(moved.read8(data + 0x024)), 0x78u);

    EXPECT_FALSE(moved.read32(otherBase - 4));
    EXPECT_FALSE(moved.read32(otherBase + moved.size() - 2));
    EXPECT_FALSE(moved.read(0xFFFFFFFE, 4));
    EXPECT_FALSE(moved.write32(data + 0x2000 - 2, 0)); // across the end of the data section
}

TEST_F(Mapping, RefusesABaseThatCannotHoldTheImage)
{
    // An image of 128 KiB: its sections stay where they are, the image grows.
    std::vector<std::uint8_t> file = sample.file;
    testing::store32(file, testing::load32(file, dos::e_lfanew) + 4 + coff::size + optional::SizeOfImage, 0x20000);
    PeImage large = valueOrFail(PeImage::parse(file));

    struct Case {
        std::uint32_t base;
        const char* error;
    };
    const Case cases[] = {
        { 0, "image base 0x00000000 is not a non-zero multiple of 64 KiB" },
        { 0x00401000, "image base 0x00401000 is not a non-zero multiple of 64 KiB" },
        { 0xFFFF0000, "image of 0x20000 bytes does not fit below 4 GiB at 0xFFFF0000" },
    };
    for (const Case& c : cases) {
        auto result = mapImage(large, c.base);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error().what, c.error);
    }
    // The highest base that holds it.
    MappedImage top = valueOrFail(mapImage(large, 0xFFFE0000));
    EXPECT_EQ(valueOrFail(top.read32(0xFFFE0000 + sample.codeRva + 1)), 0xFFFE0000 + sample.codeRva + 0x100);
}

} // namespace
} // namespace frt::pe
