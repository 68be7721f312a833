#pragma once

#include "frt/memory/Operations.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The program's procedures, as the image declares them and the handlers
// register: each with the run time's services it calls, which the image
// imports. The clean-up descriptors stand at the start of the code section
// in the order of `all`, one per procedure.
namespace zudezuz::procedures {

inline constexpr std::string_view cmdOK_Click = "cmdOK_Click";
inline constexpr std::string_view Form_Load = "Form_Load";

struct Procedure {
    std::string_view name;
    std::size_t form; // the object index of the form whose procedure it is
    std::span<const frt::Operation> services;
};

inline constexpr frt::Operation cmdOK_ClickServices[] = { frt::Operation::frtExceptHandler, frt::Operation::frtObjSet,
    frt::Operation::frtHresultCheckObj, frt::Operation::frtFreeStr, frt::Operation::frtFreeObj,
    frt::Operation::frtVarDup, frt::Operation::frtMsgBox, frt::Operation::frtFreeVarList, frt::Operation::frtNew2 };
inline constexpr frt::Operation Form_LoadServices[] = { frt::Operation::frtExceptHandler, frt::Operation::frtObjSet,
    frt::Operation::frtHresultCheckObj, frt::Operation::frtFreeObj };

// In the order of the clean-up descriptors, and for each form in the order of its method-name table.
inline constexpr Procedure all[] = {
    { cmdOK_Click, 0, cmdOK_ClickServices },
    { Form_Load, 0, Form_LoadServices },
};

// A procedure's clean-up descriptor: its place among the descriptors.
constexpr std::uint32_t descriptorOf(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(all); ++i)
        if (all[i].name == name)
            return static_cast<std::uint32_t>(i);
    throw "no procedure of that name"; // not a constant expression: fails to compile
}

inline constexpr std::uint32_t cmdOK_ClickDescriptor = descriptorOf(cmdOK_Click);
inline constexpr std::uint32_t Form_LoadDescriptor = descriptorOf(Form_Load);

// The picture window's object index.
inline constexpr std::size_t pictureWindow = 1;

} // namespace zudezuz::procedures
