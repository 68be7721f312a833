/*
 * Runs one loaded program: it ties the image's handlers to native procedures, builds forms in the
 * image's memory and carries window events to the handlers. Creation binds the handlers, checks
 * the imports and binds the event entries before the run time becomes current; main then builds
 * form 0, delivers its load event, shows it and enters the event loop. A window event passes from
 * FormEvents through deliverUiEvent and raise to invoke, which calls the native procedure. The
 * stack m_running names the handlers in progress, and reachService and enterFrame check their
 * callers against its innermost entry. A RuntimeError thrown by a handler ends in invoke, one from
 * building the start-up form in main.
 */
#include "frt/runtime/Runtime.h"

#include "frt/base/Assert.h"
#include "frt/base/Utf16.h"
#include "frt/events/EventEntry.h"
#include "frt/form/PropertyTables.h"
#include "frt/records/RecordLayout.h"
#include "frt/runtime/CallRecord.h"
#include "frt/runtime/ExceptionRegistration.h"
#include "frt/runtime/Interfaces.h"
#include "frt/runtime/MessageBoxCode.h"
#include "frt/runtime/RuntimeError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace frt {

using namespace records;

namespace {

// Not owning: create sets it as its last step and the destructor clears it, while the caller of
// create owns the object.
Runtime* currentRuntime = nullptr;

} // namespace

// What the run time knows of one child element of a form. The program sees only the address;
// elementAt turns that back into this record. The form owns the record, so the pointer back to the
// form stays valid.
struct Runtime::Element {
    Ref address = 0;
    Form* form = nullptr;
    const frt::Element* description = nullptr;
    std::uint32_t holds = 0; // besides the run time's own, which lasts as long as it runs
};

// Receives a window's events and hands them to the run time.
class Runtime::FormEvents final : public ui::EventListener {
public:
    FormEvents(Runtime& runtime, Form& form)
        : m_runtime(runtime)
        , m_form(form)
    {
    }
    void raise(std::uint8_t elementIndex, Event event) override { m_runtime.deliverUiEvent(m_form, elementIndex, event); }

private:
    // Both outlive this listener: the form owns it, and the run time owns the form.
    Runtime& m_runtime;
    Form& m_form;
};

struct Runtime::Form {
    Ref instance = 0;
    // Points into m_program, like stream below, so the project's forms and the streams must not be
    // moved or resized once a form exists.
    const FormInfo* info = nullptr;
    const DecodedStream* stream = nullptr;
    std::uint32_t holds = 0; // besides the run time's own, which lasts as long as it runs
    std::vector<std::unique_ptr<Element>> elements;
    // Declared before the window and so destroyed after it: the window was given a reference to
    // this listener and must not outlive it.
    std::unique_ptr<FormEvents> events;
    std::unique_ptr<ui::Window> window;
};

// The title is read from m_program, not from the parameter, which has been moved from by then.
// This relies on m_program being declared before m_title.
Runtime::Runtime(LoadedProgram program, Ui& ui)
    : m_program(std::move(program))
    , m_ui(ui)
    , m_title(utf8ToUtf16Shown(m_program.project.programTitle))
{
    // One null entry for each form of the project; instantiate fills an entry when its form is
    // first needed.
    m_forms.resize(m_program.project.forms.size());
}

Runtime::~Runtime()
{
    // A run time that create gave up on was never made current, so the pointer is cleared only by
    // the object it names.
    if (currentRuntime == this)
        currentRuntime = nullptr;
}

Result<std::unique_ptr<Runtime>> Runtime::create(LoadedProgram program, std::span<const NativeProcedure> procedures, Ui& ui)
{
    FRT_ASSERT(!currentRuntime, "a second run time was made while one runs");
    std::unique_ptr<Runtime> runtime(new Runtime(std::move(program), ui));
    // This must come first: the import check walks the places it collects, and the event entries
    // keep pointers to them.
    if (auto bound = runtime->bindHandlers(procedures); !bound)
        return bound.failure();
    if (auto imported = runtime->checkServiceImports(); !imported)
        return imported.failure();
    runtime->bindEventEntries();
    // Set last, so that a failed create leaves no run time current. The object is on the heap, so
    // the pointer stays good when the unique_ptr is handed to the caller.
    currentRuntime = runtime.get();
    return runtime;
}

