#pragma once

#include <cstddef>
#include <cstdint>

// The program's procedures, as the image declares them and the handlers
// register. The clean-up descriptors stand at the start of the code section
// in this order, one per procedure.
namespace zudezuz::procedures {

inline constexpr const char* cmdOK_Click = "cmdOK_Click";
inline constexpr const char* Form_Load = "Form_Load";

inline constexpr std::uint32_t cmdOK_ClickDescriptor = 0;
inline constexpr std::uint32_t Form_LoadDescriptor = 1;

// The picture window's object index.
inline constexpr std::size_t pictureWindow = 1;

} // namespace zudezuz::procedures
