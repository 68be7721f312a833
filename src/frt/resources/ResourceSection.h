#pragma once

#include "frt/base/Error.h"
#include "frt/image/PeLayout.h"
#include "frt/resources/ResourceLayout.h"

#include <array>
#include <cstdint>
#include <vector>

namespace frt {

// The section's characteristics: initialised data, readable.
inline constexpr std::uint32_t resourceSectionCharacteristics = pe::section::cntInitializedData | pe::section::memRead;

struct ResourceContents {
    // The encoded icon images (encodeIconImage), names 30001, 30002, 30003 in this order.
    std::array<std::vector<std::uint8_t>, ResourceLayout::iconCount> iconImages;
    // The version block (writeVersionBlock).
    std::vector<std::uint8_t> versionBlock;
};

struct ResourceSection {
    // The used part of the section: the tables and entries up to the version
    // block, then the version block, the icon group and the icons. The image
    // writer fills the raw data up to the file alignment and gives the section
    // this size as its virtual size and as the resource directory entry's size.
    std::vector<std::uint8_t> bytes;

    std::uint32_t usedSize() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// The icon group (type 14, name 1): one entry per image, taken from the
// image's own header. Refuses an image whose header does not read or that
// holds bytes after its mask.
Result<std::vector<std::uint8_t>> buildIconGroup(const std::array<std::vector<std::uint8_t>, ResourceLayout::iconCount>& iconImages);

// Lays out the whole section for a section that starts at `sectionRva`: the
// data entries hold addresses relative to the image base. Refuses what
// buildIconGroup refuses.
Result<ResourceSection> buildResourceSection(std::uint32_t sectionRva, const ResourceContents& contents);

} // namespace frt
