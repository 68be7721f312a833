#pragma once

#include "frt/base/BitmapLayout.h"
#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace frt {

// An icon image as the executable's resources hold it: a BITMAPINFOHEADER
// (BitmapInfoHeader, from the image's first byte), a colour table, the colour
// bitmap and the AND mask, each bitmap bottom-up with its rows filled up to a
// multiple of 4 bytes. The header's height is twice the image's height (colour
// bitmap and mask); its image size counts colour bitmap and mask together.
namespace IconImageLayout {
inline constexpr std::size_t colourTable = BitmapInfoHeader::headerSize;
inline constexpr std::size_t colourEntrySize = 4; // blue, green, red, 0
}

// Where the parts of an encoded image start, from its first byte, and its whole size.
struct IconImageParts {
    std::size_t colourTable = IconImageLayout::colourTable;
    std::size_t colourBitmap = 0;
    std::size_t mask = 0;
    std::size_t end = 0;
    std::size_t colourRowBytes = 0;
    std::size_t maskRowBytes = 0;
};
// `height` is the image's, half of biHeight; `colourCount` the entries of its colour table.
IconImageParts iconImageParts(int width, int height, int bitCount, std::uint32_t colourCount);

struct PaletteColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::string_view name; // as the icon art's legend names it
};

// The fixed colour tables: black and white for 1 bit; the platform's standard
// 16 colours in their order for 4 bits; empty for any other bit count.
std::span<const PaletteColour> standardPalette(int bitCount);

// An icon image before encoding: one palette index and one transparency bit
// per pixel, rows from top to bottom. A transparent pixel has the AND mask
// bit set; its colour index is 0.
struct IconImage {
    int width = 0;
    int height = 0;
    int bitCount = 0; // 1 or 4
    std::vector<std::uint8_t> indices;
    std::vector<bool> transparent;

    bool operator==(const IconImage&) const = default;
};

// Encodes an image with its standard palette. Refuses a malformed image: a bit
// count other than 1 or 4, sizes out of range, pixel counts or indices that do
// not fit (positions: the pixel's index in the image).
Result<std::vector<std::uint8_t>> encodeIconImage(const IconImage& image);

inline constexpr int maximumIconSide = 256;

// The fields of an encoded image's header that a group entry repeats.
struct IconImageHeader {
    int width = 0;
    int height = 0; // the image's height: half of biHeight
    int bitCount = 0;
    std::uint32_t colourCount = 0; // entries of the colour table
    std::size_t totalSize = 0; // header, colour table, colour bitmap and mask
};

// Reads and checks the header of an encoded icon image: biSize 40, one plane,
// BI_RGB, 1, 4 or 8 bits, sizes from 1 to 256, an even biHeight, and the
// whole image within `bytes`. Positions in errors count from `base`.
Result<IconImageHeader> readIconImageHeader(Bytes bytes, Position base = atFileOffset(0));

} // namespace frt
