#include "frt/resources/IconImage.h"

#include "frt/base/ByteWriter.h"

#include <array>
#include <stdexcept>
#include <string>

namespace frt {

namespace {

inline constexpr std::array<PaletteColour, 2> twoColours { {
    { 0, 0, 0, "black" },
    { 255, 255, 255, "white" },
} };

inline constexpr std::array<PaletteColour, 16> sixteenColours { {
    { 0, 0, 0, "black" },
    { 128, 0, 0, "dark-red" },
    { 0, 128, 0, "dark-green" },
    { 128, 128, 0, "dark-yellow" },
    { 0, 0, 128, "dark-blue" },
    { 128, 0, 128, "dark-magenta" },
    { 0, 128, 128, "dark-cyan" },
    { 128, 128, 128, "dark-grey" },
    { 192, 192, 192, "light-grey" },
    { 255, 0, 0, "red" },
    { 0, 255, 0, "green" },
    { 255, 255, 0, "yellow" },
    { 0, 0, 255, "blue" },
    { 255, 0, 255, "magenta" },
    { 0, 255, 255, "cyan" },
    { 255, 255, 255, "white" },
} };

inline constexpr int maxIconSide = 256;

// Writes rows of `bitsPerPixel`-bit values, bottom row first, most significant bits first.
template<typename ValueAt>
void writeBitmap(ByteWriter& out, int width, int height, int bitsPerPixel, ValueAt valueAt)
{
    std::size_t rowBytes = bitmapRowBytes(width, bitsPerPixel);
    for (int row = height - 1; row >= 0; --row) {
        std::vector<std::uint8_t> line(rowBytes, 0);
        for (int column = 0; column < width; ++column) {
            int bit = column * bitsPerPixel;
            int shift = 8 - bitsPerPixel - bit % 8;
            line[static_cast<std::size_t>(bit / 8)]
                |= static_cast<std::uint8_t>(valueAt(row * width + column) << shift);
        }
        out.bytes(line);
    }
}

} // namespace

std::size_t bitmapRowBytes(int width, int bitCount)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

std::size_t iconImageSize(int width, int height, int bitCount)
{
    std::size_t colours = bitCount <= 8 ? std::size_t { 1 } << bitCount : 0;
    return BitmapInfoHeader::headerSize + colours * IconImageLayout::colourEntrySize
        + (bitmapRowBytes(width, bitCount) + bitmapRowBytes(width, 1)) * static_cast<std::size_t>(height);
}

std::span<const PaletteColour> standardPalette(int bitCount)
{
    if (bitCount == 1)
        return twoColours;
    if (bitCount == 4)
        return sixteenColours;
    return {};
}

std::vector<std::uint8_t> encodeIconImage(const IconImage& image)
{
    std::span<const PaletteColour> palette = standardPalette(image.bitCount);
    if (palette.empty())
        throw std::invalid_argument("icon image: bit count must be 1 or 4");
    if (image.width < 1 || image.width > maxIconSide || image.height < 1 || image.height > maxIconSide)
        throw std::invalid_argument("icon image: width and height must be 1 to 256");
    std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.indices.size() != pixels || image.transparent.size() != pixels)
        throw std::invalid_argument("icon image: pixel count does not match its size");
    for (std::uint8_t index : image.indices)
        if (index >= palette.size())
            throw std::invalid_argument("icon image: colour index outside its palette");

    const std::size_t colourBytes = bitmapRowBytes(image.width, image.bitCount) * static_cast<std::size_t>(image.height);
    const std::size_t maskBytes = bitmapRowBytes(image.width, 1) * static_cast<std::size_t>(image.height);
    ByteWriter out(iconImageSize(image.width, image.height, image.bitCount));
    out.u32(BitmapInfoHeader::headerSize);
    out.i32(image.width);
    out.i32(image.height * 2);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(image.bitCount));
    out.u32(BitmapInfoHeader::uncompressed);
    out.u32(static_cast<std::uint32_t>(colourBytes + maskBytes));
    out.u32(0); // biXPelsPerMeter
    out.u32(0); // biYPelsPerMeter
    out.u32(0); // biClrUsed: the full table of the bit count
    out.u32(0); // biClrImportant
    for (const PaletteColour& colour : palette) {
        out.u8(colour.blue);
        out.u8(colour.green);
        out.u8(colour.red);
        out.u8(0);
    }
    writeBitmap(out, image.width, image.height, image.bitCount,
        [&](int at) { return image.transparent[static_cast<std::size_t>(at)] ? 0 : image.indices[static_cast<std::size_t>(at)]; });
    writeBitmap(out, image.width, image.height, 1,
        [&](int at) { return image.transparent[static_cast<std::size_t>(at)] ? 1 : 0; });
    return out.take();
}

Result<IconImageHeader> readIconImageHeader(Bytes bytes, std::uint64_t base)
{
    namespace L = BitmapInfoHeader;
    ByteReader in(bytes, base);
    std::uint32_t size = in.u32();
    std::int32_t width = in.i32();
    std::int32_t doubledHeight = in.i32();
    std::uint16_t planes = in.u16();
    std::uint16_t bitCount = in.u16();
    std::uint32_t compression = in.u32();
    in.seek(L::colorsUsed);
    std::uint32_t coloursUsed = in.u32();
    if (!in.ok())
        return Failure { *in.error() };
    if (size != L::headerSize)
        return fail("icon image: biSize is " + std::to_string(size) + ", expected 40", base + L::size);
    if (width < 1 || width > maxIconSide)
        return fail("icon image: biWidth " + std::to_string(width) + " outside 1 to 256", base + L::width);
    if (doubledHeight < 2 || doubledHeight > 2 * maxIconSide || doubledHeight % 2 != 0)
        return fail("icon image: biHeight " + std::to_string(doubledHeight) + " is not twice a height of 1 to 256",
            base + L::height);
    if (planes != 1)
        return fail("icon image: biPlanes is " + std::to_string(planes) + ", expected 1", base + L::planes);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8)
        return fail("icon image: biBitCount " + std::to_string(bitCount) + " is not 1, 4 or 8", base + L::bitCount);
    if (compression != L::uncompressed)
        return fail("icon image: biCompression is " + std::to_string(compression) + ", expected 0 (BI_RGB)",
            base + L::compression);
    std::uint32_t fullTable = std::uint32_t { 1 } << bitCount;
    if (coloursUsed > fullTable)
        return fail("icon image: biClrUsed " + std::to_string(coloursUsed) + " exceeds the bit count's table",
            base + L::colorsUsed);

    IconImageHeader header;
    header.width = width;
    header.height = doubledHeight / 2;
    header.bitCount = bitCount;
    header.colourCount = coloursUsed == 0 ? fullTable : coloursUsed;
    header.totalSize = L::headerSize + header.colourCount * IconImageLayout::colourEntrySize
        + (bitmapRowBytes(header.width, bitCount) + bitmapRowBytes(header.width, 1)) * static_cast<std::size_t>(header.height);
    if (header.totalSize > bytes.size())
        return fail("icon image: " + std::to_string(header.totalSize) + " bytes needed, "
                + std::to_string(bytes.size()) + " present",
            base + bytes.size());
    return header;
}

} // namespace frt
