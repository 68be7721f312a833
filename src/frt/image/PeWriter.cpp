/*
 * Turns an ImageDescription into the bytes of a complete 32-bit PE file. writeImage first checks
 * the description against the section layout that layoutSections computes, then assigns every
 * section its place in the file, and only then writes, front to back: DOS header and stub, COFF
 * header, optional header, section table, raw data. The placements are computed once and shared by
 * the header writers and the data writer, and expectAt confirms at each stage that the bytes so
 * far end where the headers say. The checksum is patched in last.
 */
#include "frt/image/PeWriter.h"

#include "frt/base/Assert.h"
#include "frt/base/ByteWriter.h"
#include "frt/image/PeChecksum.h"

#include <algorithm>
#include <string_view>

namespace frt::pe {

namespace {

// Where this writer puts the PE signature: right behind the DOS header and its stub.
constexpr std::uint32_t peHeaderOffset = 0x80;
// The header offsets build on each other: COFF header at 0x84, optional header at 0x98, section
// table at 0x178. Failure messages use them too, to name the field that would have held the bad
// value.
constexpr std::uint32_t coffOffset = peHeaderOffset + signature.size();
constexpr std::uint32_t optionalOffset = coffOffset + coff::size;
constexpr std::uint32_t sectionTableOffset = optionalOffset + optional::size;

// A real-mode program that says the file needs Windows and ends: push cs;
// pop ds; mov dx, message; mov ah, 9; int 21h; mov ax, 4C01h; int 21h.
constexpr std::array<std::uint8_t, 14> stubCode {
    0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21,
};
// Must directly follow stubCode: the code loads dx with 0x000E, which is 14, its own length. The
// DOS print function stops at the '$', which is not printed.
constexpr std::string_view stubMessage = "This program runs on 32-bit Windows.\r\n$";
// 64 + 14 + 39 = 117 bytes, which leaves 11 zeros before the signature at 128. A longer message
// needs a larger peHeaderOffset.
static_assert(dos::size + stubCode.size() + stubMessage.size() <= peHeaderOffset);

// The writer emits each structure field by field; this checks that the
// order matches the layout's offsets.
void expectAt(const ByteWriter& writer, std::size_t offset)
{
    FRT_ASSERT(writer.size() == offset, "PE writer: a header field is out of its place");
}

// Three sections end the table at 0x178 + 3 * 0x28 = 0x1F0, which rounds to 0x200; a fourth ends
// it at 0x218 and takes the headers to 0x400.
std::uint32_t headersSize(std::size_t sectionCount)
{
    return alignUp(static_cast<std::uint32_t>(sectionTableOffset + sectionCount * section::size), fileAlignment);
}

// Expects an empty writer, since the padding at the end is measured from the start of the file.
void writeDosHeader(ByteWriter& writer)
{
    // The real-mode program spans the file up to the PE signature: 128 bytes on its last page, 1
    // page, and a header of 4 paragraphs. e_cs and e_ip stay 0, so DOS starts at the first byte
    // behind the header, which is stubCode.
    writeRecord(writer, dos::Fields {
        .e_magic = dos::magic,
        .e_cblp = peHeaderOffset % 512,
        .e_cp = (peHeaderOffset + 511) / 512,
        .e_cparhdr = dos::size / 16,
        .e_maxalloc = 0xFFFF,
        .e_sp = 0x00B8,
        .e_lfarlc = dos::size, // an empty table right behind the header
        .e_lfanew = peHeaderOffset,
    });
    writer.bytes(stubCode);
    writer.text(stubMessage);
    writer.zeros(peHeaderOffset - writer.size());
}

// Where a section's raw data lies in the file. Both members are 0 for a section without contents.
struct SectionPlacement {
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
};

// Stops at the first problem. Later steps rely on what it establishes: the count fits its 16-bit
// field, names fit their 8 bytes, and section addresses match the layout.
Result<void> checkSections(const std::vector<SectionDescription>& sections)
{
    if (sections.empty() || sections.size() > coff::maxSections)
        return fail("image description: " + std::to_string(sections.size()) + " sections, expected 1 to "
                + std::to_string(coff::maxSections),
            atFileOffset(coffOffset + coff::NumberOfSections));
    std::vector<std::uint32_t> virtualSizes;
    for (const SectionDescription& s : sections)
        virtualSizes.push_back(s.virtualSize);
    // The expected addresses are recomputed from the sizes alone. The caller's own must equal
    // them, as its contents may already have addresses built in.
    std::vector<std::uint32_t> rvas = layoutSections(virtualSizes);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionDescription& s = sections[i];
        const std::size_t header = sectionTableOffset + i * section::size;
        if (s.name.size() > section::nameSize)
            return fail("image description: section name \"" + s.name + "\" is " + std::to_string(s.name.size())
                    + " bytes, longer than " + std::to_string(section::nameSize),
                atFileOffset(header + section::Name));
        // A size of 0 would not advance the layout, and the next section would get the same RVA.
        if (s.virtualSize == 0)
            return fail("image description: section " + s.name + " has virtual size 0, at least 1 expected",
                atFileOffset(header + section::VirtualSize));
        if (s.rva != rvas[i])
            return fail("image description: section " + s.name + " at RVA " + hex(s.rva) + ", the layout puts it at "
                    + hex(rvas[i]),
                atRelativeAddress(s.rva));
        // Contents may be shorter than the virtual size; the rest of the section is then zero in
        // memory.
        if (s.contents.size() > s.virtualSize)
            return fail("image description: section " + s.name + " holds " + std::to_string(s.contents.size())
                    + " bytes, more than its virtual size " + std::to_string(s.virtualSize),
                atRelativeAddress(s.rva));
    }
    return {};
}

// sizeOfImage must come from the same sections, because it is the upper limit for the entry point
// and the directories.
Result<void> checkDescription(const ImageDescription& description, std::uint32_t sizeOfImage)
{
    if (Result<void> sections = checkSections(description.sections); !sections)
        return sections;
    // The upper limit is exclusive. An entry point of 0 is refused too, as it lies below the first
    // section.
    if (description.entryRva >= sizeOfImage || description.entryRva < firstSectionRva)
        return fail("image description: entry point " + hex(description.entryRva) + " outside the sections, "
                + hex(firstSectionRva) + " to " + hex(sizeOfImage),
            atRelativeAddress(description.entryRva));
    for (std::size_t i = 0; i < description.directories.size(); ++i) {
        const DataDirectory& d = description.directories[i];
        const std::size_t entry = optionalOffset + optional::DataDirectories + i * optional::directoryEntrySize;
        // An entry with RVA 0 but a size other than 0 gets past this test and is refused by the
        // range check below.
        if (i == directory::Certificate && d.rva != 0)
            return fail("image description: certificate table at " + hex(d.rva)
                    + "; this writer places none, 0 expected",
                atFileOffset(entry));
        // The order matters: d.rva is known to be at most sizeOfImage before the subtraction,
        // which therefore cannot wrap, as d.rva + d.size could. With an image of 0x4000, a
        // directory at 0x3000 may have up to 0x1000 bytes. Entries of size 0 pass with any RVA.
        if (d.size != 0 && (d.rva < firstSectionRva || d.rva > sizeOfImage || d.size > sizeOfImage - d.rva))
            return fail("image description: data directory " + std::to_string(i) + " of " + hex(d.size)
                    + " bytes at " + hex(d.rva) + " lies outside the image's sections, " + hex(firstSectionRva)
                    + " to " + hex(sizeOfImage),
                atRelativeAddress(d.rva));
    }
    return {};
}

} // namespace

