#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"

#include <cstdint>

namespace frt {

// Where the pixels of a checked BMP file lie.
struct BitmapFileLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;        // rows stored bottom-up
    std::uint32_t pixelOffset = 0;  // the first stored row, from the file's first byte
    std::uint64_t rowBytes = 0;     // each row filled up to a multiple of 4 bytes
};

// Checks a complete BMP file of the one kind a form's picture holds: a
// BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, 24 bits a pixel,
// uncompressed, rows stored bottom-up, all of them inside the file. The
// picture decoder takes exactly what this accepts, so the loader refuses at
// load what the window could not show. Errors name the field and its offset
// in the file.
Result<BitmapFileLayout> checkBitmapFile(Bytes file);

} // namespace frt
