#pragma once

#include "frt/base/Error.h"

#include <cstdint>
#include <vector>

namespace frt::pe {

// The bytes of a `.reloc` section: for each 4 KiB page that holds one of
// `rvas`, a block of HIGHLOW entries in ascending order, padded to 4 bytes
// with an ABSOLUTE entry. The RVAs may come in any order; one listed twice
// would move its word twice, so it is refused.
Result<std::vector<std::uint8_t>> buildBaseRelocations(std::vector<std::uint32_t> rvas);

} // namespace frt::pe
