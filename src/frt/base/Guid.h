#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/ByteWriter.h"

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frt {

// A 16-byte identifier in its stored layout: the first three fields
// little-endian, the last eight bytes in order.
struct Guid {
    std::array<std::uint8_t, 16> bytes {};

    static constexpr std::size_t size = 16;

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; nullopt on any other text.
    static std::optional<Guid> parse(std::string_view text);
    static Guid read(ByteReader& reader);
    void write(ByteWriter& writer) const { writer.bytes(bytes); }

    std::string toString() const;
    auto operator<=>(const Guid&) const = default;
};

} // namespace frt
