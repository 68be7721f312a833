#pragma once

#include "frt/base/Guid.h"
#include "frt/runtime/ExceptionRegistration.h"
#include "frt/runtime/RuntimeError.h"
#include "frt/runtime/Text.h"
#include "frt/runtime/Value.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

// The run time's services and its objects' operations, as a handler calls
// them. Each service is reached through the image's import slot of its
// operation; a handler may call only the services it declares.
namespace frt {

// Starts the program from its project header: builds the start-up form,
// delivers its load event, shows it, runs the event loop and ends the
// process when no form is left.
[[noreturn]] void frtMain(Ref projectHeader);

// Stores `reference` in the empty temporary, which then owns it, and returns it.
Ref frtObjSet(Ref* temporary, Ref reference);
// Releases the reference in a temporary and leaves it empty; an empty one stays so.
void frtFreeObj(Ref* temporary);
// Frees the string in a temporary and leaves it empty; an empty one stays so.
void frtFreeStr(BSTR* temporary);
// 0 when both strings have the same length and code units; a null string counts as empty.
std::int32_t frtStrCmp(const BSTR first, const BSTR second);
// Makes `destination` an independent copy of `source`, which it then owns.
void frtVarDup(Value* destination, const Value* source);
// Raises a negative status as a run-time error carrying the status, the
// object, its interface identifier and the operation's slot; any other
// status is returned.
Status frtHresultCheckObj(Status status, Ref object, const Guid* interfaceIdentifier, std::uint32_t slot);
// Creates the form of `objectRecord` into `slot`, which is filled on return;
// a failure is raised as a run-time error.
void frtNew2(Ref objectRecord, Ref slot);
// A modal message box; returns the button pressed. An absent title gives
// the program's title; the help file and the context must be absent.
std::int32_t frtMsgBox(const Value* prompt, std::int32_t buttonsAndIcon, const Value* title, const Value* helpFile,
    const Value* context);

// Clears each of `count` values, freeing what they own and leaving each empty.
void freeValueList(std::uint32_t count, std::initializer_list<Value*> values);
template<typename... Values>
void frtFreeVarList(std::uint32_t count, Values*... values)
{
    static_assert((std::is_same_v<Values, Value> && ...), "frtFreeVarList takes addresses of values");
    freeValueList(count, { values... });
}

// Object operations: hold and release.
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
