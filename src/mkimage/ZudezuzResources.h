#pragma once

#include "frt/resources/ResourceSection.h"

#include <filesystem>

namespace mkimage {

// Zudezuz's resources: its three icon images, read from the icon art in
// `iconDirectory`, and its version block.
frt::ResourceContents zudezuzResources(const std::filesystem::path& iconDirectory);

} // namespace mkimage
