#pragma once

#include "frt/form/FormDescription.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace frt {

// How a property's value is stored after its code.
enum class Encoding : std::uint8_t {
    CountedText,  // 16-bit count n, n bytes, one 0x00
    Colour,       // 32-bit 0x00BBGGRR
    Int8,
    Int16,
    Int32,
    FourInt16,    // left, top, width, height
    FourInt32,    // left, top, width, height
    Font,         // persisted standard font
    PictureBlock, // picture length, then the persisted standard picture
};

struct PropertyDefinition {
    std::uint8_t code;
    Encoding encoding;
    std::string_view name;
};

// The property codes of each element kind, in the order in which they are
// stored. The same code means different things in different kinds, so a code
// is always looked up in the table of its element's kind.
namespace FormProperty {
inline constexpr std::uint8_t Name = 0x01;
inline constexpr std::uint8_t BackColour = 0x03;
inline constexpr std::uint8_t Property19 = 0x19;
inline constexpr std::uint8_t Property42 = 0x42;
inline constexpr std::uint8_t Picture = 0x21;
inline constexpr std::uint8_t Property23 = 0x23;
inline constexpr std::uint8_t Caption = 0x24;
inline constexpr std::uint8_t ClientArea = 0x35;
}

namespace ButtonProperty {
inline constexpr std::uint8_t Caption = 0x01;
inline constexpr std::uint8_t BackColour = 0x03;
inline constexpr std::uint8_t Place = 0x04;
inline constexpr std::uint8_t TabIndex = 0x11;
inline constexpr std::uint8_t Font = 0x1D;
inline constexpr std::uint8_t Property27 = 0x27;
}

namespace TextBoxProperty {
inline constexpr std::uint8_t BackColour = 0x02;
inline constexpr std::uint8_t Place = 0x04;
inline constexpr std::uint8_t Text = 0x0B;
inline constexpr std::uint8_t TabIndex = 0x12;
inline constexpr std::uint8_t Font = 0x2E;
}

namespace MenuItemProperty {
inline constexpr std::uint8_t Caption = 0x03;
}

inline constexpr PropertyDefinition formProperties[] = {
    { FormProperty::Name, Encoding::CountedText, "string property 0x01" },
    { FormProperty::BackColour, Encoding::Colour, "back colour" },
    { FormProperty::Property19, Encoding::Int16, "form property 0x19" },
    { FormProperty::Property42, Encoding::Int8, "form property 0x42" },
    { FormProperty::Picture, Encoding::PictureBlock, "picture" },
    { FormProperty::Property23, Encoding::Int32, "form property 0x23" },
    { FormProperty::Caption, Encoding::CountedText, "string property 0x24 (caption)" },
    { FormProperty::ClientArea, Encoding::FourInt32, "client area" },
};

inline constexpr PropertyDefinition buttonProperties[] = {
    { ButtonProperty::Caption, Encoding::CountedText, "caption" },
    { ButtonProperty::BackColour, Encoding::Colour, "back colour" },
    { ButtonProperty::Place, Encoding::FourInt16, "position and size" },
    { ButtonProperty::TabIndex, Encoding::Int16, "tab index" },
    { ButtonProperty::Font, Encoding::Font, "font" },
    { ButtonProperty::Property27, Encoding::Colour, "button property 0x27" },
};

inline constexpr PropertyDefinition textBoxProperties[] = {
    { TextBoxProperty::BackColour, Encoding::Colour, "back colour" },
    { TextBoxProperty::Place, Encoding::FourInt16, "position and size" },
    { TextBoxProperty::Text, Encoding::CountedText, "text" },
    { TextBoxProperty::TabIndex, Encoding::Int16, "tab index" },
    { TextBoxProperty::Font, Encoding::Font, "font" },
};

inline constexpr PropertyDefinition menuItemProperties[] = {
    { MenuItemProperty::Caption, Encoding::CountedText, "caption" },
};

// The table of a kind; empty for a code that is no known kind.
constexpr std::span<const PropertyDefinition> propertyTable(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Form:
        return formProperties;
    case ElementKind::Button:
        return buttonProperties;
    case ElementKind::TextBox:
        return textBoxProperties;
    case ElementKind::MenuItem:
        return menuItemProperties;
    }
    return {};
}

constexpr bool isElementKind(std::uint8_t code)
{
    return code == 0x02 || code == 0x04 || code == 0x0D || code == 0x13;
}

// The kind's name, for messages; empty for a code that is no known kind.
constexpr std::string_view elementKindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Form:
        return "form";
    case ElementKind::Button:
        return "button";
    case ElementKind::TextBox:
        return "text box";
    case ElementKind::MenuItem:
        return "menu item";
    }
    return {};
}

// The element class identifier of a kind: its first field is 0x33AD4ED2 + 8 x the kind's code.
Guid elementClassIdentifier(ElementKind kind);

// The position of `code` in its kind's table, or nullopt when the kind has no such property.
constexpr std::optional<std::size_t> propertyOrder(ElementKind kind, std::uint8_t code)
{
    std::span<const PropertyDefinition> table = propertyTable(kind);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code)
            return i;
    return std::nullopt;
}

} // namespace frt
