#pragma once

#include "frt/base/ByteReader.h"

#include <cstddef>
#include <cstdint>

namespace frt::pe {

// The optional header's CheckSum: the one's-complement sum of the file's
// 16-bit little-endian words, with the four bytes of the CheckSum field
// itself counted as zero, folded to 16 bits, plus the file's length.
std::uint32_t imageChecksum(Bytes file, std::size_t checksumFieldOffset);

} // namespace frt::pe
