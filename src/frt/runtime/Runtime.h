#pragma once

#include "frt/runtime/NativeProcedure.h"
#include "frt/runtime/Text.h"
#include "frt/runtime/Ui.h"
#include "frt/runtime/Value.h"
#include "frt/startup/ProgramImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace frt {

class CallRecorder;
class ExceptionFrame;

// Operations that a test can make fail, through Runtime::injectFault.
enum class FaultPoint : std::uint8_t { TextRead, TextWrite, Show };

// The forms run time of one program: its loaded image, its forms and their
// elements, event delivery through the image's event tables, and the
// services that the handlers call. One runs at a time, on the GUI thread.
class Runtime {
public:
    // Binds each handler place of the image to the native procedure of its
    // name and checks every event table's entries.
    static Result<std::unique_ptr<Runtime>> create(LoadedProgram program, std::span<const NativeProcedure> procedures, Ui& ui);
    ~Runtime();

    // The running instance; only valid while one exists.
    static Runtime& current();

    // frtMain's work: starts the program from its project header and runs
    // it; returns the exit status. A start-up form that cannot be built is
    // reported and ends the program with a failure status.
    int main(Ref projectHeader);
    // frtMain's work up to the event loop: builds the start-up form, delivers
    // its load event and shows it.
    void start();
    // Runs the event loop until no form is left; returns the exit code.
    int run();

    const LoadedProgram& program() const { return m_program; }
    AddressSpace& memory() { return m_program.memory; }

    // Object services. The run time holds each of its forms and elements
    // itself for as long as it runs; holds() counts the other holds, those
    // that the program takes and gives back.
    std::uint32_t addRef(Ref object);
    std::uint32_t release(Ref object);
    std::uint32_t holds(Ref object) const;
    Ref elementOf(Ref form, std::string_view elementName);
    Status readText(Ref element, BSTR* text);
    Status writeText(Ref element, BSTR text);
    Status show(Ref form, const Value& modal, const Value& owner);
    // Creates the form's one instance, if it does not exist yet, into the
    // slot, which holds it then. A slot that holds the instance already
    // keeps its one hold; another reference in it is released.
    void createForm(Ref objectRecord, Ref slot);
    // The help file and the context must be absent: this run time offers no help.
    std::int32_t messageBox(const Value& prompt, std::int32_t buttonsAndIcon, const Value& title, const Value& helpFile,
        const Value& context);

    // A service call arrives through the image's import slot of its
    // operation; a running handler may call only the services it declares.
    void reachService(Operation operation) const;

    // Test seam: every service call and object operation that the handlers
    // make is reported to `recorder` while it is set (null: none).
    void setRecorder(CallRecorder* recorder) { m_recorder = recorder; }
    CallRecorder* recorder() const { return m_recorder; }

    // Event delivery.
    struct Delivery {
        bool ran = false;   // a handler of the program ran
        Status status = 0;  // its result
    };
    // Raises event `number` of the element at `place` in the form `instance`
    // through its event table. A run-time error that unwinds the handler is
    // reported to the user here, and the program goes on.
    Delivery raise(Ref instance, std::size_t place, std::uint32_t number);
    // Calls the k-th entry of the form's list of handled events, which
    // passes the form reference itself, with the marker bit clear.
    Delivery callHandledEvent(Ref instance, std::size_t k);

    // The form instance of an object index; 0 while it is not created.
    Ref instanceOf(std::size_t objectIndex) const;

    // Test seam: the next call of `point` returns `status` instead of working.
    void injectFault(FaultPoint point, Status status) { m_faults[point] = status; }

    // Clean-up descriptors: registration and check (see ExceptionFrame).
    void enterFrame(ExceptionFrame& frame);

    // Shows a run-time error that ends the program, in the box and on standard error.
    void reportFatal(const std::string& message);

private:
    struct Element;
    struct Form;
    struct HandlerPlace {
        std::string name;
        NativeHandler function = nullptr;
        std::span<const Operation> services;
        std::uint32_t descriptor = 0; // its clean-up descriptor, as the image gives it
        Ref start = 0;
    };
    struct BoundEntry {
        std::uint32_t constant = 0;
        const HandlerPlace* place = nullptr;
    };
    class FormEvents;

    Runtime(LoadedProgram program, Ui& ui);
    Result<void> bindHandlers(std::span<const NativeProcedure> procedures);
    void bindEventEntries();
    Result<void> checkServiceImports();
    const HandlerPlace& placeAt(Ref start) const;
    Form& instantiate(std::size_t objectIndex);
    Form* formAt(Ref instance) const;
    Element* elementAt(Ref element) const;
    std::uint32_t* holdsOf(Ref object) const;
    std::optional<Status> takeFault(FaultPoint point);
    Delivery invoke(const HandlerPlace& place, Ref argument);
    void deliverUiEvent(Form& form, std::uint8_t elementIndex, Event event);
    void reportError(const std::string& message);

    LoadedProgram m_program;
    Ui& m_ui;
    std::u16string m_title; // the program's title: the default title of a message box
    std::vector<HandlerPlace> m_places;            // sorted by start
    std::unordered_map<Ref, BoundEntry> m_entries; // by event entry address
    std::vector<std::unique_ptr<Form>> m_forms;    // by object index
    std::unordered_map<Ref, Element*> m_elements;
    std::vector<const HandlerPlace*> m_running;    // the handler places being run, innermost last
    std::map<FaultPoint, Status> m_faults;
    std::map<Operation, Ref> m_serviceSlots; // each imported operation's one import slot
    CallRecorder* m_recorder = nullptr;
};

} // namespace frt
