#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frt {

namespace utf8 {

// The code point of the sequence that starts at text[i], with i moved past
// it; nullopt for a malformed one (i is left as it was): a byte that starts
// no sequence, a sequence cut short or with a wrong continuation byte, an
// overlong form, a surrogate or a point past U+10FFFF.
inline std::optional<char32_t> decodeAt(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
    if (extra == 4 || extra >= text.size() - i)
        return std::nullopt;
    char32_t point = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        point = point << 6 | (next & 0x3Fu);
    }
    constexpr char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
    if (point < smallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return point;
}

inline void appendUtf16(std::u16string& out, char32_t point)
{
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(point));
    }
}

} // namespace utf8

// UTF-8 to UTF-16 code units. Malformed input is refused, not repaired.
// Header-only, so that build-time tools without the run time use it too.
inline std::optional<std::u16string> utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::optional<char32_t> point = utf8::decodeAt(text, i);
        if (!point)
            return std::nullopt;
        utf8::appendUtf16(out, *point);
    }
    return out;
}

// A text that is only shown, never checked or compared (a message that may
// quote bytes of a damaged image), as UTF-16: each byte of a malformed
// sequence becomes U+FFFD.
inline std::u16string utf8ToUtf16Shown(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (std::optional<char32_t> point = utf8::decodeAt(text, i))
            utf8::appendUtf16(out, *point);
        else {
            out.push_back(u'\xFFFD');
            ++i;
        }
    }
    return out;
}

// UTF-16 code units to UTF-8, for texts read from an image to be shown or
// compared: a surrogate pair becomes its one code point, a lone surrogate
// is kept as the three bytes of its own value.
inline std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t point = text[i];
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00u);
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | point >> 6));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | point >> 12));
            out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | point >> 18));
            out.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

} // namespace frt
