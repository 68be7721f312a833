#include "frt/image/PeWriter.h"

#include "frt/base/Assert.h"
#include "frt/base/ByteWriter.h"
#include "frt/image/PeChecksum.h"

#include <string_view>

namespace frt::pe {

namespace {

// Where this writer puts the PE signature: right behind the DOS header and its stub.
constexpr std::uint32_t peHeaderOffset = 0x80;
constexpr std::uint32_t coffOffset = peHeaderOffset + signature.size();
constexpr std::uint32_t optionalOffset = coffOffset + coff::size;
constexpr std::uint32_t sectionTableOffset = optionalOffset + optional::size;

// A real-mode program that says the file needs Windows and ends: push cs;
// pop ds; mov dx, message; mov ah, 9; int 21h; mov ax, 4C01h; int 21h.
constexpr std::array<std::uint8_t, 14> stubCode {
    0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21,
};
constexpr std::string_view stubMessage = "This program runs on 32-bit Windows.\r\n$";
static_assert(dos::size + stubCode.size() + stubMessage.size() <= peHeaderOffset);

// The writer emits each structure field by field; this checks that the
// order matches the layout's offsets.
void expectAt(const ByteWriter& writer, std::size_t offset)
{
    FRT_ASSERT(writer.size() == offset, "PE writer: a header field is out of its place");
}

std::uint32_t headersSize(std::size_t sectionCount)
{
    return alignUp(static_cast<std::uint32_t>(sectionTableOffset + sectionCount * section::size), fileAlignment);
}

void writeDosHeader(ByteWriter& writer)
{
    writer.u16(dos::magic);
    writer.u16(peHeaderOffset % 512); // e_cblp
    writer.u16((peHeaderOffset + 511) / 512); // e_cp
    writer.u16(0); // e_crlc
    writer.u16(dos::size / 16); // e_cparhdr
    writer.u16(0); // e_minalloc
    writer.u16(0xFFFF); // e_maxalloc
    writer.u16(0); // e_ss
    writer.u16(0x00B8); // e_sp
    writer.u16(0); // e_csum
    writer.u16(0); // e_ip
    writer.u16(0); // e_cs
    writer.u16(dos::size); // e_lfarlc: an empty table right behind the header
    writer.u16(0); // e_ovno
    writer.zeros(dos::e_lfanew - dos::e_res);
    expectAt(writer, dos::e_lfanew);
    writer.u32(peHeaderOffset);
    expectAt(writer, dos::size);
    writer.bytes(stubCode);
    writer.text(stubMessage);
    writer.zeros(peHeaderOffset - writer.size());
}

struct SectionPlacement {
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
};

Result<void> checkSections(const std::vector<SectionDescription>& sections)
{
    if (sections.empty() || sections.size() > coff::maxSections)
        return fail("image description: " + std::to_string(sections.size()) + " sections, expected 1 to "
                + std::to_string(coff::maxSections),
            atFileOffset(coffOffset + coff::NumberOfSections));
    std::vector<std::uint32_t> virtualSizes;
    for (const SectionDescription& s : sections)
        virtualSizes.push_back(s.virtualSize);
    std::vector<std::uint32_t> rvas = layoutSections(virtualSizes);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionDescription& s = sections[i];
        const std::size_t header = sectionTableOffset + i * section::size;
        if (s.name.size() > section::nameSize)
            return fail("image description: section name \"" + s.name + "\" is " + std::to_string(s.name.size())
                    + " bytes, longer than " + std::to_string(section::nameSize),
                atFileOffset(header + section::Name));
        if (s.virtualSize == 0)
            return fail("image description: section " + s.name + " has virtual size 0, at least 1 expected",
                atFileOffset(header + section::VirtualSize));
        if (s.rva != rvas[i])
            return fail("image description: section " + s.name + " at RVA " + hex(s.rva) + ", the layout puts it at "
                    + hex(rvas[i]),
                atRelativeAddress(s.rva));
        if (s.contents.size() > s.virtualSize)
            return fail("image description: section " + s.name + " holds " + std::to_string(s.contents.size())
                    + " bytes, more than its virtual size " + std::to_string(s.virtualSize),
                atRelativeAddress(s.rva));
    }
    return {};
}

Result<void> checkDescription(const ImageDescription& description, std::uint32_t sizeOfImage)
{
    if (Result<void> sections = checkSections(description.sections); !sections)
        return sections;
    if (description.entryRva >= sizeOfImage || description.entryRva < firstSectionRva)
        return fail("image description: entry point " + hex(description.entryRva) + " outside the sections, "
                + hex(firstSectionRva) + " to " + hex(sizeOfImage),
            atRelativeAddress(description.entryRva));
    for (std::size_t i = 0; i < description.directories.size(); ++i) {
        const DataDirectory& d = description.directories[i];
        const std::size_t entry = optionalOffset + optional::DataDirectories + i * optional::directoryEntrySize;
        if (i == directory::Certificate && d.rva != 0)
            return fail("image description: certificate table at " + hex(d.rva)
                    + "; this writer places none, 0 expected",
                atFileOffset(entry));
        if (d.size != 0 && (d.rva < firstSectionRva || d.rva > sizeOfImage || d.size > sizeOfImage - d.rva))
            return fail("image description: data directory " + std::to_string(i) + " of " + hex(d.size)
                    + " bytes at " + hex(d.rva) + " lies outside the image's sections, " + hex(firstSectionRva)
                    + " to " + hex(sizeOfImage),
                atRelativeAddress(d.rva));
    }
    return {};
}

} // namespace

