/*
 * Stores calls as they arrive and turns them into text when lines() is asked for. Run-time errors
 * take the same path as calls, so they appear in sequence with them and reach the same callback.
 * Names are looked up while the text is made, so a name given after a call still shows in its
 * line. The numbers of temporaries are also given out then, and they last until clear().
 */
#pragma once

#include "frt/base/Error.h"
#include "frt/runtime/CallRecord.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Records the calls that the run time receives and writes each as one line,
// "operation(argument, ...) -> result", in the words of the tests: references
// and identifiers by the names given to them, the caller's temporaries as
// &1, &2, ... in the order they first appear, with what each held at the
// call ("&1=txtPassword").
class CallLog final : public frt::CallRecorder {
public:
    void record(frt::RecordedCall call) override
    {
        m_calls.push_back(std::move(call));
        // The callback gets a reference into m_calls, which holds until the next record() or
        // clear(); a callback that keeps the call must copy it.
        if (onCall)
            onCall(m_calls.back());
    }
    // The error is logged as a line of its own, with what it carries.
    void raised(const frt::RuntimeError& error) override
    {
        // Going through record() makes onCall run for errors too. The empty result leaves the line
        // without an arrow.
        record(frt::RecordedCall { "run-time error",
            { frt::CallArgument::ofNumber(error.status()), frt::CallArgument::ofReference(error.object()),
                frt::CallArgument::ofIdentifier(&error.interfaceIdentifier()),
                frt::CallArgument::ofNumber(static_cast<std::int32_t>(error.slot())) },
            std::nullopt });
    }
    // Runs as each call returns, before the caller goes on.
    std::function<void(const frt::RecordedCall&)> onCall;
    // Numbering of temporaries starts again at &1, while the names given to references and
    // identifiers stay.
    void clear()
    {
        m_calls.clear();
        m_temporaries.clear();
    }

    void name(frt::Ref reference, std::string text) { m_references[reference] = std::move(text); }
    void name(const frt::Guid& identifier, std::string text) { m_identifiers[identifier] = std::move(text); }

    const std::vector<frt::RecordedCall>& calls() const { return m_calls; }
    // Not const, because argument() may add to m_temporaries. Asking twice gives the same numbers,
    // since known addresses keep theirs.
    std::vector<std::string> lines()
    {
        std::vector<std::string> lines;
        for (const frt::RecordedCall& call : m_calls) {
            std::string line = call.operation + "(";
            for (std::size_t i = 0; i < call.arguments.size(); ++i)
                line += (i ? ", " : "") + argument(call.arguments[i]);
            line += ")";
            // The result is rendered after the arguments, so a temporary first seen here takes a
            // later number than theirs.
            if (call.result)
                line += " -> " + argument(*call.result);
            lines.push_back(line);
        }
        return lines;
    }

    static std::string quoted(std::u16string_view text)
    {
        std::string out = "\"";
        for (char16_t unit : text)
            out += unit >= 0x20 && unit < 0x7F ? std::string(1, static_cast<char>(unit)) : "\\u" + frt::hex(unit, 4).substr(2);
        return out + "\"";
    }
    static std::string number(std::int32_t value)
    {
        // Negative values print as their 32-bit pattern, so -1 shows eight F digits, while 5
        // prints as 5.
        return value < 0 ? frt::hex(static_cast<std::uint32_t>(value), 8) : std::to_string(value);
    }

private:
    std::string argument(const frt::CallArgument& argument)
    {
        std::string prefix;
        if (argument.temporary) {
            // emplace() leaves an existing entry alone, so an address seen before keeps its
            // number. The size is read before the insertion, which makes the first number 1.
            auto [found, added] = m_temporaries.emplace(argument.temporary, m_temporaries.size() + 1);
            prefix = "&" + std::to_string(found->second) + "=";
        }
        using Kind = frt::CallArgument::Kind;
        switch (argument.kind) {
        case Kind::Reference: {
            auto found = m_references.find(argument.reference);
            return prefix + (found != m_references.end() ? found->second : frt::hex(argument.reference));
        }
        case Kind::Number:
            return prefix + number(argument.number);
        case Kind::Text:
            // An absent text prints as null without quotes, which keeps it apart from an empty
            // text, printed as "".
            return prefix + (argument.text ? quoted(*argument.text) : "null");
        case Kind::Identifier: {
            auto found = m_identifiers.find(argument.identifier);
            return prefix + (found != m_identifiers.end() ? found->second : argument.identifier.toString());
        }
        case Kind::Value:
            switch (argument.type) {
            case frt::ValueType::Empty:
                return prefix + "Empty";
            case frt::ValueType::Int16:
                return prefix + "Int16 " + number(argument.number);
            case frt::ValueType::Error:
                return prefix + "Error " + number(argument.number);
            case frt::ValueType::String:
                return prefix + "String " + (argument.text ? quoted(*argument.text) : "null");
            }
        }
        // Reached when a value's type matches none of the cases above, since the inner switch then
        // falls through to here.
        return prefix + "?";
    }

    std::vector<frt::RecordedCall> m_calls;
    std::map<const void*, std::size_t> m_temporaries;
    std::map<frt::Ref, std::string> m_references;
    std::map<frt::Guid, std::string> m_identifiers;
};

} // namespace testing_support
