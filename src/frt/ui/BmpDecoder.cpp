/*
 * Turns a BMP file in memory into a 32-bit QImage: the layout is checked first, then the rows are
 * copied one by one, flipped and with their colours reordered.
 */
#include "frt/ui/BmpDecoder.h"

#include "frt/base/BitmapLayout.h"
#include "frt/resources/BitmapFile.h"

#include <cstdint>

namespace frt::ui {

namespace FileHeader = BitmapFileHeader;

Result<QImage> decodeBmp(Bytes file)
{
    Result<BitmapFileLayout> layout = checkBitmapFile(file);
    if (!layout)
        return layout.failure();
    const auto [width, height, pixelOffset, rowBytes] = *layout;

    QImage image(width, height, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, so this must come before scanLine is used.
    if (image.isNull())
        return fail("picture: no memory for an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels",
            FileHeader::size + BitmapInfoHeader::width);

    ByteReader reader(file);
    reader.seek(pixelOffset);
    for (int stored = 0; stored < height; ++stored) {
        // Takes the whole stored row, though the loop uses only its first width * 3 bytes; any
        // padding is passed over.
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
