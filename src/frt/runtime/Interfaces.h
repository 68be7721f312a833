#pragma once

#include "frt/base/Guid.h"

#include <cstdint>

// The run time's object interfaces: their identifiers and the places of
// their operations, which a failed call hands to frtHresultCheckObj.
namespace frt::interfaces {

namespace Object {
inline constexpr std::uint32_t queryInterface = 0x00;
inline constexpr std::uint32_t addRef = 0x04;
inline constexpr std::uint32_t release = 0x08;
}

namespace TextBox {
inline const Guid identifier = *Guid::parse("{5E1B6A47-3C0D-4B8E-9A21-7F4C2D9E6B13}");
inline constexpr std::uint32_t textRead = 0xA4;
inline constexpr std::uint32_t textWrite = 0xA8;
}

// A form's own interface identifier is the one in its stream header.
namespace Form {
inline constexpr std::uint32_t show = 0x2B0;
}

} // namespace frt::interfaces
