#pragma once

// The device-independent bitmap headers, written once for every reader and
// writer of bitmaps: the picture's BMP file and the icon images.
//
// A BMP file is the file header followed by the info header, then the
// pixels; the info header's fields in a file are at BitmapFileHeader::size +
// field. An icon image holds the info header alone, from its first byte.
// All fields are little-endian.

#include <cstddef>
#include <cstdint>

namespace frt {

// BITMAPFILEHEADER, offsets from the file's first byte.
namespace BitmapFileHeader {
inline constexpr std::size_t type = 0;
inline constexpr std::size_t fileSize = 2;
inline constexpr std::size_t reserved1 = 6;
inline constexpr std::size_t reserved2 = 8;
inline constexpr std::size_t pixelOffset = 10; // where the pixel rows start, from the file's first byte
inline constexpr std::size_t size = 14;

inline constexpr std::uint16_t magic = 0x4D42; // "BM"
} // namespace BitmapFileHeader

// BITMAPINFOHEADER, offsets from the header's first byte.
namespace BitmapInfoHeader {
inline constexpr std::size_t size = 0; // the header's own size: headerSize
inline constexpr std::size_t width = 4;
inline constexpr std::size_t height = 8; // positive: rows stored bottom-up
inline constexpr std::size_t planes = 12;
inline constexpr std::size_t bitCount = 14;
inline constexpr std::size_t compression = 16;
inline constexpr std::size_t sizeImage = 20;
inline constexpr std::size_t xPelsPerMeter = 24;
inline constexpr std::size_t yPelsPerMeter = 28;
inline constexpr std::size_t colorsUsed = 32; // 0: the full colour table of the bit count
inline constexpr std::size_t colorsImportant = 36;
inline constexpr std::size_t headerSize = 40;

inline constexpr std::uint32_t uncompressed = 0; // BI_RGB
} // namespace BitmapInfoHeader

} // namespace frt
