#pragma once

#include "frt/base/Utf16.h"
#include "support/generated/ExpectedPassword.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace testing_support {

// The expected password as the build setting gives it, in the UTF-16 code
// units that the check compares.
inline const std::u16string& expectedPassword()
{
    static const std::u16string units = [] {
        std::optional<std::u16string> text = frt::utf8ToUtf16(expectedPasswordUtf8);
        if (!text)
            throw std::runtime_error("the password setting is not valid UTF-8");
        return *text;
    }();
    return units;
}

} // namespace testing_support
