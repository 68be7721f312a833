/*
 * Checks a 32-bit PE file's headers and then answers questions about its contents by RVA. parse
 * runs the Parser's stages in file order; each stores fields and offsets that the next ones use,
 * and the first failure ends the parse, so a caller gets an image only when all checks passed. The
 * image keeps the file's bytes as given, and locate translates an RVA into them for bytesAt and
 * stringAt. imports and baseRelocations decode their tables through these at each call, relying on
 * the section order and bounds that the Parser established.
 */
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

    // Each read seeks from the structure's start, so fields can be read in whatever order suits
    // the caller.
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
    // Lets a caller read a run of fields first and check once afterwards that the reads succeeded.
    Result<void> status() const { return m_reader.status(); }

private:
    ByteReader m_reader;
    std::size_t m_start;
};

// Compares by subtraction, so no sum can overflow whatever the file claims. With limit 0x200,
// offset 0x1F0 and size 0x20 fail because only 0x10 bytes are left; size 0 at offset 0x200 still
// fits.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit)
{
    return offset <= limit && size <= limit - offset;
}

// The index tells sections apart when their names are empty or repeat.
std::string sectionLabel(std::size_t index, const std::string& name)
{
    return "section " + std::to_string(index) + " (" + name + ")";
}

// The four signature bytes as the little-endian word that messages show.
std::string signatureText(Bytes bytes)
{
    return hex(StructReader(bytes, 0).u32(0), 8);
}

std::string relocationBlockSizeRule()
{
    return "expected " + std::to_string(relocation::headerSize) + " plus whole " + std::to_string(relocation::entrySize)
        + "-byte entries";
}

} // namespace

// The headers in file order, each stage reading its structure and checking
// what the later ones rely on.
class PeImage::Parser {
public:
    // Keeps a reference to `image` and fills it in as the stages run, so the image must outlive
    // the parser.
    Parser(PeImage& image, Bytes file)
        : m_image(image)
        , m_file(file)
    {
    }

    Result<void> run()
    {
        // The order matters: the DOS header gives the offset of the PE headers, the COFF header
        // the section count and the optional header's offset, and the optional header the
        // alignment, image size and directory count that the last two stages check against.
        for (auto stage : { &Parser::readDosHeader, &Parser::readCoffHeader, &Parser::readOptionalHeader,
                 &Parser::readSectionTable, &Parser::readDataDirectories })
            if (auto done = (this->*stage)(); !done)
                return done;
        return {};
    }

private:
    std::uint64_t fileSize() const { return m_file.size(); }

    Result<void> readDosHeader()
    {
        if (fileSize() < dos::size)
            return fail("file too short for the DOS header: " + std::to_string(fileSize()) + " bytes, expected at least "
                    + std::to_string(dos::size),
                0);
        StructReader dosHeader(m_file, 0);
        if (std::uint16_t magic = dosHeader.u16(dos::e_magic); magic != dos::magic)
            return fail("DOS header: e_magic is " + hex(magic, 4) + ", expected " + hex(dos::magic, 4) + " (\"MZ\")",
                dos::e_magic);
        m_peOffset = dosHeader.u32(dos::e_lfanew);
        // The room asked for covers the COFF header as well as the signature, which is why
        // readCoffHeader reads without a size check of its own.
        if (!fits(m_peOffset, signature.size() + coff::size, fileSize()))
            return fail("DOS header: e_lfanew " + hex(m_peOffset) + " leaves no room for the PE headers in a file of "
                    + std::to_string(fileSize()) + " bytes",
                dos::e_lfanew);
        StructReader peHeaders(m_file, m_peOffset);
        if (Bytes found = peHeaders.bytes(0, signature.size()); !std::ranges::equal(found, signature))
            return fail("PE signature: found " + signatureText(found) + ", expected " + signatureText(signature) + " (\"PE\\0\\0\")",
                m_peOffset);
        return {};
    }

