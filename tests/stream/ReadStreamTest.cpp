// Reading the two windows' streams back: what the reader yields, that the
// picture stays in place, the values that trip a careless reader, and that
// reading then writing gives the same bytes, for these and other shapes.
#include "StreamTestData.h"

#include "frt/form/PropertyTables.h"
#include "frt/stream/FormStream.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/Identifiers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace frt;

DecodedStream read(const std::vector<std::uint8_t>& stream)
{
    Result<DecodedStream> decoded = readFormStream(stream, static_cast<std::uint32_t>(stream.size()));
    if (!decoded)
        ADD_FAILURE() << decoded.error().message();
    return decoded ? std::move(*decoded) : DecodedStream {};
}

std::vector<std::uint8_t> write(const DecodedStream& decoded)
{
    Result<std::vector<std::uint8_t>> stream = writeFormStream(
        decoded.description, decoded.header.typeIdentifier, decoded.header.interfaceIdentifier);
    if (!stream)
        ADD_FAILURE() << stream.error().message();
    return stream ? std::move(*stream) : std::vector<std::uint8_t> {};
}

TEST(ReadStream, PasswordWindowGivesItsHeaderAndDescription)
{
    DecodedStream decoded = read(streamtest::passwordWindowStream());
    EXPECT_EQ(decoded.header.childCount, 2);
    EXPECT_EQ(decoded.header.typeIdentifier, zudezuz::ids::form1Type);
    EXPECT_EQ(decoded.header.interfaceIdentifier, zudezuz::ids::form1Interface);
    EXPECT_EQ(decoded.header.formClassIdentifier, *Guid::parse("{33AD4F3A-6699-11CF-B70C-00AA0060D393}"));
    EXPECT_EQ(decoded.description, zudezuz::passwordWindowDescription());
}

TEST(ReadStream, PictureWindowGivesItsHeaderAndDescription)
{
    DecodedStream decoded = read(streamtest::pictureWindowStream());
    EXPECT_EQ(decoded.header.childCount, 1);
    EXPECT_EQ(decoded.header.typeIdentifier, zudezuz::ids::form2Type);
    EXPECT_EQ(decoded.header.interfaceIdentifier, zudezuz::ids::form2Interface);
    EXPECT_EQ(decoded.description, zudezuz::pictureWindowDescription(streamtest::pictureBmp()));
}

TEST(ReadStream, ThePictureIsAViewOfTheStreamNotACopy)
{
    const std::vector<std::uint8_t>& stream = streamtest::pictureWindowStream();
    DecodedStream decoded = read(stream);
    const PictureView* picture = decoded.description.form.get<PictureView>(FormProperty::Picture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->file.data(), stream.data() + 134);
    EXPECT_EQ(picture->file.size(), 1'035'354u);
}

// Only an 0xFF where a code is expected ends a list: one inside the back
// colour, four as form property 0x23, 508 among the pixel rows.
TEST(ReadStream, AnFFInsideAValueDoesNotEndThePropertyList)
{
    DecodedStream password = read(streamtest::passwordWindowStream());
    const Element& form1 = password.description.form;
    ASSERT_NE(form1.get<Colour>(FormProperty::BackColour), nullptr);
    EXPECT_EQ(*form1.get<Colour>(FormProperty::BackColour), Colour { 0x0080C0FF });
    ASSERT_NE(form1.get<std::uint32_t>(FormProperty::Property23), nullptr);
    EXPECT_EQ(*form1.get<std::uint32_t>(FormProperty::Property23), 0xFFFFFFFFu);
    EXPECT_EQ(form1.properties.size(), 7u);

    DecodedStream picture = read(streamtest::pictureWindowStream());
    const Element& form2 = picture.description.form;
    ASSERT_EQ(form2.properties.size(), 7u); // 0x23, 0x24 and 0x35 come after the pixel rows
    EXPECT_EQ(form2.properties[4].code, FormProperty::Property23);
    ASSERT_NE(form2.get<Rect32>(FormProperty::ClientArea), nullptr);
    EXPECT_EQ(*form2.get<Rect32>(FormProperty::ClientArea), (Rect32 { 840, 540, 10485, 7380 }));
}

