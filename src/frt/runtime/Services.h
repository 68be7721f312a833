#pragma once

#include "frt/base/Guid.h"
#include "frt/runtime/ExceptionRegistration.h"
#include "frt/runtime/RuntimeError.h"
#include "frt/runtime/Text.h"
#include "frt/runtime/Value.h"

#include <cstdint>
#include <string_view>

// The run time's services as a handler calls them.
namespace frt {

// Starts the program from its project header: builds the start-up form,
// delivers its load event, shows it, runs the event loop and ends the
// process when no form is left.
[[noreturn]] void frtMain(Ref projectHeader);

// Stores `reference` in the empty temporary, which then owns it, and returns it.
Ref frtObjSet(Ref* temporary, Ref reference);
// Releases the reference in a temporary and leaves it empty; an empty one stays so.
void frtFreeObj(Ref* temporary);
// Creates the form of `objectRecord` into `slot`, which is filled on return;
// a failure is raised as a run-time error.
void frtNew2(Ref objectRecord, Ref slot);
// A modal message box; returns the button pressed. An absent title gives the program's title.
std::int32_t frtMsgBox(const Value* prompt, std::int32_t buttonsAndIcon, const Value* title, const Value* helpFile,
    const Value* context);

// Object operations.
std::uint32_t objAddRef(Ref object);
std::uint32_t objRelease(Ref object);

// A form's accessor of one of its elements: returns the element itself, which the caller owns.
Ref formElement(Ref form, std::string_view elementName);
// A form's show operation: modal 1 returns only once the window is closed.
Status formShow(Ref form, Value modal, Value owner);
// A text box's whole text: the read fills the empty string temporary with a new string.
Status textBoxReadText(Ref element, BSTR* text);
Status textBoxWriteText(Ref element, BSTR text);

// A 32-bit word of the program's memory; outside it, a run-time error.
std::uint32_t readWord(Ref address);

// What the program's code refers to in its image.
Ref dataSectionAddress();
Ref objectRecordOf(std::size_t objectIndex);

} // namespace frt
