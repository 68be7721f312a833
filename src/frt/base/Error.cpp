#include "frt/base/Error.h"

#include <cstdio>

namespace frt {

std::string hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string Error::message() const
{
    return what + " (at " + hex(offset) + ")";
}

} // namespace frt
