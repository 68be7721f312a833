#include "frt/runtime/Runtime.h"

#include "frt/events/EventEntry.h"
#include "frt/form/PropertyTables.h"
#include "frt/records/RecordLayout.h"
#include "frt/runtime/ExceptionRegistration.h"
#include "frt/runtime/Interfaces.h"
#include "frt/runtime/Invariant.h"
#include "frt/runtime/MessageBoxCode.h"
#include "frt/runtime/RuntimeError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace frt {

using namespace records;

namespace {

Runtime* currentRuntime = nullptr;

std::u16string widen(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

} // namespace

struct Runtime::Element {
    Ref address = 0;
    Form* form = nullptr;
    const frt::Element* description = nullptr;
    std::uint32_t references = 1; // the run time's own hold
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
    Runtime& m_runtime;
    Form& m_form;
};

struct Runtime::Form {
    Ref instance = 0;
    const FormInfo* info = nullptr;
    const DecodedStream* stream = nullptr;
    std::uint32_t references = 1; // the run time's own hold
    std::vector<std::unique_ptr<Element>> elements;
    std::unique_ptr<FormEvents> events;
    std::unique_ptr<ui::Window> window;
};

Runtime::Runtime(LoadedProgram program, Ui& ui)
    : m_program(std::move(program))
    , m_ui(ui)
    , m_title(widen(m_program.project.programTitle))
{
    m_forms.resize(m_program.project.forms.size());
}

Runtime::~Runtime()
{
    if (currentRuntime == this)
        currentRuntime = nullptr;
}

Result<std::unique_ptr<Runtime>> Runtime::create(LoadedProgram program, std::span<const NativeProcedure> procedures, Ui& ui)
{
    if (currentRuntime)
        return fail("a run time is running already", 0);
    std::unique_ptr<Runtime> runtime(new Runtime(std::move(program), ui));
    if (auto bound = runtime->bindHandlers(procedures); !bound)
        return bound.failure();
    if (auto checked = runtime->checkEventTables(); !checked)
        return checked.failure();
    currentRuntime = runtime.get();
    return runtime;
}

Runtime& Runtime::current()
{
    FRT_INVARIANT(currentRuntime, "a service was called while no run time is running");
    return *currentRuntime;
}

// The place that the k-th entry of a form's list of handled events jumps to
// is the handler of the k-th name of its method-name table.
Result<void> Runtime::bindHandlers(std::span<const NativeProcedure> procedures)
{
    const Project& project = m_program.project;
    for (const FormInfo& form : project.forms) {
        for (std::size_t k = 0; k < form.handledEvents.size(); ++k) {
            Ref jump = form.handledEvents[k];
            Result<DecodedEventEntry> entry = decodeEventEntry(m_program.memory, jump - EventEntry::jump);
            if (!entry)
                return fail(form.name + ": list of handled events entry " + std::to_string(k)
                        + " designates no event entry's jump",
                    jump);
            if (entry->target < project.codeStart + sizeof codeStartMarker || entry->target >= project.codeEnd)
                return fail(form.name + ": handler of " + form.procedureNames[k] + " lies outside the code area",
                    entry->target);
            const std::string& name = form.procedureNames[k];
            auto native = std::find_if(procedures.begin(), procedures.end(),
                [&](const NativeProcedure& procedure) { return procedure.name == name; });
            if (native == procedures.end())
                return fail("no native procedure named " + name, entry->target);
            for (const HandlerPlace& place : m_places)
                if (place.start == entry->target || place.name == name)
                    return fail("handler place of " + name + " bound twice", entry->target);
            m_places.push_back(HandlerPlace { name, native->function, entry->target, 0 });
        }
    }
    std::sort(m_places.begin(), m_places.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < m_places.size(); ++i)
        m_places[i].end = i + 1 < m_places.size() ? m_places[i + 1].start : project.codeEnd;
    return {};
}

// Every slot of every event table is 0 or an event entry whose constant turns
// its element's sink into the form reference plus 1 and whose jump lands on a
// bound handler place. The table's head names the sink's three operations.
Result<void> Runtime::checkEventTables()
{
    constexpr Operation sinkOperations[] = { Operation::EVENT_SINK_QueryInterface, Operation::EVENT_SINK_AddRef,
        Operation::EVENT_SINK_Release };
    for (const FormInfo& form : m_program.project.forms) {
        for (const ElementInfo& element : form.elements) {
            for (std::uint32_t i = 0; i < EventTable::sinkOperationCount; ++i) {
                Ref field = element.eventTable + EventTable::sinkOperation(i);
                Result<std::uint32_t> jump = m_program.memory.read32(field);
                Result<Operation> operation = jump ? m_program.operationThroughJump(*jump) : jump.failure();
                if (!operation || *operation != sinkOperations[i])
                    return fail("event table of " + form.name + "." + element.name + ": head does not name "
                            + std::string(operationName(sinkOperations[i])),
                        field);
            }
            for (std::uint32_t number = 0; number < element.eventCount; ++number) {
                Ref slot = element.eventTable + EventTable::slot(number);
                Result<std::uint32_t> entryAddress = m_program.memory.read32(slot);
                if (!entryAddress)
                    return entryAddress.failure();
                if (*entryAddress == 0)
                    continue;
                const std::string what = form.name + "." + element.name + " event " + std::to_string(number);
                Result<DecodedEventEntry> entry = decodeEventEntry(m_program.memory, *entryAddress);
                if (!entry)
                    return fail(what + ": " + entry.error().what, entry.error().offset);
                if (entry->constant != element.sinkPosition - 1)
                    return fail(what + ": event entry subtracts " + hex(entry->constant) + ", not the sink position - 1 ("
                            + hex(element.sinkPosition - 1) + ")",
                        *entryAddress + EventEntry::constant);
                auto place = std::find_if(m_places.begin(), m_places.end(),
                    [&](const HandlerPlace& p) { return p.start == entry->target; });
                if (place == m_places.end())
                    return fail(what + ": event entry jumps to no handler place", entry->target);
                m_entries[*entryAddress] = BoundEntry { entry->constant, &*place };
            }
        }
    }
    return {};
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
        start();
    } catch (const RuntimeError& error) {
        reportFatal(std::string("The start-up form could not be built. ") + error.what());
        return EXIT_FAILURE;
    }
    return run();
}

