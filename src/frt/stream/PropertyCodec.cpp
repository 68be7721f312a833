/*
 * Turns typed property values into stream bytes and back. Reading goes through readValue, which
 * picks the field reads by encoding; need confirms that the bytes are there before they are taken,
 * and a failure stays in the reader, so callers test the reader and not the returned value.
 * Writing takes two steps: valueSize checks the value and gives its stored size, then writeValue
 * puts the bytes out without checking limits again. Both directions and the size calculation must
 * agree on the layout, so a change to one encoding touches all three switches.
 */
#include "frt/stream/PropertyCodec.h"

#include "frt/base/BitmapLayout.h"
#include "frt/stream/StreamLayout.h"

#include <algorithm>
#include <limits>

namespace frt::stream {

// The picture reader takes its fields one after another, checking each; this
// ties that order to the named offsets.
static_assert(picture::signature == picture::length + 4 && picture::fileSize == picture::signature + 4
    && picture::file == picture::fileSize + 4);

namespace {

// The stream offset of the reader's first byte: at offset 131 and position 31 it is 100. Error
// texts use it to give places in the whole stream.
std::uint64_t readerBase(const ByteReader& reader) { return reader.offset() - reader.position(); }
std::uint64_t readerEnd(const ByteReader& reader) { return readerBase(reader) + reader.size(); }

// Fails with a precise text unless `count` more bytes stand before the end of
// the list. `what` makes the field's description, only when it is needed.
template<typename Describe>
bool need(ByteReader& reader, std::uint64_t count, Describe what)
{
    // After an earlier failure this returns false without a new text, so the first error is the
    // one reported.
    if (!reader.ok())
        return false;
    // Comparing with what is left, not adding to the position, means that a huge count from the
    // stream cannot wrap around.
    if (count <= reader.remaining())
        return true;
    reader.fail(what() + " runs past the property list of the block at "
        + dec(readerBase(reader)) + ": " + dec(count) + " bytes needed at " + dec(reader.offset()) + ", "
        + dec(reader.remaining()) + " left before " + dec(readerEnd(reader)));
    return false;
}


// Returns `size` unchanged when the value holds a T. Encodings of variable size call this with 0
// only after their own std::get_if has found no T, so there it serves just to make the error.
template<typename T>
Result<std::size_t> requireType(
    const PropertyValue& value, Encoding encoding, std::size_t size, std::string_view what, std::uint64_t at)
{
    if (!std::holds_alternative<T>(value))
        return fail(std::string(what) + " holds a value of another type than its encoding, "
                + std::string(encodingName(encoding)),
            at);
    return size;
}

// Reads the 11-byte fixed part, then as many face bytes as its last byte says: a face length of 8
// makes 19 bytes in all. If the face name is cut short, the fixed fields come back filled with an
// empty face, and only the reader tells of the failure.
FontDescription readFont(ByteReader& reader, const FieldName& field)
{
    FontDescription font;
    if (!need(reader, font::face, [&] { return field.text(); }))
        return font;
    const auto fixed = readRecord<font::Fields>(reader);
    font.version = fixed.version;
    font.characterSet = fixed.characterSet;
    font.flags = fixed.flags;
    font.weight = fixed.weight;
    font.size = fixed.size;
    const std::uint8_t faceLength = fixed.faceLength;
    if (need(reader, faceLength, [&] { return field.text() + ", face name of " + dec(faceLength) + " bytes,"; }))
        font.face = std::string(reader.text(faceLength));
    return font;
}

// The picture file is handed on as a view; its pixel rows are never looked at.
PictureView readPicture(ByteReader& reader, const FieldName& field)
{
    // Kept before anything is read, because the later error texts and offsets are worked out from
    // the start of the block.
    std::uint64_t lengthAt = reader.offset();
    // Covers all 12 fixed bytes at once, so the signature and file size below need no check of
    // their own, even when the stored length is too small to include them.
    if (!need(reader, picture::file, [&] { return field.text(); }))
        return {};
    std::uint32_t length = reader.u32();
    // The length counts from just after its own field. With a length of 108, 108 bytes must be
    // left here: 8 for signature and file size, 100 for the file.
    if (!need(reader, length,
            [&] { return field.text() + ", picture length " + dec(length) + " at " + dec(lengthAt) + ","; }))
        return {};
    Bytes signature = reader.bytes(picture::signatureBytes.size());
    if (!std::equal(signature.begin(), signature.end(), picture::signatureBytes.begin())) {
        reader.failAt(field.text() + ": picture signature at " + dec(lengthAt + picture::signature)
                + " is not " + hexBytes(picture::signatureBytes),
            lengthAt + picture::signature);
        return {};
    }
    std::uint32_t fileSize = reader.u32();
    // Together with the check of `length` above, this equality proves that fileSize bytes are left
    // for the read below. The sum is made in 64 bits: in 32 bits a file size of 0xFFFFFFFC plus 8
    // would wrap to 4 and could match a false length.
    if (std::uint64_t { length } != std::uint64_t { fileSize } + picture::lengthOverhead) {
        reader.failAt(field.text() + ": picture length " + dec(length) + " at " + dec(lengthAt)
                + " is not " + dec(picture::lengthOverhead) + " + the picture file size " + dec(fileSize),
            lengthAt);
        return {};
    }
    std::uint64_t fileAt = reader.offset();
    PictureView view { reader.bytes(fileSize) };
    // Empty when the file is too short to contain the field, a file of 0 bytes included.
    std::optional<std::uint32_t> ownSize = readU32At(view.file, BitmapFileHeader::fileSize);
    if (!ownSize) {
        reader.failAt(field.text() + ": the picture file of " + dec(fileSize) + " bytes at " + dec(fileAt)
                + " has no BMP file size field",
            fileAt);
        return {};
    }
    if (*ownSize != fileSize) {
        reader.failAt(field.text() + ": picture file size " + dec(fileSize) + " at "
                + dec(lengthAt + picture::fileSize) + " differs from the BMP's own file size " + dec(*ownSize)
                + " at " + dec(fileAt + BitmapFileHeader::fileSize),
            fileAt + BitmapFileHeader::fileSize);
        return {};
    }
    return view;
}

} // namespace

std::string dec(std::uint64_t value) { return std::to_string(value); }

std::string_view encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::CountedText:
        return "counted text";
    case Encoding::Colour:
        return "colour";
    case Encoding::Int8:
        return "8-bit integer";
    case Encoding::Int16:
        return "16-bit integer";
    case Encoding::Int32:
        return "32-bit integer";
    case Encoding::FourInt16:
        return "four 16-bit integers";
    case Encoding::FourInt32:
        return "four 32-bit integers";
    case Encoding::Font:
        return "font description";
    case Encoding::PictureBlock:
        return "picture block";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "unknown encoding";
}

