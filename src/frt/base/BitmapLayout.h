#pragma once

// The device-independent bitmap headers, written once for every reader and
// writer of bitmaps: the picture's BMP file and the icon images.
//
// A BMP file is the file header followed by the info header, then the
// pixels; the info header's fields in a file are at BitmapFileHeader::size +
// field. An icon image holds the info header alone, from its first byte.
// Each header is a record (frt/base/Record.h); the offsets below follow from
// its field list. All fields are little-endian.

#include "frt/base/Record.h"

#include <cstddef>
#include <cstdint>

namespace frt {

// BITMAPFILEHEADER, offsets from the file's first byte.
namespace BitmapFileHeader {
struct Fields {
    std::uint16_t type = 0;
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t pixelOffset = 0; // where the pixel rows start, from the file's first byte

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.type);
        field(self.fileSize);
        field(self.reserved1);
        field(self.reserved2);
        field(self.pixelOffset);
    }
};
inline constexpr std::size_t type = fieldOffset(&Fields::type);
inline constexpr std::size_t fileSize = fieldOffset(&Fields::fileSize);
inline constexpr std::size_t reserved1 = fieldOffset(&Fields::reserved1);
inline constexpr std::size_t reserved2 = fieldOffset(&Fields::reserved2);
inline constexpr std::size_t pixelOffset = fieldOffset(&Fields::pixelOffset);
inline constexpr std::size_t size = recordSize<Fields>();
static_assert(fileSize == 2 && pixelOffset == 10 && size == 14);

inline constexpr std::uint16_t magic = 0x4D42; // "BM"
} // namespace BitmapFileHeader

// BITMAPINFOHEADER, offsets from the header's first byte.
namespace BitmapInfoHeader {
struct Fields {
    std::uint32_t size = 0; // the header's own size: headerSize
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows stored bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0; // 0: the full colour table of the bit count
    std::uint32_t colorsImportant = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.size);
        field(self.width);
        field(self.height);
        field(self.planes);
        field(self.bitCount);
        field(self.compression);
        field(self.sizeImage);
        field(self.xPelsPerMeter);
        field(self.yPelsPerMeter);
        field(self.colorsUsed);
        field(self.colorsImportant);
    }
};
inline constexpr std::size_t size = fieldOffset(&Fields::size);
inline constexpr std::size_t width = fieldOffset(&Fields::width);
inline constexpr std::size_t height = fieldOffset(&Fields::height);
inline constexpr std::size_t planes = fieldOffset(&Fields::planes);
inline constexpr std::size_t bitCount = fieldOffset(&Fields::bitCount);
inline constexpr std::size_t compression = fieldOffset(&Fields::compression);
inline constexpr std::size_t sizeImage = fieldOffset(&Fields::sizeImage);
inline constexpr std::size_t xPelsPerMeter = fieldOffset(&Fields::xPelsPerMeter);
inline constexpr std::size_t yPelsPerMeter = fieldOffset(&Fields::yPelsPerMeter);
inline constexpr std::size_t colorsUsed = fieldOffset(&Fields::colorsUsed);
inline constexpr std::size_t colorsImportant = fieldOffset(&Fields::colorsImportant);
inline constexpr std::size_t headerSize = recordSize<Fields>();
static_assert(bitCount == 14 && colorsUsed == 32 && headerSize == 40);

inline constexpr std::uint32_t uncompressed = 0; // BI_RGB
} // namespace BitmapInfoHeader

// Bytes of one stored row of `width` pixels at `bitCount` bits: every row is
// filled up to a multiple of 4 bytes.
constexpr std::size_t bitmapRowBytes(std::size_t width, std::size_t bitCount) { return (width * bitCount + 31) / 32 * 4; }

} // namespace frt
