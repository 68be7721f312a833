/*
 * Turns the values passed to run-time calls into CallArgument records. Each factory sets the kind
 * and the fields that belong to it and leaves the rest at their defaults, so the defaulted
 * comparison is not disturbed by unused fields.
 */
#include "frt/runtime/CallRecord.h"

namespace frt {

CallArgument CallArgument::ofReference(Ref reference)
{
    CallArgument argument;
    argument.kind = Kind::Reference;
    argument.reference = reference;
    return argument;
}

CallArgument CallArgument::ofNumber(std::int32_t number)
{
    CallArgument argument;
    argument.kind = Kind::Number;
    argument.number = number;
    return argument;
}

CallArgument CallArgument::ofText(const BSTR text)
{
    CallArgument argument;
    argument.kind = Kind::Text;
    // A null string leaves text as nullopt, so it stays distinct from an empty one.
    if (text)
        argument.text = std::u16string(stringView(text));
    return argument;
}

CallArgument CallArgument::ofText(std::u16string_view text)
{
    CallArgument argument;
    argument.kind = Kind::Text;
    argument.text = std::u16string(text);
    return argument;
}

CallArgument CallArgument::ofValue(const Value& value)
{
    CallArgument argument;
    argument.kind = Kind::Value;
    argument.type = value.type;
    switch (value.type) {
    case ValueType::Int16:
        argument.number = value.int16;
        break;
    case ValueType::Error:
        argument.number = value.error;
        break;
    case ValueType::String:
        // Goes through ofText to keep its null handling; only the text is taken, and kind stays
        // Value.
        argument.text = ofText(value.string).text;
        break;
    case ValueType::Empty:
        break;
    }
    return argument;
}

CallArgument CallArgument::ofIdentifier(const Guid* identifier)
{
    CallArgument argument;
    argument.kind = Kind::Identifier;
    if (identifier)
        argument.identifier = *identifier;
    return argument;
}

CallArgument CallArgument::at(const void* address) const
{
    // Works on a copy, so the original keeps its own temporary.
    CallArgument argument = *this;
    argument.temporary = address;
    return argument;
}

} // namespace frt
