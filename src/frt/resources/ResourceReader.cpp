/*
 * Walks a mapped image's resource directory from type to name to language, and turns the data it
 * reaches into decoded icons or version information. ResourceReader::find runs findEntry once per
 * level, each result giving the offset of the next table, and then fetches the data by its
 * address. readIconGroup uses find for the group and again for each image it lists, and leaves the
 * pixels to decodeIconImage. readVersionBlock works on plain bytes and descends a tree of nodes,
 * each held within its parent's end. The first failure stops a read and is passed up with its
 * position.
 */
#include "frt/resources/ResourceReader.h"

#include "frt/base/Utf16.h"
#include "frt/resources/IconImage.h"
#include "frt/resources/ResourceLayout.h"
#include "frt/resources/VersionBlock.h"

#include <string_view>

namespace frt {

namespace {

namespace L = ResourceLayout;

// Narrower unsigned fields widen here without loss, so an 8-bit field prints as a number and not
// as a character. A negative int would print as a huge value; the sizes passed in are checked
// ones.
std::string number(std::uint64_t value) { return std::to_string(value); }

} // namespace

// Only stores its arguments. Nothing is read until find, so a wrong directory address or size
// shows up there as a failure, not here.
ResourceReader::ResourceReader(ImageBytesAt bytesAt, std::uint32_t directoryRva, std::uint32_t directorySize)
    : m_bytesAt(std::move(bytesAt))
    , m_directoryRva(directoryRva)
    , m_directorySize(directorySize)
{
}

ResourceReader ResourceReader::overMappedImage(Bytes image, std::uint32_t directoryRva, std::uint32_t directorySize)
{
    // The lambda keeps a view of the image, not its bytes, so the mapped image must outlive the
    // reader and the data that find returns.
    return ResourceReader(
        [image](std::uint32_t rva, std::uint32_t size) -> Result<Bytes> {
            // Comparing with the room left avoids the 32-bit sum rva + size, which could wrap.
            // With an image of 0x3000 bytes, rva 0x2FF0 leaves 0x10 bytes, so a size of 0x20 is
            // refused.
            if (rva > image.size() || size > image.size() - rva)
                return fail("resources: " + number(size) + " bytes at " + hex(rva) + " lie outside the mapped image of "
                        + hex(image.size()) + " bytes",
                    atRelativeAddress(rva));
            return image.subspan(rva, size);
        },
        directoryRva, directorySize);
}

// Finds the entry `id` in the table at `table` (or, with `first`, the table's
// first id entry), checks that it leads to a subtable or to a data entry as
// the level requires, and returns its id and the offset it leads to.
Result<ResourceReader::Entry> ResourceReader::findEntry(
    Bytes directory, std::size_t table, std::uint16_t id, bool first, bool subtable) const
{
    // Offsets in the directory count from its own start; the reader's base turns them into
    // addresses relative to the image base for the errors.
    ByteReader in(directory, atRelativeAddress(m_directoryRva));
    const Position tableAt = in.at(table);
    in.seek(table);
    const auto header = readRecord<L::DirectoryTable>(in);
    const std::size_t entries = static_cast<std::size_t>(header.namedEntries) + header.idEntries;
    if (!in.ok())
        return fail("resources: directory table at " + hex(tableAt.value) + " does not fit in the directory of "
                + number(directory.size()) + " bytes",
            tableAt);
    // Checked once for named and id entries together, so the skip and the reads in the loop stay
    // inside the directory. At most 2 * 65535 entries of 8 bytes are asked for, which cannot
    // overflow.
    if (entries * L::entrySize > in.remaining())
        return fail("resources: the " + number(entries) + " entries of the table at " + hex(tableAt.value)
                + " do not fit: they need " + number(entries * L::entrySize) + " bytes, " + number(in.remaining())
                + " are left in the directory",
            in.at());
    if (header.idEntries == 0)
        return fail("resources: the table at " + hex(tableAt.value) + " has no id entries, at least 1 expected",
            in.at(table + fieldOffset(&L::DirectoryTable::idEntries)));
    // Named entries come first in a table, so the id entries start right after them.
    in.skip(header.namedEntries * L::entrySize);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < header.idEntries; ++i) {
        const Position at = in.at();
        const Position targetAt = in.at(in.position() + fieldOffset(&L::DirectoryEntry::offsetToData));
        const auto entry = readRecord<L::DirectoryEntry>(in);
        if (entry.name & L::nameIsStringFlag)
            return fail("resources: id entry " + hex(entry.name) + " is named by a string; a number is expected", at);
        if (entry.name > 0xFFFF)
            return fail("resources: entry id " + hex(entry.name) + " does not fit 16 bits", at);
        // Equal ids fail here as well as descending ones, so an id cannot match twice. The first
        // entry is exempt because `previous` starts at 0, and 0 is a valid id: it is the neutral
        // language. Entries after the match are not looked at.
        if (i > 0 && entry.name <= previous)
            return fail("resources: entry ids are not in ascending order: " + number(entry.name) + " after "
                    + number(previous),
                at);
        previous = entry.name;
        if (!first && entry.name != id)
            continue;
        // The high bit tells the two kinds of target apart: 0x80000028 is a subtable at offset 40,
        // 0x000000F8 a data entry at offset 248.
        const bool isSubtable = (entry.offsetToData & L::subtableFlag) != 0;
        if (isSubtable != subtable)
            return fail(subtable ? "resources: entry " + number(entry.name) + " leads to data where a subtable is expected"
                                 : "resources: entry " + number(entry.name)
                        + " leads to a subtable where a data entry is expected",
                targetAt);
        const std::uint32_t offset = entry.offsetToData & ~L::subtableFlag;
        const std::size_t needed = subtable ? L::tableSize : L::dataEntrySize;
        // The offset is compared first so that the subtraction cannot wrap. Only the fixed part of
        // the target is checked; a subtable's entries are checked when findEntry is called on it.
        if (offset > directory.size() || directory.size() - offset < needed)
            return fail("resources: entry leads to " + hex(offset) + ", outside the directory of "
                    + number(directory.size()) + " bytes (" + number(needed) + " bytes needed there)",
                targetAt);
        // The cast loses nothing, since ids above 0xFFFF were refused above.
        return Entry { static_cast<std::uint16_t>(entry.name), offset };
    }
    // Reached only when looking for a given id: with `first`, the first pass through the loop
    // returns, and an empty table has already failed.
    return fail("resources: no entry " + number(id) + " in the table at " + hex(tableAt.value), tableAt);
}