    Result<void> readCoffHeader()
    {
        // Widened before the addition, so a large e_lfanew cannot wrap the offset.
        const std::uint64_t coffOffset = std::uint64_t { m_peOffset } + signature.size();
        StructReader coffHeader(m_file, coffOffset);
        if (std::uint16_t machine = coffHeader.u16(coff::Machine); machine != coff::machineI386)
            return fail("COFF header: machine " + hex(machine, 4) + ", expected " + hex(coff::machineI386, 4) + " (i386)",
                coffOffset + coff::Machine);
        m_sectionCount = coffHeader.u16(coff::NumberOfSections);
        // At least one section is required because the entry point must later be found inside one.
        if (m_sectionCount == 0 || m_sectionCount > coff::maxSections)
            return fail("COFF header: " + std::to_string(m_sectionCount) + " sections, expected 1 to "
                    + std::to_string(coff::maxSections),
                coffOffset + coff::NumberOfSections);
        m_image.m_timeDateStamp = coffHeader.u32(coff::TimeDateStamp);
        m_image.m_fileCharacteristics = coffHeader.u16(coff::Characteristics);
        // Only the full-size optional header is accepted. The section table can therefore be taken
        // to start exactly optional::size bytes after m_optionalOffset, and reading the directory
        // entries stays inside the range that readOptionalHeader checks.
        if (std::uint16_t optionalSize = coffHeader.u16(coff::SizeOfOptionalHeader); optionalSize != optional::size)
            return fail("COFF header: SizeOfOptionalHeader " + std::to_string(optionalSize) + ", expected "
                    + std::to_string(optional::size),
                coffOffset + coff::SizeOfOptionalHeader);
        m_optionalOffset = coffOffset + coff::size;
        return coffHeader.status();
    }

    Result<void> readOptionalHeader()
    {
        if (!fits(m_optionalOffset, optional::size, fileSize()))
            return fail("file too short for the optional header: " + std::to_string(fileSize()) + " bytes, expected at least "
                    + std::to_string(m_optionalOffset + optional::size),
                m_optionalOffset);
        StructReader header(m_file, m_optionalOffset);
        if (std::uint16_t magic = header.u16(optional::Magic); magic != optional::magicPe32)
            return fail("optional header: magic " + hex(magic, 4) + ", expected " + hex(optional::magicPe32, 4) + " (PE32)",
                m_optionalOffset + optional::Magic);
        PeImage& image = m_image;
        image.m_entryRva = header.u32(optional::AddressOfEntryPoint);
        image.m_imageBase = header.u32(optional::ImageBase);
        image.m_sectionAlignment = header.u32(optional::SectionAlignment);
        const std::uint32_t fileAlignmentValue = header.u32(optional::FileAlignment);
        image.m_sizeOfImage = header.u32(optional::SizeOfImage);
        image.m_sizeOfHeaders = header.u32(optional::SizeOfHeaders);
        // Kept as an offset in the file, the form in which imageChecksum takes the field that it
        // counts as zero.
        image.m_checksumOffset = static_cast<std::size_t>(m_optionalOffset + optional::CheckSum);
        image.m_checksum = header.u32(optional::CheckSum);
        image.m_subsystem = header.u16(optional::Subsystem);
        m_directoryCount = header.u32(optional::NumberOfRvaAndSizes);
        // All fields are read before any is judged, so the status comes first: the checks below
        // must not work on values from a failed read.
        if (auto status = header.status(); !status)
            return status;

        // has_single_bit is false for 0, so this also rules out a zero alignment, by which
        // readSectionTable takes a remainder and mapImage's rounding divides.
        if (!std::has_single_bit(fileAlignmentValue) || !std::has_single_bit(image.m_sectionAlignment)
            || fileAlignmentValue > image.m_sectionAlignment)
            return fail("optional header: SectionAlignment " + hex(image.m_sectionAlignment) + " and FileAlignment "
                    + hex(fileAlignmentValue) + ", expected powers of two with FileAlignment <= SectionAlignment",
                m_optionalOffset + optional::SectionAlignment);
        if (image.m_sizeOfImage > maxImageSize)
            return fail("optional header: SizeOfImage " + hex(image.m_sizeOfImage) + ", expected at most " + hex(maxImageSize),
                m_optionalOffset + optional::SizeOfImage);
        // readDataDirectories uses this count as its loop bound and as an index into
        // m_directories, so it must be limited before that stage runs.
        if (m_directoryCount > optional::directoryCount)
            return fail("optional header: NumberOfRvaAndSizes " + std::to_string(m_directoryCount) + ", expected at most "
                    + std::to_string(optional::directoryCount),
                m_optionalOffset + optional::NumberOfRvaAndSizes);
        return {};
    }

