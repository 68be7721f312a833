#pragma once

#include "frt/base/Error.h"
#include "frt/image/DataDirectory.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frt::pe {

// The bytes of one DLL's imports, placed by the caller at `rva` inside a
// section of its own choice, with what the headers and the code need to
// find them.
struct ImportBlock {
    std::uint32_t rva = 0;
    std::vector<std::uint8_t> bytes;
    DataDirectory importDirectory; // data directory entry 1
    DataDirectory iat;             // data directory entry 12
    std::vector<std::string> functions;
    std::vector<std::uint32_t> iatSlotRvas; // one per function, in the same order

    // The IAT slot of a function by name; 0 for a name that is not imported.
    std::uint32_t iatSlotRva(std::string_view function) const;
};

// Imports of every function by name from one DLL. The block holds, in this
// order: the import directory (one entry and the zero entry that ends it),
// the import lookup table, the import address table, the hint/name entries
// and the DLL's name. Its size depends only on the names, so a caller can
// reserve room for it before it knows where the block goes.
class ImportBuilder {
public:
    ImportBuilder(std::string dllName, std::vector<std::string> functions);

    std::uint32_t size() const;

    // The bytes for a block at `rva`, which must be a multiple of 4.
    Result<ImportBlock> build(std::uint32_t rva) const;

private:
    std::uint32_t directoryOffset() const { return 0; }
    std::uint32_t lookupTableOffset() const;
    std::uint32_t addressTableOffset() const;
    std::uint32_t hintNamesOffset() const;
    std::uint32_t thunkTableSize() const;

    std::string m_dllName;
    std::vector<std::string> m_functions;
};

} // namespace frt::pe
