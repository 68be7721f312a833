// The handlers' whole call sequences and their holds, on every path of the
// password window's load and of the check, against the steps that the
// handlers are made of.
#include "frt/runtime/Interfaces.h"
#include "runtime/RuntimeFixture.h"
#include "support/CallLog.h"
#include "zudezuz/contents/Identifiers.h"

using namespace frt;
using testing_support::CallLog;
using testing_support::expectedPassword;

namespace {

// The top bit is set in all three, so as signed 32-bit numbers they are negative, unlike the 0 of
// a call that succeeded.
constexpr Status failedRead = static_cast<Status>(0x800A0005u);
constexpr Status failedWrite = static_cast<Status>(0x800A017Cu);
constexpr Status failedShow = static_cast<Status>(0x80004005u);

// The members are public because the steps of a path are free functions that take the fixture by
// reference.
class HandlerContract : public testing_support::RuntimeFixture {
public:
    void SetUp() override
    {
        // Creates the program without running its start-up, so that a path can prepare a fault
        // first and the load handler's own calls can be recorded.
        createProgram();
        ASSERT_TRUE(runtime);
        runtime->setRecorder(&log);
    }

    // Names what the log shows, once the objects exist.
    void nameObjects()
    {
        log.name(0, "null");
        log.name(form1, "Form1");
        log.name(textBoxElement(), "txtPassword");
        const Project& project = runtime->program().project;
        log.name(project.forms[1].objectRecord, "Form2.objectRecord");
        log.name(project.dataSection + zudezuz::DataSection::form2Slot, "Form2 slot");
        // Form2 has no instance until a first match creates it; before that there is nothing to
        // name.
        if (Ref form2 = runtime->instanceOf(1))
            log.name(form2, "Form2");
        log.name(interfaces::TextBox::identifier, "TextBox");
        log.name(zudezuz::ids::form1Interface, "Form1 interface");
        log.name(zudezuz::ids::form2Interface, "Form2 interface");
    }

    // The names are given just before the lines are read, when the run is over and the objects it
    // created are known.
    std::vector<std::string> logged()
    {
        nameObjects();
        return log.lines();
    }

    // The holds on the password window, its text box and the picture window, besides the run time's own.
    std::string holdsNow(const std::string& when)
    {
        Ref form = runtime->instanceOf(0); // also while the start-up form loads
        // Looking up the element takes a hold on it, which is given back at once. Otherwise the
        // count below would be one too high, 1 where the paths expect 0.
        Ref element = runtime->elementOf(form, "txtPassword");
        runtime->release(element);
        std::string line = when + ": Form1 " + std::to_string(runtime->holds(form)) + ", txtPassword "
            + std::to_string(runtime->holds(element));
        if (Ref form2 = runtime->instanceOf(1))
            line += ", Form2 " + std::to_string(runtime->holds(form2));
        return line;
    }