    Result<void> readSectionTable()
    {
        PeImage& image = m_image;
        const std::uint64_t tableOffset = m_optionalOffset + optional::size;
        // The section table follows the optional header directly, and its end is the least that
        // SizeOfHeaders may be.
        const std::uint64_t headersEnd = tableOffset + std::uint64_t { m_sectionCount } * section::size;
        if (headersEnd > fileSize())
            return fail("file too short for the section table of " + std::to_string(m_sectionCount) + " sections: "
                    + std::to_string(fileSize()) + " bytes, expected at least " + std::to_string(headersEnd),
                tableOffset);
        // locate and mapImage cut the first SizeOfHeaders bytes out of the file without checking
        // again, so the file's size is an upper bound here. The bound by SizeOfImage keeps the
        // headers' region inside the mapping.
        if (image.m_sizeOfHeaders < headersEnd || image.m_sizeOfHeaders > fileSize() || image.m_sizeOfHeaders > image.m_sizeOfImage)
            return fail("optional header: SizeOfHeaders " + hex(image.m_sizeOfHeaders) + ", expected at least "
                    + hex(headersEnd) + " (the headers' end) and at most the file's size " + hex(fileSize())
                    + " and SizeOfImage " + hex(image.m_sizeOfImage),
                m_optionalOffset + optional::SizeOfHeaders);

        // Starting from the headers' end makes the first section obey the same rule as the later
        // ones: it may not begin before what precedes it has ended.
        std::uint64_t previousEnd = image.m_sizeOfHeaders;
        for (std::size_t i = 0; i < m_sectionCount; ++i) {
            const std::uint64_t headerOffset = tableOffset + i * section::size;
            StructReader header(m_file, headerOffset);
            Section s;
            Bytes name = header.bytes(section::Name, section::nameSize);
            // The name stops at its first NUL; a name that fills the whole field has none, and
            // find then returns the end, so all its bytes are taken.
            s.name.assign(name.begin(), std::ranges::find(name, 0));
            s.virtualSize = header.u32(section::VirtualSize);
            s.rva = header.u32(section::VirtualAddress);
            s.rawSize = header.u32(section::SizeOfRawData);
            s.rawOffset = header.u32(section::PointerToRawData);
            s.characteristics = header.u32(section::Characteristics);
            s.headerOffset = static_cast<std::uint32_t>(headerOffset);
            const std::string label = sectionLabel(i, s.name);

            // A section without raw data may carry any file offset, since nothing is read from it.
            if (s.rawSize != 0 && !fits(s.rawOffset, s.rawSize, fileSize()))
                return fail(label + ": raw data " + hex(s.rawOffset) + " + " + hex(s.rawSize)
                        + " runs past the end of the file at " + hex(fileSize()),
                    headerOffset + section::PointerToRawData);
            // An empty section could contain no RVA and would leave its region without a stretch.
            if (s.mappedSize() == 0)
                return fail(label + ": VirtualSize and SizeOfRawData are 0, expected a section of at least one byte",
                    headerOffset + section::VirtualSize);
            if (s.rva % image.m_sectionAlignment != 0)
                return fail(label + ": RVA " + hex(s.rva) + ", expected a multiple of the section alignment "
                        + hex(image.m_sectionAlignment),
                    headerOffset + section::VirtualAddress);
            // Together with the alignment check this keeps the sections in ascending order and
            // apart, even after mapImage rounds their ends up. If one section starts at 0x1000 and
            // maps 0x234 bytes, previousEnd is 0x1234: with alignment 0x1000 the next may start at
            // 0x2000, but not at 0x1000 again.
            if (s.rva < previousEnd)
                return fail(label + ": RVA " + hex(s.rva) + ", expected at least " + hex(previousEnd)
                        + " (behind the headers and the section before)",
                    headerOffset + section::VirtualAddress);
            if (!fits(s.rva, s.mappedSize(), image.m_sizeOfImage))
                return fail(label + ": RVA " + hex(s.rva) + " + " + hex(s.mappedSize()) + " runs past SizeOfImage "
                        + hex(image.m_sizeOfImage),
                    headerOffset + section::VirtualSize);
            // Checked before the section is stored, so no section made of failed reads enters the
            // list.
            if (auto status = header.status(); !status)
                return status;
            previousEnd = std::uint64_t { s.rva } + s.mappedSize();
            image.m_sections.push_back(std::move(s));
        }
        // Has to wait until all sections are known. An entry point of 0 fails here too, because
        // the sections start behind the headers.
        if (!image.sectionContaining(image.m_entryRva, 1))
            return fail("optional header: entry point " + hex(image.m_entryRva) + ", expected inside a section",
                m_optionalOffset + optional::AddressOfEntryPoint);
        return {};
    }

