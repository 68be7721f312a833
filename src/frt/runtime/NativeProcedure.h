#pragma once

#include "frt/memory/Status.h"

#include <string_view>

namespace frt {

// A handler compiled into the program: it takes the 32-bit form reference,
// with the marker bit set when it is entered through an event entry.
using NativeHandler = Status (*)(Ref form);

// A handler registered under the name that its form's method-name table gives it.
struct NativeProcedure {
    std::string_view name;
    NativeHandler function;
};

} // namespace frt
