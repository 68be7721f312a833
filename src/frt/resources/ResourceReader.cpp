#include "frt/resources/ResourceReader.h"

#include "frt/resources/IconImage.h"
#include "frt/resources/ResourceLayout.h"
#include "frt/resources/VersionBlock.h"

#include <string_view>

namespace frt {

namespace {

namespace L = ResourceLayout;

std::string number(std::uint64_t value) { return std::to_string(value); }

} // namespace

ResourceReader::ResourceReader(ImageBytesAt bytesAt, std::uint32_t directoryRva, std::uint32_t directorySize)
    : m_bytesAt(std::move(bytesAt))
    , m_directoryRva(directoryRva)
    , m_directorySize(directorySize)
{
}

ResourceReader ResourceReader::overMappedImage(Bytes image, std::uint32_t directoryRva, std::uint32_t directorySize)
{
    return ResourceReader(
        [image](std::uint32_t rva, std::uint32_t size) -> Result<Bytes> {
            if (rva > image.size() || size > image.size() - rva)
                return fail("resources: " + number(size) + " bytes at " + hex(rva) + " are outside the mapped image",
                    rva);
            return image.subspan(rva, size);
        },
        directoryRva, directorySize);
}

// Finds the entry `id` in the table at `table` (or, with `first`, the table's
// first id entry), checks that it leads to a subtable or to a data entry as
// the level requires, and returns the offset it leads to.
Result<std::uint32_t> ResourceReader::findEntry(
    Bytes directory, std::size_t table, std::uint16_t id, bool first, bool subtable) const
{
    const std::uint64_t rva = m_directoryRva;
    ByteReader in(directory, rva);
    in.seek(table);
    in.skip(L::tableNamedEntries);
    const std::uint16_t named = in.u16();
    const std::uint16_t ids = in.u16();
    const std::size_t entries = static_cast<std::size_t>(named) + ids;
    if (!in.ok())
        return fail("resources: directory table at " + hex(rva + table) + " does not fit in the directory", rva + table);
    if (entries * L::entrySize > in.remaining())
        return fail("resources: the " + number(entries) + " entries of the table at " + hex(rva + table)
                + " do not fit in the directory",
            rva + table + L::tableSize);
    if (ids == 0)
        return fail("resources: the table at " + hex(rva + table) + " has no id entries", rva + table + L::tableIdEntries);
    in.skip(named * L::entrySize);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < ids; ++i) {
        const std::uint64_t at = in.offset();
        const std::uint32_t name = in.u32();
        const std::uint32_t target = in.u32();
        if (name & L::nameIsStringFlag)
            return fail("resources: an id entry is named by a string", at);
        if (name > 0xFFFF)
            return fail("resources: entry id " + hex(name) + " does not fit 16 bits", at);
        if (i > 0 && name <= previous)
            return fail("resources: entry ids are not in ascending order", at);
        previous = name;
        if (!first && name != id)
            continue;
        const bool isSubtable = (target & L::subtableFlag) != 0;
        if (isSubtable != subtable)
            return fail(subtable ? "resources: entry leads to data where a subtable is expected"
                                 : "resources: entry leads to a subtable where a data entry is expected",
                at + L::entryOffset);
        const std::uint32_t offset = target & ~L::subtableFlag;
        const std::size_t needed = subtable ? L::tableSize : L::dataEntrySize;
        if (offset > directory.size() || directory.size() - offset < needed)
            return fail("resources: entry leads to " + hex(offset) + ", outside the directory", at + L::entryOffset);
        return offset;
    }
    return fail("resources: no entry " + number(id) + " in the table at " + hex(rva + table), rva + table);
}

Result<ResourceReader::Data> ResourceReader::find(std::uint16_t type, std::uint16_t name) const
{
    Result<Bytes> directory = m_bytesAt(m_directoryRva, m_directorySize);
    if (!directory)
        return directory.failure();
    Result<std::uint32_t> typeTable = findEntry(*directory, L::rootTable, type, false, true);
    if (!typeTable)
        return typeTable.failure();
    Result<std::uint32_t> languageTable = findEntry(*directory, *typeTable, name, false, true);
    if (!languageTable)
        return languageTable.failure();
    Result<std::uint32_t> dataEntry = findEntry(*directory, *languageTable, 0, true, false);
    if (!dataEntry)
        return dataEntry.failure();
    ByteReader in(*directory, m_directoryRva);
    in.seek(*dataEntry);
    const std::uint32_t dataRva = in.u32();
    const std::uint32_t size = in.u32();
    if (!in.ok())
        return Failure { *in.error() };
    if (size == 0)
        return fail("resources: data entry of an empty resource", m_directoryRva + *dataEntry + L::dataSize);
    Result<Bytes> data = m_bytesAt(dataRva, size);
    if (!data)
        return data.failure();
    return Data { *data, dataRva };
}

