/*
 * Checks frt::writeVersionBlock in four ways: against a block spelled out by hand for the
 * program's own values, with product names of several lengths, with non-ASCII text and with
 * malformed UTF-8. ExpectedBlock collects the bytes with each length written as a literal, so the
 * expectation does not lean on the writer's own arithmetic. The other tests start from
 * zudezuz::versionValues(), change productName alone and look at fixed offsets, which hold because
 * nothing before the ProductName String at 264 moves.
 */
#include "frt/resources/VersionBlock.h"

#include "ProgramResources.h"
#include "ZudezuzVersion.h"

#include "frt/base/ByteReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The expected block, spelled out field by field, for Zudezuz's values.
class ExpectedBlock {
public:
    void u16(std::uint16_t v) { bytes.push_back(static_cast<std::uint8_t>(v)), bytes.push_back(static_cast<std::uint8_t>(v >> 8)); }
    // Low half first, which makes the word little-endian: 0xFEEF04BD becomes BD 04 EF FE. The
    // comma operator fixes the order of the two calls.
    void u32(std::uint32_t v) { u16(static_cast<std::uint16_t>(v)), u16(static_cast<std::uint16_t>(v >> 16)); }
    // One char becomes one code unit, which holds for ASCII only. The closing NUL is written too,
    // so a text of n characters takes 2n + 2 bytes.
    void text(std::string_view ascii)
    {
        for (char c : ascii)
            u16(static_cast<std::uint16_t>(c));
        u16(0);
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> expectedZudezuzBlock()
{
    ExpectedBlock e;
    // Each node opens with its length, its value's length and its type, then its key, filled up to
    // a multiple of 4. Here 6 + 32 + 2 bytes put the fixed value at 40, and its 52 bytes end at
    // 92.
    e.u16(516), e.u16(52), e.u16(0), e.text("VS_VERSION_INFO"), e.zeros(2);
    for (std::uint32_t v : { 0xFEEF04BDu, 0x00010000u, 0x00010000u, 0u, 0x00010000u, 0u, 0u, 0u, 4u, 1u, 0u, 0u, 0u })
        e.u32(v);
    e.u16(68), e.u16(0), e.u16(0), e.text("VarFileInfo"), e.zeros(2);
    e.u16(36), e.u16(4), e.u16(0), e.text("Translation"), e.zeros(2), e.u16(0x0409), e.u16(1200);
    // The lengths nest: 36 bytes of header and key plus the table's 320 make 356, and 160 + 356 is
    // the whole block's 516.
    e.u16(356), e.u16(0), e.u16(1), e.text("StringFileInfo");
    e.u16(320), e.u16(0), e.u16(1), e.text("040904B0");
    // The length counts the fill behind the value: 6 + 24 + 2 + 10 + 2 = 44. The value's length,
    // 5, counts code units with the NUL, not bytes.
    e.u16(44), e.u16(5), e.u16(1), e.text("CompanyName"), e.zeros(2), e.text("none"), e.zeros(2);
    e.u16(48), e.u16(8), e.u16(1), e.text("ProductName"), e.zeros(2), e.text("Zudezuz");
    e.u16(44), e.u16(5), e.u16(1), e.text("FileVersion"), e.zeros(2), e.text("1.00"), e.zeros(2);
    e.u16(48), e.u16(5), e.u16(1), e.text("ProductVersion"), e.text("1.00"), e.zeros(2);
    e.u16(48), e.u16(8), e.u16(1), e.text("InternalName"), e.text("Zudezuz");
    e.u16(64), e.u16(12), e.u16(1), e.text("OriginalFilename"), e.text("Zudezuz.exe");
    return e.bytes;
}

TEST(VersionBlock, IsByteForByteTheExpectedBlockForZudezuz)
{
    std::vector<std::uint8_t> block = valueOrThrow(frt::writeVersionBlock(zudezuz::versionValues()));
    std::vector<std::uint8_t> expected = expectedZudezuzBlock();
    ASSERT_EQ(block.size(), 516u); // 468 + the ProductName String, 48
    EXPECT_EQ(block, expected);
}

std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) { return *frt::readU16At(b, at); }

// A title of n code units: the ProductName String is 34 + 2n made up to a
// multiple of 4; only the lengths that contain it and what follows it move.
TEST(VersionBlock, TitleLengthMovesOnlyTheLengthsThatContainIt)
{
    // Even and odd lengths alternate between needing two bytes of fill and none; 0 leaves a value
    // that is the NUL alone.
    for (std::size_t n : { 0u, 1u, 2u, 3u, 7u, 8u, 40u, 41u }) {
        SCOPED_TRACE("title of " + std::to_string(n) + " characters");
        frt::VersionValues values = zudezuz::versionValues();
        values.productName = std::string(n, 'T');
        std::vector<std::uint8_t> block = valueOrThrow(frt::writeVersionBlock(values));
        // Adding 3 before the division rounds up: n = 7 gives 48 exactly, n = 8 gives 50 and so
        // 52.
        const std::uint16_t productName = static_cast<std::uint16_t>((34 + 2 * n + 3) / 4 * 4);
        EXPECT_EQ(u16At(block, 0), 468 + productName);
        EXPECT_EQ(block.size(), 468u + productName);
        EXPECT_EQ(*frt::readU32At(block, 40), 0xFEEF04BDu); // VS_FIXEDFILEINFO at 40
        EXPECT_EQ(u16At(block, 92), 68); // VarFileInfo at 92
        EXPECT_EQ(u16At(block, 160), 308 + productName); // StringFileInfo at 160
        EXPECT_EQ(u16At(block, 196), 272 + productName); // StringTable
        EXPECT_EQ(u16At(block, 220), 44); // the first String, CompanyName, at 220
        const std::size_t product = 264;
        EXPECT_EQ(u16At(block, product), productName);
        EXPECT_EQ(u16At(block, product + 2), n + 1);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(u16At(block, product + 32 + 2 * i), u'T');
        // The Strings after it keep their lengths, shifted.
        EXPECT_EQ(u16At(block, product + productName), 44); // FileVersion
        EXPECT_EQ(u16At(block, product + productName + 44), 48); // ProductVersion
        EXPECT_EQ(u16At(block, product + productName + 92), 48); // InternalName
        EXPECT_EQ(u16At(block, product + productName + 140), 64); // OriginalFilename
        EXPECT_EQ(product + productName + 204, block.size());
    }
}

TEST(VersionBlock, WritesNonAsciiTitlesAsUtf16)
{
    frt::VersionValues values = zudezuz::versionValues();
    values.productName = "Z\xC3\xBC\xF0\x9F\x94\x92"; // Z, u with diaeresis, a padlock (two code units)
    std::vector<std::uint8_t> block = valueOrThrow(frt::writeVersionBlock(values));
    // The length field counts UTF-16 code units, so the padlock counts twice: 1 + 1 + 2 + 1 = 5.
    EXPECT_EQ(u16At(block, 266), 5); // four code units and the NUL
    EXPECT_EQ(u16At(block, 296), u'Z');
    EXPECT_EQ(u16At(block, 298), 0x00FC);
    EXPECT_EQ(u16At(block, 300), 0xD83D);
    EXPECT_EQ(u16At(block, 302), 0xDD12);
    EXPECT_EQ(u16At(block, 304), 0);
}

// The texts are refused, never repaired, when they are not well-formed UTF-8.
class VersionBlockRefuses : public testing::TestWithParam<std::pair<const char*, std::string_view>> {};

TEST_P(VersionBlockRefuses, ATitleThatIsNotUtf8)
{
    frt::VersionValues values = zudezuz::versionValues();
    values.productName = std::string(GetParam().second);
    frt::Result<std::vector<std::uint8_t>> block = frt::writeVersionBlock(values);
    // Asserted, because error() is read next.
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error().what, "version block: the value of String \"ProductName\" is not well-formed UTF-8");
    EXPECT_EQ(block.error().offset, 264u); // where the ProductName String would start
}

// Each text breaks one rule of UTF-8. C0 AF and E0 80 AF both spell the slash in too many bytes,
// ED A0 80 is U+D800 and F4 90 80 80 is U+110000.
INSTANTIATE_TEST_SUITE_P(Texts, VersionBlockRefuses,
    testing::Values(std::pair { "CutShort", std::string_view("Z\xC3") },
        std::pair { "NoContinuation", std::string_view("\xE2\x28\xA1") },
        std::pair { "StrayContinuation", std::string_view("\x80") },
        std::pair { "Overlong", std::string_view("\xC0\xAF") },
        std::pair { "OverlongThreeBytes", std::string_view("\xE0\x80\xAF") },
        std::pair { "Surrogate", std::string_view("\xED\xA0\x80") },
        std::pair { "PastTheLastPoint", std::string_view("\xF4\x90\x80\x80") },
        std::pair { "FiveBytes", std::string_view("\xF8\x88\x80\x80\x80") }),
    [](const auto& test) { return std::string(test.param.first); });

} // namespace
