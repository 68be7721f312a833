/*
 * Builds the two windows' descriptions as plain values: a form element with its property list,
 * then the child elements in stored order. Nothing is shared between the two functions, and a call
 * builds a fresh description for the caller to keep or encode.
 */
#include "zudezuz/contents/FormContents.h"

#include "frt/form/PropertyTables.h"

namespace zudezuz {

using namespace frt;

FormDescription passwordWindowDescription()
{
    FormDescription description;
    // A property's value is a variant, so the type written here selects the alternative that is
    // stored. std::uint16_t { 1 } and std::uint8_t { 0 } are therefore not interchangeable with
    // plain integers or with each other.
    description.form = Element {
        .index = 0,
        .name = "Form1",
        .kind = ElementKind::Form,
        .properties = {
            { FormProperty::Name, std::string("Form1") },
            { FormProperty::BackColour, Colour { 0x0080C0FF } },
            { FormProperty::Property19, std::uint16_t { 1 } },
            { FormProperty::Property42, std::uint8_t { 0 } },
            { FormProperty::Property23, std::uint32_t { 0xFFFFFFFF } },
            { FormProperty::Caption, std::string("Zudezuz") },
            { FormProperty::ClientArea, Rect32 { 3900, 4275, 4680, 1065 } },
        },
    };
    // Stored before the text box, although the text box comes first in the tab order.
    description.children.push_back(Element {
        .index = 1,
        .name = "cmdOK",
        .kind = ElementKind::Button,
        .properties = {
            { ButtonProperty::Caption, std::string("check it") },
            { ButtonProperty::BackColour, Colour { 0x00C0FFFF } },
            { ButtonProperty::Place, Rect16 { 240, 600, 4215, 375 } },
            { ButtonProperty::TabIndex, std::uint16_t { 1 } },
            { ButtonProperty::Font,
                FontDescription { .version = 1, .characterSet = 161, .flags = 0, .weight = 700, .size = 112500,
                    .face = "Comic Sans MS" } },
            { ButtonProperty::Property27, Colour { 0x00008080 } },
        },
    });
    // The index follows the stored order, not the tab order: this element has index 2 but TabIndex
    // 0, and the button has index 1 but TabIndex 1. The box runs from 120 down to 120 + 285 = 405,
    // clear of the button that starts at 600. The face is a symbol font, so it goes with
    // symbolCharacterSet, and typed text shows as pictograms instead of letters.
    description.children.push_back(Element {
        .index = 2,
        .name = "txtPassword",
        .kind = ElementKind::TextBox,
        .properties = {
            { TextBoxProperty::BackColour, Colour { 0x00C0FFC0 } },
            { TextBoxProperty::Place, Rect16 { 240, 120, 4215, 285 } },
            { TextBoxProperty::Text, std::string("Text1") },
            { TextBoxProperty::TabIndex, std::uint16_t { 0 } },
            { TextBoxProperty::Font,
                FontDescription { .version = 1, .characterSet = FontDescription::symbolCharacterSet, .flags = 0,
                    .weight = 700, .size = 97500, .face = "Wingdings 2" } },
        },
    });
    return description;
}

FormDescription pictureWindowDescription(Bytes pictureBmp)
{
    FormDescription description;
    // This form sets no BackColour, unlike the password window, but carries a Picture.
    description.form = Element {
        .index = 0,
        .name = "Form2",
        .kind = ElementKind::Form,
        .properties = {
            { FormProperty::Name, std::string("Form2") },
            { FormProperty::Property19, std::uint16_t { 1 } },
            { FormProperty::Property42, std::uint8_t { 0 } },
            { FormProperty::Picture, PictureView { pictureBmp } },
            { FormProperty::Property23, std::uint32_t { 0xFFFFFFFF } },
            { FormProperty::Caption, std::string("Form2") },
            { FormProperty::ClientArea, Rect32 { 840, 540, 10485, 7380 } },
        },
    };
    description.children.push_back(Element {
        .index = 1,
        .name = "cool2",
        .kind = ElementKind::MenuItem,
        .properties = { { MenuItemProperty::Caption, std::string("cool") } },
    });
    return description;
}

} // namespace zudezuz
