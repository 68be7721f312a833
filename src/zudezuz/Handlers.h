#pragma once

#include "frt/runtime/NativeProcedure.h"

#include <span>

namespace zudezuz {

// The password window's click handler of its button cmdOK: the password check.
frt::Status cmdOK_Click(frt::Ref form);
// The password window's load handler: empties the text box.
frt::Status Form_Load(frt::Ref form);

// The program's procedures under the names its image gives them.
std::span<const frt::NativeProcedure> nativeProcedures();

} // namespace zudezuz