// Places sections one behind the other, each on a section alignment boundary. Sizes 0x1234 and
// 0x10 give RVAs 0x1000 and 0x3000, since 0x1000 + 0x1234 = 0x2234 rounds up to 0x3000.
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

// The end of the last section, rounded up. The sizes 0x1234 and 0x10 give 0x3010, so 0x4000.
std::uint32_t imageSizeFor(std::span<const std::uint32_t> virtualSizes)
{
    std::vector<std::uint32_t> rvas = layoutSections(virtualSizes);
    // writeImage calls this before the section count is checked, so an empty list does arrive
    // here, and back() must not be called on it.
    if (rvas.empty())
        return firstSectionRva;
    return alignUp(rvas.back() + virtualSizes.back(), sectionAlignment);
}

namespace {

// What the optional header sums up over the sections, and where each section's raw data lies.
struct SectionTotals {
    // One entry for each section, in the same order; the writers below use one index for both
    // lists.
    std::vector<SectionPlacement> placements;
    // A running end of the file during placement, and the complete file size afterwards.
    std::uint32_t fileEnd = 0;
    std::uint32_t sizeOfCode = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::uint32_t sizeOfUninitializedData = 0;
    // 0 means that no code section has been seen yet. That works because a checked section never
    // has RVA 0.
    std::uint32_t baseOfCode = 0;
    std::uint32_t baseOfData = 0;
};

// Lays raw data out behind the headers with no gaps beyond the alignment. With headers of 0x200
// and contents of 0x250 and 0x10 bytes, the sections get 0x400 bytes at 0x200 and 0x200 bytes at
// 0x600, and the file ends at 0x800.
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
            // The first section without the code flag sets this, whether its data is initialized
            // or not.
            totals.baseOfData = s.rva;
        }
        // Tested apart from the code flag, so a section with both flags counts in both sums.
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
    expectAt(writer, coffOffset);
    // The symbol table fields are left at 0: the file has no COFF symbols. The cast loses nothing,
    // as checkSections limits the count.
    writeRecord(writer, coff::Fields {
        .machine = coff::machineI386,
        .numberOfSections = static_cast<std::uint16_t>(description.sections.size()),
        .timeDateStamp = description.timeDateStamp,
        .sizeOfOptionalHeader = static_cast<std::uint16_t>(optional::size),
        .characteristics = description.fileCharacteristics,
    });
}

