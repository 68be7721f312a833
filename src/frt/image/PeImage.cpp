#include "frt/image/PeImage.h"

#include <algorithm>
#include <bit>

namespace frt::pe {

namespace {

// Reads the fields of one structure that starts at `start` in the file. The
// caller has checked that the whole structure lies in the file; the reader
// still bounds every read.
class StructReader {
public:
    StructReader(Bytes bytes, std::uint64_t start, std::uint64_t base = 0)
        : m_reader(bytes, base)
        , m_start(static_cast<std::size_t>(start))
    {
    }

    std::uint8_t u8(std::size_t field)
    {
        m_reader.seek(m_start + field);
        return m_reader.u8();
    }
    std::uint16_t u16(std::size_t field)
    {
        m_reader.seek(m_start + field);
        return m_reader.u16();
    }
    std::uint32_t u32(std::size_t field)
    {
        m_reader.seek(m_start + field);
        return m_reader.u32();
    }
    Bytes bytes(std::size_t field, std::size_t count)
    {
        m_reader.seek(m_start + field);
        return m_reader.bytes(count);
    }
    Result<void> status() const { return m_reader.status(); }

private:
    ByteReader m_reader;
    std::size_t m_start;
};

bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit)
{
    return offset <= limit && size <= limit - offset;
}

std::string sectionLabel(std::size_t index, const std::string& name)
{
    return "section " + std::to_string(index) + " (" + name + ")";
}

} // namespace

