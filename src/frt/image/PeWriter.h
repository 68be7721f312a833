#pragma once

#include "frt/base/Error.h"
#include "frt/image/DataDirectory.h"
#include "frt/image/PeLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace frt::pe {

// The RVA of each section: the first at 0x1000, each next one at the first
// multiple of the section alignment behind the end of the one before. The
// caller needs these before it makes the sections' contents, which hold
// absolute addresses.
std::vector<std::uint32_t> layoutSections(std::span<const std::uint32_t> virtualSizes);

// SizeOfImage for sections laid out by layoutSections.
std::uint32_t imageSizeFor(std::span<const std::uint32_t> virtualSizes);

struct SectionDescription {
    std::string name; // up to 8 bytes
    std::uint32_t rva = 0; // as layoutSections gives it
    std::uint32_t virtualSize = 0;
    std::uint32_t characteristics = 0;
    // The initialised bytes, at most virtualSize; the rest of the section is
    // zero. Empty contents give a section with no raw data in the file.
    std::vector<std::uint8_t> contents;
};

struct ImageDescription {
    std::uint32_t imageBase = defaultImageBase;
    std::uint32_t entryRva = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint16_t fileCharacteristics = coff::executableImage | coff::lineNumsStripped | coff::localSymsStripped
        | coff::machine32Bit;
    std::uint16_t subsystem = optional::subsystemWindowsGui;
    std::uint8_t majorLinkerVersion = 6;
    std::uint8_t minorLinkerVersion = 0;
    std::uint16_t majorOperatingSystemVersion = 4;
    std::uint16_t minorOperatingSystemVersion = 0;
    std::uint16_t majorImageVersion = 1;
    std::uint16_t minorImageVersion = 0;
    std::uint16_t majorSubsystemVersion = 4;
    std::uint16_t minorSubsystemVersion = 0;
    std::uint32_t stackReserve = 0x00100000;
    std::uint32_t stackCommit = 0x00001000;
    std::uint32_t heapReserve = 0x00100000;
    std::uint32_t heapCommit = 0x00001000;
    std::vector<SectionDescription> sections;
    std::array<DataDirectory, optional::directoryCount> directories {};
};

// The whole file: DOS header and stub, PE headers, section table, then each
// section's raw data filled with zeros to the file alignment, and the real
// checksum. The same description always gives the same bytes. A description
// that breaks the layout (RVAs not as laid out, contents longer than their
// section, an entry point or a directory outside the image) is refused.
Result<std::vector<std::uint8_t>> writeImage(const ImageDescription& description);

} // namespace frt::pe
