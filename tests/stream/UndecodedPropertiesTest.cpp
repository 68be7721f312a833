// A property code that the element's kind has no property for: the reader
// stops decoding that element there, the block length leads on to the link
// byte, the element keeps what came before the code, leaves the rest to its
// kind's defaults, and writing the stream back gives the same bytes.
#include "StreamTestData.h"

#include "frt/stream/FormStream.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace frt;

enum class Base { Password, Picture };

struct UnknownCode {
    const char* name;
    Base base;
    std::size_t codeAt;        // where a code of the element's table is replaced
    std::uint8_t code;         // by one its kind's table does not hold
    int element;               // -1 for the form, else the child's position
    std::vector<std::uint8_t> kept; // the codes decoded before it, in stored order
    std::size_t listEnd;       // the element's closing 0xFF
};

void PrintTo(const UnknownCode& row, std::ostream* out) { *out << row.name; }

const Element& elementOf(const FormDescription& description, int element)
{
    return element < 0 ? description.form : description.children.at(static_cast<std::size_t>(element));
}

class UnknownPropertyCode : public testing::TestWithParam<UnknownCode> {
protected:
    std::vector<std::uint8_t> stream = GetParam().base == Base::Password ? streamtest::passwordWindowStream()
                                                                          : streamtest::pictureWindowStream();
    Result<DecodedStream> intact = readFormStream(stream, static_cast<std::uint32_t>(stream.size()));

    void SetUp() override
    {
        ASSERT_TRUE(intact) << intact.error().message();
        stream.at(GetParam().codeAt) = GetParam().code;
    }
};

TEST_P(UnknownPropertyCode, StopsTheElementKeepsWhatCameBeforeAndTheRestOfTheBlock)
{
    const UnknownCode& row = GetParam();
    Result<DecodedStream> decoded = readFormStream(stream, static_cast<std::uint32_t>(stream.size()));
    ASSERT_TRUE(decoded) << decoded.error().message();

    const Element& element = elementOf(decoded->description, row.element);
    std::vector<std::uint8_t> codes;
    for (const Property& property : element.properties)
        codes.push_back(property.code);
    EXPECT_EQ(codes, row.kept);
    const Element& before = elementOf(intact->description, row.element);
    EXPECT_TRUE(std::equal(element.properties.begin(), element.properties.end(), before.properties.begin()));

    // The rest of the list, from the code to the closing 0xFF, stays where it is in the stream.
    Bytes undecoded = element.undecoded.bytes;
    EXPECT_EQ(undecoded.data(), stream.data() + row.codeAt);
    EXPECT_EQ(undecoded.size(), row.listEnd - row.codeAt);

    // The other elements are read in full.
    for (int other = -1; other < static_cast<int>(decoded->description.children.size()); ++other) {
        if (other == row.element)
            continue;
        EXPECT_EQ(elementOf(decoded->description, other), elementOf(intact->description, other)) << other;
    }
}

TEST_P(UnknownPropertyCode, WritingTheStreamBackGivesTheSameBytes)
{
    Result<DecodedStream> decoded = readFormStream(stream, static_cast<std::uint32_t>(stream.size()));
    ASSERT_TRUE(decoded) << decoded.error().message();
    Result<std::vector<std::uint8_t>> written = writeFormStream(
        decoded->description, decoded->header.typeIdentifier, decoded->header.interfaceIdentifier);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_TRUE(*written == stream);
}

// Password window: form 0x19 at 121, cmdOK's first record at 175, txtPassword's
// tab index at 279. Picture window: the picture at 121, cool2's caption at 1035535.
INSTANTIATE_TEST_SUITE_P(Streams, UnknownPropertyCode, testing::Values(
    UnknownCode { "FormAfterItsBackColour", Base::Password, 121, 0x20, -1, { 0x01, 0x03 }, 159 },
    UnknownCode { "ButtonAtItsFirstRecord", Base::Password, 175, 0x02, 0, {}, 234 },
    UnknownCode { "TextBoxAtItsTabIndex", Base::Password, 279, 0x13, 1, { 0x02, 0x04, 0x0B }, 305 },
    // The pixel rows' 0xFF bytes lie in the undecoded part and end nothing.
    UnknownCode { "FormBeforeItsPicture", Base::Picture, 121, 0x22, -1, { 0x01, 0x19, 0x42 }, 1'035'519 },
    UnknownCode { "MenuItemAtItsCaption", Base::Picture, 1'035'535, 0x01, 0, {}, 1'035'543 }),
    [](const testing::TestParamInfo<UnknownCode>& test) { return std::string(test.param.name); });

} // namespace
