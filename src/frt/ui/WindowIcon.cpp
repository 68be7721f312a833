/*
 * Turns a flat run of ARGB pixels into a pixmap by copying it row by row into an image.
 */
#include "frt/ui/WindowIcon.h"

#include <QImage>

namespace frt::ui {

QPixmap iconImageFromArgb(std::span<const std::uint32_t> argb, int width, int height)
{
    // Sizes below one are refused before the casts, and the product is formed in std::size_t, so
    // it does not overflow int.
    if (width <= 0 || height <= 0
        || argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const std::size_t rowLength = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::span<const std::uint32_t> row = argb.subspan(static_cast<std::size_t>(y) * rowLength, rowLength);
        std::copy(row.begin(), row.end(), line);
    }
    return QPixmap::fromImage(image);
}

} // namespace frt::ui
