#pragma once

#include "frt/base/ByteReader.h"

#include <cstdint>
#include <vector>

// The two windows' form description streams, as the program image holds
// them: each window's description written with its own identifiers.
namespace zudezuz {

std::vector<std::uint8_t> passwordWindowStream();
// `pictureBmp` is the picture window's picture, a complete BMP file.
std::vector<std::uint8_t> pictureWindowStream(frt::Bytes pictureBmp);

} // namespace zudezuz
