#include "zudezuz/PasswordCheck.h"

#include "frt/runtime/RuntimeError.h"
#include "zudezuz/PasswordVerifier.h"

#include <sodium.h>

#include <vector>

namespace zudezuz {

bool isExpectedPassword(std::u16string_view typed)
{
    if (sodium_init() < 0)
        throw frt::RuntimeError(frt::statusUnexpected, 0, {}, 0, "the password check could not start its hashing library");
    // The code units as little-endian bytes: the verifier was made the same way.
    std::vector<unsigned char> bytes;
    bytes.reserve(typed.size() * 2);
    for (char16_t unit : typed) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    // An empty text still passes a valid pointer: the library requires one.
    static const char noText = 0;
    const char* data = bytes.empty() ? &noText : reinterpret_cast<const char*>(bytes.data());
    bool matches = crypto_pwhash_str_verify(passwordVerifier, data, bytes.size()) == 0;
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
    return matches;
}

} // namespace zudezuz
