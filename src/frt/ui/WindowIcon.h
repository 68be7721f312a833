#pragma once

#include <QPixmap>

#include <cstdint>
#include <span>

namespace frt::ui {

// One image of an icon from 32-bit ARGB pixels (alpha in the top byte), row by
// row from the top. A null pixmap when the buffer does not hold exactly width x
// height pixels.
QPixmap iconImageFromArgb(std::span<const std::uint32_t> argb, int width, int height);

} // namespace frt::ui