Result<PeImage> PeImage::parse(Bytes file)
{
    PeImage image;
    image.m_file = file;
    const std::uint64_t fileSize = file.size();

    if (fileSize < dos::size)
        return fail("file too short for the DOS header: " + std::to_string(fileSize) + " bytes", 0);
    StructReader dosHeader(file, 0);
    if (std::uint16_t magic = dosHeader.u16(dos::e_magic); magic != dos::magic)
        return fail("DOS header: e_magic is " + hex(magic, 4) + ", expected \"MZ\"", dos::e_magic);
    const std::uint32_t peOffset = dosHeader.u32(dos::e_lfanew);
    const std::uint64_t coffOffset = std::uint64_t { peOffset } + signature.size();
    const std::uint64_t optionalOffset = coffOffset + coff::size;
    if (!fits(peOffset, signature.size() + coff::size, fileSize))
        return fail("DOS header: e_lfanew " + hex(peOffset) + " leaves no room for the PE headers in a file of "
                + std::to_string(fileSize) + " bytes",
            dos::e_lfanew);

    StructReader peHeaders(file, peOffset);
    if (!std::ranges::equal(peHeaders.bytes(0, signature.size()), signature))
        return fail("PE signature: expected \"PE\\0\\0\"", peOffset);

    StructReader coffHeader(file, coffOffset);
    if (std::uint16_t machine = coffHeader.u16(coff::Machine); machine != coff::machineI386)
        return fail("COFF header: machine " + hex(machine, 4) + ", expected 0x014C (i386)", coffOffset + coff::Machine);
    const std::uint16_t sectionCount = coffHeader.u16(coff::NumberOfSections);
    if (sectionCount == 0 || sectionCount > coff::maxSections)
        return fail("COFF header: " + std::to_string(sectionCount) + " sections, expected 1 to 96",
            coffOffset + coff::NumberOfSections);
    image.m_timeDateStamp = coffHeader.u32(coff::TimeDateStamp);
    image.m_fileCharacteristics = coffHeader.u16(coff::Characteristics);
    if (std::uint16_t optionalSize = coffHeader.u16(coff::SizeOfOptionalHeader); optionalSize != optional::size)
        return fail("COFF header: SizeOfOptionalHeader " + std::to_string(optionalSize) + ", expected 224",
            coffOffset + coff::SizeOfOptionalHeader);

    if (!fits(optionalOffset, optional::size, fileSize))
        return fail("file too short for the optional header", optionalOffset);
    StructReader optionalHeader(file, optionalOffset);
    if (std::uint16_t magic = optionalHeader.u16(optional::Magic); magic != optional::magicPe32)
        return fail("optional header: magic " + hex(magic, 4) + ", expected 0x010B (PE32)",
            optionalOffset + optional::Magic);
    image.m_entryRva = optionalHeader.u32(optional::AddressOfEntryPoint);
    image.m_imageBase = optionalHeader.u32(optional::ImageBase);
    image.m_sectionAlignment = optionalHeader.u32(optional::SectionAlignment);
    const std::uint32_t fileAlignmentValue = optionalHeader.u32(optional::FileAlignment);
    image.m_sizeOfImage = optionalHeader.u32(optional::SizeOfImage);
    image.m_sizeOfHeaders = optionalHeader.u32(optional::SizeOfHeaders);
    image.m_checksumOffset = static_cast<std::size_t>(optionalOffset + optional::CheckSum);
    image.m_checksum = optionalHeader.u32(optional::CheckSum);
    image.m_subsystem = optionalHeader.u16(optional::Subsystem);
    const std::uint32_t directoryCount = optionalHeader.u32(optional::NumberOfRvaAndSizes);

    if (!std::has_single_bit(fileAlignmentValue) || !std::has_single_bit(image.m_sectionAlignment)
        || fileAlignmentValue > image.m_sectionAlignment)
        return fail("optional header: SectionAlignment " + hex(image.m_sectionAlignment) + " and FileAlignment "
                + hex(fileAlignmentValue) + " are not powers of two with FileAlignment <= SectionAlignment",
            optionalOffset + optional::SectionAlignment);
    if (image.m_sizeOfImage > maxImageSize)
        return fail("optional header: SizeOfImage " + hex(image.m_sizeOfImage) + " is above the limit "
                + hex(maxImageSize),
            optionalOffset + optional::SizeOfImage);
    if (directoryCount > optional::directoryCount)
        return fail("optional header: NumberOfRvaAndSizes " + std::to_string(directoryCount) + ", at most 16",
            optionalOffset + optional::NumberOfRvaAndSizes);

    const std::uint64_t sectionTableOffset = optionalOffset + optional::size;
    const std::uint64_t headersEnd = sectionTableOffset + std::uint64_t { sectionCount } * section::size;
    if (headersEnd > fileSize)
        return fail("file too short for the section table of " + std::to_string(sectionCount) + " sections",
            sectionTableOffset);
    if (image.m_sizeOfHeaders < headersEnd || image.m_sizeOfHeaders > fileSize
        || image.m_sizeOfHeaders > image.m_sizeOfImage)
        return fail("optional header: SizeOfHeaders " + hex(image.m_sizeOfHeaders)
                + " does not cover the headers or lies past the file or the image",
            optionalOffset + optional::SizeOfHeaders);

    std::uint64_t previousEnd = image.m_sizeOfHeaders;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t headerOffset = sectionTableOffset + i * section::size;
        StructReader header(file, headerOffset);
        Section s;
        Bytes name = header.bytes(section::Name, section::nameSize);
        s.name.assign(name.begin(), std::ranges::find(name, 0));
        s.virtualSize = header.u32(section::VirtualSize);
        s.rva = header.u32(section::VirtualAddress);
        s.rawSize = header.u32(section::SizeOfRawData);
        s.rawOffset = header.u32(section::PointerToRawData);
        s.characteristics = header.u32(section::Characteristics);
        const std::string label = sectionLabel(i, s.name);

        if (s.rawSize != 0 && !fits(s.rawOffset, s.rawSize, fileSize))
            return fail(label + ": raw data " + hex(s.rawOffset) + " + " + hex(s.rawSize) + " runs past the end of the file",
                headerOffset + section::PointerToRawData);
        if (s.mappedSize() == 0)
            return fail(label + ": the section is empty", headerOffset + section::VirtualSize);
        if (s.rva % image.m_sectionAlignment != 0)
            return fail(label + ": RVA " + hex(s.rva) + " is not a multiple of the section alignment",
                headerOffset + section::VirtualAddress);
        if (s.rva < previousEnd)
            return fail(label + ": RVA " + hex(s.rva) + " overlaps the headers or the section before",
                headerOffset + section::VirtualAddress);
        if (!fits(s.rva, s.mappedSize(), image.m_sizeOfImage))
            return fail(label + ": RVA " + hex(s.rva) + " + " + hex(s.mappedSize()) + " runs past SizeOfImage "
                    + hex(image.m_sizeOfImage),
                headerOffset + section::VirtualSize);
        previousEnd = std::uint64_t { s.rva } + s.mappedSize();
        image.m_sections.push_back(std::move(s));
    }

    if (!image.sectionContaining(image.m_entryRva, 1))
        return fail("optional header: entry point " + hex(image.m_entryRva) + " lies outside every section",
            optionalOffset + optional::AddressOfEntryPoint);

    for (std::size_t i = 0; i < directoryCount; ++i) {
        const std::size_t field = optional::DataDirectories + i * optional::directoryEntrySize;
        DataDirectory d { optionalHeader.u32(field), optionalHeader.u32(field + 4) };
        // The certificate table is the one directory given as a file offset.
        const std::uint64_t limit = i == directory::Certificate ? fileSize : image.m_sizeOfImage;
        if (d.size != 0 && !fits(d.rva, d.size, limit))
            return fail("data directory " + std::to_string(i) + ": " + hex(d.rva) + " + " + hex(d.size)
                    + " lies outside the image",
                optionalOffset + field);
        image.m_directories[i] = d;
    }

    if (auto status = optionalHeader.status(); !status)
        return status.failure();
    return image;
}

