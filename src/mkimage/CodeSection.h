#pragma once

#include "mkimage/ProjectContents.h"

#include <cstdint>
#include <vector>

namespace mkimage {

// The laid-out code section: every record of the start-up description, the
// code area, the entry point and the imports.
struct CodeSection {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> relocations; // addresses of every reference field
    std::uint32_t entryPoint = 0;           // address
    std::uint32_t importDirectory = 0, importDirectorySize = 0; // addresses
    std::uint32_t importAddressTable = 0, importAddressTableSize = 0;
};

// Lays out the code section at `codeAddress`. Its size does not depend on
// where the data section lies, so the caller may lay out the section once
// to learn its size and again with the final data section address.
CodeSection writeCodeSection(const ProjectContents& project, std::uint32_t imageBase, std::uint32_t codeAddress,
    std::uint32_t dataAddress);

} // namespace mkimage
