#include "picture/Picture.h"

#include "frt/base/ByteReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class PictureTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_bmp = new std::vector<std::uint8_t>(zudezuz::makePictureBmp()); }
    static void TearDownTestSuite() { delete s_bmp; }
    static const std::vector<std::uint8_t>& bmp() { return *s_bmp; }
    static frt::Bytes pixels() { return frt::Bytes(bmp()).subspan(54); }

private:
    static inline std::vector<std::uint8_t>* s_bmp = nullptr;
};

TEST_F(PictureTest, HeadersAreExactlyTheFixedOnes)
{
    const std::uint8_t expected[54] = {
        'B', 'M', 0x5A, 0xCC, 0x0F, 0x00, 0, 0, 0, 0, 54, 0, 0, 0, // file header, bfSize 1,035,354
        40, 0, 0, 0, 0xBC, 0x02, 0, 0, 0xED, 0x01, 0, 0, // biSize, 700, 493
        1, 0, 24, 0, 0, 0, 0, 0, // planes, bit count, BI_RGB
        0x24, 0xCC, 0x0F, 0x00, // biSizeImage 1,035,300
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // resolutions, colours used and important
    };
    ASSERT_GE(bmp().size(), 54u);
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bmp().begin()));
    EXPECT_EQ(bmp().size(), 1'035'354u);
    EXPECT_EQ(bmp().size(), zudezuz::pictureFileSize);
}

TEST_F(PictureTest, ExactlyTheSunsCoreBytesAreFullWhite)
{
    EXPECT_EQ(std::count(pixels().begin(), pixels().end(), std::uint8_t { 0xFF }), 508);
}

TEST_F(PictureTest, IsTheSameOnEveryCall)
{
    EXPECT_EQ(zudezuz::makePictureBmp(), bmp());
}

// A deliberate picture, not a flat fill or a single gradient: many colours,
// and both dark and light parts.
TEST_F(PictureTest, HasManyColoursAndTones)
{
    std::set<std::uint32_t> colours;
    int dark = 0;
    int light = 0;
    for (std::size_t at = 0; at + 2 < pixels().size(); at += 3) {
        std::uint32_t b = pixels()[at], g = pixels()[at + 1], r = pixels()[at + 2];
        colours.insert(r << 16 | g << 8 | b);
        int luma = static_cast<int>(r + g + b) / 3;
        dark += luma < 40;
        light += luma > 150;
    }
    EXPECT_GT(colours.size(), 5000u);
    EXPECT_GT(dark, 10'000);
    EXPECT_GT(light, 2'000);
}

// Rows are stored bottom-up: the sky (the picture's top) is in the last rows
// of the file, the dark shore (its bottom left) in the first.
TEST_F(PictureTest, RowsAreStoredBottomUp)
{
    auto luma = [](frt::Bytes rows, std::size_t row, std::size_t column) {
        std::size_t at = row * 2100 + column * 3;
        return (rows[at] + rows[at + 1] + rows[at + 2]) / 3;
    };
    EXPECT_LT(luma(pixels(), 0, 5), 30); // bottom-left: the shore
    EXPECT_GT(luma(pixels(), 492, 5), luma(pixels(), 0, 5)); // top-left: the sky
}

} // namespace
