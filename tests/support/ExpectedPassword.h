#pragma once

#include "support/generated/ExpectedPassword.h"
#include "zudezuz/verifier/Utf16.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// The expected password as the build setting gives it, in the UTF-16 code
// units that the check compares.
inline const std::u16string& expectedPassword()
{
    static const std::u16string units = [] {
        std::vector<unsigned char> bytes;
        if (!zudezuz::utf16Bytes(expectedPasswordUtf8, bytes))
            throw std::runtime_error("the password setting is not valid UTF-8");
        std::u16string text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
        return text;
    }();
    return units;
}

} // namespace testing_support
