/*
 * Converts a GUID between its braced text and 16 bytes, in which the first three groups are
 * little-endian and the last two keep their text order. parse writes that layout and toString
 * reads it back, so a change to one needs the same change in the other.
 */
#include "frt/base/Guid.h"

#include <algorithm>
#include <cstdio>

namespace frt {

namespace {

// Accepts both letter cases and gives nullopt at the first other character. Empty text would give
// 0; the callers pass 2 to 8 digits, so no bits are shifted out.
std::optional<std::uint64_t> parseHex(std::string_view digits)
{
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace

std::optional<Guid> Guid::parse(std::string_view text)
{
    // {33AD4F3A-6699-11CF-B70C-00AA0060D393}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    auto data1 = parseHex(text.substr(1, 8));
    auto data2 = parseHex(text.substr(10, 4));
    auto data3 = parseHex(text.substr(15, 4));
    if (!data1 || !data2 || !data3)
        return std::nullopt;
    ByteWriter out(size);
    out.u32(static_cast<std::uint32_t>(*data1));
    out.u16(static_cast<std::uint16_t>(*data2));
    out.u16(static_cast<std::uint16_t>(*data3));
    // These groups are stored pair by pair as written: "B70C" becomes B7 0C, while "6699" above
    // becomes 99 66.
    std::string_view tail[] = { text.substr(20, 4), text.substr(25, 12) };
    for (std::string_view part : tail) {
        for (std::size_t i = 0; i < part.size(); i += 2) {
            auto byte = parseHex(part.substr(i, 2));
            if (!byte)
                return std::nullopt;
            out.u8(static_cast<std::uint8_t>(*byte));
        }
    }
    Guid guid;
    std::ranges::copy(out.data(), guid.bytes.begin());
    return guid;
}

Guid Guid::read(ByteReader& reader)
{
    Guid guid;
    // On short input the view is empty and the Guid keeps its initial bytes; the failure shows
    // only in the reader's state.
    Bytes view = reader.bytes(size);
    if (view.size() == size)
        std::copy(view.begin(), view.end(), guid.bytes.begin());
    return guid;
}

std::string Guid::toString() const
{
    ByteReader fields(bytes);
    const std::uint32_t data1 = fields.u32();
    const std::uint16_t data2 = fields.u16();
    const std::uint16_t data3 = fields.u16();
    // 38 characters, the length parse demands, and the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
        bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace frt
