#pragma once

#include <string_view>

namespace zudezuz {

// The program's title: the version block's product name, the project
// header's second string and the default title of the run time's messages.
inline constexpr std::string_view programTitle = "Zudezuz";

// The executable's name, without ".exe": the project header's first string
// and the version block's internal name.
inline constexpr std::string_view executableName = "Zudezuz";

} // namespace zudezuz
