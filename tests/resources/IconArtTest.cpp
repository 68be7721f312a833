/*
 * Checks the path from icon art text to an encoded icon image. parseIconArt turns legend lines and
 * pixel rows into palette indices and transparency flags, and encodeIconImage packs these into a
 * header, a colour table, a colour bitmap and a one-bit mask. The program's own art is checked for
 * sizes and header fields, a tiny literal image for its exact bytes, and a table of broken texts
 * for the words and the offset of the error.
 */
#include "frt/resources/IconArt.h"

#include "ProgramResources.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using frt::Bytes;

// Unwraps the read without a check, so a test has to assert the buffer's size before it uses this.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) { return *frt::readU32At(bytes, at); }
std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t at) { return *frt::readU16At(bytes, at); }

struct ExpectedImage {
    std::size_t totalSize;
    std::uint32_t sizeImage;
    std::size_t colourBitmapBytes;
};

// The three images of the program's icon: headers, colour tables and sizes.
TEST(IconArtFiles, EncodeToTheFixedHeadersAndSizes)
{
    // Bitmap and mask rows are filled to 4 bytes. At 32 x 32 and 1 bit: 40 + 2 * 4 + 128 + 128 of
    // mask = 304. At 32 x 32 and 4 bits: 40 + 64 + 512 + 128 = 744. At 16 x 16 and 4 bits: 40 + 64
    // + 128 + 64 = 296, where the fill doubles the 2-byte mask rows. The middle number is bitmap
    // and mask together, such as 512 + 128 = 640.
    const ExpectedImage expected[3] = { { 304, 256, 128 }, { 744, 640, 512 }, { 296, 192, 128 } };
    for (std::size_t i = 0; i < zudezuz::iconArtFiles.size(); ++i) {
        const zudezuz::IconArtFile& file = zudezuz::iconArtFiles[i];
        SCOPED_TRACE(std::string(file.fileName));
        frt::Result<frt::IconImage> image = frt::parseIconArt(readIconArt(file), file.width, file.height, file.bitCount);
        ASSERT_TRUE(image) << image.error().message();
        std::vector<std::uint8_t> bytes = valueOrThrow(frt::encodeIconImage(*image));
        ASSERT_EQ(bytes.size(), expected[i].totalSize);
        EXPECT_EQ(u32At(bytes, 0), 40u);
        EXPECT_EQ(u32At(bytes, 4), static_cast<std::uint32_t>(file.width));
        // The height covers the colour bitmap and the mask stacked together, so a 32-row icon
        // stores 64.
        EXPECT_EQ(u32At(bytes, 8), static_cast<std::uint32_t>(2 * file.height));
        EXPECT_EQ(u16At(bytes, 12), 1u);
        EXPECT_EQ(u16At(bytes, 14), static_cast<std::uint16_t>(file.bitCount));
        EXPECT_EQ(u32At(bytes, 20), expected[i].sizeImage);
        // Compression, both resolutions and the two colour counts. A zero count of used colours
        // means the full table for the bit count, which the colour table check below relies on.
        for (std::size_t at : { 16u, 24u, 28u, 32u, 36u })
            EXPECT_EQ(u32At(bytes, at), 0u) << "header field at " << at;

        // The colour table: blue, green, red, 0 of the standard palette.
        auto palette = frt::standardPalette(file.bitCount);
        for (std::size_t entry = 0; entry < palette.size(); ++entry) {
            std::size_t at = 40 + entry * 4;
            EXPECT_EQ(bytes[at], palette[entry].blue);
            EXPECT_EQ(bytes[at + 1], palette[entry].green);
            EXPECT_EQ(bytes[at + 2], palette[entry].red);
            EXPECT_EQ(bytes[at + 3], 0);
        }
        // A drawing, not a blank: several colours and some transparency.
        std::set<std::uint8_t> used(image->indices.begin(), image->indices.end());
        // A 1-bit image has only two palette entries, so two is the most it can use.
        EXPECT_GE(used.size(), file.bitCount == 1 ? 2u : 6u);
        EXPECT_NE(std::count(image->transparent.begin(), image->transparent.end(), true), 0);
    }
}

TEST(IconImagePalette, SixteenColoursInTheirOrder)
{
    auto palette = frt::standardPalette(4);
    ASSERT_EQ(palette.size(), 16u);
    // Written as 0xRRGGBB. The bitmap stores only the index, so a changed order here would
    // recolour every 4-bit icon without changing its size.
    const std::uint32_t rgb[16] = { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
        0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<std::uint32_t>(palette[i].red << 16 | palette[i].green << 8 | palette[i].blue), rgb[i]) << i;
    ASSERT_EQ(frt::standardPalette(1).size(), 2u);
    EXPECT_EQ(frt::standardPalette(1)[0].red, 0);
    EXPECT_EQ(frt::standardPalette(1)[1].red, 255);
}

