#pragma once

#include <string_view>

namespace zudezuz {

// Whether `typed` is the expected password: its 16-bit code units exactly,
// case counting, nothing trimmed or normalised. The program holds only the
// password's salted verifier, made when the program is built.
bool isExpectedPassword(std::u16string_view typed);

} // namespace zudezuz