    CallLog log;
};

// One path: what happens before the handler run that is looked at, and that run.
struct Path {
    const char* name;
    void (*before)(HandlerContract&);
    void (*run)(HandlerContract&);
    // A function, so that the expected lines are built when the test runs and not while the table
    // is being initialised. Lambdas without captures convert to it.
    std::vector<std::string> (*calls)();
};

// GoogleTest finds this overload by the argument's type and prints the name in a failure instead
// of the raw bytes.
void PrintTo(const Path& path, std::ostream* out)
{
    *out << path.name;
}

std::string text(std::u16string_view units)
{
    return CallLog::quoted(units);
}

// Takes the unsigned form in which the codes are written here and formats it as signed: 0x80004005
// becomes -2147467259.
std::string number(std::uint32_t value)
{
    return CallLog::number(static_cast<std::int32_t>(value));
}

const std::string absent = "Error 0x80020004";
const std::string prompt = "String \"Incorrect password\"";

// Steps 1 to 5 of either handler, with its clean-up descriptor.
std::vector<std::string> entry(int descriptor)
{
    return {
        "frtExceptHandler(" + std::to_string(descriptor) + ")",
        "AddRef(Form1)",
        "Form.Element(Form1, \"txtPassword\") -> txtPassword",
        "frtObjSet(&1=null, txtPassword) -> txtPassword",
    };
}

// The check up to the outcome: steps 1 to 8.
std::vector<std::string> check(std::u16string_view typed)
{
    // Descriptor 0 belongs to the check, 1 to the load. A variable is shown with its value as the
    // call begins: &2 is null at the read and holds the typed text when it is freed.
    std::vector<std::string> calls = entry(0);
    calls.insert(calls.end(),
        {
            "TextBox.ReadText(txtPassword, &2=null) -> 0",
            "frtFreeStr(&2=" + text(typed) + ")",
            "frtFreeObj(&1=txtPassword)",
        });
    return calls;
}

std::vector<std::string> mismatch(std::u16string_view typed)
{
    // The text and the element are already freed when the box opens. The list frees the copy &3
    // and the three absent arguments, four in all; &4 is only the source of the copy and is not
    // among them.
    std::vector<std::string> calls = check(typed);
    calls.insert(calls.end(),
        {
            "frtVarDup(&3=Empty, &4=" + prompt + ")",
            "frtMsgBox(&3=" + prompt + ", 16, &5=" + absent + ", &6=" + absent + ", &7=" + absent + ") -> 1",
            "frtFreeVarList(4, &3=" + prompt + ", &5=" + absent + ", &6=" + absent + ", &7=" + absent + ")",
            "Release(Form1)",
        });
    return calls;
}

std::vector<std::string> match(bool first)
{
    std::vector<std::string> calls = check(expectedPassword());
    // Only the first match creates Form2. Later ones find it in its slot and go straight to the
    // show.
    if (first)
        calls.push_back("frtNew2(Form2.objectRecord, Form2 slot)");
    calls.insert(calls.end(), { "Form.Show(Form2, Int16 1, " + absent + ") -> 0", "Release(Form1)" });
    return calls;
}

// The clean-up block of the check, as an error leaves it: every value already empty or still to be freed.
std::vector<std::string> checkCleanup(const std::string& element)
{
    // `element` tells how far the handler came: still txtPassword when the read failed, null when
    // the show failed, since the check had freed it by then. &2 is null in both cases: never
    // filled in the first, already freed in the second. The form's release comes last.
    return {
        "frtFreeStr(&2=null)",
        "frtFreeObj(&1=" + element + ")",
        "frtFreeVarList(4, &3=Empty, &4=Empty, &5=Empty, &6=Empty)",
        "Release(Form1)",
    };
}

void nothing(HandlerContract&) { }
void startUp(HandlerContract& t) { t.runStartUp(); }
void startUpWithAFailingWrite(HandlerContract& t)
{
    // Set before the start-up, because the write to fail is the one made by the load handler.
    t.runtime->injectFault(FaultPoint::TextWrite, failedWrite);
    t.runStartUp();
}
void typeWrong(HandlerContract& t) { t.type(u"wrong"); }
void clickOnce(HandlerContract& t) { t.click(); }
// Needs the start-up to have run already. It serves as the run itself, since typing adds no line
// to the expected calls.
void typeAndClick(HandlerContract& t)
{
    typeWrong(t);
    t.click();
}
// Leaves Form2 created, which is what makes the next match a second one.
void matchOnce(HandlerContract& t)
{
    t.runStartUp();
    t.typePassword();
    t.click();
}
void typePassword(HandlerContract& t)
{
    t.runStartUp();
    t.typePassword();
}
void typePasswordWithAFailingRead(HandlerContract& t)
{
    // The fault is set after the start-up and the typing, so that it meets the handler's own read
    // at the click.
    typePassword(t);
    t.runtime->injectFault(FaultPoint::TextRead, failedRead);
}
void typePasswordWithAFailingShow(HandlerContract& t)
{
    typePassword(t);
    t.runtime->injectFault(FaultPoint::Show, failedShow);
}

const Path paths[] = {
    { "load", nothing, startUp,
        [] {
            std::vector<std::string> calls = entry(1);
            calls.insert(calls.end(), { "TextBox.WriteText(txtPassword, \"\") -> 0", "frtFreeObj(&1=txtPassword)", "Release(Form1)" });
            return calls;
        } },
    { "loadWithAFailingTextWrite", nothing, startUpWithAFailingWrite,
        [] {
            // The check of the result appears only after a failing call; a result of 0 leaves no
            // such line. The frees follow, and the run-time error comes last, with the same code,
            // object, interface and position that the check was given.
            std::vector<std::string> calls = entry(1);
            calls.insert(calls.end(),
                { "TextBox.WriteText(txtPassword, \"\") -> " + number(0x800A017Cu),
                    "frtHresultCheckObj(" + number(0x800A017Cu) + ", txtPassword, TextBox, "
                        + std::to_string(interfaces::TextBox::textWrite) + ")",
                    "frtFreeObj(&1=txtPassword)", "Release(Form1)",
                    "run-time error(" + number(0x800A017Cu) + ", txtPassword, TextBox, "
                        + std::to_string(interfaces::TextBox::textWrite) + ")" });
            return calls;
        } },
    { "mismatch", startUp, typeAndClick, [] { return mismatch(u"wrong"); } },
    { "firstMatch", typePassword, clickOnce, [] { return match(true); } },
    { "secondMatch", matchOnce, clickOnce, [] { return match(false); } },
    { "mismatchAfterAMatch", matchOnce, typeAndClick, [] { return mismatch(u"wrong"); } },
    { "failingTextRead", typePasswordWithAFailingRead, clickOnce,
        [] {
            std::vector<std::string> calls = entry(0);
            calls.insert(calls.end(),
                { "TextBox.ReadText(txtPassword, &2=null) -> " + number(0x800A0005u),
                    "frtHresultCheckObj(" + number(0x800A0005u) + ", txtPassword, TextBox, "
                        + std::to_string(interfaces::TextBox::textRead) + ")" });
            // The clean-up block stands between the failed check and the error report: everything
            // is released before the error is shown.
            std::vector<std::string> cleanup = checkCleanup("txtPassword");
            calls.insert(calls.end(), cleanup.begin(), cleanup.end());
            calls.push_back("run-time error(" + number(0x800A0005u) + ", txtPassword, TextBox, "
                + std::to_string(interfaces::TextBox::textRead) + ")");
            return calls;
        } },
    { "failingShow", typePasswordWithAFailingShow, clickOnce,
        [] {
            // The read succeeded here, so the check's own frees come first, and the clean-up block
            // then finds the text and the element gone.
            std::vector<std::string> calls = check(expectedPassword());
            calls.insert(calls.end(),
                { "frtNew2(Form2.objectRecord, Form2 slot)", "Form.Show(Form2, Int16 1, " + absent + ") -> " + number(0x80004005u),
                    "frtHresultCheckObj(" + number(0x80004005u) + ", Form2, Form2 interface, "
                        + std::to_string(interfaces::Form::show) + ")" });
            std::vector<std::string> cleanup = checkCleanup("null");
            calls.insert(calls.end(), cleanup.begin(), cleanup.end());
            calls.push_back("run-time error(" + number(0x80004005u) + ", Form2, Form2 interface, "
                + std::to_string(interfaces::Form::show) + ")");
            return calls;
        } },
};

class HandlerCalls : public HandlerContract, public ::testing::WithParamInterface<Path> { };

TEST_P(HandlerCalls, FollowTheHandlersStepsInOrder)
{
    GetParam().before(*this);
    // Drops what the preparation logged, such as the load handler's calls, so that only the run
    // under test is compared. The comparison covers the whole list, so an extra call fails as a
    // missing one does.
    log.clear();
    GetParam().run(*this);
    EXPECT_EQ(logged(), GetParam().calls());
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Paths, HandlerCalls, ::testing::ValuesIn(paths),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The holds before, during and after each handler: the handler's own hold on
// its form lasts as long as it runs, the element is held only between the
// accessor and its release, never while the box or the picture window is open.
struct HoldsPath {
    const char* name;
    void (*before)(HandlerContract&);
    void (*run)(HandlerContract&);
    // One line for each moment looked at, in the order in which they come.
    std::vector<std::string> holds;
};

void PrintTo(const HoldsPath& path, std::ostream* out)
{
    *out << path.name;
}

// A message box tells two cases apart. In a mismatch the handler itself opens it, so Form1 still
// has its hold of 1; after a failing read or write the clean-up has already run, so it is 0. Form2
// stays at 1 from the first match on, and a second show adds nothing.
const HoldsPath holdsPaths[] = {
    { "load", nothing, startUp, { "at the text write: Form1 1, txtPassword 1", "after: Form1 0, txtPassword 0" } },
    { "loadWithAFailingTextWrite", nothing, startUpWithAFailingWrite,
        { "at the text write: Form1 1, txtPassword 1", "in a message box: Form1 0, txtPassword 0",
            "after: Form1 0, txtPassword 0" } },
    { "mismatch", startUp, typeAndClick,
        { "before: Form1 0, txtPassword 0", "at the text read: Form1 1, txtPassword 1",
            "in a message box: Form1 1, txtPassword 0", "after: Form1 0, txtPassword 0" } },
    { "firstMatch", typePassword, clickOnce,
        { "before: Form1 0, txtPassword 0", "at the text read: Form1 1, txtPassword 1",
            "in the modal show: Form1 1, txtPassword 0, Form2 1", "after: Form1 0, txtPassword 0, Form2 1" } },
    { "secondMatch", matchOnce, clickOnce,
        { "before: Form1 0, txtPassword 0, Form2 1", "at the text read: Form1 1, txtPassword 1, Form2 1",
            "in the modal show: Form1 1, txtPassword 0, Form2 1", "after: Form1 0, txtPassword 0, Form2 1" } },
    { "failingTextRead", typePasswordWithAFailingRead, clickOnce,
        { "before: Form1 0, txtPassword 0", "at the text read: Form1 1, txtPassword 1",
            "in a message box: Form1 0, txtPassword 0", "after: Form1 0, txtPassword 0" } },
};

class HandlerHolds : public HandlerContract, public ::testing::WithParamInterface<HoldsPath> { };

TEST_P(HandlerHolds, LastAsLongAsTheStepsSay)
{
    std::vector<std::string> seen;
    GetParam().before(*this);
    // Zero until the start-up has run, so the two load paths have no "before" line.
    if (form1 != 0)
        seen.push_back(holdsNow("before"));
    // The hooks are set after the preparation, so that its calls, boxes and shows leave no line.
    // They run in the middle of the handler, which is how its holds are seen while it is still at
    // work.
    log.onCall = [&](const RecordedCall& call) {
        if (call.operation == "TextBox.ReadText")
            seen.push_back(holdsNow("at the text read"));
        if (call.operation == "TextBox.WriteText")
            seen.push_back(holdsNow("at the text write"));
    };
    ui.onMessageBox = [&] { seen.push_back(holdsNow("in a message box")); };
    ui.onModalShow = [&](testing_support::FakeWindow&) { seen.push_back(holdsNow("in the modal show")); };
    GetParam().run(*this);
    seen.push_back(holdsNow("after"));
    EXPECT_EQ(seen, GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Paths, HandlerHolds, ::testing::ValuesIn(holdsPaths),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
