/*
 * Makes, copies and clears tagged values; ownsString is set just for strings that copyValue
 * allocated, since clearValue frees by that flag.
 */
#include "frt/runtime/Value.h"

namespace frt {

Value Value::absent()
{
    Value value;
    value.type = ValueType::Error;
    value.error = absentArgumentCode;
    return value;
}

Value Value::ofInt16(std::int16_t number)
{
    Value value;
    value.type = ValueType::Int16;
    value.int16 = number;
    return value;
}

Value Value::referring(BSTR text)
{
    Value value;
    value.type = ValueType::String;
    value.string = text;
    return value;
}

void copyValue(Value* destination, const Value* source)
{
    // Built in full before the destination is cleared: a failed allocation leaves the destination
    // as it was, and copying a value onto itself works.
    Value copy = *source;
    copy.ownsString = false;
    if (source->type == ValueType::String) {
        copy.string = allocString(stringView(source->string));
        copy.ownsString = true;
    }
    clearValue(destination);
    *destination = copy;
}

void clearValue(Value* value)
{
    if (value->type == ValueType::String && value->ownsString)
        freeString(value->string);
    *value = Value();
}

} // namespace frt
