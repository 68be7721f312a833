#pragma once

#include "frt/base/ByteWriter.h"
#include "frt/base/Utf16.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zudezuz {

// The expected-password setting, UTF-8, as the UTF-16 code units that the
// check compares, in little-endian bytes; false on malformed input.
inline bool utf16Bytes(std::string_view text, std::vector<unsigned char>& out)
{
    std::optional<std::u16string> units = frt::utf8ToUtf16(text);
    if (!units)
        return false;
    frt::ByteWriter writer(units->size() * 2);
    for (char16_t unit : *units)
        writer.u16(unit);
    out.insert(out.end(), writer.data().begin(), writer.data().end());
    return true;
}

} // namespace zudezuz