    Result<void> readDataDirectories()
    {
        StructReader header(m_file, m_optionalOffset);
        // Entries from m_directoryCount on are not read and stay as they were in the new image.
        for (std::size_t i = 0; i < m_directoryCount; ++i) {
            const std::size_t field = optional::DataDirectories + i * optional::directoryEntrySize;
            DataDirectory d { header.u32(field), header.u32(field + 4) };
            // The certificate table is the one directory given as a file offset.
            const std::uint64_t limit = i == directory::Certificate ? fileSize() : m_image.m_sizeOfImage;
            // A directory of size 0 counts as absent, as imports and baseRelocations also treat
            // it, so its RVA is not checked.
            if (d.size != 0 && !fits(d.rva, d.size, limit))
                return fail("data directory " + std::to_string(i) + ": " + hex(d.rva) + " + " + hex(d.size)
                        + ", expected inside the image's " + hex(limit) + " bytes",
                    m_optionalOffset + field);
            m_image.m_directories[i] = d;
        }
        return header.status();
    }

    PeImage& m_image;
    Bytes m_file;
    // File offset of the PE signature, set by readDosHeader.
    std::uint32_t m_peOffset = 0;
    // File offset of the optional header, set by readCoffHeader; 64 bits wide so that adding field
    // and table offsets does not wrap.
    std::uint64_t m_optionalOffset = 0;
    std::uint16_t m_sectionCount = 0;
    // Taken from the file, and at most optional::directoryCount once readOptionalHeader has
    // succeeded.
    std::uint32_t m_directoryCount = 0;
};

// The image is filled in place by a temporary Parser; on failure the half-filled image is dropped
// and only the error goes out.
Result<PeImage> PeImage::parse(Bytes file)
{
    PeImage image;
    image.m_file = file;
    if (auto parsed = Parser(image, file).run(); !parsed)
        return parsed.failure();
    return image;
}

// Tests against the mapped size, so an RVA in the zeros behind a section's file data counts as
// inside, unlike in locate. The range must lie within a single section; the headers give nullptr.
// As sections do not overlap, the first match is the only one.
const Section* PeImage::sectionContaining(std::uint32_t rva, std::uint32_t size) const
{
    for (const Section& s : m_sections) {
        // The first comparison must come first, since `rva - s.rva` would wrap for an RVA below
        // the section.
        if (rva >= s.rva && fits(rva - s.rva, size, s.mappedSize()))
            return &s;
    }
    return nullptr;
}

