/*
 * Encodes an IconImage into the bytes of an icon image, and checks the header of one already
 * encoded. Both directions take their offsets from iconImageParts, so they agree on the layout:
 * info header, colour table, colour bitmap, then a one-bit transparency mask. The stored height
 * covers both bitmaps, so the encoder doubles it and the reader halves it. Encoding is limited to
 * the bit counts that standardPalette knows, while the reader also accepts 8 bits, as an encoded
 * image carries its own colour table.
 */
#include "frt/resources/IconImage.h"

#include "frt/base/ByteWriter.h"

#include <array>
#include <string>

namespace frt {

namespace {

// An entry's position is the index stored in the pixels. Black has to stay first, because
// transparent pixels are written as index 0.
inline constexpr std::array<PaletteColour, 2> twoColours { {
    { 0, 0, 0, "black" },
    { 255, 255, 255, "white" },
} };

// The position is again the stored index, so "red" is 9 and "white" is 15.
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

// Writes rows of `bitsPerPixel`-bit values, bottom row first, most significant bits first.
template<typename ValueAt>
void writeBitmap(ByteWriter& out, int width, int height, int bitsPerPixel, ValueAt valueAt)
{
    std::size_t rowBytes = bitmapRowBytes(width, bitsPerPixel);
    for (int row = height - 1; row >= 0; --row) {
        // Starts from zero for each row, because the values are OR-ed in and the padding at the
        // row's end must stay zero.
        std::vector<std::uint8_t> line(rowBytes, 0);
        for (int column = 0; column < width; ++column) {
            int bit = column * bitsPerPixel;
            // Works for widths that divide 8. At 4 bits, column 2 starts at bit 8 and shifts by 4
            // into the high half of byte 1; column 3 starts at bit 12 and shifts by 0 into the low
            // half.
            int shift = 8 - bitsPerPixel - bit % 8;
            // The index passed counts from the top row, so the flip to bottom-up comes from the
            // row loop alone. A value wider than bitsPerPixel would spill into its neighbour's
            // bits.
            line[static_cast<std::size_t>(bit / 8)]
                |= static_cast<std::uint8_t>(valueAt(row * width + column) << shift);
        }
        out.bytes(line);
    }
}

} // namespace

// Does no checking, so callers bound the sides and the colour count first. For 32 x 32 at 4 bits
// with 16 colours, the table runs from 40 to 104, the colour rows take 32 times 16 bytes up to
// 616, and the mask rows 32 times 4 bytes up to 744.
IconImageParts iconImageParts(int width, int height, int bitCount, std::uint32_t colourCount)
{
    IconImageParts parts;
    parts.colourRowBytes = bitmapRowBytes(width, bitCount);
    parts.maskRowBytes = bitmapRowBytes(width, 1);
    parts.colourBitmap = parts.colourTable + std::size_t { colourCount } * IconImageLayout::colourEntrySize;
    parts.mask = parts.colourBitmap + parts.colourRowBytes * static_cast<std::size_t>(height);
    parts.end = parts.mask + parts.maskRowBytes * static_cast<std::size_t>(height);
    return parts;
}

// An empty span tells the callers that the bit count has no palette. The spans refer to constants,
// so they stay valid for the whole run.
std::span<const PaletteColour> standardPalette(int bitCount)
{
    if (bitCount == 1)
        return twoColours;
    if (bitCount == 4)
        return sixteenColours;
    return {};
}

Result<std::vector<std::uint8_t>> encodeIconImage(const IconImage& image)
{
    std::span<const PaletteColour> palette = standardPalette(image.bitCount);
    if (palette.empty())
        return fail("icon image: bit count " + std::to_string(image.bitCount) + " is not 1 or 4", 0);
    if (image.width < 1 || image.width > maximumIconSide || image.height < 1 || image.height > maximumIconSide)
        return fail("icon image: size " + std::to_string(image.width) + " x " + std::to_string(image.height)
                + " is outside 1 to " + std::to_string(maximumIconSide),
            0);
    std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // Has to precede the loop and the bitmap writes, which index both vectors up to this pixel
    // count.
    if (image.indices.size() != pixels || image.transparent.size() != pixels)
        return fail("icon image: " + std::to_string(image.indices.size()) + " colour indices and "
                + std::to_string(image.transparent.size()) + " transparency bits for the "
                + std::to_string(pixels) + " pixels of its size",
            0);
    // Also covers transparent pixels, although their index is not written. The bound keeps each
    // value within its bits when writeBitmap packs it.
    for (std::size_t i = 0; i < pixels; ++i)
        if (image.indices[i] >= palette.size())
            return fail("icon image: colour index " + std::to_string(image.indices[i]) + " of pixel " + std::to_string(i)
                    + " is outside its palette of " + std::to_string(palette.size()),
                i);

    const IconImageParts parts
        = iconImageParts(image.width, image.height, image.bitCount, static_cast<std::uint32_t>(palette.size()));
    ByteWriter out(parts.end);
    // From here on the parts must be written in the order iconImageParts lays them out. A 32 x 32
    // image at 4 bits gets a biHeight of 64 and a sizeImage of 744 - 104 = 640, mask included.
    writeRecord(out, BitmapInfoHeader::Fields {
        .size = BitmapInfoHeader::headerSize,
        .width = image.width,
        .height = image.height * 2, // the colour bitmap and the mask
        .planes = 1,
        .bitCount = static_cast<std::uint16_t>(image.bitCount),
        .compression = BitmapInfoHeader::uncompressed,
        .sizeImage = static_cast<std::uint32_t>(parts.end - parts.colourBitmap),
        // colorsUsed 0: the full table of the bit count
    });
    // Table entries are stored blue first, with a zero fourth byte.
    for (const PaletteColour& colour : palette) {
        out.u8(colour.blue);
        out.u8(colour.green);
        out.u8(colour.red);
        out.u8(0);
    }
    // Transparent pixels are written as 0 whatever their index: the colour bits are combined by
    // XOR with what lies behind, and only black leaves it unchanged.
    writeBitmap(out, image.width, image.height, image.bitCount,
        [&](int at) { return image.transparent[static_cast<std::size_t>(at)] ? 0 : image.indices[static_cast<std::size_t>(at)]; });
    writeBitmap(out, image.width, image.height, 1,
        [&](int at) { return image.transparent[static_cast<std::size_t>(at)] ? 1 : 0; });
    return out.take();
}

// Checks the header and the total length, but neither the colour table nor the pixel values.
Result<IconImageHeader> readIconImageHeader(Bytes bytes, Position base)
{
    namespace L = BitmapInfoHeader;
    ByteReader in(bytes, base);
    const auto fields = readRecord<L::Fields>(in);
    // One test after the whole record is enough, as no field is used before it; input too short
    // for the header ends here.
    if (!in.ok())
        return in.status().failure();
    const std::uint32_t size = fields.size;
    const std::int32_t width = fields.width;
    const std::int32_t doubledHeight = fields.height;
    const std::uint16_t planes = fields.planes;
    const std::uint16_t bitCount = fields.bitCount;
    const std::uint32_t compression = fields.compression;
    const std::uint32_t coloursUsed = fields.colorsUsed;
    if (size != L::headerSize)
        return fail("icon image: biSize is " + std::to_string(size) + ", expected " + std::to_string(L::headerSize), in.at(L::size));
    if (width < 1 || width > maximumIconSide)
        return fail("icon image: biWidth " + std::to_string(width) + " outside 1 to " + std::to_string(maximumIconSide), in.at(L::width));
    // The smallest valid value is 2, for one colour row and one mask row; an odd value could not
    // be split between the two bitmaps.
    if (doubledHeight < 2 || doubledHeight > 2 * maximumIconSide || doubledHeight % 2 != 0)
        return fail("icon image: biHeight " + std::to_string(doubledHeight) + " is not twice a height of 1 to " + std::to_string(maximumIconSide),
            in.at(L::height));
    if (planes != 1)
        return fail("icon image: biPlanes is " + std::to_string(planes) + ", expected 1", in.at(L::planes));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8)
        return fail("icon image: biBitCount " + std::to_string(bitCount) + " is not 1, 4 or 8", in.at(L::bitCount));
    if (compression != L::uncompressed)
        return fail("icon image: biCompression is " + std::to_string(compression) + ", expected " + std::to_string(L::uncompressed) + " (BI_RGB)",
            in.at(L::compression));
    // Gives 2, 16 or 256; the bit count test above keeps the shift in range.
    std::uint32_t fullTable = std::uint32_t { 1 } << bitCount;
    if (coloursUsed > fullTable)
        return fail("icon image: biClrUsed " + std::to_string(coloursUsed) + " exceeds the " + std::to_string(fullTable) + " colours of bit count " + std::to_string(bitCount),
            in.at(L::colorsUsed));

    IconImageHeader header;
    header.width = width;
    header.height = doubledHeight / 2;
    header.bitCount = bitCount;
    // A smaller count shortens the table and moves all that follows: 10 colours at 4 bits take 40
    // bytes instead of 64.
    header.colourCount = coloursUsed == 0 ? fullTable : coloursUsed;
    header.totalSize = iconImageParts(header.width, header.height, bitCount, header.colourCount).end;
    // Bytes beyond the total are accepted, and totalSize tells the caller where the image ends.
    if (header.totalSize > bytes.size())
        return fail("icon image: " + std::to_string(header.totalSize) + " bytes needed, "
                + std::to_string(bytes.size()) + " present",
            in.at(bytes.size()));
    return header;
}

} // namespace frt