Result<DecodedIcon> decodeIconImage(Bytes image, std::uint64_t base)
{
    Result<IconImageHeader> header = readIconImageHeader(image, base);
    if (!header)
        return header.failure();
    const std::size_t colourRow = bitmapRowBytes(header->width, header->bitCount);
    const std::size_t maskRow = bitmapRowBytes(header->width, 1);
    const std::size_t table = IconImageLayout::colourTable;
    const std::size_t colours = table + header->colourCount * IconImageLayout::colourEntrySize;
    const std::size_t mask = colours + colourRow * static_cast<std::size_t>(header->height);

    // The header reader has checked that the whole image is present.
    auto bitsAt = [&](std::size_t rowStart, int column, int bits) {
        const std::size_t bit = static_cast<std::size_t>(column) * static_cast<std::size_t>(bits);
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        return static_cast<std::uint32_t>(image[rowStart + bit / 8] >> shift) & ((1u << bits) - 1u);
    };
    DecodedIcon icon;
    icon.width = header->width;
    icon.height = header->height;
    icon.argb.resize(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
    for (int row = 0; row < icon.height; ++row) {
        const std::size_t stored = static_cast<std::size_t>(icon.height - 1 - row); // bottom-up
        for (int column = 0; column < icon.width; ++column) {
            std::uint32_t& pixel = icon.argb[static_cast<std::size_t>(row * icon.width + column)];
            if (bitsAt(mask + stored * maskRow, column, 1) != 0) {
                pixel = 0;
                continue;
            }
            const std::size_t rowStart = colours + stored * colourRow;
            const std::uint32_t index = bitsAt(rowStart, column, header->bitCount);
            if (index >= header->colourCount)
                return fail("icon image: colour index " + number(index) + " outside its table of "
                        + number(header->colourCount),
                    base + rowStart + static_cast<std::size_t>(column * header->bitCount) / 8);
            const std::size_t entry = table + index * IconImageLayout::colourEntrySize;
            pixel = 0xFF000000u | static_cast<std::uint32_t>(image[entry + 2]) << 16
                | static_cast<std::uint32_t>(image[entry + 1]) << 8 | image[entry];
        }
    }
    return icon;
}

Result<std::vector<DecodedIcon>> readIconGroup(const ResourceReader& resources, std::uint16_t groupName)
{
    Result<ResourceReader::Data> groupData = resources.find(L::typeIconGroup, groupName);
    if (!groupData)
        return groupData.failure();
    const Bytes group = groupData->bytes;
    const std::uint64_t base = groupData->rva;
    ByteReader in(group, base);
    const std::uint16_t reserved = in.u16();
    const std::uint16_t type = in.u16();
    const std::uint16_t count = in.u16();
    if (!in.ok())
        return Failure { *in.error() };
    if (reserved != 0 || type != L::groupTypeIcon)
        return fail("icon group: header is not reserved 0, type 1", base + L::groupReserved);
    if (count == 0)
        return fail("icon group: no images", base + L::groupCount);
    if (static_cast<std::size_t>(count) * L::groupEntrySize > in.remaining())
        return fail("icon group: " + number(count) + " entries do not fit in " + number(group.size()) + " bytes",
            base + L::groupHeaderSize);

    std::vector<DecodedIcon> icons;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = in.offset();
        const int width = in.u8();
        const int height = in.u8();
        in.skip(4); // colour count, reserved, planes
        const std::uint16_t bitCount = in.u16();
        const std::uint32_t bytesInRes = in.u32();
        const std::uint16_t id = in.u16();
        Result<ResourceReader::Data> image = resources.find(L::typeIcon, id);
        if (!image)
            return image.failure();
        if (image->bytes.size() != bytesInRes)
            return fail("icon group: entry gives " + number(bytesInRes) + " bytes, image " + number(id) + " has "
                    + number(image->bytes.size()),
                at + L::groupEntryBytesInRes);
        Result<DecodedIcon> icon = decodeIconImage(image->bytes, image->rva);
        if (!icon)
            return icon.failure();
        Result<IconImageHeader> header = readIconImageHeader(image->bytes, image->rva);
        if ((width == 0 ? 256 : width) != icon->width || (height == 0 ? 256 : height) != icon->height
            || bitCount != header->bitCount)
            return fail("icon group: entry does not agree with image " + number(id) + "'s size or bit count", at);
        icons.push_back(std::move(*icon));
    }
    return icons;
}

