#pragma once

#include <cstdint>

// The buttons-and-icon code of a message box: the low four bits choose the
// buttons, the next four the icon.
namespace frt::MessageBoxCode {

inline constexpr std::int32_t buttonsMask = 0x0F;
inline constexpr std::int32_t iconMask = 0xF0;

inline constexpr std::int32_t okOnly = 0;
inline constexpr std::int32_t critical = 16;
inline constexpr std::int32_t question = 32;
inline constexpr std::int32_t exclamation = 48;
inline constexpr std::int32_t information = 64;

// One OK button and the critical (stop) icon.
inline constexpr std::int32_t criticalOk = okOnly | critical;

} // namespace frt::MessageBoxCode
