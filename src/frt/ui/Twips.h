#pragma once

#include <cstdint>

namespace frt::ui {

// Form descriptions measure in twips; windows are laid out at 15 twips to a
// device-independent pixel (96 dots per inch).
inline constexpr std::int64_t twipsPerPixel = 15;

constexpr int twipsToPixels(std::int64_t twips)
{
    // Rounded to the nearest pixel; every size of the program's forms is a whole number of pixels.
    return static_cast<int>((twips + twipsPerPixel / 2) / twipsPerPixel);
}

} // namespace frt::ui