// Goes down three levels: the type and name must match, while the language is whichever comes
// first. The directory is fetched anew on each call, so the reader keeps no state between calls.
Result<ResourceReader::Data> ResourceReader::find(std::uint16_t type, std::uint16_t name) const
{
    Result<Bytes> directory = m_bytesAt(m_directoryRva, m_directorySize);
    if (!directory)
        return directory.failure();
    Result<Entry> typeTable = findEntry(*directory, L::rootTable, type, false, true);
    if (!typeTable)
        return typeTable.failure();
    Result<Entry> languageTable = findEntry(*directory, typeTable->offset, name, false, true);
    if (!languageTable)
        return languageTable.failure();
    // The language table's first id entry: its id is the language.
    Result<Entry> dataEntry = findEntry(*directory, languageTable->offset, 0, true, false);
    if (!dataEntry)
        return dataEntry.failure();
    // findEntry has checked that a whole data entry fits at this offset.
    ByteReader in(*directory, atRelativeAddress(m_directoryRva));
    in.seek(dataEntry->offset);
    const auto entry = readRecord<L::DataEntry>(in);
    if (!in.ok())
        return in.status().failure();
    if (entry.size == 0)
        return fail("resources: data entry of an empty resource: size 0, at least 1 byte expected",
            in.at(dataEntry->offset + fieldOffset(&L::DataEntry::size)));
    // Unlike the directory's offsets, this one is relative to the image base, so it goes to
    // m_bytesAt and may lie outside the directory. For a directory at 0x5000, data 336 bytes into
    // it is given as 0x5150.
    Result<Bytes> data = m_bytesAt(entry.offsetToData, entry.size);
    if (!data)
        return data.failure();
    // The last field is an address too: a data entry at offset 248 of a directory at 0x5000 has
    // its code page at 0x5000 + 248 + 8 = 0x5100.
    return Data { *data, entry.offsetToData, dataEntry->id, entry.codePage,
        m_directoryRva + static_cast<std::uint32_t>(dataEntry->offset + fieldOffset(&L::DataEntry::codePage)) };
}

