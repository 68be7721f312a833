/*
 * Builds the bytes of a resource section holding a version block, an icon group and three icons.
 * buildResourceSection first makes the group from the icon images, then computes where each block
 * will lie, and last writes directory, data entries and data in one forward pass. The directory's
 * offsets are fixed by ResourceLayout, while those behind the version block depend on the lengths
 * of the contents. Output is only appended, so the writing functions must run in order of offset,
 * which expectAt checks at each structure.
 */
#include "frt/resources/ResourceSection.h"

#include "frt/base/Assert.h"
#include "frt/base/ByteWriter.h"
#include "frt/resources/IconImage.h"

#include <string>

namespace frt {

namespace {

namespace L = ResourceLayout;

// Where each data block lies in the section: the version block, the icon
// group, then the icons from the last name to the first.
struct Placement {
    std::size_t version = L::versionBlock;
    std::size_t group = 0;
    std::array<std::size_t, L::iconCount> icons {};
    std::size_t end = 0;
};

// Nothing is filled in between blocks, so each starts where the one before ends. A version block
// of 800 bytes puts the group at 336 + 800 = 1136, and a group of 48 bytes puts the last icon at
// 1184.
Placement place(const ResourceContents& contents, std::size_t groupSize)
{
    Placement at;
    at.group = at.version + contents.versionBlock.size();
    std::size_t next = at.group + groupSize;
    // Counts down from the last icon to the first; `i-- > 0` tests before decrementing, so the
    // unsigned index never wraps inside the loop.
    for (std::size_t i = L::iconCount; i-- > 0;) {
        at.icons[i] = next;
        next += contents.iconImages[i].size();
    }
    at.end = next;
    return at;
}

// Icons are stored in reverse, so icon 2 has its table at 176 and icon 0 at 176 + 2 * 24 = 224.
std::size_t iconLanguageTable(std::size_t icon) { return L::iconLanguageTables + (L::iconCount - 1 - icon) * L::oneEntryTableSize; }
std::size_t versionDataEntry() { return L::dataEntries; }
std::size_t groupDataEntry() { return L::dataEntries + L::dataEntrySize; }
// The 2 passes over the version and group entries: icon 2 is at 248 + 2 * 16 = 280, icon 0 at 312.
std::size_t iconDataEntry(std::size_t icon) { return L::dataEntries + (2 + L::iconCount - 1 - icon) * L::dataEntrySize; }

// Each structure is written where the layout puts it; a drift between the
// writing order and the layout is a fault of this writer.
void expectAt(const ByteWriter& out, std::size_t offset)
{
    FRT_ASSERT(out.size() == offset, "resource section: a structure is out of its laid-out place");
}

// A table at `offset` with its id entries: (id, target, whether the target is a subtable).
struct Entry {
    std::uint16_t id;
    std::size_t target;
    bool subtable;
};

// Entries are written in the order given, so callers must list ids in ascending order;
// ResourceReader refuses a table that is not sorted. The header fields not named here stay 0,
// among them the count of named entries.
void writeTable(ByteWriter& out, std::size_t offset, std::initializer_list<Entry> entries)
{
    expectAt(out, offset);
    writeRecord(out, L::DirectoryTable {
        .timeDateStamp = L::timeDateStamp,
        .majorVersion = L::majorVersion,
        .idEntries = static_cast<std::uint16_t>(entries.size()),
    });
    for (const Entry& entry : entries)
        writeRecord(out, L::DirectoryEntry {
            .name = entry.id,
            .offsetToData = static_cast<std::uint32_t>(entry.target) | (entry.subtable ? L::subtableFlag : 0),
        });
}

void writeDirectory(ByteWriter& out)
{
    // The entries go by ascending type, but the tables they lead to lie in another order: version,
    // group, icons. The calls below follow the tables' places.
    writeTable(out, L::rootTable, {
        { L::typeIcon, L::iconTypeTable, true },
        { L::typeIconGroup, L::iconGroupTypeTable, true },
        { L::typeVersion, L::versionTypeTable, true },
    });
    writeTable(out, L::versionTypeTable, { { L::versionName, L::versionLanguageTable, true } });
    writeTable(out, L::iconGroupTypeTable, { { L::iconGroupName, L::iconGroupLanguageTable, true } });
    static_assert(L::iconCount == 3);
    writeTable(out, L::iconTypeTable, {
        { L::firstIconName, iconLanguageTable(0), true },
        { L::firstIconName + 1, iconLanguageTable(1), true },
        { L::firstIconName + 2, iconLanguageTable(2), true },
    });
    writeTable(out, L::versionLanguageTable, { { L::languageUsEnglish, versionDataEntry(), false } });
    writeTable(out, L::iconGroupLanguageTable, { { L::languageNeutral, groupDataEntry(), false } });
    // Runs backwards because the tables' places descend with the icon number.
    for (std::size_t i = L::iconCount; i-- > 0;)
        writeTable(out, iconLanguageTable(i), { { L::languageNeutral, iconDataEntry(i), false } });
}

void writeDataEntry(ByteWriter& out, std::size_t offset, std::uint32_t rva, std::size_t size)
{
    expectAt(out, offset);
    writeRecord(out, L::DataEntry {
        .offsetToData = rva,
        .size = static_cast<std::uint32_t>(size),
        .codePage = L::codePage,
    });
}

void writeDataEntries(
    ByteWriter& out, std::uint32_t sectionRva, const Placement& at, const ResourceContents& contents, std::size_t groupSize)
{
    // Data entries hold addresses relative to the image base, unlike the directory's offsets from
    // the section's start, so the section's address is added.
    auto rva = [sectionRva](std::size_t offset) { return sectionRva + static_cast<std::uint32_t>(offset); };
    writeDataEntry(out, versionDataEntry(), rva(at.version), contents.versionBlock.size());
    writeDataEntry(out, groupDataEntry(), rva(at.group), groupSize);
    for (std::size_t i = L::iconCount; i-- > 0;)
        writeDataEntry(out, iconDataEntry(i), rva(at.icons[i]), contents.iconImages[i].size());
}

void writeDataBlocks(ByteWriter& out, const Placement& at, const ResourceContents& contents, Bytes group)
{
    expectAt(out, L::zeroFill);
    // Fills the 8 bytes from 328 to 336, between the last data entry and the version block.
    out.zeros(L::versionBlock - L::zeroFill);
    expectAt(out, at.version);
    out.bytes(contents.versionBlock);
    expectAt(out, at.group);
    out.bytes(group);
    for (std::size_t i = L::iconCount; i-- > 0;) {
        expectAt(out, at.icons[i]);
        out.bytes(contents.iconImages[i]);
    }
}

} // namespace

// Takes each entry's fields from the image's own header, so group and image agree as readIconGroup
// demands. Three images give 6 + 3 * 14 = 48 bytes.
Result<std::vector<std::uint8_t>> buildIconGroup(const std::array<std::vector<std::uint8_t>, L::iconCount>& iconImages)
{
    ByteWriter out;
    writeRecord(out, L::IconGroupHeader { .type = L::groupTypeIcon, .count = static_cast<std::uint16_t>(iconImages.size()) });
    for (std::size_t i = 0; i < iconImages.size(); ++i) {
        Result<IconImageHeader> header = readIconImageHeader(iconImages[i]);
        // The position counts from the start of that one image, so the message names the image.
        if (!header)
            return fail("icon group: image " + std::to_string(L::firstIconName + i) + ": " + header.error().what,
                header.error().position());
        // The header reader accepts bytes after the mask; here they are refused, so the size
        // stored in the entry is exactly the image's.
        if (header->totalSize != iconImages[i].size())
            return fail("icon group: image " + std::to_string(L::firstIconName + i) + " of "
                    + std::to_string(iconImages[i].size()) + " bytes holds " + std::to_string(header->totalSize)
                    + " bytes of header, colour table, bitmap and mask, then bytes after its mask",
                header->totalSize);
        // A width or height of 256 is stored as 0, as are 256 colours.
        writeRecord(out, L::IconGroupEntry {
            .width = static_cast<std::uint8_t>(header->width & 0xFF),
            .height = static_cast<std::uint8_t>(header->height & 0xFF),
            .colourCount = static_cast<std::uint8_t>((std::uint32_t { 1 } << header->bitCount) & 0xFF),
            .planes = 1,
            .bitCount = static_cast<std::uint16_t>(header->bitCount),
            .bytesInRes = static_cast<std::uint32_t>(iconImages[i].size()),
            .id = static_cast<std::uint16_t>(L::firstIconName + i),
        });
    }
    return out.take();
}

Result<ResourceSection> buildResourceSection(std::uint32_t sectionRva, const ResourceContents& contents)
{
    // The group comes first because its size decides where the icons lie. It is also the only step
    // that returns a failure, so nothing is written for bad images.
    Result<std::vector<std::uint8_t>> group = buildIconGroup(contents.iconImages);
    if (!group)
        return group.failure();
    const Placement at = place(contents, group->size());

    ByteWriter out(at.end);
    writeDirectory(out);
    writeDataEntries(out, sectionRva, at, contents, group->size());
    writeDataBlocks(out, at, contents, *group);
    // Confirms that the finished section has the length that place computed.
    expectAt(out, at.end);
    return ResourceSection { out.take() };
}

} // namespace frt
