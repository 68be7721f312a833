/*
 * Decides whether a complete BMP file in memory can be used and, if so, reports where its pixel
 * rows begin and how long a row is, without touching the pixels. Both headers are read first, then
 * their fields are tested one after another, and the first test to fail returns an error with an
 * offset in the file. The order matters: the size arithmetic at the end relies on sides and a
 * pixel offset that earlier tests have already bounded.
 */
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
// Keeps the later arithmetic small: at 24 bits a pixel the widest row takes 98304 bytes, and 32768
// such rows take 3221225472, which fits well within 64 bits.
constexpr std::int32_t largestSide = 32768;
constexpr std::uint16_t pictureBitCount = 24;

Failure broken(std::string what, std::size_t at) { return fail("picture: " + std::move(what), at); }

} // namespace

Result<BitmapFileLayout> checkBitmapFile(Bytes file)
{
    // Has to come before the records are read, since nothing after the reads asks the reader
    // whether they succeeded.
    if (file.size() < headersEnd)
        return broken("the file of " + std::to_string(file.size()) + " bytes is shorter than its two headers ("
                + std::to_string(headersEnd) + " bytes)",
            file.size());

    ByteReader reader(file);
    const auto fileHeader = readRecord<FileHeader::Fields>(reader);
    const auto infoHeader = readRecord<InfoHeader::Fields>(reader); // both within the length checked above

    if (fileHeader.type != FileHeader::magic)
        return broken("bfType is " + hex(fileHeader.type, 4) + ", expected " + hex(FileHeader::magic, 4) + " (\"BM\")", FileHeader::type);
    // A bfSize below the length held is accepted, and the later bounds use file.size() instead of
    // this field.
    if (fileHeader.fileSize > file.size())
        return broken("bfSize " + std::to_string(fileHeader.fileSize) + " exceeds the " + std::to_string(file.size()) + " bytes held",
            FileHeader::fileSize);
    if (infoHeader.size != InfoHeader::headerSize)
        return broken("biSize is " + std::to_string(infoHeader.size) + ", expected " + std::to_string(InfoHeader::headerSize),
            infoField(InfoHeader::size));
    // Refusing zero and negative values here is what makes the later cast to an unsigned type keep
    // its value.
    if (infoHeader.width <= 0 || infoHeader.width > largestSide)
        return broken("biWidth " + std::to_string(infoHeader.width) + " is not in 1.." + std::to_string(largestSide),
            infoField(InfoHeader::width));
    // A negative biHeight marks rows stored top-down, so it is refused along with zero.
    if (infoHeader.height <= 0 || infoHeader.height > largestSide)
        return broken("biHeight " + std::to_string(infoHeader.height) + " is not in 1.." + std::to_string(largestSide)
                + " (only bottom-up rows are read)",
            infoField(InfoHeader::height));
    if (infoHeader.planes != 1)
        return broken("biPlanes is " + std::to_string(infoHeader.planes) + ", expected 1", infoField(InfoHeader::planes));
    if (infoHeader.bitCount != pictureBitCount)
        return broken("biBitCount is " + std::to_string(infoHeader.bitCount) + ", expected " + std::to_string(pictureBitCount),
            infoField(InfoHeader::bitCount));
    if (infoHeader.compression != InfoHeader::uncompressed)
        return broken("biCompression is " + std::to_string(infoHeader.compression) + ", expected "
                + std::to_string(InfoHeader::uncompressed) + " (BI_RGB)",
            infoField(InfoHeader::compression));
    // A gap between the headers and the pixels is allowed; only an offset inside the headers is
    // refused.
    if (fileHeader.pixelOffset < headersEnd)
        return broken("bfOffBits " + std::to_string(fileHeader.pixelOffset) + " points into the headers, expected at least "
                + std::to_string(headersEnd),
            FileHeader::pixelOffset);

    // For example, a width of 5 gives 15 bytes of pixels, filled up to 16; with a height of 3 the
    // rows take 48 bytes.
    const std::uint64_t rowBytes = bitmapRowBytes(static_cast<std::size_t>(infoHeader.width), pictureBitCount);
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(infoHeader.height);
    // Must precede the next test, whose unsigned subtraction would otherwise wrap round to a huge
    // remainder and let the rows through.
    if (fileHeader.pixelOffset > file.size())
        return broken("bfOffBits " + std::to_string(fileHeader.pixelOffset) + " points past the end of the file ("
                + std::to_string(file.size()) + " bytes)",
            FileHeader::pixelOffset);
    // An exact fit passes: 48 bytes of rows at offset 54 need a file of at least 102 bytes.
    if (pixelBytes > file.size() - fileHeader.pixelOffset)
        return broken("the pixel rows (" + std::to_string(pixelBytes) + " bytes from offset " + std::to_string(fileHeader.pixelOffset)
                + ") run past the end of the file (" + std::to_string(file.size()) + " bytes)",
            fileHeader.pixelOffset);
    return BitmapFileLayout { infoHeader.width, infoHeader.height, fileHeader.pixelOffset, rowBytes };
}

} // namespace frt