Runtime& Runtime::current()
{
    FRT_ASSERT(currentRuntime, "a service was called while no run time is running");
    return *currentRuntime;
}

// Each handler place that the walk found is bound to the native procedure
// registered under its procedure's name.
Result<void> Runtime::bindHandlers(std::span<const NativeProcedure> procedures)
{
    for (const HandlerInfo& handler : m_program.project.handlers) {
        auto native = std::find_if(procedures.begin(), procedures.end(),
            [&](const NativeProcedure& procedure) { return procedure.name == handler.name; });
        if (native == procedures.end())
            return fail("handler " + handler.name + ": no native procedure of that name, expected one for each procedure",
                atAddress(handler.start));
        // A native procedure may register without a descriptor, and then there is nothing to
        // compare; enterFrame still checks the number that the handler registers when it runs.
        if (native->descriptor && *native->descriptor != handler.descriptor)
            return fail("handler " + handler.name + ": its native procedure registers clean-up descriptor "
                    + std::to_string(*native->descriptor) + ", expected " + std::to_string(handler.descriptor)
                    + " (the image's descriptor of this handler)",
                atAddress(handler.start));
        // Native procedures are found by name alone, so two handlers of one name would both be
        // bound to the same function.
        for (const HandlerPlace& place : m_places)
            if (place.name == handler.name)
                return fail("handler " + handler.name + ": a second procedure of that name, expected one place a native procedure",
                    atAddress(handler.start));
        m_places.push_back(
            HandlerPlace { handler.name, native->function, native->services, handler.descriptor, handler.start });
    }
    // Sorting moves the places, so it has to be finished before bindEventEntries stores their
    // addresses. Nothing may be added to m_places after that.
    std::sort(m_places.begin(), m_places.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return {};
}

// Each operation is imported once, and each service that a bound handler
// calls is imported: the handler reaches it through that import slot.
Result<void> Runtime::checkServiceImports()
{
    for (const LoadedProgram::ImportSlot& import : m_program.importSlots) {
        // When the operation is there already, emplace keeps the earlier entry, so the message can
        // name the first slot and point at the second.
        auto [first, inserted] = m_serviceSlots.emplace(import.operation, import.slot);
        if (!inserted)
            return fail("imports: " + std::string(operationName(import.operation)) + " is imported at " + hex(first->second)
                    + " and again here; each operation is imported once",
                atAddress(import.slot));
    }
    for (const HandlerPlace& place : m_places)
        for (Operation service : place.services)
            if (!m_serviceSlots.contains(service))
                return fail("imports: " + place.name + " calls " + std::string(operationName(service))
                        + ", which the image does not import",
                    atAddress(place.start));
    return {};
}

void Runtime::reachService(Operation operation) const
{
    // Only the innermost handler's declaration counts. With no handler running, as when frtMain is
    // called to start the program, this check is skipped and the import slot alone decides.
    if (!m_running.empty()) {
        std::span<const Operation> declared = m_running.back()->services;
        FRT_ASSERT(std::find(declared.begin(), declared.end(), operation) != declared.end(),
            "a handler called a service that it does not declare");
    }
    auto slot = m_serviceSlots.find(operation);
    FRT_ASSERT(slot != m_serviceSlots.end(), "a service was called that the image does not import");
    // The slot is read from the image's memory on every call, so a slot that was overwritten while
    // the program ran is noticed here.
    Result<std::uint32_t> bound = m_program.memory.read32(slot->second);
    FRT_ASSERT(bound && m_program.operationAt(*bound) == operation, "an import slot no longer holds its operation");
}

// Binds each filled slot of every event table to the handler place its event
// entry jumps to. The walk has checked every slot: 0, or an entry whose
// constant turns its element's sink into the form reference plus 1 and whose
// jump lands on the place of the procedure named for that element and event.
void Runtime::bindEventEntries()
{
    for (const FormInfo& form : m_program.project.forms)
        for (const ElementInfo& element : form.elements)
            for (std::uint32_t number = 0; number < element.eventCount; ++number) {
                Result<std::uint32_t> entryAddress = m_program.memory.read32(element.eventTable + EventTable::slot(number));
                FRT_ASSERT(entryAddress, "an event table that the walk checked cannot be read");
                // A zero slot means that the program has no handler for this event; raise makes
                // the same test before it looks for a binding.
                if (*entryAddress == 0)
                    continue;
                Result<DecodedEventEntry> entry = decodeEventEntry(m_program.memory, *entryAddress);
                FRT_ASSERT(entry, "an event entry that the walk checked does not decode");
                // The key is the entry's address, which is what raise reads from the table. Slots
                // that share an entry write the same binding again.
                m_entries[*entryAddress] = BoundEntry { entry->constant, &placeAt(entry->target) };
            }
}

const Runtime::HandlerPlace& Runtime::placeAt(Ref start) const
{
    // Only an exact start address matches; an address inside a handler's code counts as no place.
    auto place = std::find_if(m_places.begin(), m_places.end(), [&](const HandlerPlace& p) { return p.start == start; });
    FRT_ASSERT(place != m_places.end(), "an event entry jumps to no handler place that the walk found");
    return *place;
}

int Runtime::main(Ref projectHeader)
{
    if (projectHeader != m_program.project.projectHeader) {
        reportFatal("frtMain was given " + hex(projectHeader) + ", not the project header "
            + hex(m_program.project.projectHeader));
        return EXIT_FAILURE;
    }
    // A start-up form that cannot be built ends the program: no window is left to go on with.
    try {
        // Errors raised inside the load handler do not come here, since invoke catches and reports
        // them; the form is then shown all the same.
        start();
    } catch (const RuntimeError& error) {
        reportFatal(std::string("The start-up form could not be built. ") + error.what());
        return EXIT_FAILURE;
    }
    return run();
}

void Runtime::start()
{
    // The start-up form is the one with object index 0.
    Form& form = instantiate(0);
    // Load comes before the window is shown, so the handler can set up the form's contents first.
    // Index 0 here means the form itself, not a child element.
    deliverUiEvent(form, 0, Event::Load);
    form.window->showModeless();
}

int Runtime::run()
{
    return m_ui.run();
}

// Gives the one instance of a form, building it at the first call. It delivers no load event:
// start and createForm do so once the form is in place. Fails with a RuntimeError when a sink
// cannot be written or the window cannot be made.
Runtime::Form& Runtime::instantiate(std::size_t objectIndex)
{
    if (m_forms[objectIndex])
        return *m_forms[objectIndex];
    const FormInfo& info = m_program.project.forms[objectIndex];
    auto form = std::make_unique<Form>();
    form->info = &info;
    form->stream = &m_program.streams[objectIndex];
    form->instance = m_program.memory.allocate(info.instanceSize, 8, info.name);
    for (const ElementInfo& element : info.elements) {
        // Each sink holds its interface table: the event table from its fourth word on.
        auto written = m_program.memory.write32(form->instance + element.sinkPosition,
            element.eventTable + EventTable::queryInterface);
        if (!written)
            throw RuntimeError(statusUnexpected, 0, {}, 0, written.error().message());
    }
    // Each child gets an address of its own in the image's memory to serve as its reference. Its
    // state lives in the Element record, not in the bytes at that address.
    for (const frt::Element& child : form->stream->description.children) {
        auto element = std::make_unique<Element>();
        element->address = m_program.memory.allocate(8, 8, info.name + "." + child.name);
        element->form = form.get();
        element->description = &child;
        m_elements[element->address] = element.get();
        form->elements.push_back(std::move(element));
    }
    // The listener has to exist before the window, which takes a reference to it. It may refer to
    // the form already, because moving the unique_ptr later does not move the form itself.
    form->events = std::make_unique<FormEvents>(*this, *form);
    Result<std::unique_ptr<ui::Window>> window = m_ui.createWindow(form->stream->description, *form->events);
    if (!window)
        throw RuntimeError(statusUnexpected, 0, {}, 0, "window " + info.name + ": " + window.error().message());
    form->window = std::move(*window);
    for (const DecodedIcon& icon : m_program.icons)
        form->window->setIcon(icon.argb, icon.width, icon.height);
    // Until this point formAt does not find the form, since it searches m_forms only.
    m_forms[objectIndex] = std::move(form);
    return *m_forms[objectIndex];
}

Runtime::Form* Runtime::formAt(Ref instance) const
{
    // Entries of forms that have not been created are null and are passed over.
    for (const auto& form : m_forms)
        if (form && form->instance == instance)
            return form.get();
    return nullptr;
}

Runtime::Element* Runtime::elementAt(Ref element) const
{
    auto found = m_elements.find(element);
    return found == m_elements.end() ? nullptr : found->second;
}

Ref Runtime::instanceOf(std::size_t objectIndex) const
{
    // An index past the last form gives 0 too, the same answer as for a form not yet created.
    return objectIndex < m_forms.size() && m_forms[objectIndex] ? m_forms[objectIndex]->instance : 0;
}

// Finds the hold count behind a reference, whether it is a form or an element. Null means that the
// reference is no object: addRef throws on it, release asserts, and createForm uses it to check
// what a slot holds.
std::uint32_t* Runtime::holdsOf(Ref object) const
{
    if (Form* form = formAt(object))
        return &form->holds;
    if (Element* element = elementAt(object))
        return &element->holds;
    return nullptr;
}

// The counts that hold and release return include the run time's own hold.
std::uint32_t Runtime::addRef(Ref object)
{
    std::uint32_t* holds = holdsOf(object);
    if (!holds)
        throw RuntimeError(statusInvalidArgument, object, {}, interfaces::Object::addRef, "no object at " + hex(object));
    // The first hold raises the count from 0 to 1 and returns 2, the extra one being the run
    // time's own.
    return 1 + ++*holds;
}

std::uint32_t Runtime::release(Ref object)
{
    std::uint32_t* holds = holdsOf(object);
    FRT_ASSERT(holds, "a reference that is no object of the run time was released");
    // Giving up a hold that was never taken would give up the run time's own.
    FRT_ASSERT(*holds > 0, "an object was released more often than it was held");
    // Giving back the last hold lowers the count from 1 to 0 and returns 1. Nothing is destroyed
    // at 0: the object stays until the run time ends.
    return 1 + --*holds;
}

std::uint32_t Runtime::holds(Ref object) const
{
    std::uint32_t* holds = holdsOf(object);
    // An unknown reference gives 0 as well, so 0 does not prove that the object exists.
    return holds ? *holds : 0;
}

Ref Runtime::elementOf(Ref form, std::string_view elementName)
{
    Form* instance = formAt(form);
    if (instance)
        for (const auto& element : instance->elements)
            if (element->description->name == elementName) {
                // The returned reference carries a new hold, which the caller has to release.
                // Asking twice for the same element takes two holds.
                ++element->holds;
                return element->address;
            }
    // Reached both when the reference is no form and when the form has no element of that name.
    throw RuntimeError(statusInvalidArgument, form, {}, interfaces::Object::queryInterface,
        "the form has no element " + std::string(elementName));
}

std::optional<Status> Runtime::takeFault(FaultPoint point)
{
    // A fault works once: it is erased as it is taken, so the next call does its normal work. Each
    // point keeps one status, and injecting another before it is taken replaces it.
    auto found = m_faults.find(point);
    if (found == m_faults.end())
        return std::nullopt;
    Status status = found->second;
    m_faults.erase(found);
    return status;
}

Status Runtime::readText(Ref element, BSTR* text)
{
    // Tested before anything else, so an injected fault leaves the caller's string as it was.
    if (auto fault = takeFault(FaultPoint::TextRead))
        return *fault;
    Element* box = elementAt(element);
    if (!box || box->description->kind != ElementKind::TextBox || !text)
        return statusNoInterface;
    freeString(*text);
    std::optional<std::u16string> contents = box->form->window->text(box->description->index);
    if (!contents)
        return statusNoInterface;
    *text = allocString(*contents);
    return statusOk;
}

Status Runtime::writeText(Ref element, BSTR text)
{
    if (auto fault = takeFault(FaultPoint::TextWrite))
        return *fault;
    Element* box = elementAt(element);
    // The kind is checked because the program can pass the reference of any element. An unknown
    // reference and an element that is no text box give the same status.
    if (!box || box->description->kind != ElementKind::TextBox)
        return statusNoInterface;
    return box->form->window->setText(box->description->index, stringView(text)) ? statusOk : statusNoInterface;
}

Status Runtime::show(Ref form, const Value& modal, const Value& owner)
{
    if (auto fault = takeFault(FaultPoint::Show))
        return *fault;
    Form* instance = formAt(form);
    if (!instance)
        return statusNoInterface;
    // An absent or Empty owner means that the form has none.
    if (!owner.isAbsent() && owner.type != ValueType::Empty)
        return statusInvalidArgument; // an owner form is not supported
    // An Int16 of 1 asks for a modal form; an Int16 of 0 or an absent value asks for a modeless
    // one. Anything else, such as an Int16 of 2, is refused before the window is touched.
    bool isModal = modal.type == ValueType::Int16 && modal.int16 == 1;
    if (!isModal && !modal.isAbsent() && !(modal.type == ValueType::Int16 && modal.int16 == 0))
        return statusInvalidArgument;
    if (!isModal) {
        instance->window->showModeless();
        return statusOk;
    }
    instance->window->showModal();
    return statusOk;
}

void Runtime::createForm(Ref objectRecord, Ref slot)
{
    const FormInfo* info = m_program.project.formWithObjectRecord(objectRecord);
    if (!info)
        throw RuntimeError(statusInvalidArgument, objectRecord, {}, 0, "no form has the object record " + hex(objectRecord));
    // The slot and what it holds are checked before the form is built, so a bad slot creates no
    // form. The look-up of the memory block is dereferenced only after the read has succeeded.
    Result<std::uint32_t> previous = m_program.memory.read32(slot);
    if (!previous || !m_program.memory.find(slot, 4)->writable)
        throw RuntimeError(statusInvalidArgument, slot, {}, 0, "the slot " + hex(slot) + " is no writable word");
    // The old reference is released further down, and release asserts on anything that is no
    // object, so a stray value has to be refused here.
    if (*previous != 0 && !holdsOf(*previous))
        throw RuntimeError(statusInvalidArgument, slot, {}, 0,
            "the slot " + hex(slot) + " holds " + hex(*previous) + ", which is no object of the run time");
    // Has to be noted before instantiate, which fills the entry.
    bool created = !m_forms[info->objectIndex];
    Form& form = instantiate(info->objectIndex);
    // No load event is missed by returning here: the slot's old value was found to be an object
    // before instantiate ran, so the form existed already.
    if (*previous == form.instance)
        return; // the slot holds this instance already, with its one hold
    (void)m_program.memory.write32(slot, form.instance);
    ++form.holds; // the slot's
    // The slot gives up the hold it had on the other object, which itself lives on.
    if (*previous != 0)
        release(*previous);
    // Delivered last, when the slot already holds the instance, so the load handler can use the
    // form through it. It happens once for each form, as instances are not destroyed while the run
    // time lives.
    if (created)
        deliverUiEvent(form, 0, Event::Load);
}

namespace {

// The text of a message box's prompt or title; nullopt for a value that gives none.
std::optional<std::u16string> textOf(const Value& value)
{
    switch (value.type) {
    case ValueType::String:
        return std::u16string(stringView(value.string));
    // The number is written in decimal: an Int16 of -5 gives the text "-5".
    case ValueType::Int16:
        return utf8ToUtf16Shown(std::to_string(value.int16));
    // Empty counts as an empty text, so it is accepted where an Error value is refused.
    case ValueType::Empty:
        return std::u16string();
    case ValueType::Error:
        break;
    }
    return std::nullopt;
}

} // namespace

std::int32_t Runtime::messageBox(const Value& prompt, std::int32_t buttonsAndIcon, const Value& title,
    const Value& helpFile, const Value& context)
{
    std::optional<std::u16string> promptText = textOf(prompt);
    if (!promptText)
        throw RuntimeError(statusInvalidArgument, 0, {}, 0, "the message box's prompt is no text");
    // Only an absent title is replaced by the program's; an Empty one gives a box with an empty
    // title.
    std::optional<std::u16string> titleText = title.isAbsent() ? m_title : textOf(title);
    if (!titleText)
        throw RuntimeError(statusInvalidArgument, 0, {}, 0, "the message box's title is no text");
    if (!helpFile.isAbsent() || !context.isAbsent())
        throw RuntimeError(statusInvalidArgument, 0, {}, 0,
            "the message box's help file and context must be absent: this run time offers no help");
    return m_ui.messageBox(*promptText, buttonsAndIcon, *titleText);
}

// Translates a window's element index into the element's place in the form's list, which is what
// raise works with. An event that has no number for this kind of element is dropped, and so is an
// index that matches no element.
void Runtime::deliverUiEvent(Form& form, std::uint8_t elementIndex, Event event)
{
    const std::vector<ElementInfo>& elements = form.info->elements;
    for (std::size_t place = 0; place < elements.size(); ++place) {
        const ElementInfo& element = elements[place];
        // Index 0 stands for the form itself, so the form is picked by isForm and its stream index
        // is not consulted.
        bool matches = elementIndex == 0 ? element.isForm() : !element.isForm() && element.streamIndex() == elementIndex;
        if (!matches)
            continue;
        if (std::optional<std::uint32_t> number = eventNumber(element.kind, event))
            raise(form.instance, place, *number);
        return;
    }
}

Runtime::Delivery Runtime::raise(Ref instance, std::size_t place, std::uint32_t number)
{
    Form* form = formAt(instance);
    FRT_ASSERT(form && place < form->info->elements.size(), "an event was raised on no element of a form");
    const ElementInfo& element = form->info->elements[place];
    // An event past the end of the element's table is no error; the result says that no handler
    // ran.
    if (number >= element.eventCount)
        return {};
    // The sink and the event table were written and checked when the form was made.
    Ref sink = instance + element.sinkPosition;
    Result<std::uint32_t> interfaceTable = m_program.memory.read32(sink);
    FRT_ASSERT(interfaceTable, "an element's event sink cannot be read");
    // The sink points past the start of the event table, so the slot is found with interfaceSlot
    // here, where bindEventEntries counts from the table's start with slot.
    Result<std::uint32_t> entry = m_program.memory.read32(*interfaceTable + EventTable::interfaceSlot(number));
    FRT_ASSERT(entry, "an event table slot cannot be read");
    if (*entry == 0)
        return {};
    auto bound = m_entries.find(*entry);
    FRT_ASSERT(bound != m_entries.end(), "an event table slot holds an event entry that was not bound");
    // The subtraction does what the event entry's code does to its argument. With a sink at
    // position 0x34 the constant is 0x33, and the handler receives the form reference plus 1.
    return invoke(*bound->second.place, sink - bound->second.constant);
}

// Calls a handler without going through a sink: the listed entry is a plain jump, so no constant
// is subtracted and the handler receives the form reference itself, not that plus 1 as from raise.
Runtime::Delivery Runtime::callHandledEvent(Ref instance, std::size_t k)
{
    Form* form = formAt(instance);
    FRT_ASSERT(form && k < form->info->handledEvents.size(), "a handled event was called that the form does not list");
    // Every entry of the list was decoded and bound when the run time was made.
    Result<Ref> target = decodeJump(m_program.memory, form->info->handledEvents[k]);
    FRT_ASSERT(target, "an entry of a list of handled events no longer decodes");
    return invoke(placeAt(*target), instance);
}

// Calls a handler with its place on top of m_running and turns a RuntimeError into a message to
// the user. Calls can nest, for instance when creating a form delivers a load event while another
// handler runs.
Runtime::Delivery Runtime::invoke(const HandlerPlace& place, Ref argument)
{
    // Removes the place again however the call ends, including by an exception that is no
    // RuntimeError and passes on to the caller.
    struct Running {
        std::vector<const HandlerPlace*>& stack;
        ~Running() { stack.pop_back(); }
    };
    m_running.push_back(&place);
    Running running { m_running };
    try {
        return Delivery { true, place.function(argument) };
    } catch (const RuntimeError& error) {
        // The recorder hears of the error before the box opens. The place is still on the stack
        // during both, because the guard is declared outside the try block.
        if (m_recorder)
            m_recorder->raised(error);
        reportError(error.what());
    }
    // The error's own status is not passed on: the result is statusUnexpected whatever was thrown,
    // and it still counts as a handler that ran.
    return Delivery { true, statusUnexpected };
}

// What the user sees of an untrapped run-time error: a box titled with the program's title.
void Runtime::reportError(const std::string& message)
{
    // Goes straight to the user interface and not through the frtMsgBox service, so it needs no
    // import or declaration and is not recorded as a call.
    m_ui.messageBox(utf8ToUtf16Shown(message), MessageBoxCode::criticalOk, m_title);
}

void Runtime::reportFatal(const std::string& message)
{
    // Written first, so that the message is on standard error before the box opens.
    std::fprintf(stderr, "%s\n", message.c_str());
    reportError(message);
}

void Runtime::enterFrame(ExceptionFrame& frame)
{
    // The descriptor is compared with that of the innermost running handler, so there has to be
    // one.
    FRT_ASSERT(!m_running.empty(), "a handler registered its clean-up block outside event delivery");
    reachService(Operation::frtExceptHandler);
    CallRecording call(m_recorder, operationName(Operation::frtExceptHandler),
        [&] { return std::vector { CallArgument::ofNumber(static_cast<std::int32_t>(frame.descriptor())) }; });
    const HandlerPlace& place = *m_running.back();
    // The descriptor is an index into a table at the start of the code section: number 2 lies two
    // descriptor sizes in, and that address is reported as the error's object.
    if (frame.descriptor() != place.descriptor)
        throw RuntimeError(statusUnexpected, m_program.codeSection + frame.descriptor() * CleanupDescriptor::size, {}, 0,
            place.name + " registered clean-up descriptor " + std::to_string(frame.descriptor()) + ", not its own, "
                + std::to_string(place.descriptor));
}

ExceptionFrame::ExceptionFrame(std::uint32_t descriptor)
    : m_descriptor(descriptor)
{
    // If this throws, the frame was never constructed, so its destructor does not run.
    Runtime::current().enterFrame(*this);
}

// Runs the clean-up block before the exit block. As the function is noexcept, an exception that
// leaves either block ends the process through std::terminate.
void frtExceptHandler(ExceptionFrame& frame) noexcept
{
    frame.runCleanupBlock();
    frame.runExitBlock();
}

} // namespace frt