// Checks the header first, then builds each pixel from two bitmaps: the mask decides whether it
// shows, the colour bitmap gives its index into the colour table.
Result<DecodedIcon> decodeIconImage(Bytes image, Position base)
{
    Result<IconImageHeader> header = readIconImageHeader(image, base);
    if (!header)
        return header.failure();
    const IconImageParts parts = iconImageParts(header->width, header->height, header->bitCount, header->colourCount);

    // The header reader has checked that the whole image is present.
    auto bitsAt = [&](std::size_t rowStart, int column, int bits) {
        // Pixels are packed from the high bit down. At 4 bits, column 3 starts at bit 12, so byte
        // 1 with shift 0 gives the low half; column 2 gives the high half with shift 4. This needs
        // a bit count that divides 8, so that no pixel spans two bytes; 1, 4 and 8 all do.
        const std::size_t bit = static_cast<std::size_t>(column) * static_cast<std::size_t>(bits);
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        return static_cast<std::uint32_t>(image[rowStart + bit / 8] >> shift) & ((1u << bits) - 1u);
    };
    DecodedIcon icon;
    icon.width = header->width;
    icon.height = header->height;
    icon.argb.resize(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
    for (int row = 0; row < icon.height; ++row) {
        // In an image 32 high, output row 0 comes from stored row 31. Both bitmaps are stored this
        // way, so the same row number serves mask and colours.
        const std::size_t stored = static_cast<std::size_t>(icon.height - 1 - row); // bottom-up
        for (int column = 0; column < icon.width; ++column) {
            std::uint32_t& pixel = icon.argb[static_cast<std::size_t>(row * icon.width + column)];
            // The mask goes first: the colour index of a transparent pixel is neither read nor
            // checked.
            if (bitsAt(parts.mask + stored * parts.maskRowBytes, column, 1) != 0) {
                pixel = 0;
                continue;
            }
            const std::size_t rowStart = parts.colourBitmap + stored * parts.colourRowBytes;
            const std::uint32_t index = bitsAt(rowStart, column, header->bitCount);
            // The table can be shorter than the bit count allows, so an index may fit its bits and
            // still have no entry. Without this check the lookup below would take bitmap bytes for
            // a colour.
            if (index >= header->colourCount)
                return fail("icon image: colour index " + number(index) + " outside its table of "
                        + number(header->colourCount),
                    Position { base.kind, base.value + rowStart + static_cast<std::size_t>(column * header->bitCount) / 8 });
            const std::size_t entry = parts.colourTable + index * IconImageLayout::colourEntrySize;
            // The table stores blue, green, red: the bytes 00 80 FF become 0xFFFF8000.
            pixel = 0xFF000000u | static_cast<std::uint32_t>(image[entry + 2]) << 16
                | static_cast<std::uint32_t>(image[entry + 1]) << 8 | image[entry];
        }
    }
    return icon;
}

namespace {

// Side 0 in a group entry stands for 256.
int groupSide(std::uint8_t side) { return side == 0 ? 256 : side; }

} // namespace

// Returns the icons in the group's order. One image that is absent, malformed or at odds with its
// entry fails the whole group; no partial list is returned.
Result<std::vector<DecodedIcon>> readIconGroup(const ResourceReader& resources, std::uint16_t groupName)
{
    Result<ResourceReader::Data> groupData = resources.find(L::typeIconGroup, groupName);
    if (!groupData)
        return groupData.failure();
    const Bytes group = groupData->bytes;
    ByteReader in(group, atRelativeAddress(groupData->rva));
    const auto header = readRecord<L::IconGroupHeader>(in);
    if (!in.ok())
        return in.status().failure();
    if (header.reserved != 0 || header.type != L::groupTypeIcon)
        return fail("icon group: header is reserved " + number(header.reserved) + ", type " + number(header.type)
                + "; reserved 0, type " + number(L::groupTypeIcon) + " expected",
            in.at(0));
    if (header.count == 0)
        return fail("icon group: no images, at least 1 expected", in.at(fieldOffset(&L::IconGroupHeader::count)));
    // Settled before the loop, so the entry reads there need no check of their own. Three images
    // need 42 bytes after the 6-byte header.
    if (static_cast<std::size_t>(header.count) * L::groupEntrySize > in.remaining())
        return fail("icon group: " + number(header.count) + " entries do not fit in " + number(group.size()) + " bytes",
            in.at());

    std::vector<DecodedIcon> icons;
    for (std::size_t i = 0; i < header.count; ++i) {
        const std::size_t entryStart = in.position();
        const Position at = in.at();
        const auto entry = readRecord<L::IconGroupEntry>(in);
        Result<ResourceReader::Data> image = resources.find(L::typeIcon, entry.id);
        if (!image)
            return image.failure();
        // The sizes must be equal, not just large enough. The error points at the size field
        // inside the entry, which is why the entry's start was kept before reading it.
        if (image->bytes.size() != entry.bytesInRes)
            return fail("icon group: entry gives " + number(entry.bytesInRes) + " bytes, image " + number(entry.id)
                    + " has " + number(image->bytes.size()),
                in.at(entryStart + fieldOffset(&L::IconGroupEntry::bytesInRes)));
        Result<IconImageHeader> imageHeader = readIconImageHeader(image->bytes, atRelativeAddress(image->rva));
        if (!imageHeader)
            return imageHeader.failure();
        // Sides are compared after turning a stored 0 into 256, since the image's own header gives
        // the real number.
        if (groupSide(entry.width) != imageHeader->width || groupSide(entry.height) != imageHeader->height
            || entry.bitCount != imageHeader->bitCount)
            return fail("icon group: entry gives " + number(groupSide(entry.width)) + " x " + number(groupSide(entry.height))
                    + " at " + number(entry.bitCount) + " bits, which does not agree with image " + number(entry.id)
                    + "'s " + number(imageHeader->width) + " x " + number(imageHeader->height) + " at "
                    + number(imageHeader->bitCount) + " bits",
                at);
        Result<DecodedIcon> icon = decodeIconImage(image->bytes, atRelativeAddress(image->rva));
        if (!icon)
            return icon.failure();
        icons.push_back(std::move(*icon));
    }
    return icons;
}

namespace {

namespace V = VersionLayout;

// One node of a version block: its bounds within the block, key and value.
struct VersionNode {
    // Both bounds count from the block's first byte, not from the parent node.
    std::size_t start = 0;
    std::size_t end = 0; // start + wLength
    V::NodeHeader header;
    std::u16string key;
    std::size_t valueStart = 0; // after the key and its fill
};

// Rounds up to the next node boundary, leaving aligned values alone: with 32-bit boundaries 13
// becomes 16 and 16 stays 16. Alignment counts from the block's start, so nodes must be given as
// offsets in the whole block.
std::size_t alignUp(std::size_t value) { return (value + V::nodeAlignment - 1) / V::nodeAlignment * V::nodeAlignment; }

// Reads the header and key of the node at `start` and finds where its value begins; value and
// children are left to the caller. `parentEnd` must not exceed the block's size.
Result<VersionNode> readNode(Bytes block, std::size_t start, std::size_t parentEnd, Position base)
{
    ByteReader in(block.first(parentEnd), base);
    in.seek(start);
    VersionNode node;
    node.start = start;
    node.header = readRecord<V::NodeHeader>(in);
    if (!in.ok())
        return in.status().failure();
    const std::uint16_t length = node.header.length;
    // The lower limit also keeps forEachChild moving: a length of 0 would bring it back to the
    // same node without end. The upper limit holds the node inside its parent.
    if (length < V::nodeHeaderSize || length > parentEnd - start)
        return fail("version block: wLength " + number(length) + " does not fit in its parent: "
                + number(V::nodeHeaderSize) + " to " + number(parentEnd - start) + " bytes expected",
            in.at(start));
    node.end = start + length;
    // A second reader that ends with the node, so a key without its NUL fails there and does not
    // run on into the next node.
    ByteReader key(block.first(node.end), base);
    key.seek(start + V::nodeHeaderSize);
    for (;;) {
        const std::uint16_t unit = key.u16();
        if (!key.ok())
            return fail("version block: szKey runs past its node's end at " + hex(in.at(node.end).value)
                    + " without its NUL",
                in.at(start + V::nodeHeaderSize));
        if (unit == 0)
            break;
        node.key.push_back(static_cast<char16_t>(unit));
    }
    node.valueStart = alignUp(key.position());
    // From here on valueStart is at most end, and the later subtractions of the two rely on that
    // to not wrap.
    if (node.valueStart > node.end)
        return fail("version block: the key's fill runs past its node's end at " + hex(in.at(node.end).value),
            in.at(key.position()));
    return node;
}

// The children of a node, one after another at 32-bit boundaries.
template<typename Visit>
Result<void> forEachChild(Bytes block, const VersionNode& parent, std::size_t firstChild, Position base, Visit visit)
{
    // `firstChild` is where the parent's own value ends, or its valueStart when it has none.
    std::size_t at = alignUp(firstChild);
    while (at < parent.end) {
        Result<VersionNode> child = readNode(block, at, parent.end, base);
        if (!child)
            return child.failure();
        // A failing visit stops the walk, and its failure is returned unchanged.
        if (Result<void> visited = visit(*child); !visited)
            return visited;
        // Skips the fill between siblings, which a node's length need not include. After the last
        // child this may pass the parent's end, which ends the loop just as well.
        at = alignUp(child->end);
    }
    return {};
}

// Keeps the kind of the base, so an error stays a file offset or a relative address, as the caller
// chose.
Position offsetFrom(Position base, std::size_t offset) { return { base.kind, base.value + offset }; }

// The root's value: VS_FIXEDFILEINFO with its signature.
Result<void> readFixedFileInfo(Bytes block, const VersionNode& root, Position base, VersionInfo& info)
{
    // The stated length and the room really left in the node are checked separately, as either can
    // be wrong alone. The subspan below depends on the second.
    if (root.header.valueLength != V::fixedFileInfoSize || root.end - root.valueStart < V::fixedFileInfoSize)
        return fail("version block: the root's value is " + number(root.header.valueLength) + " bytes with "
                + number(root.end - root.valueStart) + " left in the node; a VS_FIXEDFILEINFO of "
                + number(V::fixedFileInfoSize) + " bytes expected",
            offsetFrom(base, fieldOffset(&V::NodeHeader::valueLength)));
    ByteReader fixed(block.subspan(root.valueStart, V::fixedFileInfoSize), offsetFrom(base, root.valueStart));
    const auto value = readRecord<V::FixedFileInfo>(fixed);
    if (value.signature != V::signature)
        return fail("version block: VS_FIXEDFILEINFO signature is " + hex(value.signature) + ", not "
                + hex(V::signature),
            offsetFrom(base, root.valueStart));
    info.fileVersionMS = value.fileVersionMS;
    info.fileVersionLS = value.fileVersionLS;
    info.productVersionMS = value.productVersionMS;
    info.productVersionLS = value.productVersionLS;
    return {};
}

// A Translation Var's pairs, or a String's text, as far as its value runs.
Result<Bytes> nodeValue(Bytes block, const VersionNode& node, std::size_t bytes, Position base)
{
    // `bytes` comes from the caller because valueLength has two units: bytes for a Translation,
    // 16-bit units for a String.
    if (bytes > node.end - node.valueStart)
        return fail("version block: value of " + number(bytes) + " bytes runs past its node's end at "
                + hex(offsetFrom(base, node.end).value),
            offsetFrom(base, node.start + fieldOffset(&V::NodeHeader::valueLength)));
    return block.subspan(node.valueStart, bytes);
}

Result<void> readVarFileInfo(Bytes block, const VersionNode& varFileInfo, Position base, VersionInfo& info)
{
    return forEachChild(block, varFileInfo, varFileInfo.valueStart, base, [&](const VersionNode& var) -> Result<void> {
        // Other Vars are passed over without an error, and the walk goes on to the next.
        if (var.key != V::translationKey)
            return {};
        Result<Bytes> value = nodeValue(block, var, var.header.valueLength, base);
        if (!value)
            return value.failure();
        ByteReader pairs(*value, offsetFrom(base, var.valueStart));
        // A tail shorter than one pair is left unread; an empty value adds no pairs.
        while (pairs.remaining() >= recordSize<V::Translation>())
            info.translations.push_back(readRecord<V::Translation>(pairs));
        return {};
    });
}

// Two nested walks: the children of StringFileInfo are tables, the children of a table are
// Strings. The Strings of all tables go into one list, which does not record the table they came
// from.
Result<void> readStringFileInfo(Bytes block, const VersionNode& stringFileInfo, Position base, VersionInfo& info)
{
    return forEachChild(block, stringFileInfo, stringFileInfo.valueStart, base, [&](const VersionNode& table) {
        info.stringTables.push_back(utf16ToUtf8(table.key));
        return forEachChild(block, table, table.valueStart, base, [&](const VersionNode& string) -> Result<void> {
            // The length counts 16-bit units: a valueLength of 6 means 12 bytes. The count is
            // therefore even, and the loop below never meets half a unit.
            Result<Bytes> value = nodeValue(block, string, std::size_t { string.header.valueLength } * 2, base);
            if (!value)
                return value.failure();
            ByteReader units(*value, offsetFrom(base, string.valueStart));
            std::u16string text;
            while (!units.atEnd()) {
                const std::uint16_t unit = units.u16();
                // The text ends at its first NUL or, without one, at the end of the value; both
                // are accepted.
                if (unit == 0)
                    break;
                text.push_back(static_cast<char16_t>(unit));
            }
            info.strings.emplace_back(utf16ToUtf8(string.key), utf16ToUtf8(text));
            return {};
        });
    });
}

} // namespace

// Fills `info` in step with the walk but returns it only if the whole walk succeeds.
Result<VersionInfo> readVersionBlock(Bytes block, Position base)
{
    // The root has no parent, so the block's size bounds it. Bytes after the root's end are
    // ignored.
    Result<VersionNode> root = readNode(block, 0, block.size(), base);
    if (!root)
        return root.failure();
    if (root->key != V::rootKey)
        return fail("version block: root key is \"" + utf16ToUtf8(root->key) + "\", not \"" + utf16ToUtf8(V::rootKey) + "\"",
            offsetFrom(base, V::nodeHeaderSize));
    VersionInfo info;
    if (Result<void> fixed = readFixedFileInfo(block, *root, base, info); !fixed)
        return fixed.failure();
    // The root's children follow its fixed value, so the walk starts behind it; readFixedFileInfo
    // must have succeeded first, as it proves that the value is there.
    Result<void> walked = forEachChild(block, *root, root->valueStart + V::fixedFileInfoSize, base,
        [&](const VersionNode& child) -> Result<void> {
            if (child.key == V::varFileInfoKey)
                return readVarFileInfo(block, child, base, info);
            if (child.key == V::stringFileInfoKey)
                return readStringFileInfo(block, child, base, info);
            // Children with other keys are skipped, though readNode has still checked their
            // lengths and keys.
            return {};
        });
    if (!walked)
        return walked.failure();
    return info;
}

} // namespace frt
