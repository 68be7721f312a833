#pragma once

#include "frt/runtime/Text.h"

#include <cstdint>

namespace frt {

// The type tag of an argument value.
enum class ValueType : std::uint16_t {
    Empty = 0,
    Int16 = 2,
    String = 8,
    Error = 10,
};

// The error value that marks an optional argument as absent, so that the
// callee applies its own default.
inline constexpr std::int32_t absentArgumentCode = static_cast<std::int32_t>(0x80020004u);

// A tagged argument value. A String value owns its string only when it was
// made as a copy (copyValue, frtVarDup); one that refers to a stored text is
// never freed by clearing it.
struct Value {
    ValueType type = ValueType::Empty;
    bool ownsString = false;
    union {
        std::int16_t int16;
        std::int32_t error;
        BSTR string;
    };

    Value()
        : error(0)
    {
    }

    static Value absent();
    static Value ofInt16(std::int16_t value);
    // Refers to `text` without owning it.
    static Value referring(BSTR text);

    bool isAbsent() const { return type == ValueType::Error && error == absentArgumentCode; }
};

// Makes `destination` an independent copy of `source`: a string is copied,
// and the copy owns it. What `destination` owned before is freed.
void copyValue(Value* destination, const Value* source);

// Clears one value, freeing what it owns, and leaves it empty.
void clearValue(Value* value);

} // namespace frt