// An element name is placed by its block's offset alone; `code` counts only for a property.
std::string FieldName::text() const
{
    if (of == Of::ElementName)
        return "name of the block at " + dec(at);
    return "property " + hex(code, 2) + " at " + dec(at);
}

// Takes the count, the text and the closing byte, so "abc" uses 2 + 3 + 1 = 6 bytes.
std::string readCountedText(ByteReader& reader, const FieldName& field)
{
    if (!need(reader, 2, [&] { return field.text(); }))
        return {};
    std::uint16_t length = reader.u16();
    // The 1 is for the closing byte. Widened first, the largest count gives 65536 and not 0.
    if (!need(reader, std::uint64_t { length } + 1,
            [&] { return field.text() + ", counted text of " + dec(length) + " bytes,"; }))
        return {};
    std::string text(reader.text(length));
    std::uint64_t terminatorAt = reader.offset();
    std::uint8_t terminator = reader.u8();
    // The text is still returned after this failure, so a filled string does not mean success.
    if (terminator != countedText::terminator)
        reader.failAt(field.text() + ": byte " + hex(terminator, 2) + " at "
                + dec(terminatorAt) + " after its " + dec(length) + " bytes of text is not 0x00",
            terminatorAt);
    return text;
}

// On failure the result is a default or partly filled value, which can look like a real one; check
// the reader before using it.
PropertyValue readValue(ByteReader& reader, Encoding encoding, std::uint8_t code, std::uint64_t codeOffset)
{
    const FieldName field { FieldName::Of::Property, codeOffset, code };
    auto what = [&] { return field.text(); };
    switch (encoding) {
    case Encoding::CountedText:
        return readCountedText(reader, field);
    case Encoding::Colour:
        return need(reader, 4, what) ? Colour { reader.u32() } : Colour {};
    case Encoding::Int8:
        // Both arms are spelled with the same type so that the variant gets the 8-bit alternative,
        // the one valueSize and writeValue ask for. A plain 0 would make the expression an int.
        return need(reader, 1, what) ? reader.u8() : std::uint8_t {};
    case Encoding::Int16:
        return need(reader, 2, what) ? reader.u16() : std::uint16_t {};
    case Encoding::Int32:
        return need(reader, 4, what) ? reader.u32() : std::uint32_t {};
    case Encoding::FourInt16: {
        Rect16 rect;
        // One check covers all four reads, so the rectangle is either complete or left at its
        // defaults. The order of the assignments is the stream order.
        if (need(reader, 8, what)) {
            rect.left = reader.u16();
            rect.top = reader.u16();
            rect.width = reader.u16();
            rect.height = reader.u16();
        }
        return rect;
    }
    case Encoding::FourInt32: {
        Rect32 rect;
        if (need(reader, 16, what)) {
            rect.left = reader.u32();
            rect.top = reader.u32();
            rect.width = reader.u32();
            rect.height = reader.u32();
        }
        return rect;
    }
    case Encoding::Font:
        return readFont(reader, field);
    case Encoding::PictureBlock:
        return readPicture(reader, field);
    }
    reader.failAt(field.text() + " has an encoding the reader does not know", codeOffset);
    return {};
}

