#pragma once

#include "frt/resources/ResourceSection.h"
#include "mkimage/ProjectContents.h"

#include <cstdint>
#include <vector>

namespace mkimage {

inline constexpr std::uint32_t imageTimeDateStamp = 0x37982FA6;

// The whole image: code section (records, code area, entry point, imports),
// the zeroed data section, the resources and the base relocations.
std::vector<std::uint8_t> writeProgramImage(const ProjectContents& project, const frt::ResourceContents& resources);

} // namespace mkimage
