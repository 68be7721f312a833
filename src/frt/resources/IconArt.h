#pragma once

#include "frt/base/Error.h"
#include "frt/resources/IconImage.h"

#include <string_view>

namespace frt {

// Icon art: an icon image drawn as text, one character per pixel.
//
//   ; a comment line (also blank lines) before the pixels
//   legend . transparent
//   legend K black          (a colour name of the image's standard palette)
//   pixels
//   ..KK..                  (then exactly `height` rows of `width` characters)
//
// The palette's colour names are those of standardPalette(): "black",
// "white" for 1 bit; "black", "dark-red", ..., "light-grey", "red", ...,
// "white" for 4 bits. Empty lines after the last row are ignored; a '\r'
// before a line's end is dropped. Errors name the byte offset in the text.
Result<IconImage> parseIconArt(std::string_view text, int width, int height, int bitCount);

} // namespace frt
