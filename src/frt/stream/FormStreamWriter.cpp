/*
 * Turns a form's description into the bytes of its stream in two passes. The first plans the
 * blocks in order, checking each element and adding up its length; the second writes header, tree
 * length, blocks and trailer into a buffer of the final size. The split is needed because lengths
 * are stored ahead of the bytes they count. Failures are returned from the first pass only, so the
 * sizes it computes must agree with what the second writes.
 */
#include "frt/stream/FormStream.h"

#include "frt/form/PropertyTables.h"
#include "frt/stream/PropertyCodec.h"
#include "frt/stream/StreamLayout.h"

#include <algorithm>
#include <limits>

namespace frt {

using namespace stream;

namespace {

// Both pointers are borrowed: `definition` points into the kind's table, so comparing two of them
// compares their places there, and `property` points into the caller's description, which must
// outlive the plan.
struct PlannedProperty {
    const PropertyDefinition* definition;
    const Property* property;
};

// One element block, laid out before anything is written, so that every
// length is known and the stream is written once into a buffer of its size.
struct PlannedBlock {
    const Element* element = nullptr;
    std::uint8_t index = 0;
    std::vector<PlannedProperty> properties; // in the order of the kind's table
    // Counts from the length field to the closing 0xFF, both included. It has 64 bits so that an
    // oversized block shows up as such and does not wrap around.
    std::uint64_t length = 0;
};

std::string elementText(const Element& element, std::uint64_t q)
{
    return "element \"" + element.name + "\" (block at " + dec(q) + ")";
}

// Undecoded bytes are written back as they were read: they must start with a code that the reader stops at again,
// one that the kind's table does not hold and that does not end the list.
Result<void> checkUndecoded(const Element& element, const std::string& what, std::uint64_t at)
{
    if (element.undecoded.empty())
        return {};
    // Only the first byte needs a test: a reader that stops at it keeps what follows, up to the
    // block's last byte, without looking at it.
    const std::uint8_t code = element.undecoded.bytes.front();
    const std::string rule = "; they start with a code that the " + std::string(elementKindName(element.kind))
        + "'s property table does not hold";
    if (code == endOfProperties)
        return fail(what + ": its undecoded properties start with " + hex(code, 2) + ", which ends the property list"
                + rule,
            at);
    if (std::optional<std::size_t> order = propertyOrder(element.kind, code))
        return fail(what + ": its undecoded properties start with " + hex(code, 2) + ", the "
                + std::string(propertyTable(element.kind)[*order].name) + ", which a reader decodes" + rule,
            at);
    return {};
}

// `index` is the one the block must carry, `q` where it will start.
Result<PlannedBlock> planBlock(const Element& element, std::uint8_t index, std::uint64_t q)
{
    std::string what = elementText(element, q);
    // The index is not assigned here but compared, so a description whose children were reordered
    // or removed must be renumbered before it is written.
    if (element.index != index)
        return fail(what + " has index " + dec(element.index) + "; it stands where index " + dec(index) + " belongs",
            q + block::index);
    Result<std::size_t> nameSize = countedTextSize(element.name, "name of " + what, q + block::name);
    if (!nameSize)
        return nameSize.failure();
    std::uint64_t kindAt = q + block::name + *nameSize;
    std::uint8_t kindCode = static_cast<std::uint8_t>(element.kind);
    // Tested before the kind is used to look up its name and its property table.
    if (!isElementKind(kindCode))
        return fail(what + " has element kind " + hex(kindCode, 2) + ", which is not a known kind", kindAt);
    std::string_view kindName = elementKindName(element.kind);

    PlannedBlock plan;
    plan.element = &element;
    plan.index = index;
    std::span<const PropertyDefinition> table = propertyTable(element.kind);
    for (const Property& property : element.properties) {
        std::optional<std::size_t> order = propertyOrder(element.kind, property.code);
        if (!order)
            return fail(what + ": property code " + hex(property.code, 2) + " is not in the " + std::string(kindName)
                    + "'s property table",
                kindAt);
        plan.properties.push_back({ &table[*order], &property });
    }
    // Stored in the order of the kind's table, which is not the order of the codes.
    std::stable_sort(plan.properties.begin(), plan.properties.end(),
        [](const PlannedProperty& a, const PlannedProperty& b) { return a.definition < b.definition; });
    // Two settings of one property share a definition and are neighbours after the sort, so
    // comparing neighbours finds them. The reader would refuse the repeated code.
    auto twice = std::adjacent_find(plan.properties.begin(), plan.properties.end(),
        [](const PlannedProperty& a, const PlannedProperty& b) { return a.definition == b.definition; });
    if (twice != plan.properties.end())
        return fail(what + ": property " + hex(twice->definition->code, 2) + " is set twice", kindAt);

    std::uint64_t at = kindAt + 1;
    for (const PlannedProperty& planned : plan.properties) {
        Result<std::size_t> size = valueSize(planned.definition->encoding, planned.property->value,
            what + ", property " + hex(planned.definition->code, 2) + " (" + std::string(planned.definition->name) + ")", at);
        if (!size)
            return size.failure();
        // One byte for the code, then the value.
        at += 1 + *size;
    }
    if (Result<void> undecoded = checkUndecoded(element, what, at); !undecoded)
        return undecoded.failure();
    at += element.undecoded.bytes.size();
    // The added 1 is the closing 0xFF. A block at 100 whose contents end before 140 has length 41,
    // and its last byte is at 140, where the reader looks for it.
    plan.length = at + 1 - q;
    return plan;
}

void writeBlock(ByteWriter& writer, const PlannedBlock& plan)
{
    // The narrowing loses nothing, because writeFormStream refuses a stream past 32 bits before it
    // writes, and no block is longer than its stream.
    writer.u32(static_cast<std::uint32_t>(plan.length));
    writer.u8(plan.index);
    writeCountedText(writer, plan.element->name);
    writer.u8(static_cast<std::uint8_t>(plan.element->kind));
    for (const PlannedProperty& planned : plan.properties) {
        writer.u8(planned.definition->code);
        writeValue(writer, planned.definition->encoding, planned.property->value);
    }
    // These come after the decoded properties because a reader stops decoding at their first code;
    // a property behind them would be lost among the undecoded bytes.
    writer.bytes(plan.element->undecoded.bytes);
    writer.u8(endOfProperties);
}

} // namespace

Result<std::vector<std::uint8_t>> writeFormStream(
    const FormDescription& description, const Guid& typeIdentifier, const Guid& interfaceIdentifier)
{
    const std::vector<Element>& children = description.children;
    // This bound comes first because the child count and each index are cast to a single byte
    // further down.
    if (children.size() > maximumChildren)
        return fail("a form of " + dec(children.size()) + " children; a stream holds at most "
                + dec(maximumChildren),
            header::childCount);
    if (description.form.kind != ElementKind::Form)
        return fail(elementText(description.form, formBlockOffset) + " is the form's own element but of kind "
                + hex(static_cast<std::uint8_t>(description.form.kind), 2) + ", not " + hex(static_cast<std::uint8_t>(ElementKind::Form), 2)
                + " (" + std::string(elementKindName(ElementKind::Form)) + ")",
            formBlockOffset);

    // Lay out every block first.
    std::vector<PlannedBlock> blocks;
    blocks.reserve(children.size() + 1);
    std::uint64_t at = formBlockOffset;
    // `i` is also the block's index: 0 is the form, and children[0] gets index 1. Hence the `<=`,
    // which makes one round more than there are children.
    for (std::size_t i = 0; i <= children.size(); ++i) {
        const Element& element = i == 0 ? description.form : children[i - 1];
        if (i > 0) {
            at += 1; // the link byte
            if (element.kind == ElementKind::Form)
                return fail(elementText(element, at) + " is a child of kind form; only the form's own element is",
                    at);
        }
        Result<PlannedBlock> plan = planBlock(element, static_cast<std::uint8_t>(i), at);
        if (!plan)
            return plan.failure();
        at += plan->length;
        blocks.push_back(std::move(*plan));
    }
    const std::uint64_t streamSize = at + trailerSize;
    // Tested on the 64-bit sum before the buffer is made; the casts of the tree length and the
    // block lengths rely on it.
    if (streamSize > std::numeric_limits<std::uint32_t>::max())
        return fail("a stream of " + dec(streamSize) + " bytes does not fit a 32-bit tree length and recorded size",
            treeLengthOffset);

    ByteWriter writer(static_cast<std::size_t>(streamSize));
    writeRecord(writer, header::Fields {
        .signature = signatureBytes,
        .childCount = static_cast<std::uint8_t>(children.size()),
        .typeIdentifier = typeIdentifier.bytes,
        .interfaceIdentifier = interfaceIdentifier.bytes,
        .formClassIdentifier = elementClassIdentifier(ElementKind::Form).bytes,
    });
    // The counterpart of the reader's checkTreeLength, which adds `header::size` back and expects
    // the recorded size.
    writer.u32(static_cast<std::uint32_t>(streamSize - header::size));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The form's block has no link byte before it. linkByteBefore counts children from 0, so
        // block 1, the first child, is position 0.
        if (i > 0)
            writer.u8(linkByteBefore(i - 1, blocks[i].element->kind));
        writeBlock(writer, blocks[i]);
    }
    std::optional<ElementKind> lastKind;
    if (!children.empty())
        lastKind = children.back().kind;
    writer.u8(closingLinkByte(lastKind));
    writer.u8(endByte);
    return writer.take();
}

} // namespace frt
