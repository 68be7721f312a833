/*
 * Checks how the UTF-8 password setting becomes the text that is compared, and how the comparison
 * treats near misses. The parameterised test expects from utf16Bytes either the exact bytes of
 * little-endian UTF-16 or a refusal. A separate test gives isExpectedPassword the expected text
 * and variants of it.
 */
#include "support/ExpectedPassword.h"
#include "zudezuz/PasswordCheck.h"
#include "zudezuz/verifier/Utf16.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Bytes = std::vector<unsigned char>;

struct Conversion {
    const char* name;
    std::string_view utf8;
    std::optional<Bytes> utf16; // nullopt: refused
};

void PrintTo(const Conversion& conversion, std::ostream* out)
{
    *out << conversion.name;
}

class PasswordSetting : public ::testing::TestWithParam<Conversion> { };

// The setting is UTF-8; the check compares UTF-16 code units.
TEST_P(PasswordSetting, BecomesTheCodeUnitsThatTheCheckCompares)
{
    Bytes out;
    bool converted = zudezuz::utf16Bytes(GetParam().utf8, out);
    ASSERT_EQ(converted, GetParam().utf16.has_value());
    if (converted) {
        EXPECT_EQ(out, *GetParam().utf16);
    }
}

// For surrogatePair, U+1F600 less 0x10000 is 0xF600; 0xD800 + 0x3D gives D83D and 0xDC00 + 0x200
// gives DE00, each stored low byte first. The last two refusals follow the bit pattern of UTF-8
// but encode U+D800 and U+110000, which it does not allow.
INSTANTIATE_TEST_SUITE_P(Texts, PasswordSetting,
    ::testing::Values(Conversion { "ascii", "Zk", Bytes { 'Z', 0, 'k', 0 } }, Conversion { "empty", "", Bytes {} },
        Conversion { "latin", "\xC3\xA4", Bytes { 0xE4, 0x00 } },
        Conversion { "threeBytes", "\xE2\x82\xAC", Bytes { 0xAC, 0x20 } },
        Conversion { "surrogatePair", "\xF0\x9F\x98\x80", Bytes { 0x3D, 0xD8, 0x00, 0xDE } },
        Conversion { "cutShort", "\xE2\x82", std::nullopt }, Conversion { "loneContinuation", "\x80", std::nullopt },
        Conversion { "encodedSurrogate", "\xED\xA0\x80", std::nullopt },
        Conversion { "pastUnicode", "\xF4\x90\x80\x80", std::nullopt }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PasswordCheck, ComparesTheWholeTextExactly)
{
    const std::u16string& password = testing_support::expectedPassword();
    EXPECT_TRUE(zudezuz::isExpectedPassword(password));
    EXPECT_FALSE(zudezuz::isExpectedPassword(password + u'\0'));
    EXPECT_FALSE(zudezuz::isExpectedPassword(password + u" "));
    // With an empty expected text, u"" would be the right answer and substr(1) would throw
    // std::out_of_range.
    if (!password.empty()) {
        EXPECT_FALSE(zudezuz::isExpectedPassword(u""));
        EXPECT_FALSE(zudezuz::isExpectedPassword(password.substr(1)));
    }
}

} // namespace