void Runtime::start()
{
    Form& form = instantiate(0);
    deliverUiEvent(form, 0, Event::Load);
    form.window->showModeless();
}

int Runtime::run()
{
    return m_ui.run();
}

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
    for (const frt::Element& child : form->stream->description.children) {
        auto element = std::make_unique<Element>();
        element->address = m_program.memory.allocate(8, 8, info.name + "." + child.name);
        element->form = form.get();
        element->description = &child;
        m_elements[element->address] = element.get();
        form->elements.push_back(std::move(element));
    }
    form->events = std::make_unique<FormEvents>(*this, *form);
    Result<std::unique_ptr<ui::Window>> window = m_ui.createWindow(form->stream->description, *form->events);
    if (!window)
        throw RuntimeError(statusUnexpected, 0, {}, 0, "window " + info.name + ": " + window.error().message());
    form->window = std::move(*window);
    for (const DecodedIcon& icon : m_program.icons)
        form->window->setIcon(icon.argb, icon.width, icon.height);
    m_forms[objectIndex] = std::move(form);
    return *m_forms[objectIndex];
}

Runtime::Form* Runtime::formAt(Ref instance) const
{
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
    return objectIndex < m_forms.size() && m_forms[objectIndex] ? m_forms[objectIndex]->instance : 0;
}

std::uint32_t Runtime::addRef(Ref object)
{
    if (Form* form = formAt(object))
        return ++form->references;
    if (Element* element = elementAt(object))
        return ++element->references;
    throw RuntimeError(statusInvalidArgument, object, {}, interfaces::Object::addRef, "no object at " + hex(object));
}

std::uint32_t Runtime::release(Ref object)
{
    // The run time's own hold is never given up: it owns its forms and elements.
    if (Form* form = formAt(object))
        return form->references > 1 ? --form->references : form->references;
    if (Element* element = elementAt(object))
        return element->references > 1 ? --element->references : element->references;
    return 0;
}

std::uint32_t Runtime::referenceCount(Ref object) const
{
    if (Form* form = formAt(object))
        return form->references;
    if (Element* element = elementAt(object))
        return element->references;
    return 0;
}

Ref Runtime::elementOf(Ref form, std::string_view elementName)
{
    Form* instance = formAt(form);
    if (instance)
        for (const auto& element : instance->elements)
            if (element->description->name == elementName) {
                ++element->references;
                return element->address;
            }
    throw RuntimeError(statusInvalidArgument, form, {}, interfaces::Object::queryInterface,
        "the form has no element " + std::string(elementName));
}

std::optional<Status> Runtime::takeFault(FaultPoint point)
{
    auto found = m_faults.find(point);
    if (found == m_faults.end())
        return std::nullopt;
    Status status = found->second;
    m_faults.erase(found);
    return status;
}

Status Runtime::readText(Ref element, BSTR* text)
{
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
    if (!owner.isAbsent() && owner.type != ValueType::Empty)
        return statusInvalidArgument; // an owner form is not supported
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
    bool created = !m_forms[info->objectIndex];
    Form& form = instantiate(info->objectIndex);
    auto written = m_program.memory.write32(slot, form.instance);
    if (!written)
        throw RuntimeError(statusInvalidArgument, slot, {}, 0, written.error().message());
    ++form.references; // the slot's hold
    if (created)
        deliverUiEvent(form, 0, Event::Load);
}

