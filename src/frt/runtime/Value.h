#pragma once

#include "frt/runtime/Text.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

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
// made by frtVarDup; one that merely refers to a stored text is never freed.
struct Value {
    ValueType type = ValueType::Empty;
    std::uint16_t reserved[3] {};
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

// Makes `destination` an independent copy of `source` (a string is copied).
void frtVarDup(Value* destination, const Value* source);

// Clears one value, freeing what it owns, and leaves it empty.
void clearValue(Value* value);

// Clears each of `count` values, leaving each empty.
template<typename... Values>
void frtFreeVarList(std::uint32_t count, Values*... values)
{
    static_assert((std::is_same_v<Values, Value> && ...), "frtFreeVarList takes addresses of values");
    if (count != sizeof...(values))
        throw std::invalid_argument("frtFreeVarList: count differs from the values given");
    (clearValue(values), ...);
}

} // namespace frt
