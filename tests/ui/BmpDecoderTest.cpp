/*
 * Checks decodeBmp() on a BMP built in memory, with no picture file involved. The valid file from
 * smallBmp() is decoded once to check where each stored row and colour lands. It then serves as
 * the base for the refusals: each case spoils a fresh copy in one way and names the byte offset
 * that the error must carry.
 */
#include "frt/base/ByteWriter.h"
#include "frt/ui/BmpDecoder.h"

#include <gtest/gtest.h>

#include <functional>

namespace frt::ui {
namespace {

// A small BMP of the accepted kind: 3 x 2 pixels, 24-bit, bottom-up, rows padded to 12 bytes.
std::vector<std::uint8_t> smallBmp()
{
    ByteWriter writer;
    // Three pixels take 9 bytes, padded to 12 so that the row length is a multiple of four. The
    // whole file is 54 + 2 * 12 = 78 bytes.
    const std::uint32_t rowBytes = 12, height = 2;
    writer.text("BM");
    writer.u32(54 + rowBytes * height);
    writer.u32(0);
    writer.u32(54);
    writer.u32(40);
    writer.i32(3);
    writer.i32(2);
    writer.u16(1);
    writer.u16(24);
    writer.u32(0);
    writer.u32(rowBytes * height);
    // Fills the 40-byte info header, which has reached byte 38 of the file, up to the pixels at
    // 54.
    writer.zeros(16);
    // Stored first: the bottom row. Blue, green, red.
    for (std::uint8_t x = 0; x < 3; ++x) {
        // The column number goes into blue in this row and into green in the next, so swapped
        // rows, columns or channels change the pixels that the test reads.
        writer.u8(x);
        writer.u8(0x10);
        writer.u8(0xB0);
    }
    writer.zeros(3);
    for (std::uint8_t x = 0; x < 3; ++x) {
        writer.u8(0x20);
        writer.u8(x);
        writer.u8(0xA0);
    }
    writer.zeros(3);
    return writer.take();
}

TEST(BmpDecoder, ReadsBottomUpRowsInTheirPlace)
{
    const std::vector<std::uint8_t> bmp = smallBmp();
    Result<QImage> image = decodeBmp(bmp);
    ASSERT_TRUE(image) << image.error().message();
    ASSERT_EQ(image->size(), QSize(3, 2));
    EXPECT_EQ(image->pixel(0, 0), qRgb(0xA0, 0, 0x20)); // the last row stored is the top row
    EXPECT_EQ(image->pixel(2, 0), qRgb(0xA0, 2, 0x20));
    EXPECT_EQ(image->pixel(1, 1), qRgb(0xB0, 0x10, 1));
}

TEST(BmpDecoder, RefusesEveryOtherKindNamingTheField)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        std::uint64_t expectedOffset;
    };
    // Both helpers return a function that writes the value low byte first at a fixed offset, as
    // BMP fields are stored.
    auto put16 = [](std::size_t at, std::uint16_t v) {
        return [=](std::vector<std::uint8_t>& b) {
            b[at] = static_cast<std::uint8_t>(v);
            b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
    };
    auto put32 = [](std::size_t at, std::uint32_t v) {
        return [=](std::vector<std::uint8_t>& b) {
            for (int i = 0; i < 4; ++i)
                b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
    };
    // Most cases expect the offset of the spoiled field itself. Two differ: a height of 3 needs 54
    // + 36 = 90 bytes where 78 exist, and is reported at the pixel rows, 54; the file cut to 40
    // bytes is reported at its new end, 40.
    const Case cases[] = {
        { "bfType", put16(0, 0x4D43), 0 },
        { "bfSize", put32(2, 10'000), 2 },
        { "biSize", put32(14, 108), 14 },
        { "biWidth", put32(18, 0), 18 },
        { "biHeight (top-down)", put32(22, 0xFFFFFFFE), 22 },
        { "biPlanes", put16(26, 2), 26 },
        { "biBitCount", put16(28, 32), 28 },
        { "biCompression", put32(30, 1), 30 },
        { "bfOffBits inside the headers", put32(10, 40), 10 },
        { "bfOffBits past the end", put32(10, 0xFFFFFFF0), 10 },
        { "rows past the end", put32(22, 3), 54 },
        { "a huge width", put32(18, 0x7FFFFFFF), 18 },
        { "truncated", [](std::vector<std::uint8_t>& b) { b.resize(40); }, 40 },
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bmp = smallBmp();
        c.spoil(bmp);
        // The stored size must match the real length, so that the spoiled field is the one thing
        // wrong. The two cases excluded here are about that very mismatch.
        if (std::string(c.what) != "bfSize" && std::string(c.what) != "truncated")
            put32(2, static_cast<std::uint32_t>(bmp.size()))(bmp);
        Result<QImage> image = decodeBmp(bmp);
        ASSERT_FALSE(image) << c.what;
        EXPECT_EQ(image.error().offset, c.expectedOffset) << c.what << ": " << image.error().message();
    }
}

} // namespace
} // namespace frt::ui
