#pragma once

#include <cstdint>
#include <string>

namespace frt::ui {

// The standard answers of a message box.
namespace MessageBoxAnswer {
inline constexpr std::int32_t Ok = 1;
inline constexpr std::int32_t Cancel = 2;
inline constexpr std::int32_t Abort = 3;
inline constexpr std::int32_t Retry = 4;
inline constexpr std::int32_t Ignore = 5;
inline constexpr std::int32_t Yes = 6;
inline constexpr std::int32_t No = 7;
}

// An application-modal message box; returns the answer of the button pressed.
// buttonsAndIcon: the low four bits choose the buttons (0 OK, 1 OK/Cancel,
// 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), the next
// four the icon (16 critical, 32 question, 48 exclamation, 64 information),
// 0x100 and 0x200 make the second or third button the default. Escape and the
// close box give the cancel-like answer (Cancel, else No, else Abort, else OK).
// Unknown button codes show OK alone.
std::int32_t showMessageBox(const std::u16string& prompt, std::int32_t buttonsAndIcon, const std::u16string& title);

} // namespace frt::ui
