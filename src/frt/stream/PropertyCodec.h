#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/ByteWriter.h"
#include "frt/base/Error.h"
#include "frt/form/PropertyTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The value encodings of a form description stream, read and written in one
// place. Readers run over one block's property list (without the 0xFF that
// ends it) with stream offsets, and keep their first failure in the reader.
namespace frt::stream {

std::string_view encodingName(Encoding encoding);

// Decimal, for offsets and lengths in error texts.
std::string dec(std::uint64_t value);

// Names a field in error texts; the text is made only when there is an error.
struct FieldName {
    enum class Of { Property, ElementName };
    Of of;
    std::uint64_t at; // where the property's code stands, or where the element's block starts
    std::uint8_t code = 0;

    std::string text() const; // "property 0x24 at 131", "name of the block at 236"
};

// Counted text, checked against the end of the reader and for its closing 0x00.
std::string readCountedText(ByteReader& reader, const FieldName& field);

// The value of one property record; `codeOffset` is where its code stands.
PropertyValue readValue(ByteReader& reader, Encoding encoding, std::uint8_t code, std::uint64_t codeOffset);

// The stored size of a value and whether the format can hold it: the value
// must hold the encoding's type, texts and the picture within their limits.
// `what` names the property in errors, `at` is where it would be written.
Result<std::size_t> countedTextSize(std::string_view text, std::string_view what, std::uint64_t at);
Result<std::size_t> valueSize(Encoding encoding, const PropertyValue& value, std::string_view what, std::uint64_t at);

void writeCountedText(ByteWriter& writer, std::string_view text);
// Writes a value that valueSize accepted.
void writeValue(ByteWriter& writer, Encoding encoding, const PropertyValue& value);

} // namespace frt::stream
