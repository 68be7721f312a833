#pragma once

#include <QIcon>

#include <cstdint>
#include <span>

namespace frt::ui {

// An icon from 32-bit ARGB pixels (alpha in the top byte), row by row from the
// top. A null icon when the buffer does not hold exactly width x height pixels.
QIcon iconFromArgb(std::span<const std::uint32_t> argb, int width, int height);

} // namespace frt::ui
