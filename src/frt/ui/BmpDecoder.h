#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"

#include <QImage>

namespace frt::ui {

// Decodes a complete BMP file of the one kind a form's picture holds: a
// BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, 24 bits a pixel, uncompressed,
// rows stored bottom-up. Anything else is refused with an error naming the
// field and its offset in the file.
Result<QImage> decodeBmp(Bytes file);

} // namespace frt::ui
