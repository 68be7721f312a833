#pragma once

#include "frt/resources/ResourceLayout.h"

#include <array>
#include <cstdint>
#include <vector>

namespace frt {

// The section's characteristics: initialised data, readable.
inline constexpr std::uint32_t resourceSectionCharacteristics = 0x40000040;

struct ResourceContents {
    // The encoded icon images (encodeIconImage), names 30001, 30002, 30003 in this order.
    std::array<std::vector<std::uint8_t>, 3> iconImages;
    // The version block (writeVersionBlock).
    std::vector<std::uint8_t> versionBlock;
};

struct ResourceSection {
    // The used part of the section, 1728 bytes plus the version block's
    // length with the fixed icons. The image writer fills the raw data up to
    // the file alignment and gives the section this size as its virtual size
    // and as the resource directory entry's size.
    std::vector<std::uint8_t> bytes;

    std::uint32_t usedSize() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// The icon group (type 14, name 1): one entry per image, taken from the
// image's own header. An image whose header does not read is a programming
// error of the caller: std::invalid_argument.
std::vector<std::uint8_t> buildIconGroup(const std::array<std::vector<std::uint8_t>, 3>& iconImages);

// Lays out the whole section for a section that starts at `sectionRva`: the
// data entries hold addresses relative to the image base.
ResourceSection buildResourceSection(std::uint32_t sectionRva, const ResourceContents& contents);

} // namespace frt
