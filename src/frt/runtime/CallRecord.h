#pragma once

#include "frt/base/Guid.h"
#include "frt/memory/Status.h"
#include "frt/runtime/RuntimeError.h"
#include "frt/runtime/Text.h"
#include "frt/runtime/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace frt {

// One argument or result of a call that the run time received, as it
// received it. An argument given as the address of the caller's temporary
// carries that address and what the temporary held at the call.
struct CallArgument {
    enum class Kind : std::uint8_t { Reference, Number, Text, Value, Identifier };

    Kind kind = Kind::Number;
    const void* temporary = nullptr;
    Ref reference = 0;                  // Reference
    std::int32_t number = 0;            // Number; a Value's 16-bit integer or error code
    ValueType type = ValueType::Empty;  // Value
    std::optional<std::u16string> text; // Text, or a Value's string; nullopt for a null string
    Guid identifier;                    // Identifier

    static CallArgument ofReference(Ref reference);
    static CallArgument ofNumber(std::int32_t number);
    static CallArgument ofText(const BSTR text);
    static CallArgument ofText(std::u16string_view text);
    static CallArgument ofValue(const Value& value);
    static CallArgument ofIdentifier(const Guid* identifier); // null: no identifier
    // The same argument, given as the address of the caller's temporary.
    CallArgument at(const void* address) const;

    bool operator==(const CallArgument&) const = default;
};

// A service call or an interface call, in the order the run time received it.
struct RecordedCall {
    std::string operation;
    std::vector<CallArgument> arguments;
    std::optional<CallArgument> result; // what it returned, when it returned something that is used
};

// Where the run time reports each call it receives, when a test asks it to.
class CallRecorder {
public:
    virtual void record(RecordedCall call) = 0;
    // A run-time error that unwound a handler, as the event dispatch caught it.
    virtual void raised(const RuntimeError& error) = 0;

protected:
    ~CallRecorder() = default;
};

} // namespace frt

namespace frt {

// One call while it runs: reported to the recorder, if there is one, when it
// ends, by returning or by raising a run-time error.
class CallRecording {
public:
    template<typename Arguments>
    CallRecording(CallRecorder* recorder, std::string_view operation, Arguments arguments)
        : m_recorder(recorder)
    {
        if (m_recorder)
            m_call = RecordedCall { std::string(operation), arguments(), std::nullopt };
    }
    CallRecording(const CallRecording&) = delete;
    CallRecording& operator=(const CallRecording&) = delete;
    ~CallRecording()
    {
        if (m_recorder)
            m_recorder->record(std::move(m_call));
    }

    // Hands `value` back, noting `result` as what the call returned.
    template<typename T>
    T returns(T value, const CallArgument& result)
    {
        if (m_recorder)
            m_call.result = result;
        return value;
    }

private:
    CallRecorder* m_recorder;
    RecordedCall m_call;
};

} // namespace frt
