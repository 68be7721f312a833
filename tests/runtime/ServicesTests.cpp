#include "frt/runtime/RuntimeError.h"
#include "frt/runtime/Text.h"
#include "frt/runtime/Value.h"

#include <gtest/gtest.h>

#include <optional>

using namespace frt;

namespace {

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

TEST_P(StrCmp, ComparesLengthAndEveryCodeUnit)
{
    const StrCmpCase& c = GetParam();
    BSTR first = c.first ? allocString(*c.first) : nullptr;
    BSTR second = c.second ? allocString(*c.second) : nullptr;
    EXPECT_EQ(frtStrCmp(first, second) == 0, c.equal);
    EXPECT_EQ(frtStrCmp(second, first) == 0, c.equal);
    freeString(first);
    freeString(second);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrCmp,
    ::testing::Values(StrCmpCase { "equal", u"Zk0zJo6pUi", u"Zk0zJo6pUi", true },
        StrCmpCase { "longer", u"Zk0zJo6pUi", u"Zk0zJo6pUi ", false },
        StrCmpCase { "prefix", u"Zk0zJo6pUi", u"Zk0zJo6pU", false },
        StrCmpCase { "case", u"Zk0zJo6pUi", u"zk0zJo6pUi", false },
        StrCmpCase { "oneUnit", u"Zk0zJo6pUi", u"Zk0zJo6pUj", false },
        StrCmpCase { "nullAndEmpty", std::nullopt, u"", true },
        StrCmpCase { "nullAndNull", std::nullopt, std::nullopt, true },
        StrCmpCase { "nullAndText", std::nullopt, u"a", false },
        StrCmpCase { "embeddedNul", std::u16string_view(u"a\0b", 3), u"a", false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Text, KeepsAnExplicitLengthAndATerminatingNul)
{
    OwnedString text(std::u16string_view(u"a\0b", 3));
    EXPECT_EQ(stringLength(text.bstr), 3u);
    EXPECT_EQ(text.bstr[3], u'\0');
    EXPECT_EQ(stringView(text.bstr), std::u16string_view(u"a\0b", 3));
    OwnedString empty(u"");
    EXPECT_NE(empty.bstr, nullptr);
    EXPECT_EQ(stringLength(empty.bstr), 0u);
    EXPECT_EQ(stringLength(nullptr), 0u);
}

TEST(Text, FreeLeavesTheTemporaryEmptyAndFreeingAnEmptyOneDoesNothing)
{
    BSTR text = allocString(u"Text1");
    frtFreeStr(&text);
    EXPECT_EQ(text, nullptr);
    frtFreeStr(&text);
    EXPECT_EQ(text, nullptr);
}

TEST(Value, AbsentArgumentIsTheErrorValueParamNotFound)
{
    Value absent = Value::absent();
    EXPECT_EQ(absent.type, ValueType::Error);
    EXPECT_EQ(static_cast<std::uint32_t>(absent.error), 0x80020004u);
    EXPECT_TRUE(absent.isAbsent());
    EXPECT_FALSE(Value::ofInt16(1).isAbsent());
    EXPECT_EQ(static_cast<std::uint16_t>(ValueType::Int16), 2);
    EXPECT_EQ(static_cast<std::uint16_t>(ValueType::String), 8);
    EXPECT_EQ(static_cast<std::uint16_t>(ValueType::Error), 10);
}

TEST(Value, DupMakesAnIndependentCopyOfAString)
{
    OwnedString stored(u"Incorrect password");
    Value source = Value::referring(stored.bstr);
    Value copy;
    frtVarDup(&copy, &source);
    ASSERT_EQ(copy.type, ValueType::String);
    EXPECT_NE(copy.string, stored.bstr);
    EXPECT_EQ(stringView(copy.string), u"Incorrect password");
    clearValue(&copy);
    // The source's text is untouched by freeing the copy.
    EXPECT_EQ(stringView(stored.bstr), u"Incorrect password");
}

TEST(Value, FreeVarListEmptiesEveryValueAndSkipsEmptyOnes)
{
    OwnedString stored(u"prompt");
    Value source = Value::referring(stored.bstr);
    Value prompt, title = Value::absent(), helpFile, context = Value::ofInt16(7);
    frtVarDup(&prompt, &source);
    frtFreeVarList(4, &prompt, &title, &helpFile, &context);
    for (const Value* value : { &prompt, &title, &helpFile, &context })
        EXPECT_EQ(value->type, ValueType::Empty);
    frtFreeVarList(4, &prompt, &title, &helpFile, &context); // all empty now: nothing to do
    EXPECT_EQ(prompt.type, ValueType::Empty);
    EXPECT_THROW(frtFreeVarList(3, &prompt, &title), std::invalid_argument);
}

TEST(RuntimeError, OnlyANegativeStatusIsRaised)
{
    Guid iid {};
    EXPECT_EQ(frtHresultCheckObj(0, 0x1234, &iid, 0xA4), 0);
    EXPECT_EQ(frtHresultCheckObj(1, 0x1234, &iid, 0xA4), 1);
    try {
        frtHresultCheckObj(static_cast<Status>(0x80004005u), 0x1234, &iid, 0xA4);
        FAIL() << "a negative status must be raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(static_cast<std::uint32_t>(error.status()), 0x80004005u);
        EXPECT_EQ(error.object(), 0x1234u);
        EXPECT_EQ(error.slot(), 0xA4u);
        EXPECT_NE(std::string(error.what()).find("0x80004005"), std::string::npos);
    }
}

} // namespace
