/*
 * Raises events on the program's two forms and checks which slots reach a handler, and with what
 * argument. The fixture starts the program with two recording procedures, which append their name
 * and argument to the shared list `calls` for the tests to compare. Starting already runs
 * Form_Load, so a test that looks at later events clears the list first, and one that needs the
 * second form creates it first. The last two tests start the program again with a click handler
 * that breaks a rule of registration.
 */
#include "frt/events/EventEntry.h"
#include "frt/records/RecordLayout.h"
#include "frt/runtime/ExceptionRegistration.h"
#include "zudezuz/contents/DataSection.h"
#include "runtime/RuntimeFixture.h"

using namespace frt;
using namespace frt::records;
namespace DataSection = zudezuz::DataSection;

namespace {

struct Call {
    std::string handler;
    Ref argument;
    bool operator==(const Call&) const = default;
};
// Shared by the handlers, which are free functions and receive nothing but their argument. It
// outlives a single test, so SetUp empties it.
std::vector<Call> calls;

Status recordClick(Ref argument)
{
    calls.push_back({ "cmdOK_Click", argument });
    return 0;
}

Status recordLoad(Ref argument)
{
    calls.push_back({ "Form_Load", argument });
    return 0;
}

// Registers with the clean-up descriptor of the other handler.
Status registersWithAnotherDescriptor(Ref)
{
    ExceptionRegistration registration(1, [] {}, [] {});
    return registration.exit(0);
}

// Registers and returns without passing its exit: neither the normal path nor an error.
Status returnsWithoutItsExit(Ref)
{
    ExceptionRegistration registration(0, [] { calls.push_back({ "clean-up block", 0 }); }, [] {});
    return 0;
}

constexpr NativeProcedure recording[] = { { "cmdOK_Click", recordClick }, { "Form_Load", recordLoad } };

class EventDelivery : public testing_support::RuntimeFixture {
protected:
    void SetUp() override
    {
        // Must come before the start: the start runs Form_Load, and the first test expects to find
        // that entry.
        calls.clear();
        startProgram(recording);
    }

    const FormInfo& formInfo(std::size_t index) const { return runtime->program().project.forms[index]; }
    Ref createPictureWindow()
    {
        // The form is created into its slot in the data section, and the instance is then looked
        // up by the form's index, 1.
        Ref slot = runtime->program().project.dataSection + DataSection::form2Slot;
        runtime->createForm(formInfo(1).objectRecord, slot);
        return runtime->instanceOf(1);
    }
};

// Adding 1 to a multiple of 8 sets bit 0 and changes nothing else, so the argument still tells the
// instance.
TEST_F(EventDelivery, TheLoadReachesFormLoadThroughSlotSixWithTheMarkerBitSet)
{
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call { "Form_Load", form1 + 1 }));
    EXPECT_EQ(form1 % 8, 0u) << "instances are 8-byte aligned, so the marker bit is free";
}

TEST_F(EventDelivery, TheClickReachesCmdOKClickThroughSlotZero)
{
    calls.clear();
    Runtime::Delivery delivery = runtime->raise(form1, 1, 0); // place 1 is cmdOK
    EXPECT_TRUE(delivery.ran);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call { "cmdOK_Click", form1 + 1 }));
}

// The slot counter advances whether or not a handler ran, while `ran` grows only for a delivery
// that did. Its order is that of the loops: form, then place, then event number.
TEST_F(EventDelivery, OfAllHundredAndThreeSlotsOnlyTwoRunTheProgram)
{
    Ref form2 = createPictureWindow();
    calls.clear();
    std::vector<std::string> ran;
    std::uint32_t slots = 0;
    for (std::size_t form = 0; form < 2; ++form) {
        Ref instance = form == 0 ? form1 : form2;
        for (std::size_t place = 0; place < formInfo(form).elements.size(); ++place) {
            const ElementInfo& element = formInfo(form).elements[place];
            for (std::uint32_t number = 0; number < element.eventCount; ++number, ++slots)
                if (runtime->raise(instance, place, number).ran)
                    ran.push_back(formInfo(form).name + "." + element.name + "#" + std::to_string(number));
        }
    }
    EXPECT_EQ(slots, 103u);
    EXPECT_EQ(ran, (std::vector<std::string> { "Form1.cmdOK#0", "Form1.Form#6" }));
}

