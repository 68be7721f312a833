/*
 * Checks the string helpers by direct calls, then the services that handlers use: freeing and
 * copying values, raising failed statuses, filling an object slot and showing a message box. The
 * service calls take no run time as an argument, so their fixtures start the whole program on the
 * fake windowing system before each test. Effects are then read back through the values passed in,
 * the run time's hold counts and memory, and the windows and message boxes that the fake recorded.
 */
#include "frt/runtime/Interfaces.h"
#include "frt/runtime/Services.h"
#include "runtime/RuntimeFixture.h"
#include "zudezuz/contents/Identifiers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace frt;

namespace {

// Owns one allocated string until the end of its scope. Tests declare it before the values that
// refer to it, so it is destroyed after them and they do not outlive their text.
struct OwnedString {
    explicit OwnedString(std::u16string_view text)
        : bstr(allocString(text))
    {
    }
    ~OwnedString() { freeString(bstr); }
    BSTR bstr;
};

struct StrCmpCase {
    const char* name;
    std::optional<std::u16string_view> first; // nullopt: a null string
    std::optional<std::u16string_view> second;
    bool equal;
};

void PrintTo(const StrCmpCase& c, std::ostream* out)
{
    *out << c.name;
}

class StrCmp : public ::testing::TestWithParam<StrCmpCase> { };

// Only zero against non-zero is checked, in both argument orders; the sign of an unequal result is
// left open. The embeddedNul case has three units against one, so a comparison that stopped at the
// first NUL would wrongly call the two equal.
TEST_P(StrCmp, ComparesLengthAndEveryCodeUnit)
{
    const StrCmpCase& c = GetParam();
    // A missing text becomes a null pointer, which differs from the allocated string of length 0
    // that u"" gives, although both must compare as equal. The null also reaches freeString below,
    // which has to accept it.
    BSTR first = c.first ? allocString(*c.first) : nullptr;
    BSTR second = c.second ? allocString(*c.second) : nullptr;
    EXPECT_EQ(compareStrings(first, second) == 0, c.equal);
    EXPECT_EQ(compareStrings(second, first) == 0, c.equal);
    freeString(first);
    freeString(second);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrCmp,
    ::testing::Values(StrCmpCase { "equal", u"Text1", u"Text1", true },
        StrCmpCase { "longer", u"Text1", u"Text1 ", false }, StrCmpCase { "prefix", u"Text1", u"Text", false },
        StrCmpCase { "case", u"Text1", u"text1", false }, StrCmpCase { "oneUnit", u"Text1", u"Text2", false },
        StrCmpCase { "nullAndEmpty", std::nullopt, u"", true },
        StrCmpCase { "nullAndNull", std::nullopt, std::nullopt, true },
        StrCmpCase { "nullAndText", std::nullopt, u"a", false },
        StrCmpCase { "embeddedNul", std::u16string_view(u"a\0b", 3), u"a", false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Text, KeepsAnExplicitLengthAndATerminatingNul)
{
    OwnedString text(std::u16string_view(u"a\0b", 3));
    EXPECT_EQ(stringLength(text.bstr), 3u);
    // Index 3 is one past the three counted units, so the terminator is stored but not included in
    // the length.
    EXPECT_EQ(text.bstr[3], u'\0');
    EXPECT_EQ(stringView(text.bstr), std::u16string_view(u"a\0b", 3));
    OwnedString empty(u"");
    // An empty text still gets its own allocation; only a null pointer stands for no string, and
    // its length reads as 0 too.
    EXPECT_NE(empty.bstr, nullptr);
    EXPECT_EQ(stringLength(empty.bstr), 0u);
    EXPECT_EQ(stringLength(nullptr), 0u);
}

// The services as a handler reaches them, on the running program.
class Services : public testing_support::RuntimeFixture {
protected:
    void SetUp() override { startProgram(); }
};

TEST_F(Services, FreeStrLeavesTheTemporaryEmptyAndFreeingAnEmptyOneDoesNothing)
{
    BSTR text = allocString(u"Text1");
    frtFreeStr(&text);
    EXPECT_EQ(text, nullptr);
    // The first call set the variable to null, and that is what makes this repeat harmless; a
    // pointer left in place would be freed twice.
    frtFreeStr(&text);
    EXPECT_EQ(text, nullptr);
}

TEST_F(Services, VarDupMakesAnIndependentCopyThatOwnsItsString)
{
    OwnedString stored(u"Incorrect password");
    // Borrows the pointer without taking ownership, so stored stays responsible for freeing it.
    Value source = Value::referring(stored.bstr);
    Value copy;
    frtVarDup(&copy, &source);
    ASSERT_EQ(copy.type, ValueType::String);
    // A different pointer with the same text proves that the characters were copied; a shared
    // pointer would be freed once through copy and again by stored.
    EXPECT_NE(copy.string, stored.bstr);
    EXPECT_EQ(stringView(copy.string), u"Incorrect password");
    frtFreeVarList(1, &copy);
    EXPECT_EQ(copy.type, ValueType::Empty);
    EXPECT_EQ(stringView(stored.bstr), u"Incorrect password") << "freeing the copy leaves the source's text";
}

// A value that refers to a stored text does not own it: clearing it leaves
// the text as it was (under AddressSanitizer, a free here is a use after free below).
TEST_F(Services, ClearingAValueThatRefersToAStoredTextNeverFreesIt)
{
    OwnedString stored(u"Incorrect password");
    Value referring = Value::referring(stored.bstr);
    Value another = Value::referring(stored.bstr);
    frtFreeVarList(2, &referring, &another);
    EXPECT_EQ(referring.type, ValueType::Empty);
    EXPECT_EQ(another.type, ValueType::Empty);
    EXPECT_EQ(stringView(stored.bstr), u"Incorrect password");
    referring = Value::referring(stored.bstr);
    Value copy;
    frtVarDup(&copy, &referring);
    frtVarDup(&copy, &referring); // a dup over an owning value frees what that owned
    frtFreeVarList(1, &copy);
    EXPECT_EQ(stringView(stored.bstr), u"Incorrect password");
}

TEST_F(Services, FreeVarListEmptiesEveryValueAndSkipsEmptyOnes)
{
    OwnedString stored(u"prompt");
    Value source = Value::referring(stored.bstr);
    // Together with prompt, which the next call makes an owning string, these cover an absent
    // argument, a value that is already empty and a plain number.
    Value prompt, title = Value::absent(), helpFile, context = Value::ofInt16(7);
    frtVarDup(&prompt, &source);
    // The first argument is the number of value pointers that follow and has to agree with them.
    frtFreeVarList(4, &prompt, &title, &helpFile, &context);
    for (const Value* value : { &prompt, &title, &helpFile, &context })
        EXPECT_EQ(value->type, ValueType::Empty);
    frtFreeVarList(4, &prompt, &title, &helpFile, &context); // all empty now: nothing to do
    EXPECT_EQ(prompt.type, ValueType::Empty);
}

TEST_F(Services, HresultCheckObjRaisesANegativeStatusWithItsObjectInterfaceAndSlot)
{
    const Guid& textBox = interfaces::TextBox::identifier;
    // Only the sign decides: 0 and the positive status 1 come back unchanged, while 0x80004005 has
    // its top bit set and is therefore negative as a 32-bit status.
    EXPECT_EQ(frtHresultCheckObj(0, form1, &textBox, interfaces::TextBox::textRead), 0);
    EXPECT_EQ(frtHresultCheckObj(1, form1, &textBox, interfaces::TextBox::textRead), 1);
    try {
        frtHresultCheckObj(static_cast<Status>(0x80004005u), form1, &zudezuz::ids::form1Interface, 0x2B0);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below cannot swallow it.
        FAIL() << "a negative status must be raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(static_cast<std::uint32_t>(error.status()), 0x80004005u);
        EXPECT_EQ(error.object(), form1);
        EXPECT_EQ(error.interfaceIdentifier(), zudezuz::ids::form1Interface);
        EXPECT_EQ(error.slot(), 0x2B0u);
        EXPECT_NE(std::string(error.what()).find("0x80004005"), std::string::npos);
    }
}

// The slot's reference is the slot's own hold: a second frtNew2 on the
// filled slot keeps that one hold; another object in the slot is released
// for the new one; a word that is no object is refused before anything changes.
TEST_F(Services, New2FillsTheSlotWithOneHoldAndNeverLeaksOne)
{
    // The address of the slot's word in the program's memory, the same word that form2Slot()
    // reads.
    const Ref slot = runtime->program().project.dataSection + zudezuz::DataSection::form2Slot;
    const Ref pictureRecord = objectRecordOf(1);
    frtNew2(pictureRecord, slot);
    const Ref form2 = form2Slot();
    ASSERT_NE(form2, 0u);
    EXPECT_EQ(runtime->holds(form2), 1u) << "the slot's hold";
    frtNew2(pictureRecord, slot);
    EXPECT_EQ(form2Slot(), form2);
    EXPECT_EQ(runtime->holds(form2), 1u) << "a filled slot keeps its one hold";
    // The two windows are the password window from start-up and the picture window made by the
    // first call.
    EXPECT_EQ(ui.windows.size(), 2u) << "no second picture window";

    // The slot holding another object: that one is released, the instance takes its place.
    runtime->addRef(form1);
    // Writes the raw word, so no hold changes hands: form1 already got one for the slot from
    // addRef, and form2 keeps the one the slot had. The call below releases form1, from 1 to 0,
    // and takes a new hold on form2, from 1 to 2.
    ASSERT_TRUE(runtime->memory().write32(slot, form1));
    frtNew2(pictureRecord, slot);
    EXPECT_EQ(form2Slot(), form2);
    EXPECT_EQ(runtime->holds(form1), 0u);
    EXPECT_EQ(runtime->holds(form2), 2u) << "the earlier hold stays with whoever took it";

    // This word refers to no object. The refusal has to come before the slot is written, so the
    // same word must still be there afterwards.
    ASSERT_TRUE(runtime->memory().write32(slot, 0x1234));
    EXPECT_THROW(frtNew2(pictureRecord, slot), RuntimeError);
    EXPECT_EQ(form2Slot(), 0x1234u);
    // An empty slot, so that only the object record can be what is refused.
    ASSERT_TRUE(runtime->memory().write32(slot, 0));
    EXPECT_THROW(frtNew2(pictureRecord + 4, slot), RuntimeError) << "no form has that object record";
    EXPECT_EQ(form2Slot(), 0u);
}

// The message box's title, help file and context, one argument value at a time.
enum class Argument { Absent, EmptyString, Text, OtherErrorCode, EmptyValue, Number };

// One combination of the three optional arguments with its outcome: either the title that the box
// shows or a refusal.
struct MessageBoxCase {
    const char* name;
    Argument title, helpFile, context;
    std::optional<std::u16string> shownTitle; // nullopt: refused as an invalid argument
};

void PrintTo(const MessageBoxCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageBoxArguments : public testing_support::RuntimeFixture,
                            public ::testing::WithParamInterface<MessageBoxCase> {
protected:
    void SetUp() override { startProgram(); }

    // Builds the value for one argument. The two string kinds borrow from the fixture's members,
    // which live for the whole test, so the result may be used after this returns.
    Value make(Argument argument)
    {
        switch (argument) {
        case Argument::Absent:
            return Value::absent();
        case Argument::EmptyString:
            return Value::referring(empty.bstr);
        case Argument::Text:
            return Value::referring(text.bstr);
        case Argument::OtherErrorCode: {
            Value value = Value::absent();
            // Keeps the type of an absent argument and changes only the code, to show that the
            // type alone does not make an argument absent.
            value.error = static_cast<std::int32_t>(0x80020005u);
            return value;
        }
        case Argument::EmptyValue:
            return Value();
        case Argument::Number:
            return Value::ofInt16(0);
        }
        return Value();
    }

    OwnedString empty { u"" };
    OwnedString text { u"Another title" };
};

TEST_P(MessageBoxArguments, AnAbsentTitleIsTheProgramsTitleAndHelpIsRefused)
{
    Value prompt = Value::referring(text.bstr);
    Value title = make(GetParam().title), helpFile = make(GetParam().helpFile), context = make(GetParam().context);
    // Stays nullopt when the call is refused, so the single comparison at the end covers both
    // outcomes: a refusal where a title was due fails, and so does a title where a refusal was
    // due.
    std::optional<std::u16string> shown;
    try {
        frtMsgBox(&prompt, 16, &title, &helpFile, &context);
        // Start-up shows no box of its own, so exactly one proves that this call made it.
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        shown = ui.messageBoxes.back().title;
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.status(), statusInvalidArgument);
        EXPECT_TRUE(ui.messageBoxes.empty()) << "no box is shown for a refused call";
    }
    EXPECT_EQ(shown, GetParam().shownTitle);
}

using enum Argument;
// An absent title falls back to the program's own, while an empty string or an empty value is a
// title given as empty. The help file and context are stricter: even an empty value there is
// refused, so only absent ones pass.
INSTANTIATE_TEST_SUITE_P(Values, MessageBoxArguments,
    ::testing::Values(MessageBoxCase { "allAbsent", Absent, Absent, Absent, u"Zudezuz" },
        MessageBoxCase { "emptyTitle", EmptyString, Absent, Absent, u"" },
        MessageBoxCase { "titleGiven", Text, Absent, Absent, u"Another title" },
        MessageBoxCase { "emptyValueTitle", EmptyValue, Absent, Absent, u"" },
        MessageBoxCase { "otherErrorCodeIsNoAbsentTitle", OtherErrorCode, Absent, Absent, std::nullopt },
        MessageBoxCase { "helpFileGiven", Absent, Text, Absent, std::nullopt },
        MessageBoxCase { "helpFileEmpty", Absent, EmptyString, Absent, std::nullopt },
        MessageBoxCase { "helpFileEmptyValue", Absent, EmptyValue, Absent, std::nullopt },
        MessageBoxCase { "contextGiven", Absent, Absent, Number, std::nullopt }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