std::int32_t Runtime::messageBox(const Value* prompt, std::int32_t buttonsAndIcon, const Value* title)
{
    auto textOf = [](const Value* value) -> std::u16string {
        if (!value)
            return {};
        switch (value->type) {
        case ValueType::String:
            return std::u16string(stringView(value->string));
        case ValueType::Int16: {
            std::string digits = std::to_string(value->int16);
            return widen(digits);
        }
        default:
            return {};
        }
    };
    bool titleGiven = title && !title->isAbsent() && title->type != ValueType::Empty;
    return m_ui.messageBox(textOf(prompt), buttonsAndIcon, titleGiven ? textOf(title) : m_title);
}

void Runtime::deliverUiEvent(Form& form, std::uint8_t elementIndex, Event event)
{
    const std::vector<ElementInfo>& elements = form.info->elements;
    for (std::size_t place = 0; place < elements.size(); ++place) {
        const ElementInfo& element = elements[place];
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
    if (!form || place >= form->info->elements.size())
        return {};
    const ElementInfo& element = form->info->elements[place];
    if (number >= element.eventCount)
        return {};
    Ref sink = instance + element.sinkPosition;
    Result<std::uint32_t> interfaceTable = m_program.memory.read32(sink);
    if (!interfaceTable)
        return {};
    Result<std::uint32_t> entry = m_program.memory.read32(*interfaceTable + EventTable::interfaceSlot(number));
    if (!entry || *entry == 0)
        return {};
    auto bound = m_entries.find(*entry);
    if (bound == m_entries.end()) {
        reportError("event entry at " + hex(*entry) + " is not bound to a handler");
        return {};
    }
    return invoke(*bound->second.place, sink - bound->second.constant);
}

Runtime::Delivery Runtime::callHandledEvent(Ref instance, std::size_t k)
{
    Form* form = formAt(instance);
    if (!form || k >= form->info->handledEvents.size())
        return {};
    Result<Ref> target = decodeJump(m_program.memory, form->info->handledEvents[k]);
    if (!target)
        return {};
    for (const HandlerPlace& place : m_places)
        if (place.start == *target)
            return invoke(place, instance);
    return {};
}

Runtime::Delivery Runtime::invoke(const HandlerPlace& place, Ref argument)
{
    struct Running {
        std::vector<const HandlerPlace*>& stack;
        ~Running() { stack.pop_back(); }
    };
    m_running.push_back(&place);
    Running running { m_running };
    try {
        return Delivery { true, place.function(argument) };
    } catch (const RuntimeError& error) {
        reportError(error.what());
    } catch (const std::exception& error) {
        reportError(std::string("Run-time error: ") + error.what());
    }
    return Delivery { true, statusUnexpected };
}

// What the user sees of an untrapped run-time error: a box titled with the program's title.
void Runtime::reportError(const std::string& message)
{
    m_ui.messageBox(widen(message), MessageBoxCode::criticalOk, m_title);
}

void Runtime::reportFatal(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    reportError(message);
}

void Runtime::enterFrame(ExceptionFrame& frame)
{
    if (m_running.empty())
        throw RuntimeError(statusUnexpected, 0, {}, 0, "a handler registered outside event delivery");
    const HandlerPlace& place = *m_running.back();
    Ref descriptor = m_program.codeSection + frame.descriptor() * CleanupDescriptor::size;
    Result<std::uint32_t> exit = m_program.memory.read32(descriptor + CleanupDescriptor::exit);
    Result<std::uint32_t> cleanup = m_program.memory.read32(descriptor + CleanupDescriptor::cleanupBlock);
    auto inside = [&](const Result<std::uint32_t>& address) {
        return address && *address >= place.start && *address < place.end;
    };
    if (!inside(exit) || !inside(cleanup))
        throw RuntimeError(statusUnexpected, descriptor, {}, 0,
            "clean-up descriptor at " + hex(descriptor) + " names places outside the handler " + place.name);
    m_frames.push_back(&frame);
}

void Runtime::leaveFrame(ExceptionFrame& frame)
{
    if (!m_frames.empty() && m_frames.back() == &frame)
        m_frames.pop_back();
}

ExceptionFrame::ExceptionFrame(std::uint32_t descriptor)
    : m_descriptor(descriptor)
{
    Runtime::current().enterFrame(*this);
}

ExceptionFrame::~ExceptionFrame()
{
    Runtime::current().leaveFrame(*this);
}

void frtExceptHandler(ExceptionFrame& frame) noexcept
{
    frame.runCleanupBlock();
    frame.runExitBlock();
}

} // namespace frt