void writeOptionalHeader(ByteWriter& writer, const ImageDescription& description, const SectionTotals& totals,
    std::uint32_t sizeOfImage, std::uint32_t sizeOfHeaders)
{
    expectAt(writer, optionalOffset);
    // Fields not named here, such as dllCharacteristics and loaderFlags, are written as 0.
    writeRecord(writer, optional::Fields {
        .magic = optional::magicPe32,
        .majorLinkerVersion = description.majorLinkerVersion,
        .minorLinkerVersion = description.minorLinkerVersion,
        .sizeOfCode = totals.sizeOfCode,
        .sizeOfInitializedData = totals.sizeOfInitializedData,
        .sizeOfUninitializedData = totals.sizeOfUninitializedData,
        .addressOfEntryPoint = description.entryRva,
        .baseOfCode = totals.baseOfCode,
        .baseOfData = totals.baseOfData,
        .imageBase = description.imageBase,
        .sectionAlignment = sectionAlignment,
        .fileAlignment = fileAlignment,
        .majorOperatingSystemVersion = description.majorOperatingSystemVersion,
        .minorOperatingSystemVersion = description.minorOperatingSystemVersion,
        .majorImageVersion = description.majorImageVersion,
        .minorImageVersion = description.minorImageVersion,
        .majorSubsystemVersion = description.majorSubsystemVersion,
        .minorSubsystemVersion = description.minorSubsystemVersion,
        .sizeOfImage = sizeOfImage,
        .sizeOfHeaders = sizeOfHeaders,
        .checkSum = 0, // patched once the file is complete
        .subsystem = description.subsystem,
        .sizeOfStackReserve = description.stackReserve,
        .sizeOfStackCommit = description.stackCommit,
        .sizeOfHeapReserve = description.heapReserve,
        .sizeOfHeapCommit = description.heapCommit,
        .numberOfRvaAndSizes = optional::directoryCount,
    });
    expectAt(writer, optionalOffset + optional::DataDirectories);
    // The 16 entries of 8 bytes lead from 0xF8 to the section table at 0x178, where
    // writeSectionTable checks the position again.
    for (const DataDirectory& d : description.directories)
        writeRecord(writer, d);
}

void writeSectionTable(ByteWriter& writer, const std::vector<SectionDescription>& sections, const SectionTotals& totals)
{
    expectAt(writer, sectionTableOffset);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionDescription& s = sections[i];
        // The relocation and line number fields stay 0; they belong to object files.
        section::Fields header {
            .virtualSize = s.virtualSize,
            .virtualAddress = s.rva,
            .sizeOfRawData = totals.placements[i].rawSize,
            .pointerToRawData = totals.placements[i].rawOffset,
            .characteristics = s.characteristics,
        };
        std::ranges::copy(s.name, header.name.begin()); // checked to fit, the rest stays zero
        writeRecord(writer, header);
    }
}

void writeSectionData(ByteWriter& writer, const std::vector<SectionDescription>& sections, const SectionTotals& totals)
{
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // An empty section has rawOffset 0, which would fail the position check below.
        if (totals.placements[i].rawSize == 0)
            continue;
        expectAt(writer, totals.placements[i].rawOffset);
        writer.bytes(sections[i].contents);
        // Brings the writer to the rawOffset of the next section with contents, or to the end of
        // the file.
        writer.alignTo(fileAlignment);
    }
}

} // namespace

// Returns either the finished file or the first failure of the checks; nothing is written before
// they pass.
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
    // Fills up to the first raw data offset. headersSize covers the section table, so the
    // difference cannot go below 0.
    writer.zeros(sizeOfHeaders - writer.size());
    writeSectionData(writer, sections, totals);

    const std::size_t checksumOffset = optionalOffset + optional::CheckSum;
    // The sum is computed while the field still holds 0, and it must stay the last step: a change
    // to any other byte afterwards would make it stale.
    writer.patchU32(checksumOffset, imageChecksum(writer.data(), checksumOffset));
    return writer.take();
}

} // namespace frt::pe
