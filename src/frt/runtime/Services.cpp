#include "frt/runtime/Services.h"

#include "frt/runtime/Runtime.h"

#include <cstdio>
#include <cstdlib>

namespace frt {

void frtMain(Ref projectHeader)
{
    std::exit(Runtime::current().main(projectHeader));
}

Ref frtObjSet(Ref* temporary, Ref reference)
{
    if (*temporary != 0 && *temporary != reference)
        objRelease(*temporary);
    *temporary = reference;
    return reference;
}

void frtFreeObj(Ref* temporary)
{
    if (*temporary != 0)
        objRelease(*temporary);
    *temporary = 0;
}

void frtNew2(Ref objectRecord, Ref slot)
{
    Runtime::current().createForm(objectRecord, slot);
}

std::int32_t frtMsgBox(const Value* prompt, std::int32_t buttonsAndIcon, const Value* title, const Value*, const Value*)
{
    return Runtime::current().messageBox(prompt, buttonsAndIcon, title);
}

std::uint32_t objAddRef(Ref object)
{
    return Runtime::current().addRef(object);
}

std::uint32_t objRelease(Ref object)
{
    return Runtime::current().release(object);
}

Ref formElement(Ref form, std::string_view elementName)
{
    return Runtime::current().elementOf(form, elementName);
}

Status formShow(Ref form, Value modal, Value owner)
{
    return Runtime::current().show(form, modal, owner);
}

Status textBoxReadText(Ref element, BSTR* text)
{
    return Runtime::current().readText(element, text);
}

Status textBoxWriteText(Ref element, BSTR text)
{
    return Runtime::current().writeText(element, text);
}

std::uint32_t readWord(Ref address)
{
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
    return Runtime::current().program().project.forms.at(objectIndex).objectRecord;
}

} // namespace frt
