#pragma once

#include <string_view>
#include <vector>

namespace zudezuz {

// The expected-password setting, UTF-8, as the UTF-16 code units that the
// check compares, in little-endian bytes; false on malformed input.
inline bool utf16Bytes(std::string_view text, std::vector<unsigned char>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80 ? 0 : (byte >> 5) == 6 ? 1 : (byte >> 4) == 14 ? 2 : (byte >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
            return false;
        char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3F);
        }
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
        auto put = [&](char16_t unit) {
            out.push_back(static_cast<unsigned char>(unit & 0xFF));
            out.push_back(static_cast<unsigned char>(unit >> 8));
        };
        if (point >= 0x10000) {
            point -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (point >> 10)));
            put(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            put(static_cast<char16_t>(point));
        }
    }
    return true;
}

} // namespace zudezuz
