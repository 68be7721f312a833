#pragma once

#include "frt/image/PeImage.h"
#include "frt/resources/ResourceReader.h"
#include "frt/startup/Project.h"
#include "frt/startup/RecordMap.h"

#include <vector>

// The loader's checks of the image as a whole, beside the mapping: the
// checksum, the sections' rights, the base relocations against the records
// and the version block against the project header.
namespace frt::checks {

// A CheckSum of 0 means none; any other value is the file's checksum.
Result<void> checkChecksum(const pe::PeImage& image);

// The code section, which holds the entry point, is executable and not
// writable; the data section is the one writable section, and not executable.
struct SectionRoles {
    const pe::Section* code = nullptr;
    const pe::Section* data = nullptr;
};
Result<SectionRoles> checkSectionRights(const pe::PeImage& image);

// The data section is all zero when the program starts: its file data holds
// only zero bytes, and no base relocation moves a word of it.
Result<void> checkDataSectionIsZero(const pe::PeImage& image, const pe::Section& data, const std::vector<std::uint32_t>& relocations);

// The base relocations, read in full whatever the base: one entry for each
// reference of the records, none for any other word of them. `relocations`
// are RVAs, the map's places addresses at `base`.
Result<void> checkRelocations(std::vector<std::uint32_t> relocations, Ref base, const RecordMap& map);

// Version block 1 in language 0x0409 with code page 1200, whose names are
// the project header's: InternalName the executable's name, OriginalFilename
// that name with ".exe", ProductName the program's title.
Result<void> checkVersionBlock(const ResourceReader& resources, const Project& project);

} // namespace frt::checks
