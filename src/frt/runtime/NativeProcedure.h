#pragma once

#include "frt/memory/Operations.h"
#include "frt/memory/Status.h"

#include <optional>
#include <span>
#include <string_view>

namespace frt {

// A handler compiled into the program: it takes the 32-bit form reference,
// with the marker bit set when it is entered through an event entry.
using NativeHandler = Status (*)(Ref form);

// A handler registered under the name that its form's method-name table
// gives it, with the run time's services that it calls. It reaches each of
// them through the image's import slot of that operation, so the image must
// import each of them, once.
struct NativeProcedure {
    std::string_view name;
    NativeHandler function;
    std::span<const Operation> services {};
    // The clean-up descriptor it registers with, checked against its place at load; none: checked when it registers.
    std::optional<std::uint32_t> descriptor {};
};

} // namespace frt
