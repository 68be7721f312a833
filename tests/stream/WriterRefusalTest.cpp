// What the writer refuses: descriptions the format cannot hold, or that the
// reader would not read back as they are.
#include "frt/form/PropertyTables.h"
#include "frt/stream/FormStream.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace frt;

// A form "F" without properties: its block is 93..103, a first child's starts at 105.
FormDescription emptyForm()
{
    FormDescription description;
    // With a one-letter name the length stands at 93, the index at 97, the kind at 102 and the
    // closing 0xFF at 103. The rows' offsets rest on this; a child's block at 105 has the same
    // fields 12 bytes further on.
    description.form = Element { .index = 0, .name = "F", .kind = ElementKind::Form, .properties = {} };
    return description;
}

// The default index 1 is right only for the first child; later children must pass their own
// position, counted from 1.
Element element(std::string name, ElementKind kind, std::vector<Property> properties, std::uint8_t index = 1)
{
    return Element { .index = index, .name = std::move(name), .kind = kind, .properties = std::move(properties) };
}

// One broken rule: make changes a fresh empty form, and the writer must then fail with exactly
// this message and offset. A row should break a single rule, since only one error comes back.
struct Refusal {
    const char* name;
    std::function<void(FormDescription&)> make;
    std::string what;
    std::uint64_t offset;
};

class WriterRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(WriterRefuses, NamingTheRuleAndWhereItWouldStand)
{
    FormDescription description = emptyForm();
    GetParam().make(description);
    Result<std::vector<std::uint8_t>> stream = writeFormStream(description, Guid {}, Guid {});
    // Fatal on purpose: without an error there is nothing for the next two checks to read.
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().what, GetParam().what);
    EXPECT_EQ(stream.error().offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Stream, WriterRefuses, testing::Values(
    Refusal { "MoreThan255Children",
        [](FormDescription& d) {
            // The last index, 256, wraps to 0 in eight bits, yet the row expects the child count
            // to be refused, at its own field, rather than the index.
            for (int i = 1; i <= 256; ++i)
                d.children.push_back(element("m", ElementKind::MenuItem, {}, static_cast<std::uint8_t>(i)));
        },
        "a form of 256 children; a stream holds at most 255", 4 },
    Refusal { "FormOfAnotherKind", [](FormDescription& d) { d.form.kind = ElementKind::Button; },
        "element \"F\" (block at 93) is the form's own element but of kind 0x04, not 0x0D (form)", 93 },
    Refusal { "ChildOfKindForm",
        [](FormDescription& d) { d.children.push_back(element("G", ElementKind::Form, {})); },
        "element \"G\" (block at 105) is a child of kind form; only the form's own element is", 105 },
    Refusal { "UnknownKind",
        [](FormDescription& d) { d.children.push_back(element("x", static_cast<ElementKind>(0x07), {})); },
        "element \"x\" (block at 105) has element kind 0x07, which is not a known kind", 114 },
    Refusal { "IndexOutOfOrder",
        [](FormDescription& d) { d.children.push_back(element("e", ElementKind::Button, {}, 2)); },
        "element \"e\" (block at 105) has index 2; it stands where index 1 belongs", 109 },
    Refusal { "CodeNotInTheKindsTable",
        [](FormDescription& d) {
            // A form does have a property 0x01, so this shows that codes are looked up by kind.
            // The offset is the child's kind byte, 105 + 9 = 114, while faults in a value are
            // placed at 115, where the first property starts.
            d.children.push_back(element("m", ElementKind::MenuItem, { { 0x01, std::string("x") } }));
        },
        "element \"m\" (block at 105): property code 0x01 is not in the menu item's property table", 114 },
    Refusal { "ValueOfTheWrongType", // 0x03 is a colour on a button but text on a menu item
        [](FormDescription& d) {
            d.children.push_back(element("m", ElementKind::MenuItem, { { 0x03, Colour { 0x00C0FFFF } } }));
        },
        "element \"m\" (block at 105), property 0x03 (caption) holds a value of another type than its "
        "encoding, counted text", 115 },
    Refusal { "PropertyTwice",
        [](FormDescription& d) {
            // Both values have the same type and differ only in content, so the repeated code
            // alone is at fault. The offset is the form's kind byte, just before the list at 103.
            d.form.properties = { { 0x19, std::uint16_t { 1 } }, { 0x19, std::uint16_t { 2 } } };
        },
        "element \"F\" (block at 93): property 0x19 is set twice", 102 },
    Refusal { "TextOver65535Bytes",
        [](FormDescription& d) {
            // One byte over the limit: cut to a 16-bit count, 65536 would become 0.
            d.children.push_back(element("t", ElementKind::TextBox, { { 0x0B, std::string(65536, 'a') } }));
        },
        "element \"t\" (block at 105), property 0x0B (text) is 65536 bytes long; a counted text holds at most "
        "65535", 115 },
    Refusal { "FaceNameOver255Bytes",
        [](FormDescription& d) {
            // The face name's count has eight bits, so 256 would also become 0 there.
            d.children.push_back(element("b", ElementKind::Button,
                { { 0x1D, FontDescription { .face = std::string(256, 'f') } } }));
        },
        "element \"b\" (block at 105), property 0x1D (font): face name of 256 bytes; a font holds at most 255",
        115 },
    Refusal { "PictureWhoseBmpSizeDiffers",
        [](FormDescription& d) {
            // The size field after "BM" reads 9 in little-endian order, but the array has 10
            // bytes. The array is static because PictureView only refers to the bytes, and the
            // writer reads them after this lambda has returned.
            static const std::uint8_t file[10] = { 'B', 'M', 9, 0, 0, 0, 0, 0, 0, 0 };
            d.form.properties = { { 0x21, PictureView { file } } };
        },
        "element \"F\" (block at 93), property 0x21 (picture): the picture file of 10 bytes is not a BMP file "
        "whose own file size field says so", 103 },
    // Undecoded properties come back as they were read only when the reader stops at their first code again.
    Refusal { "UndecodedStartingWithACodeOfTheTable",
        [](FormDescription& d) {
            // A reader would take these four bytes as a caption: code 0x03, count 0 and the
            // closing 0x00. They would come back as an empty text property, not as undecoded
            // bytes. Static again, because undecoded.bytes is a view.
            static const std::uint8_t bytes[] = { 0x03, 0x00, 0x00, 0x00 };
            d.children.push_back(element("m", ElementKind::MenuItem, {}));
            d.children.back().undecoded.bytes = bytes;
        },
        "element \"m\" (block at 105): its undecoded properties start with 0x03, the caption, which a reader "
        "decodes; they start with a code that the menu item's property table does not hold", 115 },
    Refusal { "UndecodedStartingWithTheEndOfTheList",
        [](FormDescription& d) {
            // A reader would end the list at the 0xFF and never take the 0x01 as part of it.
            // Undecoded bytes run up to the closing 0xFF but do not include it.
            static const std::uint8_t bytes[] = { 0xFF, 0x01 };
            d.form.undecoded.bytes = bytes;
        },
        "element \"F\" (block at 93): its undecoded properties start with 0xFF, which ends the property list; "
        "they start with a code that the form's property table does not hold", 103 }),
    [](const testing::TestParamInfo<Refusal>& test) { return std::string(test.param.name); });

// The limits themselves are held: 255 children, a 65535-byte text, a 255-byte face name.
TEST(WriterLimits, TheLargestValuesTheFieldsHoldRoundTrip)
{
    FormDescription description = emptyForm();
    for (int i = 1; i <= 255; ++i)
        description.children.push_back(element("m", ElementKind::MenuItem, {}, static_cast<std::uint8_t>(i)));
    // Replaces the first menu item, and the default index 1 keeps the order intact. Filling the
    // text with 0xFF also shows that the reader goes by the count: a search for the end of the
    // list would stop inside the text.
    description.children[0] = element("t", ElementKind::TextBox,
        { { 0x0B, std::string(65535, '\xFF') }, { 0x2E, FontDescription { .face = std::string(255, 'f') } } });

    Result<std::vector<std::uint8_t>> stream = writeFormStream(description, Guid {}, Guid {});
    ASSERT_TRUE(stream) << stream.error().message();
    // Offset 4 holds the child count, the same place that the refusal of 256 children names.
    EXPECT_EQ((*stream)[4], 255);
    Result<DecodedStream> decoded = readFormStream(*stream, static_cast<std::uint32_t>(stream->size()));
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->description, description);
}

} // namespace