const Section* PeImage::sectionContaining(std::uint32_t rva, std::uint32_t size) const
{
    for (const Section& s : m_sections) {
        if (rva >= s.rva && fits(rva - s.rva, size, s.mappedSize()))
            return &s;
    }
    return nullptr;
}

PeImage::Located PeImage::locate(std::uint32_t rva) const
{
    if (rva < m_sizeOfHeaders)
        return { m_file.subspan(rva, m_sizeOfHeaders - rva), rva };
    for (const Section& s : m_sections) {
        if (rva >= s.rva && rva - s.rva < s.fileBackedSize()) {
            std::uint64_t offset = std::uint64_t { s.rawOffset } + (rva - s.rva);
            return { m_file.subspan(static_cast<std::size_t>(offset), s.fileBackedSize() - (rva - s.rva)), offset };
        }
    }
    return {};
}

Result<Bytes> PeImage::bytesAt(std::uint32_t rva, std::uint32_t size) const
{
    Located located = locate(rva);
    if (located.bytes.empty() || located.bytes.size() < size)
        return fail("RVA " + hex(rva) + " + " + hex(size) + " lies outside the file data of the image's sections", rva);
    return located.bytes.first(size);
}

Result<std::string_view> PeImage::stringAt(std::uint32_t rva) const
{
    Located located = locate(rva);
    if (located.bytes.empty())
        return fail("name at RVA " + hex(rva) + " lies outside the image's file data", rva);
    auto end = std::ranges::find(located.bytes, 0);
    if (end == located.bytes.end())
        return fail("name at RVA " + hex(rva) + " is not terminated by a NUL inside its section", located.fileOffset);
    return std::string_view(reinterpret_cast<const char*>(located.bytes.data()),
        static_cast<std::size_t>(end - located.bytes.begin()));
}

Result<std::vector<Import>> PeImage::imports() const
{
    std::vector<Import> imports;
    const DataDirectory directory = m_directories[directory::Import];
    if (directory.size == 0)
        return imports;

    for (std::uint32_t index = 0;; ++index) {
        const std::uint64_t entryRva = std::uint64_t { directory.rva } + std::uint64_t { index } * importDescriptor::size;
        if (!fits(entryRva, importDescriptor::size, std::uint64_t { directory.rva } + directory.size))
            return fail("import directory: entry " + std::to_string(index) + " at RVA " + hex(entryRva)
                    + " lies past the directory's end before its zero entry",
                entryRva);
        auto entryBytes = bytesAt(static_cast<std::uint32_t>(entryRva), importDescriptor::size);
        if (!entryBytes)
            return fail("import directory: entry " + std::to_string(index) + " at RVA " + hex(entryRva)
                    + " lies outside the image's file data",
                entryRva);
        StructReader entry(*entryBytes, 0);
        const std::uint32_t lookupTable = entry.u32(importDescriptor::OriginalFirstThunk);
        const std::uint32_t nameRva = entry.u32(importDescriptor::Name);
        const std::uint32_t addressTable = entry.u32(importDescriptor::FirstThunk);
        if (std::ranges::all_of(*entryBytes, [](std::uint8_t b) { return b == 0; }))
            break;

        auto dll = stringAt(nameRva);
        if (!dll)
            return fail("import directory: entry " + std::to_string(index) + ": DLL " + dll.error().what,
                dll.error().offset);
        if (addressTable == 0)
            return fail("import directory: entry " + std::to_string(index) + " has no import address table", entryRva);
        const std::uint32_t namesTable = lookupTable != 0 ? lookupTable : addressTable;

        // Each step past the first follows an entry that lay inside the
        // image, so these RVAs cannot leave the 32-bit range.
        for (std::uint32_t k = 0;; ++k) {
            const std::uint32_t thunkRva = namesTable + k * static_cast<std::uint32_t>(thunk::size);
            const std::uint32_t slotRva = addressTable + k * static_cast<std::uint32_t>(thunk::size);
            auto thunkBytes = bytesAt(thunkRva, thunk::size);
            if (!thunkBytes)
                return fail("import lookup table of " + std::string(*dll) + ": entry " + std::to_string(k) + " at RVA "
                        + hex(thunkRva) + " lies outside the image's file data",
                    thunkRva);
            StructReader thunkReader(*thunkBytes, 0);
            const std::uint32_t value = thunkReader.u32(0);
            if (value == 0)
                break;
            if (value & thunk::ordinalFlag)
                return fail("import lookup table of " + std::string(*dll) + ": entry " + std::to_string(k)
                        + " imports by ordinal; only imports by name are bound",
                    thunkRva);
            if (!sectionContaining(slotRva, thunk::size))
                return fail("import address table of " + std::string(*dll) + ": slot " + std::to_string(k) + " at RVA "
                        + hex(slotRva) + " lies outside every section",
                    slotRva);
            // Without the ordinal flag the value is below 2^31, so the name's RVA does not wrap.
            auto function = stringAt(value + static_cast<std::uint32_t>(hintName::Name));
            if (!function)
                return fail("import " + std::to_string(k) + " of " + std::string(*dll) + ": " + function.error().what,
                    function.error().offset);
            if (imports.size() == maxImports)
                return fail("import directory: more than " + std::to_string(maxImports) + " imports", thunkRva);
            imports.push_back(Import { std::string(*dll), std::string(*function), slotRva });
        }
    }
    return imports;
}

