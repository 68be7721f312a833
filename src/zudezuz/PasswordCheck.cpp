#include "zudezuz/PasswordCheck.h"

#include "frt/runtime/RuntimeError.h"
#include "zudezuz/PasswordVerifier.h"
#include "zudezuz/verifier/Utf16.h"

#include <sodium.h>

#include <vector>

namespace zudezuz {

bool isExpectedPassword(std::u16string_view typed)
{
    if (sodium_init() < 0)
        throw frt::RuntimeError(frt::statusUnexpected, 0, {}, 0, "the password check could not start its hashing library");
    // The code units as little-endian bytes: the verifier was made the same way.
    std::vector<std::uint8_t> bytes = codeUnitBytes(typed);
    // An empty text still passes a valid pointer: the library requires one.
    static const char noText = 0;
    const char* data = bytes.empty() ? &noText : reinterpret_cast<const char*>(bytes.data());
    bool matches = crypto_pwhash_str_verify(passwordVerifier, data, bytes.size()) == 0;
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
    return matches;
}

} // namespace zudezuz
