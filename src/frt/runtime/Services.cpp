/*
 * Provides the functions that native handlers call, as a thin layer over the current Runtime. The
 * imported services first pass through service(), which checks the image's import slot and the
 * running handler's declaration; the operations on objects, forms and text boxes take the current
 * run time directly. Both kinds open a call recording before they do their work and hand over
 * results through it where they have one. Failures come back as a status, which frtHresultCheckObj
 * turns into a RuntimeError, or are thrown at once; either way the error unwinds to
 * Runtime::invoke.
 */
#include "frt/runtime/Services.h"

#include "frt/base/Assert.h"
#include "frt/base/Utf16.h"
#include "frt/runtime/CallRecord.h"
#include "frt/runtime/Runtime.h"

#include <cstdlib>

namespace frt {

namespace {

using Arguments = std::vector<CallArgument>;

// The running run time, once the call has reached `operation` through its import slot.
Runtime& service(Operation operation)
{
    // Asserts when no run time is current, so no service can be used before Runtime::create has
    // finished.
    Runtime& runtime = Runtime::current();
    runtime.reachService(operation);
    return runtime;
}

template<typename MakeArguments>
CallRecording recording(Runtime& runtime, Operation operation, MakeArguments arguments)
{
    return CallRecording(runtime.recorder(), operationName(operation), arguments);
}

// For operations on objects, which have no Operation value and are recorded under a literal name.
template<typename MakeArguments>
CallRecording recording(Runtime& runtime, std::string_view operation, MakeArguments arguments)
{
    return CallRecording(runtime.recorder(), operation, arguments);
}

} // namespace

void frtMain(Ref projectHeader)
{
    // std::exit does not return and does not unwind the stack, so local objects of the callers are
    // not destroyed.
    std::exit(service(Operation::frtMain).main(projectHeader));
}

// Stores a reference in a temporary and gives up the hold on a different one that was there. It
// takes no hold itself: the one that came with the reference passes to the temporary. formElement,
// for example, raises an element's count from 0 to 1, frtObjSet leaves it at 1, and frtFreeObj
// brings it back to 0.
Ref frtObjSet(Ref* temporary, Ref reference)
{
    Runtime& runtime = service(Operation::frtObjSet);
    FRT_ASSERT(temporary, "frtObjSet was given no temporary");
    CallRecording call = recording(runtime, Operation::frtObjSet,
        [&] { return Arguments { CallArgument::ofReference(*temporary).at(temporary), CallArgument::ofReference(reference) }; });
    if (*temporary != 0 && *temporary != reference)
        runtime.release(*temporary);
    *temporary = reference;
    return call.returns(reference, CallArgument::ofReference(reference));
}

void frtFreeObj(Ref* temporary)
{
    Runtime& runtime = service(Operation::frtFreeObj);
    FRT_ASSERT(temporary, "frtFreeObj was given no temporary");
    CallRecording call = recording(
        runtime, Operation::frtFreeObj, [&] { return Arguments { CallArgument::ofReference(*temporary).at(temporary) }; });
    // An empty temporary is skipped because release asserts on a reference that is no object.
    // Since the temporary is zeroed afterwards, freeing it twice gives up only one hold.
    if (*temporary != 0)
        runtime.release(*temporary);
    *temporary = 0;
}

void frtFreeStr(BSTR* temporary)
{
    Runtime& runtime = service(Operation::frtFreeStr);
    FRT_ASSERT(temporary, "frtFreeStr was given no temporary");
    CallRecording call = recording(
        runtime, Operation::frtFreeStr, [&] { return Arguments { CallArgument::ofText(*temporary).at(temporary) }; });
    // The pointer is cleared after this, so the temporary does not keep the address of a freed
    // string.
    freeString(*temporary);
    *temporary = nullptr;
}

std::int32_t frtStrCmp(const BSTR first, const BSTR second)
{
    Runtime& runtime = service(Operation::frtStrCmp);
    CallRecording call = recording(runtime, Operation::frtStrCmp,
        [&] { return Arguments { CallArgument::ofText(first), CallArgument::ofText(second) }; });
    // The order is passed on exactly as compareStrings gives it, and the same number is recorded.
    std::int32_t order = compareStrings(first, second);
    return call.returns(order, CallArgument::ofNumber(order));
}

void frtVarDup(Value* destination, const Value* source)
{
    Runtime& runtime = service(Operation::frtVarDup);
    // The destination is read for the recording before it is overwritten, so it must be an
    // initialised value too.
    FRT_ASSERT(destination && source, "frtVarDup was given no value");
    CallRecording call = recording(runtime, Operation::frtVarDup, [&] {
        return Arguments { CallArgument::ofValue(*destination).at(destination), CallArgument::ofValue(*source).at(source) };
    });
    copyValue(destination, source);
}

void freeValueList(std::uint32_t count, std::initializer_list<Value*> values)
{
    Runtime& runtime = service(Operation::frtFreeVarList);
    // The count is an argument of its own and has to agree with the list, because it is recorded
    // as given.
    FRT_ASSERT(count == values.size(), "frtFreeVarList's count differs from the values it was given");
    CallRecording call = recording(runtime, Operation::frtFreeVarList, [&] {
        // The count comes first and the values follow in order, so freeing two values is recorded
        // with three arguments.
        Arguments arguments { CallArgument::ofNumber(static_cast<std::int32_t>(count)) };
        for (const Value* value : values)
            arguments.push_back(CallArgument::ofValue(*value).at(value));
        return arguments;
    });
    for (Value* value : values)
        clearValue(value);
}

// Checks the status of a call on an object: success is returned unchanged, and failure leaves the
// handler by an exception. The object, interface and slot serve only to describe the failed call.
Status frtHresultCheckObj(Status status, Ref object, const Guid* interfaceIdentifier, std::uint32_t slot)
{
    Runtime& runtime = service(Operation::frtHresultCheckObj);
    CallRecording call = recording(runtime, Operation::frtHresultCheckObj, [&] {
        return Arguments { CallArgument::ofNumber(status), CallArgument::ofReference(object),
            CallArgument::ofIdentifier(interfaceIdentifier), CallArgument::ofNumber(static_cast<std::int32_t>(slot)) };
    });
    if (!failed(status))
        return status;
    // A null identifier becomes an all-zero Guid, so the error carries a value in either case.
    throw RuntimeError(status, object, interfaceIdentifier ? *interfaceIdentifier : Guid {}, slot);
}

void frtNew2(Ref objectRecord, Ref slot)
{
    Runtime& runtime = service(Operation::frtNew2);
    CallRecording call = recording(runtime, Operation::frtNew2,
        [&] { return Arguments { CallArgument::ofReference(objectRecord), CallArgument::ofReference(slot) }; });
    // This can run the new form's load handler before it returns, nested inside the handler that
    // made the call.
    runtime.createForm(objectRecord, slot);
}

std::int32_t frtMsgBox(const Value* prompt, std::int32_t buttonsAndIcon, const Value* title, const Value* helpFile,
    const Value* context)
{
    Runtime& runtime = service(Operation::frtMsgBox);
    // An argument that is left out is passed as a value that says so, not as a null pointer.
    FRT_ASSERT(prompt && title && helpFile && context, "frtMsgBox was given no value");
    CallRecording call = recording(runtime, Operation::frtMsgBox, [&] {
        return Arguments { CallArgument::ofValue(*prompt).at(prompt), CallArgument::ofNumber(buttonsAndIcon),
            CallArgument::ofValue(*title).at(title), CallArgument::ofValue(*helpFile).at(helpFile),
            CallArgument::ofValue(*context).at(context) };
    });
    std::int32_t answer = runtime.messageBox(*prompt, buttonsAndIcon, *title, *helpFile, *context);
    return call.returns(answer, CallArgument::ofNumber(answer));
}

// Takes a hold that has to be given back through objRelease or by freeing the temporary that keeps
// it. An unknown reference throws.
std::uint32_t objAddRef(Ref object)
{
    Runtime& runtime = Runtime::current();
    CallRecording call = recording(runtime, "AddRef", [&] { return Arguments { CallArgument::ofReference(object) }; });
    return runtime.addRef(object);
}

std::uint32_t objRelease(Ref object)
{
    Runtime& runtime = Runtime::current();
    CallRecording call = recording(runtime, "Release", [&] { return Arguments { CallArgument::ofReference(object) }; });
    // Asserts on a reference that is no object or has no hold left, where objAddRef would throw.
    return runtime.release(object);
}

Ref formElement(Ref form, std::string_view elementName)
{
    Runtime& runtime = Runtime::current();
    CallRecording call = recording(runtime, "Form.Element", [&] {
        return Arguments { CallArgument::ofReference(form),
            CallArgument::ofText(utf8ToUtf16Shown(elementName)) };
    });
    // The reference comes with a hold, which the caller usually hands to a temporary through
    // frtObjSet.
    Ref element = runtime.elementOf(form, elementName);
    return call.returns(element, CallArgument::ofReference(element));
}

Status formShow(Ref form, Value modal, Value owner)
{
    Runtime& runtime = Runtime::current();
    CallRecording call = recording(runtime, "Form.Show", [&] {
        return Arguments { CallArgument::ofReference(form), CallArgument::ofValue(modal), CallArgument::ofValue(owner) };
    });
    // A refused argument comes back as a status and throws nothing; the handler has to check it.
    Status status = runtime.show(form, modal, owner);
    return call.returns(status, CallArgument::ofNumber(status));
}

Status textBoxReadText(Ref element, BSTR* text)
{
    Runtime& runtime = Runtime::current();
    // The temporary must be initialised, since its old string is recorded here and freed by
    // readText before the new one is stored.
    FRT_ASSERT(text, "the text read was given no string temporary");
    CallRecording call = recording(runtime, "TextBox.ReadText",
        [&] { return Arguments { CallArgument::ofReference(element), CallArgument::ofText(*text).at(text) }; });
    Status status = runtime.readText(element, text);
    return call.returns(status, CallArgument::ofNumber(status));
}

Status textBoxWriteText(Ref element, BSTR text)
{
    Runtime& runtime = Runtime::current();
    CallRecording call = recording(runtime, "TextBox.WriteText",
        [&] { return Arguments { CallArgument::ofReference(element), CallArgument::ofText(text) }; });
    // The string still belongs to the caller: neither this function nor writeText frees it.
    Status status = runtime.writeText(element, text);
    return call.returns(status, CallArgument::ofNumber(status));
}

std::uint32_t readWord(Ref address)
{
    // Reads a word of the image's memory for a handler. It is not recorded, and an unreadable
    // address becomes a RuntimeError that names that address.
    Result<std::uint32_t> word = Runtime::current().memory().read32(address);
    if (!word)
        throw RuntimeError(statusInvalidArgument, address, {}, 0, word.error().message());
    return *word;
}

Ref dataSectionAddress()
{
    return Runtime::current().program().project.dataSection;
}

Ref objectRecordOf(std::size_t objectIndex)
{
    // An index out of range throws std::out_of_range, which invoke does not catch, as it handles
    // RuntimeError only.
    return Runtime::current().program().project.forms.at(objectIndex).objectRecord;
}

} // namespace frt