// A 4 x 2 image, to check bit order, bottom-up rows, row fill and the mask.
TEST(IconImageEncoding, PacksPixelsBottomUpWithMaskAndFill)
{
    const char* art = "legend . transparent\nlegend K black\nlegend R red\nlegend W white\npixels\nRK.W\nWWRR\n";
    frt::Result<frt::IconImage> image = frt::parseIconArt(art, 4, 2, 4);
    ASSERT_TRUE(image) << image.error().message();
    std::vector<std::uint8_t> bytes = valueOrThrow(frt::encodeIconImage(*image));
    // Four pixels take 2 bytes of colour and 1 byte of mask, and each row is filled to 4, so both
    // parts are 2 * 4 bytes and the whole is 120.
    ASSERT_EQ(bytes.size(), 40u + 64 + 2 * 4 + 2 * 4);
    const std::size_t colour = 40 + 64;
    // Bottom row first: "WWRR" = F F 9 9; then "RK.W" = 9 0 0 F (transparent as index 0).
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + colour, bytes.begin() + colour + 8),
        (std::vector<std::uint8_t> { 0xFF, 0x99, 0, 0, 0x90, 0x0F, 0, 0 }));
    // Mask: bottom row none, top row the third pixel.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + colour + 8, bytes.end()),
        (std::vector<std::uint8_t> { 0x00, 0, 0, 0, 0x20, 0, 0, 0 }));
}

TEST(IconArtParser, AcceptsCommentsCarriageReturnsAndTrailingBlankLines)
{
    // The final blank lines, with and without a carriage return, must not count as pixel rows, or
    // the height would no longer be 1.
    frt::Result<frt::IconImage> image
        = frt::parseIconArt("; two by one\r\n\r\nlegend # black\r\nlegend o white\r\npixels\r\n#o\r\n\r\n\n", 2, 1, 1);
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->indices, (std::vector<std::uint8_t> { 0, 1 }));
    EXPECT_EQ(image->transparent, (std::vector<bool> { false, false }));
}

// One text that must be refused, with a part of the message and the byte offset in the text where
// the fault is reported.
struct BrokenArt {
    const char* name;
    std::string text;
    int bitCount;
    std::string_view expectedWords;
    std::uint64_t expectedOffset;
};

// Ends with the pixels line, so a case only appends its rows; offsets are then given relative to
// rowsStart.
const std::string legend2 = "legend . transparent\nlegend K black\nlegend W white\npixels\n";
const std::size_t rowsStart = legend2.size();

class IconArtErrors : public testing::TestWithParam<BrokenArt> {};

TEST_P(IconArtErrors, NamesTheRuleAndTheOffset)
{
    const BrokenArt& c = GetParam();
    // Every case is read as 3 pixels wide and 2 high, so a row has to be three characters and its
    // newline, and row 2 starts at rowsStart + 4.
    frt::Result<frt::IconImage> image = frt::parseIconArt(c.text, 3, 2, c.bitCount);
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().what.find(c.expectedWords), std::string::npos) << image.error().what;
    EXPECT_EQ(image.error().offset, c.expectedOffset) << image.error().what;
}

// Offsets point at the smallest faulty part: the 'x' of "KxK" is at 4 + 1 = 5 after rowsStart, and
// a colour name at 9, after "legend R ". A wrong row length gives the row's start, a surplus row
// its own start at 8, and something absent the end of the text. An empty line followed by more
// rows counts as a row of 0 characters, unlike trailing blank lines.
INSTANTIATE_TEST_SUITE_P(Table, IconArtErrors,
    testing::Values(BrokenArt { "RowTooShort", legend2 + "KWK\nKW\n", 1, "row 2 has 2 characters, expected 3", rowsStart + 4 },
        BrokenArt { "RowTooLong", legend2 + "KWKW\nKWK\n", 1, "row 1 has 4 characters", rowsStart },
        BrokenArt { "UnknownCharacter", legend2 + "KWK\nKxK\n", 1, "character 'x' in pixel row 2", rowsStart + 5 },
        BrokenArt { "TooFewRows", legend2 + "KWK\n", 1, "1 pixel rows, expected 2", rowsStart + 4 },
        BrokenArt { "TooManyRows", legend2 + "KWK\n...\nWWW\n", 1, "3 pixel rows, expected 2", rowsStart + 8 },
        BrokenArt { "EmptyFirstRow", legend2 + "\nKWK\n", 1, "row 1 has 0 characters", rowsStart },
        BrokenArt { "ColourOutsideThePalette", "legend R red\npixels\nRRR\nRRR\n", 1, "'red' is not in the 2-colour", 9 },
        BrokenArt { "UnknownColourName", "legend P pink\npixels\nPPP\nPPP\n", 4, "'pink' is not in the 16-colour", 9 },
        BrokenArt { "LegendCharacterTwice", "legend K black\nlegend K white\npixels\n", 1, "defined twice", 15 },
        BrokenArt { "MalformedLegend", "legend KK black\npixels\n", 1, "legend C NAME", 0 },
        BrokenArt { "StrayLine", "legend K black\nKKK\npixels\n", 1, "expected a 'legend' or 'pixels' line", 15 },
        BrokenArt { "NoPixelsLine", "legend K black\n", 1, "no 'pixels' line", 15 },
        BrokenArt { "UnsupportedBitCount", legend2 + "KWK\nKWK\n", 8, "bit count 8", 0 }),
    [](const testing::TestParamInfo<BrokenArt>& param) { return std::string(param.param.name); });

} // namespace
