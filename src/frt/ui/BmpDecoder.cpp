#include "frt/ui/BmpDecoder.h"

#include <cstdint>

namespace frt::ui {

namespace {

// BITMAPFILEHEADER, then BITMAPINFOHEADER: offsets from the start of the file.
namespace Bmp {
inline constexpr std::size_t type = 0;
inline constexpr std::size_t fileSize = 2;
inline constexpr std::size_t pixelOffset = 10;
inline constexpr std::size_t infoSize = 14;
inline constexpr std::size_t width = 18;
inline constexpr std::size_t height = 22;
inline constexpr std::size_t planes = 26;
inline constexpr std::size_t bitCount = 28;
inline constexpr std::size_t compression = 30;
inline constexpr std::size_t headersEnd = 54;

inline constexpr std::uint16_t magic = 0x4D42; // "BM"
inline constexpr std::uint32_t infoHeaderSize = 40;
inline constexpr std::uint32_t uncompressed = 0; // BI_RGB
inline constexpr std::int32_t largestSide = 32768;
}

Failure broken(std::string what, std::size_t at) { return fail("picture: " + std::move(what), at); }

} // namespace

Result<QImage> decodeBmp(Bytes file)
{
    if (file.size() < Bmp::headersEnd)
        return broken("the file is shorter than its two headers (" + std::to_string(Bmp::headersEnd) + " bytes)",
            file.size());

    ByteReader reader(file);
    auto at = [&](std::size_t offset) -> ByteReader& {
        reader.seek(offset);
        return reader;
    };
    const std::uint16_t type = at(Bmp::type).u16();
    const std::uint32_t fileSize = at(Bmp::fileSize).u32();
    const std::uint32_t pixelOffset = at(Bmp::pixelOffset).u32();
    const std::uint32_t infoSize = at(Bmp::infoSize).u32();
    const std::int32_t width = at(Bmp::width).i32();
    const std::int32_t height = at(Bmp::height).i32();
    const std::uint16_t planes = at(Bmp::planes).u16();
    const std::uint16_t bitCount = at(Bmp::bitCount).u16();
    const std::uint32_t compression = at(Bmp::compression).u32();
    if (!reader.ok())
        return reader.status().failure();

    if (type != Bmp::magic)
        return broken("bfType is not \"BM\"", Bmp::type);
    if (fileSize > file.size())
        return broken("bfSize " + std::to_string(fileSize) + " exceeds the " + std::to_string(file.size())
                + " bytes held",
            Bmp::fileSize);
    if (infoSize != Bmp::infoHeaderSize)
        return broken("biSize is " + std::to_string(infoSize) + ", expected 40", Bmp::infoSize);
    if (width <= 0 || width > Bmp::largestSide)
        return broken("biWidth " + std::to_string(width) + " is not in 1..32768", Bmp::width);
    if (height <= 0 || height > Bmp::largestSide)
        return broken("biHeight " + std::to_string(height) + " is not in 1..32768 (only bottom-up rows are read)",
            Bmp::height);
    if (planes != 1)
        return broken("biPlanes is " + std::to_string(planes) + ", expected 1", Bmp::planes);
    if (bitCount != 24)
        return broken("biBitCount is " + std::to_string(bitCount) + ", expected 24", Bmp::bitCount);
    if (compression != Bmp::uncompressed)
        return broken("biCompression is " + std::to_string(compression) + ", expected 0 (BI_RGB)",
            Bmp::compression);
    if (pixelOffset < Bmp::headersEnd)
        return broken("bfOffBits " + std::to_string(pixelOffset) + " points into the headers", Bmp::pixelOffset);

    // Each row is padded to a multiple of four bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
    if (pixelOffset > file.size())
        return broken("bfOffBits " + std::to_string(pixelOffset) + " points past the end of the file",
            Bmp::pixelOffset);
    if (pixelBytes > file.size() - pixelOffset)
        return broken("the pixel rows (" + std::to_string(pixelBytes) + " bytes from offset "
                + std::to_string(pixelOffset) + ") run past the end of the file",
            pixelOffset);

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return broken("no memory for the image", Bmp::width);

    reader.seek(pixelOffset);
    for (int stored = 0; stored < height; ++stored) {
        Bytes row = reader.bytes(static_cast<std::size_t>(rowBytes));
        if (!reader.ok())
            return reader.status().failure();
        // Stored bottom-up: the first row in the file is the bottom row of the picture.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(height - 1 - stored));
        for (int x = 0; x < width; ++x) {
            const std::size_t pixel = static_cast<std::size_t>(x) * 3; // blue, green, red
            line[x] = qRgb(row[pixel + 2], row[pixel + 1], row[pixel]);
        }
    }
    return image;
}

} // namespace frt::ui