// Returns the bytes from `rva` to the end of the headers or of the section's file data, with their
// file offset. For a section at RVA 0x1000 with 0x200 backed bytes at file offset 0x400, RVA
// 0x1010 gives offset 0x410 and 0x1F0 bytes. An RVA in a gap or in a section's zeros gives an
// empty result.
PeImage::Located PeImage::locate(std::uint32_t rva) const
{
    // The headers are mapped from the start of the file, so here the RVA is the file offset.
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
    // The test for empty bytes matters for size 0, which would otherwise succeed at an RVA that
    // has no file data.
    if (located.bytes.empty() || located.bytes.size() < size)
        return fail("RVA " + hex(rva) + " + " + hex(size) + " lies outside the file data of the image's sections",
            atRelativeAddress(rva));
    return located.bytes.first(size);
}

// The search for the NUL ends with the headers or the section's file data, so a string never runs
// on into whatever follows in the file. The view leaves the NUL out and points into the file's
// bytes, without a copy.
Result<std::string_view> PeImage::stringAt(std::uint32_t rva) const
{
    Located located = locate(rva);
    if (located.bytes.empty())
        return fail("name at RVA " + hex(rva) + " lies outside the image's file data", atRelativeAddress(rva));
    auto end = std::ranges::find(located.bytes, 0);
    if (end == located.bytes.end())
        return fail("name at RVA " + hex(rva) + " is not terminated by a NUL inside its section", atRelativeAddress(rva));
    return std::string_view(reinterpret_cast<const char*>(located.bytes.data()),
        static_cast<std::size_t>(end - located.bytes.begin()));
}

// Walks the descriptors up to the zero entry and lets readThunks append each DLL's functions, so
// the result is in file order, DLL by DLL. No import directory gives an empty list, not an error.
Result<std::vector<Import>> PeImage::imports() const
{
    std::vector<Import> imports;
    const DataDirectory directory = m_directories[directory::Import];
    if (directory.size == 0)
        return imports;

    for (std::uint32_t index = 0;; ++index) {
        const std::uint64_t entryRva = std::uint64_t { directory.rva } + std::uint64_t { index } * importDescriptor::size;
        const std::string entryLabel = "import directory: entry " + std::to_string(index) + " at RVA " + hex(entryRva);
        // The zero entry must lie inside the directory as well: with descriptors of 20 bytes, a
        // size of 40 has room for one DLL and the end entry, while a size of 20 fails at entry 1.
        if (!fits(entryRva, importDescriptor::size, std::uint64_t { directory.rva } + directory.size))
            return fail(entryLabel + " lies past the directory's end (" + hex(directory.rva + directory.size)
                    + "), expected a zero entry before it",
                atRelativeAddress(static_cast<std::uint32_t>(entryRva)));
        // The cast loses nothing, because the entry lies inside a directory that the parser
        // checked against SizeOfImage.
        auto entryBytes = bytesAt(static_cast<std::uint32_t>(entryRva), importDescriptor::size);
        if (!entryBytes)
            return fail(entryLabel + " lies outside the image's file data", atRelativeAddress(static_cast<std::uint32_t>(entryRva)));
        StructReader entry(*entryBytes, 0);
        const std::uint32_t lookupTable = entry.u32(importDescriptor::OriginalFirstThunk);
        const std::uint32_t nameRva = entry.u32(importDescriptor::Name);
        const std::uint32_t addressTable = entry.u32(importDescriptor::FirstThunk);
        // Only an entry whose bytes are all zero ends the list; one with just some zero fields
        // goes on to the checks below and may fail there.
        if (std::ranges::all_of(*entryBytes, [](std::uint8_t b) { return b == 0; }))
            break;

        // The message of stringAt begins with "name at RVA", so the prefix here makes it read "DLL
        // name at RVA".
        auto dll = stringAt(nameRva);
        if (!dll)
            return fail(entryLabel + ": DLL " + dll.error().what, dll.error().position());
        if (addressTable == 0)
            return fail(entryLabel + ": FirstThunk is 0, expected its import address table",
                atRelativeAddress(static_cast<std::uint32_t>(entryRva + importDescriptor::FirstThunk)));
        // Without a lookup table the names come from the address table itself; readThunks then
        // compares each slot with itself, which always matches.
        if (auto done = readThunks(std::string(*dll), lookupTable != 0 ? lookupTable : addressTable, addressTable, imports); !done)
            return done.failure();
    }
    return imports;
}

