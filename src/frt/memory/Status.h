#pragma once

#include <cstdint>

namespace frt {

// A 32-bit reference into the program's address space.
using Ref = std::uint32_t;

// The signed 32-bit result of a call on a window or element and of a handler;
// negative means failure.
using Status = std::int32_t;

inline constexpr Status statusOk = 0;
inline constexpr bool failed(Status status) { return status < 0; }

// Failure statuses that the run time itself reports.
inline constexpr Status statusUnexpected = static_cast<Status>(0x8000FFFFu);
inline constexpr Status statusInvalidArgument = static_cast<Status>(0x80070057u);
inline constexpr Status statusNoInterface = static_cast<Status>(0x80004002u);
inline constexpr Status statusOutOfMemory = static_cast<Status>(0x8007000Eu);

} // namespace frt
