#pragma once

#include <cstdint>
#include <string_view>

namespace frt {

// A run-time string: 16-bit code units with an explicit length. A BSTR
// points at its first code unit; the length in bytes stands in the 32 bits
// before it and a NUL unit follows the text. A null BSTR is the empty string
// for every reader.
using BSTR = char16_t*;

// A string that cannot be allocated is the run-time error "out of memory".
BSTR allocString(std::u16string_view text);
void freeString(BSTR text);
std::uint32_t stringLength(const BSTR text); // in code units; 0 for null
std::u16string_view stringView(const BSTR text);

// 0 when both strings have the same length and the same code units; a null
// string counts as empty.
std::int32_t compareStrings(const BSTR first, const BSTR second);

} // namespace frt
