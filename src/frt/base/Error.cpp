/*
 * Turns numbers, byte runs and error positions into upper-case hex text for messages.
 */
#include "frt/base/Error.h"

#include <cstdio>

namespace frt {

std::string hex(std::uint64_t value, int digits)
{
    // The longest unpadded result, "0x" with 16 digits and the terminator, takes 19 bytes;
    // snprintf cuts off wider padding.
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // substr(2) drops the "0x" that hex puts first, so 0x0A becomes "0A".
    for (std::uint8_t byte : bytes)
        text += (text.empty() ? "" : " ") + hex(byte, 2).substr(2);
    return text;
}

namespace {

const char* positionName(PositionKind kind)
{
    switch (kind) {
    case PositionKind::FileOffset:
        return "file offset";
    case PositionKind::RelativeAddress:
        return "relative address";
    case PositionKind::Address:
        return "address";
    }
    return "position";
}

} // namespace

std::string Error::message() const
{
    return what + " (at " + positionName(kind) + " " + hex(offset) + ")";
}

} // namespace frt
