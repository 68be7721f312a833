#pragma once

#include "frt/base/ByteWriter.h"
#include "frt/base/Utf16.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zudezuz {

// Code units as the little-endian bytes that the verifier is made from and
// checked against. The buffer is sized once, so no copy of the text is left
// behind in freed memory.
inline std::vector<std::uint8_t> codeUnitBytes(std::u16string_view units)
{
    frt::ByteWriter writer(units.size() * 2);
    for (char16_t unit : units)
        writer.u16(unit);
    return writer.take();
}

// The expected-password setting, UTF-8, as the UTF-16 code units that the
// check compares, in little-endian bytes; false on malformed input.
inline bool utf16Bytes(std::string_view text, std::vector<unsigned char>& out)
{
    std::optional<std::u16string> units = frt::utf8ToUtf16(text);
    if (!units)
        return false;
    std::vector<std::uint8_t> bytes = codeUnitBytes(*units);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

} // namespace zudezuz
