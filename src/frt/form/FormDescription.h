#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Guid.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace frt {

// The kinds of element a form description holds; the value is the kind's code.
enum class ElementKind : std::uint8_t {
    TextBox = 0x02,
    Button = 0x04,
    Form = 0x0D,
    MenuItem = 0x13,
};

// 0x00BBGGRR: red in the low byte.
struct Colour {
    std::uint32_t value = 0;
    std::uint8_t red() const { return value & 0xFF; }
    std::uint8_t green() const { return (value >> 8) & 0xFF; }
    std::uint8_t blue() const { return (value >> 16) & 0xFF; }
    bool operator==(const Colour&) const = default;
};

// Left, top, width, height in twips, stored as four 16-bit values (an element's place).
struct Rect16 {
    std::uint16_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect16&) const = default;
};

// Left, top, width, height in twips, stored as four 32-bit values (a form's client area).
struct Rect32 {
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect32&) const = default;
};

struct FontDescription {
    std::uint8_t version = 1;
    std::uint16_t characterSet = 0; // 2 the symbol set, 161 the Greek set
    std::uint8_t flags = 0;         // italic, underline, strikethrough bits
    std::uint16_t weight = 400;     // 700 is bold
    std::uint32_t size = 0;         // in ten-thousandths of a point
    std::string face;

    static constexpr std::uint16_t symbolCharacterSet = 2;
    double points() const { return size / 10000.0; }
    bool operator==(const FontDescription&) const = default;
};

// A picture file (a complete BMP file), held as a view of bytes that live
// elsewhere: in a form description stream, or in the program's data.
struct PictureView {
    Bytes file;
    bool operator==(const PictureView& other) const
    {
        return std::ranges::equal(file, other.file);
    }
};

// One decoded property value; which alternative a code holds follows from
// the property table of the element's kind.
using PropertyValue = std::variant<std::string, // counted text
    Colour, std::uint8_t, std::uint16_t, std::uint32_t, Rect16, Rect32, FontDescription, PictureView>;

struct Property {
    std::uint8_t code = 0;
    PropertyValue value;
    bool operator==(const Property&) const = default;
};

// The rest of a property list from the first code that the element's kind
// has no property for: that record's size cannot be known, so decoding stops
// there and the bytes up to the list's closing 0xFF are kept as they stand, to
// be written back unchanged. A view of bytes that live elsewhere, as a picture.
struct UndecodedProperties {
    Bytes bytes; // from the unknown code on; empty when every record was decoded
    bool empty() const { return bytes.empty(); }
    bool operator==(const UndecodedProperties& other) const { return std::ranges::equal(bytes, other.bytes); }
};

struct Element {
    std::uint8_t index = 0; // 0 for the form, 1, 2, ... for the children in stored order
    std::string name;
    ElementKind kind = ElementKind::Form;
    std::vector<Property> properties; // in stored order
    UndecodedProperties undecoded {};

    const Property* find(std::uint8_t code) const
    {
        for (const Property& property : properties)
            if (property.code == code)
                return &property;
        return nullptr;
    }

    template<typename T>
    const T* get(std::uint8_t code) const
    {
        const Property* property = find(code);
        return property ? std::get_if<T>(&property->value) : nullptr;
    }

    bool operator==(const Element&) const = default;
};

// A window's description: the form's own element, then its children in stored order.
struct FormDescription {
    Element form;
    std::vector<Element> children;
    bool operator==(const FormDescription&) const = default;
};

} // namespace frt
