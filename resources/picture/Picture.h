#pragma once

#include <cstdint>
#include <vector>

namespace zudezuz {

// The picture of the picture window: a complete 700 x 493, 24-bit, bottom-up
// BMP file of 1,035,354 bytes, drawn by code. The same bytes on every call.
std::vector<std::uint8_t> makePictureBmp();

// The picture's fixed shape, for those who check it.
inline constexpr int pictureWidth = 700;
inline constexpr int pictureHeight = 493;
inline constexpr std::uint32_t pictureFileSize = 1'035'354;
// Exactly this many bytes of the pixel rows hold 0xFF (the sun's white core);
// every other pixel byte is at most 0xFE.
inline constexpr int picturePureWhiteBytes = 508;

} // namespace zudezuz