Result<std::vector<std::uint32_t>> PeImage::baseRelocations() const
{
    std::vector<std::uint32_t> rvas;
    const DataDirectory directory = m_directories[directory::BaseRelocation];
    if (directory.size == 0)
        return rvas;
    auto table = bytesAt(directory.rva, directory.size);
    if (!table)
        return fail("base relocation directory at RVA " + hex(directory.rva) + " lies outside the image's file data",
            directory.rva);
    const std::uint64_t tableOffset = locate(directory.rva).fileOffset;

    ByteReader reader(*table, tableOffset);
    while (!reader.atEnd()) {
        const std::uint64_t blockOffset = reader.offset();
        const std::size_t blockStart = reader.position();
        if (reader.remaining() < relocation::headerSize)
            return fail("base relocation block header runs past the directory's end", blockOffset);
        const std::uint32_t page = reader.u32();
        const std::uint32_t blockSize = reader.u32();
        if (blockSize == 0)
            return fail("base relocation block of page " + hex(page) + " has size 0", blockOffset);
        if (blockSize < relocation::headerSize || blockSize % relocation::entrySize != 0)
            return fail("base relocation block of page " + hex(page) + " has size " + std::to_string(blockSize)
                    + ", not 8 plus whole 2-byte entries",
                blockOffset);
        if (blockSize > reader.size() - blockStart)
            return fail("base relocation block of page " + hex(page) + " with size " + std::to_string(blockSize)
                    + " runs past the directory's end",
                blockOffset);
        const std::size_t entryCount = (blockSize - relocation::headerSize) / relocation::entrySize;
        for (std::size_t i = 0; i < entryCount; ++i) {
            const std::uint64_t entryOffset = reader.offset();
            const std::uint16_t entry = reader.u16();
            const auto type = static_cast<std::uint16_t>(entry >> relocation::typeShift);
            const std::uint64_t target = std::uint64_t { page } + (entry & relocation::offsetMask);
            if (type == relocation::typeAbsolute)
                continue;
            if (type != relocation::typeHighLow)
                return fail("base relocation of RVA " + hex(target) + " has type " + std::to_string(type)
                        + "; only HIGHLOW (3) and ABSOLUTE (0) are applied",
                    entryOffset);
            if (target > UINT32_MAX || !sectionContaining(static_cast<std::uint32_t>(target), 4))
                return fail("base relocation of RVA " + hex(target) + " lies outside every section", entryOffset);
            rvas.push_back(static_cast<std::uint32_t>(target));
        }
    }
    if (auto status = reader.status(); !status)
        return status.failure();
    return rvas;
}

} // namespace frt::pe
