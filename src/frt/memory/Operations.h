/*
 * Numbers the operations and pairs each with its import name by position: an enumerator's value is
 * the index of its name in the table. Look-ups in both directions rely on the two lists having the
 * same order and length.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace frt {

// The operations of the run time library that an image may import by name.
enum class Operation : std::uint8_t {
    frtMain,
    frtExceptHandler,
    EVENT_SINK_QueryInterface,
    EVENT_SINK_AddRef,
    EVENT_SINK_Release,
    frtObjSet,
    frtFreeObj,
    frtFreeStr,
    frtVarDup,
    frtFreeVarList,
    frtStrCmp,
    frtHresultCheckObj,
    frtMsgBox,
    frtNew2,
};

inline constexpr std::string_view runtimeLibraryName = "FORMSRT.DLL";

inline constexpr std::string_view operationNames[] = {
    "frtMain",
    "frtExceptHandler",
    "EVENT_SINK_QueryInterface",
    "EVENT_SINK_AddRef",
    "EVENT_SINK_Release",
    "frtObjSet",
    "frtFreeObj",
    "frtFreeStr",
    "frtVarDup",
    "frtFreeVarList",
    "frtStrCmp",
    "frtHresultCheckObj",
    "frtMsgBox",
    "frtNew2",
};

inline constexpr std::size_t operationCount = std::size(operationNames);

constexpr std::string_view operationName(Operation operation)
{
    return operationNames[static_cast<std::size_t>(operation)];
}

// Names must match exactly, including case. "frtObjSet" is found at index 5, the value of its
// enumerator; an unknown name gives nullopt.
constexpr std::optional<Operation> operationNamed(std::string_view name)
{
    for (std::size_t i = 0; i < operationCount; ++i)
        if (operationNames[i] == name)
            return static_cast<Operation>(i);
    return std::nullopt;
}

} // namespace frt
