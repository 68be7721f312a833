/*
 * Allocates, frees, measures and compares length-prefixed 16-bit strings. A block holds a 4-byte
 * byte count, the code units and a closing NUL; callers keep a pointer to the first unit, so
 * reaching the length or the start of the block means stepping back over the prefix. A null
 * pointer reads as an empty string and is ignored when freed.
 */
#include "frt/runtime/Text.h"

#include "frt/runtime/RuntimeError.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace frt {

namespace {

constexpr std::size_t prefixSize = sizeof(std::uint32_t);

// `text` must not be null; stringLength tests that first.
std::uint32_t byteLength(const char16_t* text)
{
    std::uint32_t length;
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(text) - prefixSize, prefixSize);
    return length;
}

} // namespace

BSTR allocString(std::u16string_view text)
{
    // Keeps prefix, units and NUL together within 32 bits, so the cast below loses nothing.
    if (text.size() > (UINT32_MAX - prefixSize - sizeof(char16_t)) / sizeof(char16_t))
        throw RuntimeError(statusOutOfMemory, 0, {}, 0, "a string of " + std::to_string(text.size()) + " code units is longer than a string can be");
    const auto bytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    auto* block = static_cast<unsigned char*>(std::malloc(prefixSize + bytes + sizeof(char16_t)));
    if (!block)
        throw RuntimeError(statusOutOfMemory, 0, {}, 0, "out of memory for a string of " + std::to_string(text.size()) + " code units");
    std::memcpy(block, &bytes, prefixSize);
    auto* units = reinterpret_cast<char16_t*>(block + prefixSize);
    // An empty view may carry a null pointer, which memcpy must not receive.
    if (!text.empty())
        std::memcpy(units, text.data(), bytes);
    units[text.size()] = u'\0';
    return units;
}

void freeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - prefixSize);
}

std::uint32_t stringLength(const BSTR text)
{
    return text ? byteLength(text) / static_cast<std::uint32_t>(sizeof(char16_t)) : 0;
}

std::u16string_view stringView(const BSTR text)
{
    return text ? std::u16string_view(text, stringLength(text)) : std::u16string_view();
}

std::int32_t compareStrings(const BSTR first, const BSTR second)
{
    std::u16string_view a = stringView(first);
    std::u16string_view b = stringView(second);
    int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace frt
