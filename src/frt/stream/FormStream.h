#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/base/Guid.h"
#include "frt/form/FormDescription.h"

#include <cstdint>
#include <vector>

// Form description streams: the stored form of one window's description
// (layout and link-byte rule: StreamLayout.h).
namespace frt {

struct StreamHeader {
    std::uint8_t childCount = 0;
    Guid typeIdentifier;      // the form's own type identifier
    Guid interfaceIdentifier; // the form's own interface identifier
    Guid formClassIdentifier; // the form kind's element class identifier
};

struct DecodedStream {
    StreamHeader header;
    FormDescription description;
};

// Reads the stream whose size is recorded as `recordedSize` from the start of
// `stream` (which may run on past it). Every invariant of the format is
// checked; a failure names the broken rule and the stream offset. A property
// code that the element's kind does not hold ends the decoding of that
// element: the block length still leads on, and the rest of its property list
// is kept as the element's undecoded properties. Neither the picture nor the
// undecoded properties are copied: they are views into `stream`.
Result<DecodedStream> readFormStream(Bytes stream, std::uint32_t recordedSize);

// Writes the stream of `description`. The children are numbered 1, 2, ... in
// order and their properties stored in the order of their kind's table, then
// each element's undecoded properties as they were read.
// Fails on what the format cannot hold: a property its kind lacks, undecoded
// properties that a reader would decode (their first code in the kind's table), a value of
// the wrong type, more than 255 children, over-long texts or lengths past 32
// bits, a picture whose BMP size field is not its size. The size to record
// for the stream is the result's size.
Result<std::vector<std::uint8_t>> writeFormStream(
    const FormDescription& description, const Guid& typeIdentifier, const Guid& interfaceIdentifier);

} // namespace frt