namespace {

// One node of a version block: its bounds within the block, key and value.
struct VersionNode {
    std::size_t start = 0;
    std::size_t end = 0; // start + wLength
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::u16string key;
    std::size_t valueStart = 0; // after the key and its fill
};

std::size_t alignUp(std::size_t value) { return (value + 3) / 4 * 4; }

Result<VersionNode> readNode(Bytes block, std::size_t start, std::size_t parentEnd, std::uint64_t base)
{
    ByteReader in(block.first(parentEnd), base);
    in.seek(start);
    VersionNode node;
    node.start = start;
    const std::uint16_t length = in.u16();
    node.valueLength = in.u16();
    node.type = in.u16();
    if (!in.ok())
        return Failure { *in.error() };
    if (length < 6 || length > parentEnd - start)
        return fail("version block: wLength " + number(length) + " does not fit in its parent", base + start);
    node.end = start + length;
    ByteReader key(block.first(node.end), base);
    key.seek(start + 6);
    for (;;) {
        const std::uint16_t unit = key.u16();
        if (!key.ok())
            return fail("version block: szKey runs past its node's end", base + start + 6);
        if (unit == 0)
            break;
        node.key.push_back(static_cast<char16_t>(unit));
    }
    node.valueStart = alignUp(key.position());
    if (node.valueStart > node.end)
        return fail("version block: the key's fill runs past its node's end", base + key.position());
    return node;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t point = text[i];
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00u);
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | point >> 6));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | point >> 12));
            out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | point >> 18));
            out.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

// The children of a node, one after another at 32-bit boundaries.
template<typename Visit>
Result<void> forEachChild(Bytes block, const VersionNode& parent, std::size_t firstChild, std::uint64_t base, Visit visit)
{
    std::size_t at = alignUp(firstChild);
    while (at < parent.end) {
        Result<VersionNode> child = readNode(block, at, parent.end, base);
        if (!child)
            return child.failure();
        if (Result<void> visited = visit(*child); !visited)
            return visited;
        at = alignUp(child->end);
    }
    return {};
}

} // namespace

Result<VersionInfo> readVersionBlock(Bytes block, std::uint64_t base)
{
    namespace V = VersionLayout;
    Result<VersionNode> root = readNode(block, 0, block.size(), base);
    if (!root)
        return root.failure();
    if (root->key != u"VS_VERSION_INFO")
        return fail("version block: root key is not VS_VERSION_INFO", base + V::szKey);
    if (root->valueLength != V::fixedFileInfoSize || root->end - root->valueStart < V::fixedFileInfoSize)
        return fail("version block: no 52-byte VS_FIXEDFILEINFO", base + V::wValueLength);
    ByteReader fixed(block.subspan(root->valueStart, V::fixedFileInfoSize), base + root->valueStart);
    VersionInfo info;
    if (fixed.u32() != V::signature)
        return fail("version block: VS_FIXEDFILEINFO signature is not 0xFEEF04BD", base + root->valueStart);
    fixed.skip(4);
    info.fileVersionMS = fixed.u32();
    info.fileVersionLS = fixed.u32();
    info.productVersionMS = fixed.u32();
    info.productVersionLS = fixed.u32();

    Result<void> walked = forEachChild(block, *root, root->valueStart + V::fixedFileInfoSize, base,
        [&](const VersionNode& child) -> Result<void> {
            if (child.key != u"StringFileInfo")
                return {};
            return forEachChild(block, child, child.valueStart, base, [&](const VersionNode& table) {
                return forEachChild(block, table, table.valueStart, base, [&](const VersionNode& string) -> Result<void> {
                    const std::size_t valueBytes = static_cast<std::size_t>(string.valueLength) * 2;
                    if (valueBytes > string.end - string.valueStart)
                        return fail("version block: String value runs past its node's end", base + string.start + 2);
                    ByteReader value(block.subspan(string.valueStart, valueBytes), base + string.valueStart);
                    std::u16string text;
                    while (!value.atEnd()) {
                        const std::uint16_t unit = value.u16();
                        if (unit == 0)
                            break;
                        text.push_back(static_cast<char16_t>(unit));
                    }
                    info.strings.emplace_back(toUtf8(string.key), toUtf8(text));
                    return {};
                });
            });
        });
    if (!walked)
        return walked.failure();
    return info;
}

} // namespace frt