// Each lookup entry names an import by its hint/name entry; until the
// loader binds it, the address table's slot holds the same value, so the
// two tables end together.
Result<void> PeImage::readThunks(const std::string& dll, std::uint32_t namesTable, std::uint32_t addressTable,
    std::vector<Import>& imports) const
{
    // Each step past the first follows an entry that lay inside the
    // image, so these RVAs cannot leave the 32-bit range.
    for (std::uint32_t k = 0;; ++k) {
        // Both tables advance by the same k, which pairs lookup entry k with slot k: with 4-byte
        // thunks, entry 2 of tables at 0x2000 and 0x3000 is read at 0x2008 and 0x3008.
        const std::uint32_t thunkRva = namesTable + k * static_cast<std::uint32_t>(thunk::size);
        const std::uint32_t slotRva = addressTable + k * static_cast<std::uint32_t>(thunk::size);
        const std::string label = "import lookup table of " + dll + ": entry " + std::to_string(k) + " at RVA " + hex(thunkRva);
        auto thunkBytes = bytesAt(thunkRva, thunk::size);
        if (!thunkBytes)
            return fail(label + " lies outside the image's file data", atRelativeAddress(thunkRva));
        auto slotBytes = bytesAt(slotRva, thunk::size);
        if (!slotBytes)
            return fail("import address table of " + dll + ": slot " + std::to_string(k) + " at RVA " + hex(slotRva)
                    + " lies outside the file data of every section",
                atRelativeAddress(slotRva));
        // bytesAt also accepts RVAs in the headers, so the slot needs this second test.
        if (!sectionContaining(slotRva, thunk::size))
            return fail("import address table of " + dll + ": slot " + std::to_string(k) + " at RVA " + hex(slotRva)
                    + " lies in the headers, expected inside a section",
                atRelativeAddress(slotRva));
        const std::uint32_t value = StructReader(*thunkBytes, 0).u32(0);
        const std::uint32_t slot = StructReader(*slotBytes, 0).u32(0);
        // A slot that already holds a bound address fails here. The comparison precedes the test
        // for 0, so a zero lookup entry ends the walk only if its slot is zero too.
        if (slot != value)
            return fail("import address table of " + dll + ": slot " + std::to_string(k) + " holds " + hex(slot)
                    + ", expected " + hex(value) + " (its lookup entry's value)",
                atRelativeAddress(slotRva));
        if (value == 0)
            return {};
        if (value & thunk::ordinalFlag)
            return fail(label + " is " + hex(value) + ", an ordinal; expected the RVA of a hint/name entry (imports are bound by name)",
                atRelativeAddress(thunkRva));
        // Without the ordinal flag the value is below 2^31, so the name's RVA does not wrap.
        auto function = stringAt(value + static_cast<std::uint32_t>(hintName::Name));
        if (!function)
            return fail("import " + std::to_string(k) + " of " + dll + ": " + function.error().what, function.error().position());
        // `imports` is shared by all DLLs, so the limit holds for their total; testing before the
        // push lets exactly maxImports through.
        if (imports.size() == maxImports)
            return fail("import directory: more than " + std::to_string(maxImports) + " imports, expected at most "
                    + std::to_string(maxImports),
                atRelativeAddress(thunkRva));
        // Records the slot's RVA, not the lookup entry's, since the slot is where the function's
        // address belongs. The names are copied into strings.
        imports.push_back(Import { dll, std::string(*function), slotRva });
    }
}