std::vector<std::uint32_t> layoutSections(std::span<const std::uint32_t> virtualSizes)
{
    std::vector<std::uint32_t> rvas;
    std::uint32_t next = firstSectionRva;
    for (std::uint32_t size : virtualSizes) {
        rvas.push_back(next);
        next = alignUp(next + size, sectionAlignment);
    }
    return rvas;
}

std::uint32_t imageSizeFor(std::span<const std::uint32_t> virtualSizes)
{
    std::vector<std::uint32_t> rvas = layoutSections(virtualSizes);
    if (rvas.empty())
        return firstSectionRva;
    return alignUp(rvas.back() + virtualSizes.back(), sectionAlignment);
}

namespace {

// What the optional header sums up over the sections, and where each section's raw data lies.
struct SectionTotals {
    std::vector<SectionPlacement> placements;
    std::uint32_t fileEnd = 0;
    std::uint32_t sizeOfCode = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::uint32_t sizeOfUninitializedData = 0;
    std::uint32_t baseOfCode = 0;
    std::uint32_t baseOfData = 0;
};

SectionTotals placeSections(const std::vector<SectionDescription>& sections, std::uint32_t sizeOfHeaders)
{
    SectionTotals totals;
    totals.fileEnd = sizeOfHeaders;
    for (const SectionDescription& s : sections) {
        SectionPlacement placement;
        placement.rawSize = alignUp(static_cast<std::uint32_t>(s.contents.size()), fileAlignment);
        placement.rawOffset = placement.rawSize == 0 ? 0 : totals.fileEnd;
        totals.fileEnd += placement.rawSize;
        totals.placements.push_back(placement);
        if (s.characteristics & section::cntCode) {
            totals.sizeOfCode += placement.rawSize;
            if (totals.baseOfCode == 0)
                totals.baseOfCode = s.rva;
        } else if (totals.baseOfData == 0) {
            totals.baseOfData = s.rva;
        }
        if (s.characteristics & section::cntInitializedData)
            totals.sizeOfInitializedData += placement.rawSize;
        if (s.characteristics & section::cntUninitializedData)
            totals.sizeOfUninitializedData += alignUp(s.virtualSize, fileAlignment);
    }
    return totals;
}

void writeCoffHeader(ByteWriter& writer, const ImageDescription& description)
{
    expectAt(writer, peHeaderOffset);
    writer.bytes(signature);
    expectAt(writer, coffOffset + coff::Machine);
    writer.u16(coff::machineI386);
    writer.u16(static_cast<std::uint16_t>(description.sections.size()));
    writer.u32(description.timeDateStamp);
    writer.u32(0); // PointerToSymbolTable
    writer.u32(0); // NumberOfSymbols
    writer.u16(static_cast<std::uint16_t>(optional::size));
    writer.u16(description.fileCharacteristics);
}

void writeOptionalHeader(ByteWriter& writer, const ImageDescription& description, const SectionTotals& totals,
    std::uint32_t sizeOfImage, std::uint32_t sizeOfHeaders)
{
    expectAt(writer, optionalOffset + optional::Magic);
    writer.u16(optional::magicPe32);
    writer.u8(description.majorLinkerVersion);
    writer.u8(description.minorLinkerVersion);
    writer.u32(totals.sizeOfCode);
    writer.u32(totals.sizeOfInitializedData);
    writer.u32(totals.sizeOfUninitializedData);
    writer.u32(description.entryRva);
    writer.u32(totals.baseOfCode);
    writer.u32(totals.baseOfData);
    expectAt(writer, optionalOffset + optional::ImageBase);
    writer.u32(description.imageBase);
    writer.u32(sectionAlignment);
    writer.u32(fileAlignment);
    writer.u16(description.majorOperatingSystemVersion);
    writer.u16(description.minorOperatingSystemVersion);
    writer.u16(description.majorImageVersion);
    writer.u16(description.minorImageVersion);
    writer.u16(description.majorSubsystemVersion);
    writer.u16(description.minorSubsystemVersion);
    writer.u32(0); // Win32VersionValue
    expectAt(writer, optionalOffset + optional::SizeOfImage);
    writer.u32(sizeOfImage);
    writer.u32(sizeOfHeaders);
    writer.u32(0); // CheckSum, patched once the file is complete
    writer.u16(description.subsystem);
    writer.u16(0); // DllCharacteristics
    writer.u32(description.stackReserve);
    writer.u32(description.stackCommit);
    writer.u32(description.heapReserve);
    writer.u32(description.heapCommit);
    writer.u32(0); // LoaderFlags
    writer.u32(optional::directoryCount);
    expectAt(writer, optionalOffset + optional::DataDirectories);
    for (const DataDirectory& d : description.directories) {
        writer.u32(d.rva);
        writer.u32(d.size);
    }
}

void writeSectionTable(ByteWriter& writer, const std::vector<SectionDescription>& sections, const SectionTotals& totals)
{
    expectAt(writer, sectionTableOffset);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionDescription& s = sections[i];
        writer.text(s.name);
        writer.zeros(section::nameSize - s.name.size());
        writer.u32(s.virtualSize);
        writer.u32(s.rva);
        writer.u32(totals.placements[i].rawSize);
        writer.u32(totals.placements[i].rawOffset);
        writer.u32(0); // PointerToRelocations
        writer.u32(0); // PointerToLinenumbers
        writer.u16(0); // NumberOfRelocations
        writer.u16(0); // NumberOfLinenumbers
        writer.u32(s.characteristics);
    }
}

