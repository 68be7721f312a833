#pragma once

// The layout of a form description stream, written once for its reader and
// its writer.
//
//   stream header (89 bytes) | tree length (32-bit) | the form's element block
//   | for each child: link byte, child's block | closing link byte | end byte 0x04
//
// The tree length counts its own four bytes through the end byte, so the
// whole stream is 89 + tree length bytes: the size recorded for it.
//
// Link bytes. The elements of a form are flat: every child is a direct child
// of the form, in block order (the model has no nesting, so neither has the
// stream). The one rule for every shape of children, which the reader
// requires and the writer follows:
//   - before the first child: 0x05 if it is a menu item, 0x01 otherwise;
//   - before every later child: 0x03, whatever the kinds around it;
//   - closing link byte: 0x03 if the last child is a menu item, 0x02 otherwise;
//     a form without children has the closing 0x02 right after its own block.
// A 0x03 is a closing link byte exactly when it stands two bytes before the
// end of the stream; anywhere else it leads to the next child.

#include "frt/base/Record.h"
#include "frt/form/FormDescription.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace frt::stream {

inline constexpr std::array<std::uint8_t, 4> signatureBytes { 0xFF, 0xCC, 0x31, 0x00 };

// The stream header, offsets from the first byte of the stream.
namespace header {
inline constexpr std::size_t reservedSize = 36;
struct Fields {
    std::array<std::uint8_t, signatureBytes.size()> signature {};
    std::uint8_t childCount = 0;
    std::array<std::uint8_t, Guid::size> typeIdentifier {};
    std::array<std::uint8_t, Guid::size> interfaceIdentifier {};
    std::array<std::uint8_t, Guid::size> formClassIdentifier {};
    std::array<std::uint8_t, reservedSize> reserved {};

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.signature);
        field(self.childCount);
        field(self.typeIdentifier);
        field(self.interfaceIdentifier);
        field(self.formClassIdentifier);
        field(self.reserved);
    }
};
inline constexpr std::size_t signature = fieldOffset(&Fields::signature);
inline constexpr std::size_t childCount = fieldOffset(&Fields::childCount);
inline constexpr std::size_t typeIdentifier = fieldOffset(&Fields::typeIdentifier);
inline constexpr std::size_t interfaceIdentifier = fieldOffset(&Fields::interfaceIdentifier);
inline constexpr std::size_t formClassIdentifier = fieldOffset(&Fields::formClassIdentifier);
inline constexpr std::size_t reserved = fieldOffset(&Fields::reserved);
inline constexpr std::size_t size = recordSize<Fields>();
static_assert(childCount == 4 && typeIdentifier == 5 && interfaceIdentifier == 21 && formClassIdentifier == 37
    && reserved == 53 && size == 89);
} // namespace header

// The tree length follows the header; the form's block follows the tree length.
inline constexpr std::size_t treeLengthOffset = header::size;
inline constexpr std::size_t formBlockOffset = treeLengthOffset + 4;
// Sizes that the tree length counts beside the blocks: itself, the closing link byte and the end byte.
inline constexpr std::size_t treeLengthSize = 4;
inline constexpr std::size_t trailerSize = 2;

// An element block, offsets from the block's first byte. The name is counted
// text of n bytes; the kind follows its closing 0x00 at 8 + n.
namespace block {
inline constexpr std::size_t length = 0;
inline constexpr std::size_t index = 4;
inline constexpr std::size_t name = 5;
// Length, index, an empty name, kind and the 0xFF: the smallest block there is.
inline constexpr std::size_t minimumSize = 4 + 1 + 3 + 1 + 1;
} // namespace block

// Read where a property code is expected, this byte ends the property list.
inline constexpr std::uint8_t endOfProperties = 0xFF;
inline constexpr std::uint8_t endByte = 0x04;

namespace link {
inline constexpr std::uint8_t beforeFirstChild = 0x01;
inline constexpr std::uint8_t beforeFirstMenuItem = 0x05;
inline constexpr std::uint8_t betweenChildren = 0x03;
inline constexpr std::uint8_t closing = 0x02;
inline constexpr std::uint8_t closingAfterMenuItem = 0x03;
} // namespace link

// The link byte before the child at `position` (0 for the first).
constexpr std::uint8_t linkByteBefore(std::size_t position, ElementKind kind)
{
    if (position > 0)
        return link::betweenChildren;
    return kind == ElementKind::MenuItem ? link::beforeFirstMenuItem : link::beforeFirstChild;
}

// The closing link byte, given the kind of the last child if there is one.
constexpr std::uint8_t closingLinkByte(std::optional<ElementKind> lastChild)
{
    return lastChild == ElementKind::MenuItem ? link::closingAfterMenuItem : link::closing;
}

// Counted text: a 16-bit count n, n bytes, one 0x00 that n leaves out.
namespace countedText {
inline constexpr std::size_t overhead = 3;
inline constexpr std::size_t maximumLength = 0xFFFF;
inline constexpr std::uint8_t terminator = 0x00;
} // namespace countedText

// The persisted standard font, offsets from the first byte after the code:
// its fixed part, then the face name of faceLength bytes, with no 0x00.
namespace font {
struct Fields {
    std::uint8_t version = 0;
    std::uint16_t characterSet = 0;
    std::uint8_t flags = 0;
    std::uint16_t weight = 0;
    std::uint32_t size = 0; // in ten-thousandths of a point
    std::uint8_t faceLength = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.version);
        field(self.characterSet);
        field(self.flags);
        field(self.weight);
        field(self.size);
        field(self.faceLength);
    }
};
inline constexpr std::size_t version = fieldOffset(&Fields::version);
inline constexpr std::size_t characterSet = fieldOffset(&Fields::characterSet);
inline constexpr std::size_t flags = fieldOffset(&Fields::flags);
inline constexpr std::size_t weight = fieldOffset(&Fields::weight);
inline constexpr std::size_t size = fieldOffset(&Fields::size);
inline constexpr std::size_t faceLength = fieldOffset(&Fields::faceLength);
inline constexpr std::size_t face = recordSize<Fields>();
static_assert(characterSet == 1 && flags == 3 && weight == 4 && size == 6 && faceLength == 10 && face == 11);
inline constexpr std::size_t maximumFaceLength = 0xFF;
} // namespace font

// The picture block, offsets from the first byte after the code. The picture
// length counts the bytes after its own field: 8 + the picture file size.
// The picture file is a BMP file whose own size field
// (BitmapFileHeader::fileSize) must equal the picture file size.
namespace picture {
inline constexpr std::array<std::uint8_t, 4> signatureBytes { 0x6C, 0x74, 0x00, 0x00 };
struct Fields {
    std::uint32_t length = 0;
    std::array<std::uint8_t, signatureBytes.size()> signature {};
    std::uint32_t fileSize = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.length);
        field(self.signature);
        field(self.fileSize);
    }
};
inline constexpr std::size_t length = fieldOffset(&Fields::length);
inline constexpr std::size_t signature = fieldOffset(&Fields::signature);
inline constexpr std::size_t fileSize = fieldOffset(&Fields::fileSize);
inline constexpr std::size_t file = recordSize<Fields>();
inline constexpr std::size_t lengthOverhead = file - signature;
static_assert(signature == 4 && fileSize == 8 && file == 12);
} // namespace picture

inline constexpr std::size_t maximumChildren = 0xFF;

} // namespace frt::stream