// Flattens the page blocks into one list of RVAs, in table order, of the words that a move of the
// image must adjust. An absent directory gives an empty list, and a single bad block or entry
// fails the whole call.
Result<std::vector<std::uint32_t>> PeImage::baseRelocations() const
{
    std::vector<std::uint32_t> rvas;
    const DataDirectory directory = m_directories[directory::BaseRelocation];
    if (directory.size == 0)
        return rvas;
    // The whole table must lie in the file data of one section or of the headers, as bytesAt does
    // not join pieces.
    auto table = bytesAt(directory.rva, directory.size);
    if (!table)
        return fail("base relocation directory at RVA " + hex(directory.rva) + " lies outside the image's file data",
            atRelativeAddress(directory.rva));
    // Gives the reader its place in the file, so that the offsets in the errors below are file
    // offsets and not positions in the table.
    const std::uint64_t tableOffset = locate(directory.rva).fileOffset;

    ByteReader reader(*table, tableOffset);
    while (!reader.atEnd()) {
        const std::uint64_t blockOffset = reader.offset();
        const std::size_t blockStart = reader.position();
        if (reader.remaining() < relocation::headerSize)
            return fail("base relocation block header runs past the directory's end: " + std::to_string(reader.remaining())
                    + " bytes left, expected " + std::to_string(relocation::headerSize),
                blockOffset);
        const std::uint32_t page = reader.u32();
        const std::uint32_t blockSize = reader.u32();
        if (page >= m_sizeOfImage)
            return fail("base relocation block of page " + hex(page) + ", expected a page inside the image's "
                    + hex(m_sizeOfImage) + " bytes",
                blockOffset + relocation::PageRva);
        // A block shorter than its header would make the entry count below wrap; an odd size would
        // leave half an entry and put the next block out of step.
        if (blockSize < relocation::headerSize || blockSize % relocation::entrySize != 0)
            return fail("base relocation block of page " + hex(page) + " has size " + std::to_string(blockSize)
                    + ", " + relocationBlockSizeRule(),
                blockOffset);
        // The size counts the header, so it is measured from blockStart and not from the reader's
        // position, which is already past the header.
        if (blockSize > reader.size() - blockStart)
            return fail("base relocation block of page " + hex(page) + " with size " + std::to_string(blockSize)
                    + " runs past the directory's end, " + std::to_string(reader.size() - blockStart) + " bytes on",
                blockOffset);
        // A block of 12 bytes has (12 - 8) / 2 = 2 entries.
        const std::size_t entryCount = (blockSize - relocation::headerSize) / relocation::entrySize;
        for (std::size_t i = 0; i < entryCount; ++i) {
            const std::uint64_t entryOffset = reader.offset();
            const std::uint16_t entry = reader.u16();
            const auto type = static_cast<std::uint16_t>(entry >> relocation::typeShift);
            // The high 4 bits of an entry are its type and the low 12 its offset in the page:
            // 0x3004 in the block of page 0x1000 is type 3, HIGHLOW, for the word at 0x1004.
            const std::uint64_t target = std::uint64_t { page } + (entry & relocation::offsetMask);
            // ABSOLUTE entries pad a block and move nothing, so they are skipped before their
            // target is checked.
            if (type == relocation::typeAbsolute)
                continue;
            if (type != relocation::typeHighLow)
                return fail("base relocation of RVA " + hex(target) + " has type " + std::to_string(type)
                        + "; only HIGHLOW (" + std::to_string(relocation::typeHighLow) + ") and ABSOLUTE ("
                        + std::to_string(relocation::typeAbsolute) + ") are applied",
                    entryOffset);
            // All 4 bytes of the word must lie in one section. The page check above does not
            // ensure that: it also passes pages in the headers or between sections, and an offset
            // can lead past the image's end.
            if (target > UINT32_MAX || !sectionContaining(static_cast<std::uint32_t>(target), 4))
                return fail("base relocation of RVA " + hex(target) + " lies outside every section, expected a word inside one",
                    entryOffset);
            rvas.push_back(static_cast<std::uint32_t>(target));
        }
    }
    // The loop reads without testing each result, so a failed read is reported here instead of
    // returning a wrong list.
    if (auto status = reader.status(); !status)
        return status.failure();
    return rvas;
}

} // namespace frt::pe