// The limit is the largest number the 16-bit count can hold. The result includes count and closing
// byte: 3 for an empty text, 6 for "abc".
Result<std::size_t> countedTextSize(std::string_view text, std::string_view what, std::uint64_t at)
{
    if (text.size() > countedText::maximumLength)
        return fail(std::string(what) + " is " + dec(text.size()) + " bytes long; a counted text holds at most "
                + dec(countedText::maximumLength),
            at);
    return countedText::overhead + text.size();
}

// Gives the number of bytes writeValue will write for the same value, without the property code
// before it. A new encoding needs the same size in both.
Result<std::size_t> valueSize(Encoding encoding, const PropertyValue& value, std::string_view what, std::uint64_t at)
{
    switch (encoding) {
    case Encoding::CountedText: {
        const std::string* text = std::get_if<std::string>(&value);
        if (!text)
            return requireType<std::string>(value, encoding, 0, what, at);
        return countedTextSize(*text, what, at);
    }
    case Encoding::Colour:
        return requireType<Colour>(value, encoding, 4, what, at);
    case Encoding::Int8:
        return requireType<std::uint8_t>(value, encoding, 1, what, at);
    case Encoding::Int16:
        return requireType<std::uint16_t>(value, encoding, 2, what, at);
    case Encoding::Int32:
        return requireType<std::uint32_t>(value, encoding, 4, what, at);
    case Encoding::FourInt16:
        return requireType<Rect16>(value, encoding, 8, what, at);
    case Encoding::FourInt32:
        return requireType<Rect32>(value, encoding, 16, what, at);
    case Encoding::Font: {
        const FontDescription* font = std::get_if<FontDescription>(&value);
        if (!font)
            return requireType<FontDescription>(value, encoding, 0, what, at);
        // The face length is stored in one byte, so 255 is the most that writeValue can store
        // without cutting the number.
        if (font->face.size() > font::maximumFaceLength)
            return fail(std::string(what) + ": face name of " + dec(font->face.size())
                    + " bytes; a font holds at most " + dec(font::maximumFaceLength),
                at);
        return font::face + font->face.size();
    }
    case Encoding::PictureBlock: {
        const PictureView* view = std::get_if<PictureView>(&value);
        if (!view)
            return requireType<PictureView>(value, encoding, 0, what, at);
        std::uint64_t fileSize = view->file.size();
        // The stored length is the file size plus 8, so the largest file that passes is 4294967287
        // bytes. This keeps the 32-bit casts in writeValue exact.
        if (fileSize + picture::lengthOverhead > std::numeric_limits<std::uint32_t>::max())
            return fail(std::string(what) + ": a picture file of " + dec(fileSize)
                    + " bytes does not fit a 32-bit picture length",
                at);
        std::optional<std::uint32_t> ownSize = readU32At(view->file, BitmapFileHeader::fileSize);
        // An empty optional equals no number, so a file too short to have the field is refused
        // here too. readPicture makes the same demand, so a picture refused on reading is not
        // written.
        if (ownSize != fileSize)
            return fail(std::string(what) + ": the picture file of " + dec(fileSize)
                    + " bytes is not a BMP file whose own file size field says so",
                at);
        return picture::file + view->file.size();
    }
    }
    return fail(std::string(what) + " has an encoding the writer does not know", at);
}

