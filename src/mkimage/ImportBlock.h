#pragma once

#include "mkimage/SectionAssembler.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mkimage {

// Where the imports landed, as addresses.
struct ImportBlock {
    std::uint32_t directory = 0, directorySize = 0;
    std::uint32_t addressTable = 0, addressTableSize = 0;
    std::vector<std::pair<std::string, std::uint32_t>> slots; // each operation's import slot
};

// Writes the run time library's import block at the current place and
// defines the label `slot.<name>` for each imported operation.
ImportBlock writeImportBlock(SectionAssembler& out, std::uint32_t imageBase, const std::vector<std::string>& names);

} // namespace mkimage
