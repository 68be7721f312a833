#include "frt/resources/BitmapFile.h"

#include "frt/base/BitmapLayout.h"

#include <string>

namespace frt {

namespace {

namespace FileHeader = BitmapFileHeader;
namespace InfoHeader = BitmapInfoHeader;

// An info header field's offset in the file: the info header follows the file header.
constexpr std::size_t infoField(std::size_t field) { return FileHeader::size + field; }

constexpr std::size_t headersEnd = FileHeader::size + InfoHeader::headerSize;
constexpr std::int32_t largestSide = 32768;
constexpr std::uint16_t pictureBitCount = 24;
constexpr std::uint64_t bytesPerPixel = pictureBitCount / 8;

Failure broken(std::string what, std::size_t at) { return fail("picture: " + std::move(what), at); }

} // namespace

Result<BitmapFileLayout> checkBitmapFile(Bytes file)
{
    if (file.size() < headersEnd)
        return broken("the file of " + std::to_string(file.size()) + " bytes is shorter than its two headers ("
                + std::to_string(headersEnd) + " bytes)",
            file.size());

    ByteReader reader(file);
    auto at = [&](std::size_t offset) -> ByteReader& {
        reader.seek(offset);
        return reader;
    };
    const std::uint16_t type = at(FileHeader::type).u16();
    const std::uint32_t fileSize = at(FileHeader::fileSize).u32();
    const std::uint32_t pixelOffset = at(FileHeader::pixelOffset).u32();
    const std::uint32_t infoSize = at(infoField(InfoHeader::size)).u32();
    const std::int32_t width = at(infoField(InfoHeader::width)).i32();
    const std::int32_t height = at(infoField(InfoHeader::height)).i32();
    const std::uint16_t planes = at(infoField(InfoHeader::planes)).u16();
    const std::uint16_t bitCount = at(infoField(InfoHeader::bitCount)).u16();
    const std::uint32_t compression = at(infoField(InfoHeader::compression)).u32();
    if (!reader.ok())
        return reader.status().failure();

    if (type != FileHeader::magic)
        return broken("bfType is " + hex(type, 4) + ", expected " + hex(FileHeader::magic, 4) + " (\"BM\")", FileHeader::type);
    if (fileSize > file.size())
        return broken("bfSize " + std::to_string(fileSize) + " exceeds the " + std::to_string(file.size()) + " bytes held",
            FileHeader::fileSize);
    if (infoSize != InfoHeader::headerSize)
        return broken("biSize is " + std::to_string(infoSize) + ", expected " + std::to_string(InfoHeader::headerSize),
            infoField(InfoHeader::size));
    if (width <= 0 || width > largestSide)
        return broken("biWidth " + std::to_string(width) + " is not in 1.." + std::to_string(largestSide),
            infoField(InfoHeader::width));
    if (height <= 0 || height > largestSide)
        return broken("biHeight " + std::to_string(height) + " is not in 1.." + std::to_string(largestSide)
                + " (only bottom-up rows are read)",
            infoField(InfoHeader::height));
    if (planes != 1)
        return broken("biPlanes is " + std::to_string(planes) + ", expected 1", infoField(InfoHeader::planes));
    if (bitCount != pictureBitCount)
        return broken("biBitCount is " + std::to_string(bitCount) + ", expected " + std::to_string(pictureBitCount),
            infoField(InfoHeader::bitCount));
    if (compression != InfoHeader::uncompressed)
        return broken("biCompression is " + std::to_string(compression) + ", expected "
                + std::to_string(InfoHeader::uncompressed) + " (BI_RGB)",
            infoField(InfoHeader::compression));
    if (pixelOffset < headersEnd)
        return broken("bfOffBits " + std::to_string(pixelOffset) + " points into the headers, expected at least "
                + std::to_string(headersEnd),
            FileHeader::pixelOffset);

    // Each row is filled up to a multiple of four bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bytesPerPixel + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
    if (pixelOffset > file.size())
        return broken("bfOffBits " + std::to_string(pixelOffset) + " points past the end of the file ("
                + std::to_string(file.size()) + " bytes)",
            FileHeader::pixelOffset);
    if (pixelBytes > file.size() - pixelOffset)
        return broken("the pixel rows (" + std::to_string(pixelBytes) + " bytes from offset " + std::to_string(pixelOffset)
                + ") run past the end of the file (" + std::to_string(file.size()) + " bytes)",
            pixelOffset);
    return BitmapFileLayout { width, height, pixelOffset, rowBytes };
}

} // namespace frt