// The caller must have had the length accepted by countedTextSize: the cast would turn 65536 into
// a count of 0 with all the bytes still following.
void writeCountedText(ByteWriter& writer, std::string_view text)
{
    writer.u16(static_cast<std::uint16_t>(text.size()));
    writer.text(text);
    writer.u8(countedText::terminator);
}

// Call it only after valueSize has accepted the same encoding and value. A value of another type
// makes std::get throw, and an encoding outside the switch writes nothing.
void writeValue(ByteWriter& writer, Encoding encoding, const PropertyValue& value)
{
    switch (encoding) {
    case Encoding::CountedText:
        writeCountedText(writer, std::get<std::string>(value));
        return;
    case Encoding::Colour:
        writer.u32(std::get<Colour>(value).value);
        return;
    case Encoding::Int8:
        writer.u8(std::get<std::uint8_t>(value));
        return;
    case Encoding::Int16:
        writer.u16(std::get<std::uint16_t>(value));
        return;
    case Encoding::Int32:
        writer.u32(std::get<std::uint32_t>(value));
        return;
    case Encoding::FourInt16: {
        const Rect16& rect = std::get<Rect16>(value);
        // The list sets the stream order and must match the order of the reads in readValue.
        for (std::uint16_t field : { rect.left, rect.top, rect.width, rect.height })
            writer.u16(field);
        return;
    }
    case Encoding::FourInt32: {
        const Rect32& rect = std::get<Rect32>(value);
        for (std::uint32_t field : { rect.left, rect.top, rect.width, rect.height })
            writer.u32(field);
        return;
    }
    case Encoding::Font: {
        const FontDescription& font = std::get<FontDescription>(value);
        writeRecord(writer, font::Fields {
            .version = font.version,
            .characterSet = font.characterSet,
            .flags = font.flags,
            .weight = font.weight,
            .size = font.size,
            .faceLength = static_cast<std::uint8_t>(font.face.size()),
        });
        writer.text(font.face);
        return;
    }
    case Encoding::PictureBlock: {
        Bytes file = std::get<PictureView>(value).file;
        // A file of 100 bytes is written with length 108 and file size 100, which is the relation
        // readPicture checks; the block is 112 bytes in all.
        writeRecord(writer, picture::Fields {
            .length = static_cast<std::uint32_t>(file.size() + picture::lengthOverhead),
            .signature = picture::signatureBytes,
            .fileSize = static_cast<std::uint32_t>(file.size()),
        });
        writer.bytes(file); // one bulk copy of the whole file
        return;
    }
    }
}

} // namespace frt::stream
