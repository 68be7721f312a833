/*
 * Decodes a form's stream into its header, the form's own element and its children, and stops at
 * the first broken rule. Control runs from front to back: header, tree length, the form's block,
 * the child blocks behind their link bytes, then the trailer. The order matters, since the end of
 * one block is where the next link byte is looked for, and the trailer's rule depends on the last
 * child's kind. Offsets in failures count from the start of the stream, so a reader over a part of
 * it is also given the offset where that part starts.
 */
#include "frt/stream/FormStream.h"

#include "frt/form/PropertyTables.h"
#include "frt/stream/PropertyCodec.h"
#include "frt/stream/StreamLayout.h"

#include <algorithm>
#include <optional>

namespace frt {

using namespace stream;

namespace {

// A decoded block with the offsets its callers need once the block's reader is gone: one to report
// a wrong kind, one to go on to the next block.
struct ReadBlock {
    Element element;
    // Where the kind byte stands. It moves with the length of the name, so it is noted during
    // reading.
    std::size_t kindOffset = 0;
    std::size_t end = 0; // the offset of the link byte after the block
};

std::string blockText(std::size_t q) { return "block at " + dec(q); }

std::string kindText(ElementKind kind)
{
    return hex(static_cast<std::uint8_t>(kind), 2) + " (" + std::string(elementKindName(kind)) + ")";
}

// A block's bounds: its length, which must end it (with the link byte after it) no later than `limit`, the
// closing link byte, and its last byte, which must be the 0xFF that ends the property list. Returns the offset
// of that last byte.
Result<std::size_t> readBlockBounds(Bytes stream, std::size_t q, std::size_t limit)
{
    // Must come first: with q below `limit`, the subtraction `limit - q` further down cannot wrap
    // around.
    if (q >= limit)
        return fail(blockText(q) + ": starts at or past the closing link byte at " + dec(limit), q);
    ByteReader lengthField(stream.subspan(q), q);
    std::uint32_t length = lengthField.u32();
    if (!lengthField.ok())
        return fail(blockText(q) + ": its length field runs past the end of the stream at " + dec(stream.size()), q);
    // The minimum also keeps the offset of the last byte inside the block; a length of 0 would put
    // it one before q.
    if (length < block::minimumSize)
        return fail(blockText(q) + ": length " + dec(length) + " is less than the " + dec(block::minimumSize)
                + " bytes of the smallest block",
            q + block::length);
    // Compared by subtraction, because q + length could overflow a 32-bit std::size_t. With q at
    // 100 and `limit` at 150, a length of 50 is the longest allowed: the last byte is at 149 and
    // the closing link byte follows at 150.
    if (length > limit - q)
        return fail(blockText(q) + ": length " + dec(length) + " runs past the closing link byte at " + dec(limit),
            q + block::length);
    // The length counts the whole block, its own length field included, so the last byte is at q +
    // length - 1.
    std::size_t last = q + length - 1;
    if (stream[last] != endOfProperties)
        return fail(blockText(q) + ": last byte " + hex(stream[last], 2) + " at " + dec(last) + " is not "
                + hex(endOfProperties, 2),
            last);
    return last;
}

// The index, the name and the kind, from the block's index field on.
Result<ElementKind> readElementHead(ByteReader& reader, std::size_t q, ReadBlock& result)
{
    // The reader starts at q, so this skip passes over the length field, which readBlockBounds has
    // already checked.
    reader.skip(block::index);
    result.element.index = reader.u8();
    result.element.name = readCountedText(reader, FieldName { FieldName::Of::ElementName, q });
    // One check covers the skip, the index and the name, as the reader keeps its error until it is
    // asked.
    if (!reader.ok())
        return Failure { *reader.error() };
    result.kindOffset = static_cast<std::size_t>(reader.offset());
    // The reader ends before the block's final 0xFF, so a name that fills the rest of the block
    // leaves no byte for the kind. Without this test the failure would be a plain read past the
    // end.
    if (reader.atEnd())
        return fail(blockText(q) + ": no element kind after the name, at " + dec(result.kindOffset),
            result.kindOffset);
    std::uint8_t kindCode = reader.u8();
    // Tested on the raw byte, before the cast, because the property table is later chosen by this
    // value.
    if (!isElementKind(kindCode))
        return fail(blockText(q) + ": element kind " + hex(kindCode, 2) + " at " + dec(result.kindOffset)
                + " is not a known kind",
            result.kindOffset);
    result.element.kind = static_cast<ElementKind>(kindCode);
    return result.element.kind;
}

// The property records up to the block's last byte. A code that the kind's table does not hold ends the
// decoding: its value's size cannot be known, so the rest of the list is kept undecoded as it stands.
Result<void> readPropertyList(ByteReader& reader, Bytes stream, std::size_t q, std::size_t last, Element& element)
{
    const ElementKind kind = element.kind;
    std::span<const PropertyDefinition> table = propertyTable(kind);
    // Empty until the first property is read, since place 0 in the table is a valid order and
    // cannot stand for "none yet".
    std::optional<std::size_t> previousOrder;
    element.properties.reserve(table.size()); // each code stands at most once
    while (reader.ok() && !reader.atEnd()) {
        std::uint64_t codeAt = reader.offset();
        std::uint8_t code = reader.u8();
        // Tested before the table look-up, where an 0xFF that the table does not hold would pass
        // for an unknown code and be kept as undecoded bytes.
        if (code == endOfProperties)
            return fail(blockText(q) + ": " + hex(endOfProperties, 2) + " at " + dec(codeAt)
                    + " ends the property list before the block's last byte at " + dec(last),
                codeAt);
        std::optional<std::size_t> order = propertyOrder(kind, code);
        if (!order) {
            // The kept bytes start with the unknown code itself and stop before the block's last
            // byte: a code at 120 with the last byte at 130 keeps 10 bytes. They are never empty
            // here, and the writer can put them back unchanged before its own 0xFF.
            element.undecoded.bytes = stream.subspan(codeAt, last - codeAt);
            return {};
        }
        // Requiring a strictly rising place catches both repeats and wrong order. Places 0, 2, 5
        // pass; 0, 2, 2 and 0, 5, 2 both fail at the third property.
        if (previousOrder && *order <= *previousOrder)
            return fail(blockText(q) + ": property " + hex(code, 2) + " at " + dec(codeAt) + " stands after property "
                    + hex(table[*previousOrder].code, 2) + "; a " + std::string(elementKindName(kind))
                    + "'s properties are stored once each, in the order of its table",
                codeAt);
        previousOrder = order;
        // The encoding from the table decides how many bytes the value takes, and so where the
        // next code is read.
        PropertyValue value = readValue(reader, table[*order].encoding, code, codeAt);
        // A value that could not be read is not added. The reader's error also ends the loop, and
        // the status returned below carries it to the caller.
        if (reader.ok())
            element.properties.push_back(Property { code, std::move(value) });
    }
    return reader.status();
}

// One element block at q, which must end (with the link byte after it) no later than `limit`, the closing link
// byte. The property list is read through a reader that ends before the block's last byte, the 0xFF: no value
// can run into it, and an 0xFF inside a value is never taken for the end of the list.
Result<ReadBlock> readBlock(Bytes stream, std::size_t q, std::size_t limit)
{
    Result<std::size_t> last = readBlockBounds(stream, q, limit);
    if (!last)
        return last.failure();
    // Passing q as the base makes the reader's offsets count from the start of the stream, so they
    // can be reported and used in `stream.subspan` as they are.
    ByteReader reader(stream.subspan(q, *last - q), q);
    ReadBlock result;
    result.end = *last + 1;
    // The head must be read before the properties: it leaves the reader at the first property code
    // and sets the kind that selects their table.
    if (Result<ElementKind> kind = readElementHead(reader, q, result); !kind)
        return kind.failure();
    if (Result<void> properties = readPropertyList(reader, stream, q, *last, result.element); !properties)
        return properties.failure();
    return result;
}

// The wording of the link-byte rule for a failure message. `position` counts children from 0; an
// empty `kind` means that the block behind the link byte has not been read, so both bytes possible
// before a first child are named.
std::string linkRule(std::size_t position, std::optional<ElementKind> kind)
{
    if (position > 0)
        return "before a later child it is " + hex(link::betweenChildren, 2);
    if (!kind)
        return "before the first child it is " + hex(link::beforeFirstChild, 2) + " or "
            + hex(link::beforeFirstMenuItem, 2);
    return kind == ElementKind::MenuItem ? "before a first child that is a menu item it is "
            + hex(link::beforeFirstMenuItem, 2)
                                         : "before a first child that is not a menu item it is "
            + hex(link::beforeFirstChild, 2);
}

// The wording of the closing link byte's rule; an empty `lastChild` means that the form has no
// children.
std::string closingRule(std::optional<ElementKind> lastChild)
{
    if (!lastChild)
        return "with no children it is " + hex(link::closing, 2);
    return lastChild == ElementKind::MenuItem ? "after a last child that is a menu item it is "
            + hex(link::closingAfterMenuItem, 2)
                                              : "after a last child that is not a menu item it is "
            + hex(link::closing, 2);
}

// Step 1: the header: signature, child count, the three identifiers, the reserved bytes.
Result<StreamHeader> readHeader(Bytes stream)
{
    ByteReader reader(stream);
    // The reader's state is not tested here, because readFormStream has already refused a stream
    // too short for the header and the tree length. A new caller would have to keep that
    // precondition.
    const auto fields = readRecord<header::Fields>(reader);
    if (fields.signature != signatureBytes)
        return fail("signature " + hexBytes(fields.signature) + " at " + dec(header::signature) + " is not "
                + hexBytes(signatureBytes),
            header::signature);
    StreamHeader result;
    result.childCount = fields.childCount;
    result.typeIdentifier = Guid { fields.typeIdentifier };
    result.interfaceIdentifier = Guid { fields.interfaceIdentifier };
    result.formClassIdentifier = Guid { fields.formClassIdentifier };
    const Guid formClass = elementClassIdentifier(ElementKind::Form);
    if (result.formClassIdentifier != formClass)
        return fail("form class identifier " + result.formClassIdentifier.toString() + " at "
                + dec(header::formClassIdentifier) + " is not the form kind's " + formClass.toString(),
            header::formClassIdentifier);
    // Tested one by one, so that the failure gives the offset of the first byte that is not 0.
    for (std::size_t i = 0; i < fields.reserved.size(); ++i)
        if (fields.reserved[i] != 0)
            return fail("reserved byte at " + dec(header::reserved + i) + " is " + hex(fields.reserved[i], 2) + ", not 0",
                header::reserved + i);
    return result;
}

// Step 2: the tree length against the recorded size.
Result<void> checkTreeLength(Bytes stream, std::uint32_t recordedSize)
{
    ByteReader reader(stream.subspan(treeLengthOffset, treeLengthSize), treeLengthOffset);
    const std::uint32_t treeLength = reader.u32();
    // The tree length covers what lies past the first `header::size` bytes. The sum is made in 64
    // bits, so a tree length near the 32-bit limit cannot wrap around to a total that happens to
    // match.
    const std::uint64_t total = std::uint64_t { header::size } + treeLength;
    if (total != recordedSize)
        return fail("tree length " + dec(treeLength) + " at " + dec(treeLengthOffset)
                + " does not match the recorded size " + dec(recordedSize) + ": " + dec(header::size) + " + "
                + dec(treeLength) + " is " + dec(total),
            treeLengthOffset);
    return {};
}

// Step 3: the form's block, index 0 and kind form.
Result<ReadBlock> readFormBlock(Bytes stream, std::size_t closingAt)
{
    Result<ReadBlock> form = readBlock(stream, formBlockOffset, closingAt);
    if (!form)
        return form.failure();
    // Index 0 belongs to the form alone; the children are numbered from 1.
    if (form->element.index != 0)
        return fail("the form's " + blockText(formBlockOffset) + " has index " + dec(form->element.index) + " at "
                + dec(formBlockOffset + block::index) + ", not 0",
            formBlockOffset + block::index);
    if (form->element.kind != ElementKind::Form)
        return fail("the form's " + blockText(formBlockOffset) + " has element kind "
                + hex(static_cast<std::uint8_t>(form->element.kind), 2) + " at " + dec(form->kindOffset)
                + ", not " + kindText(ElementKind::Form),
            form->kindOffset);
    return form;
}

// Steps 4 and 5: the children from p, each behind its link byte, up to the closing link byte.
Result<std::vector<Element>> readChildren(Bytes stream, std::size_t p, std::size_t closingAt, std::size_t expected)
{
    std::vector<Element> children;
    // The header's child count only sizes the buffer here. It comes from a single byte, so a wrong
    // one reserves 255 places at most; checkTrailer compares it with the blocks found.
    children.reserve(expected);
    // Testing for inequality is enough, because p cannot pass `closingAt`: readBlock refuses a
    // block that would end beyond it. A form without children starts with p already there.
    while (p != closingAt) {
        std::uint8_t linkByte = stream[p];
        std::size_t position = children.size();
        // The link byte is tested twice. Before the block is read only the child's position is
        // known, so this first test refuses bytes that no kind would allow there, and the fault is
        // reported at the link byte and not inside a block misread behind it.
        bool plausible = position == 0
            ? linkByte == link::beforeFirstChild || linkByte == link::beforeFirstMenuItem
            : linkByte == link::betweenChildren;
        if (!plausible)
            return fail("link byte at " + dec(p) + " is " + hex(linkByte, 2) + "; " + linkRule(position, std::nullopt),
                p);
        std::size_t q = p + 1;
        Result<ReadBlock> child = readBlock(stream, q, closingAt);
        if (!child)
            return child.failure();
        ElementKind kind = child->element.kind;
        // The second test, now that the kind is known: a first child that is a menu item behind
        // the byte for other kinds passes the test above and fails here.
        if (linkByte != linkByteBefore(position, kind))
            return fail("link byte at " + dec(p) + " is " + hex(linkByte, 2) + "; " + linkRule(position, kind), p);
        if (kind == ElementKind::Form)
            return fail("child " + blockText(q) + " has element kind " + kindText(ElementKind::Form) + " at "
                    + dec(child->kindOffset) + "; only the form's own block has it",
                child->kindOffset);
        // The first child, at position 0, must have index 1. As the index is a single byte, a
        // 256th child cannot pass: it would need index 256.
        if (child->element.index != position + 1)
            return fail("child " + blockText(q) + " has index " + dec(child->element.index) + " at "
                    + dec(q + block::index) + "; child number " + dec(position + 1) + " has index "
                    + dec(position + 1),
                q + block::index);
        p = child->end;
        children.push_back(std::move(child->element));
    }
    return children;
}

// The closing link byte, the end byte, and the child count against the blocks read.
Result<void> checkTrailer(Bytes stream, const std::vector<Element>& children, std::uint8_t childCount)
{
    const std::size_t closingAt = stream.size() - trailerSize;
    const std::size_t endAt = stream.size() - 1;
    std::optional<ElementKind> lastKind;
    // With no children `lastKind` stays empty, which closingLinkByte takes as a case of its own.
    if (!children.empty())
        lastKind = children.back().kind;
    if (stream[closingAt] != closingLinkByte(lastKind))
        return fail("closing link byte at " + dec(closingAt) + " is " + hex(stream[closingAt], 2) + "; "
                + closingRule(lastKind),
            closingAt);
    if (stream[endAt] != endByte)
        return fail("end byte at " + dec(endAt) + " is " + hex(stream[endAt], 2) + ", not " + hex(endByte, 2), endAt);
    // The blocks were read up to the closing link byte without regard to the count, so a count too
    // low or too high is found here.
    if (childCount != children.size())
        return fail("child count " + dec(childCount) + " at " + dec(header::childCount) + " does not match the "
                + dec(children.size()) + " child blocks",
            header::childCount);
    return {};
}

} // namespace

Result<DecodedStream> readFormStream(Bytes input, std::uint32_t recordedSize)
{
    if (recordedSize > input.size())
        return fail("recorded size " + dec(recordedSize) + " runs past the " + dec(input.size()) + " bytes given",
            input.size());
    // From here on the stream ends at the recorded size. The trailer is found by counting back
    // from that end, so bytes that follow in `input` must not be part of it.
    Bytes stream = input.first(recordedSize);
    // This lets readHeader and checkTreeLength read their fields without testing the length again,
    // and keeps the subtraction of the trailer's size below from wrapping.
    if (stream.size() < formBlockOffset)
        return fail("stream of " + dec(stream.size()) + " bytes is shorter than its header and tree length ("
                + dec(formBlockOffset) + " bytes)",
            stream.size());

    DecodedStream decoded;
    Result<StreamHeader> header = readHeader(stream);
    if (!header)
        return header.failure();
    decoded.header = *header;
    if (Result<void> treeLength = checkTreeLength(stream, recordedSize); !treeLength)
        return treeLength.failure();

    // A stream that ends right after its tree length passes the size test above, but `closingAt`
    // then lies before the form's block, and readBlockBounds refuses it.
    const std::size_t closingAt = stream.size() - trailerSize;
    Result<ReadBlock> form = readFormBlock(stream, closingAt);
    if (!form)
        return form.failure();
    decoded.description.form = std::move(form->element);

    // Only the element was moved out of `form`; its `end` is still valid and is the offset of the
    // first child's link byte or, without children, of the closing one.
    Result<std::vector<Element>> children = readChildren(stream, form->end, closingAt, decoded.header.childCount);
    if (!children)
        return children.failure();
    decoded.description.children = std::move(*children);
    if (Result<void> trailer = checkTrailer(stream, decoded.description.children, decoded.header.childCount); !trailer)
        return trailer.failure();
    return decoded;
}

} // namespace frt
