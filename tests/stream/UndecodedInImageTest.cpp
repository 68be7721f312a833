// The program image with a property code in Form1's stream that the text
// box's table does not hold: the image loads, txtPassword keeps the properties
// read before the code, and its stream, written back, is the stream of the image.
#include "StreamTestData.h"

#include "frt/form/PropertyTables.h"
#include "runtime/ProgramImageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace frt;

TEST(UndecodedPropertiesInTheImage, TheImageLoadsAndTheStreamRoundTrips)
{
    std::vector<std::uint8_t> file = testing_support::programImage();
    const std::vector<std::uint8_t>& intact = streamtest::passwordWindowStream();
    auto at = std::search(file.begin(), file.end(), intact.begin(), intact.end());
    ASSERT_NE(at, file.end()) << "Form1's stream is not in the image";
    const auto streamAt = static_cast<std::size_t>(at - file.begin());
    constexpr std::size_t tabIndexCode = 279; // txtPassword's 0x12, then its font
    ASSERT_EQ(file[streamAt + tabIndexCode], TextBoxProperty::TabIndex);
    file[streamAt + tabIndexCode] = 0x13;

    testing_support::fixChecksum(file);

    Result<LoadedProgram> program = loadProgram(file);
    ASSERT_TRUE(program) << program.error().message();
    const DecodedStream& form1 = program->streams.at(0);
    const Element& txtPassword = form1.description.children.at(1);
    EXPECT_EQ(txtPassword.name, "txtPassword");
    EXPECT_NE(txtPassword.get<Colour>(TextBoxProperty::BackColour), nullptr);
    EXPECT_NE(txtPassword.get<Rect16>(TextBoxProperty::Place), nullptr);
    EXPECT_NE(txtPassword.get<std::string>(TextBoxProperty::Text), nullptr);
    EXPECT_EQ(txtPassword.find(TextBoxProperty::TabIndex), nullptr);
    EXPECT_EQ(txtPassword.find(TextBoxProperty::Font), nullptr);

    Result<std::vector<std::uint8_t>> written
        = writeFormStream(form1.description, form1.header.typeIdentifier, form1.header.interfaceIdentifier);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_TRUE(std::equal(written->begin(), written->end(), file.begin() + static_cast<std::ptrdiff_t>(streamAt),
        file.begin() + static_cast<std::ptrdiff_t>(streamAt + intact.size())));
}

} // namespace
