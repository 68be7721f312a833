#pragma once

#include "mkimage/ProjectContents.h"

#include <vector>

namespace mkimage {

// Zudezuz's start-up description: its two windows, their streams (the
// picture window's holds `pictureBmp`, which must outlive the result only
// until the streams are written), texts and identifiers.
ProjectContents zudezuzProject(const std::vector<std::uint8_t>& pictureBmp);

} // namespace mkimage
