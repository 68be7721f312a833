#include "zudezuz/Handlers.h"

#include "frt/records/RecordLayout.h"
#include "frt/runtime/Interfaces.h"
#include "frt/runtime/MessageBoxCode.h"
#include "frt/runtime/Services.h"
#include "zudezuz/PasswordCheck.h"
#include "zudezuz/contents/DataSection.h"
#include "zudezuz/contents/Identifiers.h"
#include "zudezuz/contents/Procedures.h"

namespace zudezuz {

using namespace frt;

namespace {

constexpr Ref markerBit = 1;

// The program's stored texts; they are never freed.
BSTR incorrectPasswordText()
{
    static const BSTR text = allocString(u"Incorrect password");
    return text;
}

BSTR emptyText()
{
    static const BSTR text = allocString(u"");
    return text;
}

// A handler's exit: the release of its hold on the form, once it has one.
void releaseHold(Ref form)
{
    if (form != 0)
        objRelease(form);
}

Ref form2Slot()
{
    return dataSectionAddress() + DataSection::form2Slot;
}

} // namespace

Status cmdOK_Click(Ref argument)
{
    Ref form = 0;
    Ref element = 0;
    BSTR text = nullptr;
    Value prompt, title, helpFile, context;

    ExceptionRegistration registration(
        procedures::cmdOK_ClickDescriptor,
        [&] {
            frtFreeStr(&text);
            frtFreeObj(&element);
            frtFreeVarList(4, &prompt, &title, &helpFile, &context);
        },
        [&] { releaseHold(form); });

    // Entry: the marker bit becomes the first value of the result; the hold
    // lasts until the exit; every temporary that the clean-up block frees is
    // empty before the first call that can fail.
    form = argument & ~markerBit;
    Status result = static_cast<Status>(argument & markerBit);
    objAddRef(form);
    element = 0;
    text = nullptr;
    prompt.type = title.type = helpFile.type = context.type = ValueType::Empty;

    // The check: the whole text, read and released before acting on it.
    Ref textBox = frtObjSet(&element, formElement(form, "txtPassword"));
    Status status = textBoxReadText(textBox, &text);
    if (failed(status))
        frtHresultCheckObj(status, textBox, &interfaces::TextBox::identifier, interfaces::TextBox::textRead);
    bool matches = isExpectedPassword(stringView(text));
    frtFreeStr(&text);
    frtFreeObj(&element);

    if (!matches) {
        // The box's own title, help file and context are absent: the run time's defaults apply.
        title = helpFile = context = Value::absent();
        Value stored = Value::referring(incorrectPasswordText());
        frtVarDup(&prompt, &stored);
        frtMsgBox(&prompt, MessageBoxCode::criticalOk, &title, &helpFile, &context);
        frtFreeVarList(4, &prompt, &title, &helpFile, &context);
    } else {
        // The picture window's one instance, made on the first match, shown modally on every match.
        if (readWord(form2Slot()) == 0)
            frtNew2(objectRecordOf(procedures::pictureWindow), form2Slot());
        Ref pictureWindow = readWord(form2Slot());
        status = formShow(pictureWindow, Value::ofInt16(1), Value::absent());
        if (failed(status))
            frtHresultCheckObj(status, pictureWindow, &ids::form2Interface, interfaces::Form::show);
    }

    result = 0;
    return registration.exit(result);
}

Status Form_Load(Ref argument)
{
    Ref form = 0;
    Ref element = 0;

    ExceptionRegistration registration(
        procedures::Form_LoadDescriptor, [&] { frtFreeObj(&element); },
        [&] { releaseHold(form); });

    form = argument & ~markerBit;
    Status result = static_cast<Status>(argument & markerBit);
    objAddRef(form);
    element = 0;

    Ref textBox = frtObjSet(&element, formElement(form, "txtPassword"));
    Status status = textBoxWriteText(textBox, emptyText());
    if (failed(status))
        frtHresultCheckObj(status, textBox, &interfaces::TextBox::identifier, interfaces::TextBox::textWrite);
    frtFreeObj(&element);

    result = 0;
    return registration.exit(result);
}

std::span<const NativeProcedure> nativeProcedures()
{
    using procedures::all;
    static const NativeProcedure table[] = {
        { all[0].name, cmdOK_Click, all[0].services, procedures::cmdOK_ClickDescriptor },
        { all[1].name, Form_Load, all[1].services, procedures::Form_LoadDescriptor },
    };
    static_assert(std::size(all) == 2 && all[0].name == procedures::cmdOK_Click && all[1].name == procedures::Form_Load);
    return table;
}

} // namespace zudezuz