// Each of the 17 events goes to three indexes of the password window and two of Form2, 85 in all.
// Form_Load is missing from the result because it ran in SetUp, before the list was cleared.
TEST_F(EventDelivery, EveryEventTheWindowsRaiseRunsNothingButTheClickAndTheLoad)
{
    createPictureWindow();
    calls.clear();
    constexpr Event all[] = { Event::Click, Event::DoubleClick, Event::Change, Event::GotFocus, Event::LostFocus,
        Event::KeyDown, Event::KeyPress, Event::KeyUp, Event::MouseDown, Event::MouseMove, Event::MouseUp,
        Event::Activate, Event::Deactivate, Event::Paint, Event::Resize, Event::QueryUnload, Event::Unload };
    for (Event event : all) {
        for (std::uint8_t index : std::initializer_list<std::uint8_t> { 0, 1, 2 })
            passwordWindow->raise(index, event);
        for (std::uint8_t index : std::initializer_list<std::uint8_t> { 0, 1 })
            ui.window("Form2")->raise(index, event);
    }
    EXPECT_EQ(calls, (std::vector<Call> { { "cmdOK_Click", form1 + 1 } }));
}

// This way in hands over the plain instance, form1, where a raised event hands over form1 + 1.
TEST_F(EventDelivery, TheListOfHandledEventsPassesTheFormItself)
{
    calls.clear();
    runtime->callHandledEvent(form1, 0);
    runtime->callHandledEvent(form1, 1);
    EXPECT_EQ(calls, (std::vector<Call> { { "cmdOK_Click", form1 }, { "Form_Load", form1 } }));
}

TEST_F(EventDelivery, SinksAndEntriesFollowTheElementPlaces)
{
    Ref form2 = createPictureWindow();
    const AddressSpace& memory = runtime->memory();
    for (std::size_t form = 0; form < 2; ++form) {
        Ref instance = form == 0 ? form1 : form2;
        for (std::size_t place = 0; place < formInfo(form).elements.size(); ++place) {
            const ElementInfo& element = formInfo(form).elements[place];
            // Four bytes for each place: 0x34 for place 0, 0x38 for place 1, 0x3C for place 2.
            EXPECT_EQ(element.sinkPosition, 0x34 + 4 * place);
            EXPECT_EQ(*memory.read32(instance + element.sinkPosition), element.eventTable + EventTable::queryInterface);
        }
    }
    EXPECT_EQ(formInfo(0).instanceSize, 72u);
    EXPECT_EQ(formInfo(1).instanceSize, 68u);
    const ElementInfo& button = formInfo(0).elements[1];
    const ElementInfo& form = formInfo(0).elements[2];
    auto entryOf = [&](const ElementInfo& element, std::uint32_t number) {
        return *decodeEventEntry(memory, *memory.read32(element.eventTable + EventTable::slot(number)));
    };
    // The constant is one less than the element's sink position: 0x38 gives 0x37 for the button,
    // 0x3C gives 0x3B for the form. The sink's address minus the constant is thus the instance
    // plus 1, the argument that the handlers record.
    EXPECT_EQ(entryOf(button, 0).constant, 0x37u);
    EXPECT_EQ(entryOf(form, 6).constant, 0x3Bu);
    EXPECT_EQ(entryOf(button, 0).jump, formInfo(0).handledEvents[0]);
    EXPECT_EQ(entryOf(form, 6).jump, formInfo(0).handledEvents[1]);
}

TEST_F(EventDelivery, AHandlerThatNamesAnotherHandlersCleanupDescriptorIsStopped)
{
    static constexpr Operation registers[] = { Operation::frtExceptHandler };
    constexpr NativeProcedure wrong[] = { { "cmdOK_Click", registersWithAnotherDescriptor, registers },
        { "Form_Load", recordLoad } };
    startProgram(wrong);
    click();
    // Asserted, not just expected, so that an empty list ends the test before its first box is
    // read.
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].prompt.find(u"cmdOK_Click registered clean-up descriptor 1, not its own, 0"), std::u16string::npos);
}

// The clean-up block is for an error that unwinds the handler; a handler
// that leaves without its exit otherwise is a programming error and stops.
TEST_F(EventDelivery, AHandlerThatLeavesWithoutItsExitStopsTheProgram)
{
    static constexpr Operation registers[] = { Operation::frtExceptHandler };
    constexpr NativeProcedure leaving[] = { { "cmdOK_Click", returnsWithoutItsExit, registers },
        { "Form_Load", recordLoad } };
    startProgram(leaving);
    // The click runs in a child process, which is the one that dies; what it adds to `calls` is
    // not seen here.
    EXPECT_DEATH(click(), "returned without passing its exit");
}

} // namespace
