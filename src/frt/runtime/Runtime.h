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
    Ui& ui() { return m_ui; }

    // Object services.
    std::uint32_t addRef(Ref object);
    std::uint32_t release(Ref object);
    std::uint32_t referenceCount(Ref object) const;
    Ref elementOf(Ref form, std::string_view elementName);
    Status readText(Ref element, BSTR* text);
    Status writeText(Ref element, BSTR text);
    Status show(Ref form, const Value& modal, const Value& owner);
    void createForm(Ref objectRecord, Ref slot);
    std::int32_t messageBox(const Value* prompt, std::int32_t buttonsAndIcon, const Value* title);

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
    void leaveFrame(ExceptionFrame& frame);

    // Shows a run-time error that ends the program, in the box and on standard error.
    void reportFatal(const std::string& message);

    // The program's title: the default title of a message box.
    const std::u16string& title() const { return m_title; }

private:
    struct Element;
    struct Form;
    struct HandlerPlace {
        std::string name;
        NativeHandler function = nullptr;
        Ref start = 0;
        Ref end = 0;
    };
    struct BoundEntry {
        std::uint32_t constant = 0;
        const HandlerPlace* place = nullptr;
    };
    class FormEvents;

    Runtime(LoadedProgram program, Ui& ui);
    Result<void> bindHandlers(std::span<const NativeProcedure> procedures);
    Result<void> checkEventTables();
    Form& instantiate(std::size_t objectIndex);
    Form* formAt(Ref instance) const;
    Element* elementAt(Ref element) const;
    std::optional<Status> takeFault(FaultPoint point);
    Delivery invoke(const HandlerPlace& place, Ref argument);
    void deliverUiEvent(Form& form, std::uint8_t elementIndex, Event event);
    void reportError(const std::string& message);

    LoadedProgram m_program;
    Ui& m_ui;
    std::u16string m_title;
    std::vector<HandlerPlace> m_places;            // sorted by start
    std::unordered_map<Ref, BoundEntry> m_entries; // by event entry address
    std::vector<std::unique_ptr<Form>> m_forms;    // by object index
    std::unordered_map<Ref, Element*> m_elements;
    std::vector<const HandlerPlace*> m_running;    // the handler places being run, innermost last
    std::vector<ExceptionFrame*> m_frames;
    std::map<FaultPoint, Status> m_faults;
};

} // namespace frt
