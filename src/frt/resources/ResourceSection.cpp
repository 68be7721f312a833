#include "frt/resources/ResourceSection.h"

#include "frt/base/ByteWriter.h"
#include "frt/resources/IconImage.h"

#include <stdexcept>
#include <string>

namespace frt {

namespace {

namespace L = ResourceLayout;

// Each structure is written where the layout puts it; a drift between the
// writing order and the layout is a bug of this writer.
void expectAt(const ByteWriter& out, std::size_t offset, const char* what)
{
    if (out.size() != offset)
        throw std::logic_error(std::string("resource section: ") + what + " written at " + std::to_string(out.size())
            + ", laid out at " + std::to_string(offset));
}

void writeTable(ByteWriter& out, std::uint16_t idEntries)
{
    out.u32(0); // Characteristics
    out.u32(L::timeDateStamp);
    out.u16(L::majorVersion);
    out.u16(0); // MinorVersion
    out.u16(0); // NumberOfNamedEntries
    out.u16(idEntries);
}

void writeEntry(ByteWriter& out, std::uint16_t id, std::size_t target, bool subtable)
{
    out.u32(id);
    out.u32(static_cast<std::uint32_t>(target) | (subtable ? L::subtableFlag : 0));
}

void writeDataEntry(ByteWriter& out, std::uint32_t rva, std::size_t size)
{
    out.u32(rva);
    out.u32(static_cast<std::uint32_t>(size));
    out.u32(L::codePage);
    out.u32(0); // Reserved
}

} // namespace

std::vector<std::uint8_t> buildIconGroup(const std::array<std::vector<std::uint8_t>, 3>& iconImages)
{
    ByteWriter out;
    out.u16(0); // idReserved
    out.u16(L::groupTypeIcon);
    out.u16(static_cast<std::uint16_t>(iconImages.size()));
    for (std::size_t i = 0; i < iconImages.size(); ++i) {
        Result<IconImageHeader> header = readIconImageHeader(iconImages[i]);
        if (!header)
            throw std::invalid_argument("icon group: image " + std::to_string(i) + ": " + header.error().message());
        if (header->totalSize != iconImages[i].size())
            throw std::invalid_argument("icon group: image " + std::to_string(i) + " has bytes after its mask");
        // A width or height of 256 is stored as 0, as are 256 colours.
        out.u8(static_cast<std::uint8_t>(header->width & 0xFF));
        out.u8(static_cast<std::uint8_t>(header->height & 0xFF));
        out.u8(static_cast<std::uint8_t>((std::uint32_t { 1 } << header->bitCount) & 0xFF));
        out.u8(0); // bReserved
        out.u16(1); // wPlanes
        out.u16(static_cast<std::uint16_t>(header->bitCount));
        out.u32(static_cast<std::uint32_t>(iconImages[i].size()));
        out.u16(static_cast<std::uint16_t>(L::firstIconName + i));
    }
    return out.take();
}

ResourceSection buildResourceSection(std::uint32_t sectionRva, const ResourceContents& contents)
{
    const std::vector<std::uint8_t> group = buildIconGroup(contents.iconImages);
    const auto& icons = contents.iconImages;

    // The data blocks: version block, icon group, then the icons from the last name to the first.
    const std::size_t versionAt = L::versionBlock;
    const std::size_t groupAt = versionAt + contents.versionBlock.size();
    std::array<std::size_t, 3> iconAt {};
    std::size_t next = groupAt + group.size();
    for (std::size_t i = icons.size(); i-- > 0;) {
        iconAt[i] = next;
        next += icons[i].size();
    }
    auto rva = [sectionRva](std::size_t offset) { return sectionRva + static_cast<std::uint32_t>(offset); };
    auto iconLanguageTable = [](std::size_t i) { return L::iconLanguageTables + (2 - i) * L::oneEntryTableSize; };
    auto iconDataEntry = [](std::size_t i) { return L::dataEntries + (4 - i) * L::dataEntrySize; };

    ByteWriter out(next);
    expectAt(out, L::rootTable, "root table");
    writeTable(out, 3);
    writeEntry(out, L::typeIcon, L::iconTypeTable, true);
    writeEntry(out, L::typeIconGroup, L::iconGroupTypeTable, true);
    writeEntry(out, L::typeVersion, L::versionTypeTable, true);

    expectAt(out, L::versionTypeTable, "version type table");
    writeTable(out, 1);
    writeEntry(out, L::versionName, L::versionLanguageTable, true);

    expectAt(out, L::iconGroupTypeTable, "icon group type table");
    writeTable(out, 1);
    writeEntry(out, L::iconGroupName, L::iconGroupLanguageTable, true);

    expectAt(out, L::iconTypeTable, "icon type table");
    writeTable(out, 3);
    for (std::size_t i = 0; i < icons.size(); ++i)
        writeEntry(out, static_cast<std::uint16_t>(L::firstIconName + i), iconLanguageTable(i), true);

    expectAt(out, L::versionLanguageTable, "version language table");
    writeTable(out, 1);
    writeEntry(out, L::languageUsEnglish, L::dataEntries, false);

    expectAt(out, L::iconGroupLanguageTable, "icon group language table");
    writeTable(out, 1);
    writeEntry(out, L::languageNeutral, L::dataEntries + L::dataEntrySize, false);

    for (std::size_t i = icons.size(); i-- > 0;) {
        expectAt(out, iconLanguageTable(i), "icon language table");
        writeTable(out, 1);
        writeEntry(out, L::languageNeutral, iconDataEntry(i), false);
    }

    expectAt(out, L::dataEntries, "data entries");
    writeDataEntry(out, rva(versionAt), contents.versionBlock.size());
    writeDataEntry(out, rva(groupAt), group.size());
    for (std::size_t i = icons.size(); i-- > 0;) {
        expectAt(out, iconDataEntry(i), "icon data entry");
        writeDataEntry(out, rva(iconAt[i]), icons[i].size());
    }

    expectAt(out, L::zeroFill, "zero fill");
    out.zeros(L::versionBlock - L::zeroFill);
    expectAt(out, versionAt, "version block");
    out.bytes(contents.versionBlock);
    expectAt(out, groupAt, "icon group");
    out.bytes(group);
    for (std::size_t i = icons.size(); i-- > 0;) {
        expectAt(out, iconAt[i], "icon image");
        out.bytes(icons[i]);
    }
    return ResourceSection { out.take() };
}

} // namespace frt