void writeSectionData(ByteWriter& writer, const std::vector<SectionDescription>& sections, const SectionTotals& totals)
{
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (totals.placements[i].rawSize == 0)
            continue;
        expectAt(writer, totals.placements[i].rawOffset);
        writer.bytes(sections[i].contents);
        writer.alignTo(fileAlignment);
    }
}

} // namespace

Result<std::vector<std::uint8_t>> writeImage(const ImageDescription& description)
{
    const auto& sections = description.sections;
    std::vector<std::uint32_t> virtualSizes;
    for (const SectionDescription& s : sections)
        virtualSizes.push_back(s.virtualSize);
    const std::uint32_t sizeOfImage = imageSizeFor(virtualSizes);
    if (auto checked = checkDescription(description, sizeOfImage); !checked)
        return checked.failure();

    const std::uint32_t sizeOfHeaders = headersSize(sections.size());
    const SectionTotals totals = placeSections(sections, sizeOfHeaders);
    ByteWriter writer(totals.fileEnd);
    writeDosHeader(writer);
    writeCoffHeader(writer, description);
    writeOptionalHeader(writer, description, totals, sizeOfImage, sizeOfHeaders);
    writeSectionTable(writer, sections, totals);
    writer.zeros(sizeOfHeaders - writer.size());
    writeSectionData(writer, sections, totals);

    const std::size_t checksumOffset = optionalOffset + optional::CheckSum;
    writer.patchU32(checksumOffset, imageChecksum(writer.data(), checksumOffset));
    return writer.take();
}

} // namespace frt::pe