TEST(ReadStream, Code03IsAColourOnAFormOrButtonAndTextOnAMenuItem)
{
    DecodedStream password = read(streamtest::passwordWindowStream());
    EXPECT_NE(password.description.form.get<Colour>(0x03), nullptr);
    EXPECT_EQ(*password.description.children.at(0).get<Colour>(0x03), Colour { 0x00C0FFFF });

    DecodedStream picture = read(streamtest::pictureWindowStream());
    const Element& cool2 = picture.description.children.at(0);
    EXPECT_EQ(cool2.kind, ElementKind::MenuItem);
    ASSERT_NE(cool2.get<std::string>(0x03), nullptr);
    EXPECT_EQ(*cool2.get<std::string>(0x03), "cool");
}

// "check it" is 08 00, eight bytes and a 0x00 left out of the count; a face
// name has an 8-bit count, no 0x00, and the next code right behind it.
TEST(ReadStream, CountedTextAndFaceNameEndAsStored)
{
    DecodedStream password = read(streamtest::passwordWindowStream());
    const Element& cmdOK = password.description.children.at(0);
    EXPECT_EQ(*cmdOK.get<std::string>(ButtonProperty::Caption), "check it");
    const FontDescription* font = cmdOK.get<FontDescription>(ButtonProperty::Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->face, "Comic Sans MS");
    EXPECT_EQ(font->size, 112500u);
    EXPECT_EQ(font->characterSet, 161);
    EXPECT_EQ(*cmdOK.get<Colour>(ButtonProperty::Property27), Colour { 0x00008080 }); // read right after the face
}

TEST(ReadStream, ReadingThenWritingGivesTheSameBytes)
{
    for (const std::vector<std::uint8_t>* stream :
        { &streamtest::passwordWindowStream(), &streamtest::pictureWindowStream() }) {
        EXPECT_TRUE(write(read(*stream)) == *stream) << "stream of " << stream->size() << " bytes";
    }
}

// The recorded size is the stream's end: bytes after it are not the stream's.
TEST(ReadStream, ReadsOnlyTheRecordedSize)
{
    std::vector<std::uint8_t> followed = streamtest::passwordWindowStream();
    followed.insert(followed.end(), { 0x01, 0x4A, 0x00, 0x00, 0x00 });
    Result<DecodedStream> decoded = readFormStream(followed, 308);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->description, zudezuz::passwordWindowDescription());
}

// Shapes of children that neither window has: the one link-byte rule,
// written and read alike.
struct Shape {
    const char* name;
    std::vector<ElementKind> children;
    std::vector<std::uint8_t> links; // before each child, then the closing one
};

class ChildShapes : public testing::TestWithParam<Shape> {};

Element child(ElementKind kind, std::size_t index)
{
    Element element { .index = static_cast<std::uint8_t>(index), .name = "e" + std::to_string(index), .kind = kind, .properties = {} };
    if (kind == ElementKind::MenuItem)
        element.properties.push_back({ MenuItemProperty::Caption, std::string("item") });
    else
        element.properties.push_back({ 0x04, Rect16 { 1, 2, 3, 4 } });
    return element;
}

TEST_P(ChildShapes, LinkBytesFollowTheRuleBothWays)
{
    FormDescription description;
    description.form = Element { .index = 0, .name = "F", .kind = ElementKind::Form, .properties = {} };
    for (std::size_t i = 0; i < GetParam().children.size(); ++i)
        description.children.push_back(child(GetParam().children[i], i + 1));

    Result<std::vector<std::uint8_t>> stream = writeFormStream(description, Guid {}, Guid {});
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_EQ(streamtest::linkBytes(*stream), GetParam().links);
    EXPECT_EQ(stream->back(), 0x04);
    DecodedStream decoded = read(*stream);
    EXPECT_EQ(decoded.description, description);
    EXPECT_EQ(decoded.header.childCount, GetParam().children.size());
}

using enum ElementKind;
INSTANTIATE_TEST_SUITE_P(Stream, ChildShapes,
    testing::Values(Shape { "NoChildren", {}, { 0x02 } },
        Shape { "OneMenuItem", { MenuItem }, { 0x05, 0x03 } },
        Shape { "TwoMenuItems", { MenuItem, MenuItem }, { 0x05, 0x03, 0x03 } },
        Shape { "ButtonThenMenuItem", { Button, MenuItem }, { 0x01, 0x03, 0x03 } },
        Shape { "MenuItemThenTextBox", { MenuItem, TextBox }, { 0x05, 0x03, 0x02 } },
        Shape { "ThreeElements", { Button, TextBox, Button }, { 0x01, 0x03, 0x03, 0x02 } }),
    [](const testing::TestParamInfo<Shape>& test) { return std::string(test.param.name); });

} // namespace
