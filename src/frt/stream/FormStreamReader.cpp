#include "frt/stream/FormStream.h"

#include "frt/form/PropertyTables.h"
#include "frt/stream/PropertyCodec.h"
#include "frt/stream/StreamLayout.h"

#include <algorithm>
#include <optional>

namespace frt {

using namespace stream;

namespace {

struct ReadBlock {
    Element element;
    std::size_t kindOffset = 0;
    std::size_t end = 0; // the offset of the link byte after the block
};

std::string blockText(std::size_t q) { return "block at " + dec(q); }

// One element block at q, which must end (with the link byte after it) no later than `limit`, the closing link
// byte. The property list is read through a reader that ends before the block's last byte, the 0xFF: no value
// can run into it, and an 0xFF inside a value is never taken for the end of the list.
Result<ReadBlock> readBlock(Bytes stream, std::size_t q, std::size_t limit)
{
    if (q >= limit)
        return fail(blockText(q) + ": starts at or past the closing link byte at " + dec(limit), q);
    std::optional<std::uint32_t> length = readU32At(stream, q);
    if (!length)
        return fail(blockText(q) + ": its length field runs past the end of the stream at " + dec(stream.size()), q);
    if (*length < block::minimumSize)
        return fail(blockText(q) + ": length " + dec(*length) + " is less than the " + dec(block::minimumSize)
                + " bytes of the smallest block",
            q + block::length);
    if (*length > limit - q)
        return fail(blockText(q) + ": length " + dec(*length) + " runs past the closing link byte at " + dec(limit),
            q + block::length);
    std::size_t last = q + *length - 1;
    if (stream[last] != endOfProperties)
        return fail(blockText(q) + ": last byte " + hex(stream[last], 2) + " at " + dec(last) + " is not 0xFF", last);

    ByteReader reader(stream.subspan(q, *length - 1), q);
    reader.skip(block::index);
    ReadBlock result;
    result.end = last + 1;
    result.element.index = reader.u8();
    result.element.name = readCountedText(reader, FieldName { FieldName::Of::ElementName, q });
    if (!reader.ok())
        return Failure { *reader.error() };
    result.kindOffset = static_cast<std::size_t>(reader.offset());
    if (reader.atEnd())
        return fail(blockText(q) + ": no element kind after the name, at " + dec(result.kindOffset),
            result.kindOffset);
    std::uint8_t kindCode = reader.u8();
    if (!isElementKind(kindCode))
        return fail(blockText(q) + ": element kind " + hex(kindCode, 2) + " at " + dec(result.kindOffset)
                + " is not a known kind",
            result.kindOffset);
    ElementKind kind = static_cast<ElementKind>(kindCode);
    result.element.kind = kind;

    std::span<const PropertyDefinition> table = propertyTable(kind);
    std::optional<std::size_t> previousOrder;
    result.element.properties.reserve(table.size()); // each code stands at most once
    while (reader.ok() && !reader.atEnd()) {
        std::uint64_t codeAt = reader.offset();
        std::uint8_t code = reader.u8();
        if (code == endOfProperties)
            return fail(blockText(q) + ": 0xFF at " + dec(codeAt) + " ends the property list before the block's last byte at "
                    + dec(last),
                codeAt);
        std::optional<std::size_t> order = propertyOrder(kind, code);
        if (!order)
            return fail(blockText(q) + ": property code " + hex(code, 2) + " at " + dec(codeAt) + " is not in the "
                    + std::string(elementKindName(kind)) + "'s property table",
                codeAt);
        if (previousOrder && *order <= *previousOrder)
            return fail(blockText(q) + ": property " + hex(code, 2) + " at " + dec(codeAt) + " stands after property "
                    + hex(table[*previousOrder].code, 2) + "; a " + std::string(elementKindName(kind))
                    + "'s properties are stored once each, in the order of its table",
                codeAt);
        previousOrder = order;
        PropertyValue value = readValue(reader, table[*order].encoding, code, codeAt);
        if (reader.ok())
            result.element.properties.push_back(Property { code, std::move(value) });
    }
    if (!reader.ok())
        return Failure { *reader.error() };
    return result;
}

std::string linkRule(std::size_t position, std::optional<ElementKind> kind)
{
    if (position > 0)
        return "before a later child it is 0x03";
    if (!kind)
        return "before the first child it is 0x01 or 0x05";
    return kind == ElementKind::MenuItem ? "before a first child that is a menu item it is 0x05"
                                         : "before a first child that is not a menu item it is 0x01";
}

std::string closingRule(std::optional<ElementKind> lastChild)
{
    if (!lastChild)
        return "with no children it is 0x02";
    return lastChild == ElementKind::MenuItem ? "after a last child that is a menu item it is 0x03"
                                              : "after a last child that is not a menu item it is 0x02";
}

std::string hexBytes(Bytes bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += (text.empty() ? "" : " ") + hex(byte, 2).substr(2);
    return text;
}

} // namespace

Result<DecodedStream> readFormStream(Bytes input, std::uint32_t recordedSize)
{
    if (recordedSize > input.size())
        return fail("recorded size " + dec(recordedSize) + " runs past the " + dec(input.size()) + " bytes given",
            input.size());
    Bytes stream = input.first(recordedSize);
    if (stream.size() < formBlockOffset)
        return fail("stream of " + dec(stream.size()) + " bytes is shorter than its header and tree length ("
                + dec(formBlockOffset) + " bytes)",
            stream.size());

    // Step 1: the header.
    DecodedStream decoded;
    ByteReader reader(stream);
    Bytes signature = reader.bytes(signatureBytes.size());
    if (!std::equal(signature.begin(), signature.end(), signatureBytes.begin()))
        return fail("signature " + hexBytes(signature) + " at 0 is not FF CC 31 00", header::signature);
    decoded.header.childCount = reader.u8();
    decoded.header.typeIdentifier = Guid::read(reader);
    decoded.header.interfaceIdentifier = Guid::read(reader);
    decoded.header.formClassIdentifier = Guid::read(reader);
    const Guid formClass = elementClassIdentifier(ElementKind::Form);
    if (decoded.header.formClassIdentifier != formClass)
        return fail("form class identifier " + decoded.header.formClassIdentifier.toString() + " at "
                + dec(header::formClassIdentifier) + " is not the form kind's " + formClass.toString(),
            header::formClassIdentifier);
    for (std::size_t at = header::reserved; at < header::reserved + header::reservedSize; ++at)
        if (stream[at] != 0)
            return fail("reserved byte at " + dec(at) + " is " + hex(stream[at], 2) + ", not 0", at);

    // Step 2: the tree length against the recorded size.
    std::uint32_t treeLength = *readU32At(stream, treeLengthOffset);
    if (std::uint64_t { header::size } + treeLength != recordedSize)
        return fail("tree length " + dec(treeLength) + " at " + dec(treeLengthOffset)
                + " does not match the recorded size " + dec(recordedSize) + ": 89 + "
                + dec(treeLength) + " is " + dec(std::uint64_t { header::size } + treeLength),
            treeLengthOffset);
    const std::size_t closingAt = stream.size() - trailerSize;
    const std::size_t endAt = stream.size() - 1;

    // Step 3: the form's block.
    Result<ReadBlock> form = readBlock(stream, formBlockOffset, closingAt);
    if (!form)
        return form.failure();
    if (form->element.index != 0)
        return fail("the form's " + blockText(formBlockOffset) + " has index " + dec(form->element.index) + " at "
                + dec(formBlockOffset + block::index) + ", not 0",
            formBlockOffset + block::index);
    if (form->element.kind != ElementKind::Form)
        return fail("the form's " + blockText(formBlockOffset) + " has element kind "
                + hex(static_cast<std::uint8_t>(form->element.kind), 2) + " at " + dec(form->kindOffset)
                + ", not 0x0D (form)",
            form->kindOffset);
    decoded.description.form = std::move(form->element);

    // Steps 4 and 5: the children, each behind its link byte, up to the closing link byte.
    std::vector<Element>& children = decoded.description.children;
    children.reserve(decoded.header.childCount);
    std::size_t p = form->end;
    while (p != closingAt) {
        std::uint8_t linkByte = stream[p];
        std::size_t position = children.size();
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
        if (linkByte != linkByteBefore(position, kind))
            return fail("link byte at " + dec(p) + " is " + hex(linkByte, 2) + "; " + linkRule(position, kind), p);
        if (kind == ElementKind::Form)
            return fail("child " + blockText(q) + " has element kind 0x0D (form) at " + dec(child->kindOffset)
                    + "; only the form's own block has it",
                child->kindOffset);
        if (child->element.index != position + 1)
            return fail("child " + blockText(q) + " has index " + dec(child->element.index) + " at "
                    + dec(q + block::index) + "; child number " + dec(position + 1) + " has index "
                    + dec(position + 1),
                q + block::index);
        p = child->end;
        children.push_back(std::move(child->element));
    }
    std::optional<ElementKind> lastKind;
    if (!children.empty())
        lastKind = children.back().kind;
    if (stream[closingAt] != closingLinkByte(lastKind))
        return fail("closing link byte at " + dec(closingAt) + " is " + hex(stream[closingAt], 2) + "; "
                + closingRule(lastKind),
            closingAt);
    if (stream[endAt] != endByte)
        return fail("end byte at " + dec(endAt) + " is " + hex(stream[endAt], 2) + ", not 0x04", endAt);
    if (decoded.header.childCount != children.size())
        return fail("child count " + dec(decoded.header.childCount) + " at " + dec(header::childCount)
                + " does not match the " + dec(children.size()) + " child blocks",
            header::childCount);
    return decoded;
}

} // namespace frt
