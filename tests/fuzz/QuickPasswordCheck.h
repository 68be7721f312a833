#pragma once

#include <string_view>

namespace fuzzing {

// The one text that the quick password check takes.
inline constexpr std::u16string_view quickPassword = u"open the picture";

} // namespace fuzzing
