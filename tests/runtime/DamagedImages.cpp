/*
 * Works out faults for a program image and writes them into a copy of the file. Places loads the
 * intact image and follows its references to the records that the faults touch; damagedImages
 * takes the addresses from it and pairs each fault with the text and position of the error it must
 * raise. applyDamage turns the patches into file offsets, writes them, cuts the file where asked
 * and puts the checksum right last, so that a wrong sum does not hide the rule under test.
 * damageAsRun gives the same change as one stretch of bytes.
 */
#include "runtime/DamagedImages.h"

#include "frt/image/PeChecksum.h"
#include "frt/image/PeImage.h"
#include "frt/records/RecordLayout.h"
#include "frt/resources/ResourceLayout.h"
#include "frt/resources/VersionBlock.h"
#include "frt/base/BitmapLayout.h"
#include "frt/form/PropertyTables.h"
#include "frt/stream/StreamLayout.h"
#include "frt/startup/ProgramImage.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {

using namespace frt;
using namespace frt::records;

namespace {

using File = std::vector<std::uint8_t>;

// The rows rest on addresses read from a loaded program, so an image that does not load throws
// here with the loader's own message instead of giving rows that mean nothing.
LoadedProgram loadIntact(const File& intact)
{
    Result<LoadedProgram> program = loadProgram(intact);
    if (!program)
        throw std::runtime_error("the intact image does not load: " + program.error().message());
    // *program is an lvalue, so without the move the program would not be moved out of the Result.
    return std::move(*program);
}

// The file offset of an address of the image mapped at its preferred base.
std::size_t fileOffsetOf(const pe::PeImage& image, Ref address)
{
    // With an image base of 0x400000 and a section at RVA 0x1000 whose bytes start at file offset
    // 0x400, address 0x401010 has RVA 0x1010 and file offset 0x410. An address below the base
    // wraps to a large unsigned number instead of going negative.
    const std::uint32_t rva = address - image.imageBase();
    // The test uses the size in the file, not the size in memory. An address in the part of a
    // section that exists only in memory has no byte to patch, so it matches nothing and ends at
    // the throw.
    for (const pe::Section& s : image.sections())
        if (rva >= s.rva && rva < s.rva + s.rawSize)
            return s.rawOffset + (rva - s.rva);
    throw std::runtime_error("address " + hex(address) + " is not backed by the file");
}

// The lowest `width` bytes of the value, low byte first: le(0x1234, 2) gives 34 12. Higher bytes
// are dropped without notice, and width must be at most 4, the size of the value.
std::vector<std::uint8_t> le(std::uint32_t value, std::size_t width)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// Where the records of the intact image lie, mapped at its preferred base.
struct Places {
    // Keeps a reference to `intact`, not a copy, so the vector must outlive the Places. The body
    // reads through `program`, which is complete by then because members are initialized before it
    // runs.
    explicit Places(const File& intact)
        : file(intact)
        , image(*pe::PeImage::parse(intact))
        , program(loadIntact(intact))
    {
        // The order below matters: each reference is read out of a record whose address an earlier
        // line has set. The object table comes from the project information, the second project
        // information from the object table, and the object list from that.
        const Project& project = program.project;
        header = project.projectHeader;
        information = project.projectInformation;
        formsTable = word(header + ProjectHeader::formsTable);
        registration = word(header + ProjectHeader::registration);
        objectTable = word(information + ProjectInformation::objectTable);
        secondInformation = word(objectTable + ObjectTable::secondProjectInformation);
        objectList = word(secondInformation + SecondProjectInformation::objectList);
        // classReference(0) is computed from secondInformation, so this line must stay behind the
        // one that sets it.
        typeLibrary = word(classReference(0) + ClassReference::typeLibrary);
    }

    // Reads the intact value at an address of the loaded image. The result is dereferenced
    // unchecked, so the address must lie in the mapped image. This member reads a word; the free
    // function of the same name further down makes a row that overwrites one.
    std::uint32_t word(Ref address) const { return *program.memory.read32(address); }
    // at() throws for a form that the project does not have, as it does in element() for a place
    // past the last element.
    const FormInfo& form(std::size_t k) const { return program.project.forms.at(k); }
    // The parameter hides the method of the same name, hence this->.
    const ElementInfo& element(std::size_t form, std::size_t place) const { return this->form(form).elements.at(place); }
    // The object table holds a reference to an array of descriptors laid end to end, so one read
    // and a multiplication reach descriptor k. k is not checked against the object count.
    Ref descriptor(std::uint32_t k) const { return word(objectTable + ObjectTable::objectDescriptors) + k * ObjectDescriptor::size; }
    Ref sizeRecord(std::uint32_t k) const { return word(descriptor(k) + ObjectDescriptor::instanceSizeRecord); }
    Ref objectRecord(std::size_t k) const { return form(k).objectRecord; }
    // No reference is followed here: the optional part lies directly behind the object record.
    Ref optionalPart(std::size_t k) const { return objectRecord(k) + ObjectRecord::size; }
    Ref privateDescriptor(std::size_t k) const { return word(objectRecord(k) + ObjectRecord::privateObjectDescriptor); }
    // For the methods of form 0 only. Two reads are needed: the private descriptor gives the
    // address of a table of references, and entry j of that table gives the record.
    Ref methodRecord(std::uint32_t j) const
    {
        return word(word(privateDescriptor(0) + PrivateObjectDescriptor::methodRecords) + j * referenceSize);
    }
    // The class references lie as an array right behind the second project information, so
    // reference 1 starts one ClassReference::size after reference 0.
    Ref classReference(std::uint32_t i) const { return secondInformation + SecondProjectInformation::size + i * ClassReference::size; }
    // The clean-up descriptors lie at the very start of the code section and are numbered through
    // from there; the rows use 0 for cmdOK_Click and 1 for Form_Load.
    Ref cleanupDescriptor(std::uint32_t k) const { return program.codeSection + k * CleanupDescriptor::size; }
    // handledEvents holds the address of the jump inside an event entry, not of the entry, so the
    // jump's offset is taken off to get back to the first byte.
    Ref eventEntry(std::size_t form, std::size_t k) const { return this->form(form).handledEvents.at(k) - EventEntry::jump; }
    Ref handler(std::size_t form, std::size_t k) const
    {
        // The jump is one opcode byte and a four-byte distance counted from the instruction behind
        // it, hence the 1 and the 5. A jump at 0x401000 with distance 0x20 leads to 0x401025.
        const Ref jump = this->form(form).handledEvents.at(k);
        return jump + 5 + word(jump + 1);
    }
    // The name must be one of the image's sections, as the result of the search is dereferenced
    // without a comparison with the end.
    const pe::Section& section(const std::string& name) const
    {
        return *std::ranges::find(image.sections(), name, &pe::Section::name);
    }
    // The file offset of the field in the section's header, which serves both as the place to
    // patch and as the position where the error is expected.
    std::uint64_t sectionCharacteristics(const std::string& name) const
    {
        return section(name).headerOffset + pe::section::Characteristics;
    }
    // Takes an RVA, while the free function takes an address and subtracts the image base again;
    // so the base is added first. The qualified name is needed because this member hides that
    // function.
    std::uint64_t fileOffsetOf(std::uint32_t rva) const { return testing_support::fileOffsetOf(image, image.imageBase() + rva); }
    // The file offset of the relocation entry of the word at `address`.
    std::uint64_t relocationEntry(Ref address) const
    {
        const std::uint32_t rva = address - image.imageBase();
        const pe::DataDirectory directory = image.directory(pe::directory::BaseRelocation);
        // From here on the walk uses file offsets, because the entries are to be patched in the
        // file. It takes the whole directory as one unbroken stretch there, so only its start is
        // translated.
        std::uint64_t block = fileOffsetOf(directory.rva);
        const std::uint64_t end = block + directory.size;
        while (block < end) {
            // A block opens with the RVA of the page it covers and its own size in bytes, and that
            // size includes this header.
            const std::uint32_t page = load(block, 4);
            const std::uint32_t size = load(block + 4, 4);
            // The entries are two bytes each and fill the block behind its header: a block of 12
            // bytes with a header of 8 has two of them.
            for (std::uint64_t entry = block + pe::relocation::headerSize; entry < block + size; entry += 2) {
                // The top four bits are the type and the low twelve the offset in the page: 0x3010
                // in the block of page 0x1000 is a HIGHLOW entry for the word at RVA 0x1010.
                const std::uint32_t value = load(entry, 2);
                if (value >> pe::relocation::typeShift == pe::relocation::typeHighLow
                    && page + (value & pe::relocation::offsetMask) == rva)
                    return entry;
            }
            // The size counts the header, so adding it leads to the next block. The walk moves on
            // only if no size is 0, which the loader is expected to refuse (see the row
            // relocationBlockOfSize0).
            block += size;
        }
        throw std::runtime_error("no relocation entry");
    }
    // The counterpart of le() for the file: the bytes 34 12 with width 2 give 0x1234. Width is at
    // most 4. at() throws for an offset past the end, and the byte is widened before the shift so
    // that a high byte does not run into a sign bit.
    std::uint32_t load(std::uint64_t offset, std::size_t width) const
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= std::uint32_t { file.at(offset + i) } << (8 * i);
        return value;
    }
    // Returns the first match at or behind `from`, so a text that occurs more than once needs
    // care. The row elementRenamedInTheStream relies on the first "txtPassword" being the stream's
    // and not the element record's. `from` must not lie past the end of the file.
    std::uint64_t find(std::string_view text, std::uint64_t from = 0) const
    {
        auto at = std::search(file.begin() + static_cast<std::ptrdiff_t>(from), file.end(), text.begin(), text.end());
        if (at == file.end())
            throw std::runtime_error("text not found: " + std::string(text));
        return static_cast<std::uint64_t>(at - file.begin());
    }

    // Refers to the caller's bytes; load() and find() read them long after the constructor has
    // returned.
    const File& file;
    pe::PeImage image;
    LoadedProgram program;
    // Filled in the constructor's body, not in its initializer list, because reading them needs
    // the loaded program.
    Ref header = 0, information = 0, formsTable = 0, registration = 0, objectTable = 0;
    Ref secondInformation = 0, objectList = 0, typeLibrary = 0;
};

// The patch keeps the address, and applyDamage translates it later. Not to be confused with
// frt::atAddress, which makes the position at which an error is expected.
Patch atAddress32(Ref address, std::uint32_t value) { return { Patch::Space::Address, address, le(value, 4) }; }
Patch atAddress8(Ref address, std::uint8_t value) { return { Patch::Space::Address, address, le(value, 1) }; }
// For two-byte fields: writing four bytes there would also change whatever lies in the next two
// and could break a second rule.
Patch atAddress16(Ref address, std::uint16_t value) { return { Patch::Space::Address, address, le(value, 2) }; }
// For bytes that the rows find by file offset, such as section headers, relocation entries and
// texts found by find().
Patch atFile(std::uint64_t offset, std::vector<std::uint8_t> bytes) { return { Patch::Space::FileOffset, offset, std::move(bytes) }; }

// A damage of one field at its address, refused at that address.
DamagedImage word(std::string name, Ref address, std::uint32_t value, std::string expected)
{
    // The empty braces mean that the file is not cut, and false that the checksum is recomputed.
    // This fits only rules that report the very field that was changed; a rule that reports
    // another place needs its row written out in full.
    return { std::move(name), { atAddress32(address, value) }, {}, false, std::move(expected), frt::atAddress(address) };
}
DamagedImage half(std::string name, Ref address, std::uint16_t value, std::string expected)
{
    // As word(), with a patch of two bytes.
    return { std::move(name), { atAddress16(address, value) }, {}, false, std::move(expected), frt::atAddress(address) };
}

} // namespace

// Addresses and offsets are taken from the given image where they depend on its layout, while the
// values and many expected texts are literals for this one program. `expected` may be just the
// part of the message that identifies the rule, since the tests search for it within the error.
std::vector<DamagedImage> damagedImages(const std::vector<std::uint8_t>& intact)
{
    // The references taken below point into p, which therefore has to live until the last row is
    // built.
    const Places p(intact);
    const Project& project = p.program.project;
    const Ref data = project.dataSection;
    // The places follow the order of the element records of Form1: 0 is txtPassword, 1 is cmdOK,
    // and the form itself comes last at 2. The sink position follows from the place: 0x34 + 4 x 1
    // = 0x38 for cmdOK, and its event entry subtracts one less, 0x37.
    const ElementInfo& txtPassword = p.element(0, 0);
    const ElementInfo& cmdOK = p.element(0, 1);
    const ElementInfo& form1Form = p.element(0, 2);
    // The handled events of Form1 stand in the order of its procedures: 0 is cmdOK_Click and 1 is
    // Form_Load. The row handledEventsOutOfOrder swaps the two.
    const Ref cmdOKEntry = p.eventEntry(0, 0);
    const Ref formLoadEntry = p.eventEntry(0, 1);
    const std::uint64_t checksum = p.image.checksumOffset();
    // An address in the image, not a file offset, so positions inside the stream are reported by
    // adding to it.
    const std::uint32_t form1Stream = p.form(0).stream;
    const std::uint32_t form2Stream = p.form(1).stream;
    // The address of a list of four-byte references, each to the jump of an event entry; the
    // second one is at handledList + 4.
    const std::uint32_t handledList = p.word(p.optionalPart(0) + OptionalPart::handledEvents);
    // Stepping back from the CheckSum field by its offset in the optional header gives the
    // header's start. A file cut at 300 bytes is to be refused at that position, since the header
    // no longer fits.
    const std::uint64_t optionalHeader = checksum - pe::optional::CheckSum;
    // The file offset of the first relocation block, whose first field is the RVA of its page.
    // Overwriting that word moves all entries of the block to another page.
    const std::uint64_t relocations = p.fileOffsetOf(p.image.directory(pe::directory::BaseRelocation).rva);
    // The place in its page of the first entry's word. When the row relocationInTheDataSection
    // moves the block to the page of .data, the loader must complain about the word at .data's RVA
    // plus this offset.
    const std::uint32_t firstRelocationOffset = p.load(relocations + pe::relocation::headerSize, 2) & pe::relocation::offsetMask;
    // The first word of a resource data entry is the RVA of its data, so the image base is added
    // to get an address. The rows subtract it again where the error's position is relative.
    const Ref versionBlock = p.image.imageBase() + p.word(p.program.resourceDirectory + ResourceLayout::dataEntries);
    // The Translation's value: the last four bytes of VarFileInfo, the one child before StringFileInfo.
    const auto translation = static_cast<Ref>(versionBlock + VersionLayout::stringFileInfo - recordSize<VersionLayout::Translation>());
    // Counted from the start of the resource directory, so each use adds the directory's own
    // address.
    const auto codePageEntry = static_cast<Ref>(ResourceLayout::dataEntries + fieldOffset(&ResourceLayout::DataEntry::codePage));
    // The address of the import slot of an operation. The operation must be one that the program
    // imports, as the search result is dereferenced unchecked.
    auto slotOf = [&](Operation operation) {
        return std::ranges::find(p.program.importSlots, operation, &LoadedProgram::ImportSlot::operation)->slot;
    };

    // A row gives name, patches, length to cut to, whether to keep the old checksum, expected text
    // and expected position. Where a value is stored twice, a row changes both copies if the rule
    // lies beyond their comparison: instanceSize writes 76 to both and meets the rule for 72,
    // while privateInstanceSize writes one and meets the comparison. The position need not be the
    // patched place: streamSize records 307, but the error points at the tree length in the
    // stream, where 89 + 219 gives 308.
    std::vector<DamagedImage> rows = {
        // The file and its sections.
        { "truncated", {}, 300, false, "file too short for the optional header: 300 bytes, expected at least "
                + std::to_string(optionalHeader + pe::optional::size),
            frt::atFileOffset(optionalHeader) },
        { "checksum", { atFile(checksum, le(p.image.checksum() + 1, 4)) }, {}, true, "optional header: CheckSum is",
            frt::atFileOffset(checksum) },
        { "codeSectionWritable",
            { atFile(p.sectionCharacteristics(".text"), le(p.section(".text").characteristics | pe::section::memWrite, 4)) }, {},
            false, "section .text: characteristics 0xE0000020 (readable, writable, executable), expected readable and executable",
            frt::atFileOffset(p.sectionCharacteristics(".text")) },
        { "codeSectionNotExecutable",
            { atFile(p.sectionCharacteristics(".text"), le(p.section(".text").characteristics & ~pe::section::memExecute, 4)) },
            {}, false, "section .text: characteristics 0x40000020 (readable), expected readable and executable",
            frt::atFileOffset(p.sectionCharacteristics(".text")) },
        { "dataSectionNotWritable",
            { atFile(p.sectionCharacteristics(".data"), le(p.section(".data").characteristics & ~pe::section::memWrite, 4)) },
            {}, false, "section table: no writable section, expected one data section",
            frt::atFileOffset(p.section(".text").headerOffset) },
        { "secondWritableSection",
            { atFile(p.sectionCharacteristics(".rsrc"), le(p.section(".rsrc").characteristics | pe::section::memWrite, 4)) },
            {}, false, "section .rsrc: characteristics 0xC0000040 (readable, writable), expected not writable (.data is the one writable section)",
            frt::atFileOffset(p.sectionCharacteristics(".rsrc")) },

        // The base relocations, read at the preferred base too.
        { "relocationOfType10",
            { atFile(p.relocationEntry(p.header + ProjectHeader::formsTable),
                le(0xA000 | ((p.header + ProjectHeader::formsTable - p.image.imageBase()) & 0xFFF), 2)) },
            {}, false, "has type 10; only HIGHLOW (3) and ABSOLUTE (0) are applied",
            frt::atFileOffset(p.relocationEntry(p.header + ProjectHeader::formsTable)) },
        { "relocationBlockOfSize0",
            { atFile(p.fileOffsetOf(p.image.directory(pe::directory::BaseRelocation).rva) + pe::relocation::BlockSize, le(0, 4)) },
            {}, false, "has size 0", frt::atFileOffset(p.fileOffsetOf(p.image.directory(pe::directory::BaseRelocation).rva)) },
        { "relocationBlockOfPageFFFFF000",
            { atFile(p.fileOffsetOf(p.image.directory(pe::directory::BaseRelocation).rva), le(0xFFFFF000, 4)) }, {}, false,
            "base relocation block of page 0xFFFFF000, expected a page inside the image's",
            frt::atFileOffset(p.fileOffsetOf(p.image.directory(pe::directory::BaseRelocation).rva) + pe::relocation::PageRva) },
        { "referenceWithoutRelocation",
            { atFile(p.relocationEntry(p.header + ProjectHeader::formsTable), le(0, 2)) }, {}, false,
            "project header: the reference at " + hex(p.header + ProjectHeader::formsTable) + " has no base relocation entry",
            frt::atAddress(p.header + ProjectHeader::formsTable) },
        { "relocationOfAValueField",
            { atFile(p.relocationEntry(p.formsTable + FormsTableEntry::stream),
                le(0x3000 | ((p.formsTable + FormsTableEntry::streamSize - p.image.imageBase()) & 0xFFF), 2)) },
            {}, false, "forms table entry 0: the word at " + hex(p.formsTable + FormsTableEntry::streamSize) + " has a base relocation entry, expected none",
            frt::atAddress(p.formsTable + FormsTableEntry::streamSize) },
        { "relocationListedTwice",
            { atFile(p.relocationEntry(p.header + ProjectHeader::formsTable),
                le(0x3000 | ((p.header + ProjectHeader::registration - p.image.imageBase()) & 0xFFF), 2)) },
            {}, false, "base relocations: the word at RVA " + hex(p.header + ProjectHeader::registration - p.image.imageBase()) + " has two entries, expected one",
            frt::atRelativeAddress(p.header + ProjectHeader::registration - p.image.imageBase()) },

        { "dataSectionHoldsData",
            { atFile(p.section(".data").headerOffset + pe::section::SizeOfRawData, le(pe::fileAlignment, 4)),
                atFile(p.section(".data").headerOffset + pe::section::PointerToRawData, le(p.section(".text").rawOffset, 4)) },
            {}, false,
            "section .data: byte at RVA " + hex(p.section(".data").rva) + " is 0x05, expected 0 (the data section is zero",
            frt::atFileOffset(p.section(".text").rawOffset) },
        { "relocationInTheDataSection", { atFile(relocations, le(p.section(".data").rva, 4)) }, {}, false,
            "base relocations: the word at RVA " + hex(p.section(".data").rva + firstRelocationOffset) + " in .data has an entry, expected none",
            frt::atRelativeAddress(p.section(".data").rva + firstRelocationOffset) },

        // Imports and resources.
        { "importLookupEntryDropped",
            { atFile(p.fileOffsetOf(p.load(p.fileOffsetOf(p.image.directory(pe::directory::Import).rva), 4) + 4), le(0, 4)) }, {},
            false, "import address table of FORMSRT.DLL: slot 1 holds",
            frt::atRelativeAddress(p.load(p.fileOffsetOf(p.image.directory(pe::directory::Import).rva) + 16, 4) + 4) },
        { "unknownImport", { atFile(p.find("frtMsgBox"), { 'f', 'r', 't', 'M', 's', 'g', 'B', 'i', 'x' }) }, {}, false,
            "import of unknown operation frtMsgBix", frt::atAddress(slotOf(Operation::frtMsgBox)) },
        { "versionCodePage",
            { atAddress32(p.program.resourceDirectory + codePageEntry, 0) },
            {}, false, "version block: data entry's code page 0, expected 1200",
            frt::atRelativeAddress(p.program.resourceDirectory - p.image.imageBase() + codePageEntry) },
        { "versionTranslation", { atAddress16(translation + static_cast<Ref>(fieldOffset(&VersionLayout::Translation::codePage)), 1252) }, {}, false,
            "version block: translation is 0x0409, code page 1252, expected 0x0409, code page 1200",
            frt::atRelativeAddress(versionBlock - p.image.imageBase() + static_cast<Ref>(VersionLayout::varFileInfo)) },

        // The entry point and the operations that the records designate.
        word("entryPointCode", p.program.entryPoint, 0x90909090, "entry point: code is 0x90"),
        word("exceptHandlerOperation", p.information + ProjectInformation::exceptHandler,
            p.program.entryPoint + EntryPoint::size + p.word(p.program.entryPoint + EntryPoint::callDistance),
            "project information: exception handler reference: leads to frtMain, expected frtExceptHandler"),
        word("eventSinkOperation", txtPassword.eventTable + EventTable::release, p.word(txtPassword.eventTable + EventTable::addRef),
            "event table of Form1.txtPassword, sink operation 2: leads to EVENT_SINK_AddRef, expected EVENT_SINK_Release"),

        // The project header.
        word("headerMagic", p.header, 0x12345678, "project header: magic is 78 56 34 12, expected 56 42 35 21"),
        half("buildNumber", p.header + ProjectHeader::buildNumber.offset, 3725, "project header: run-time build number is 0xE8D, expected 0xE8C"),
        { "languageLibraryName", { atAddress16(p.header + ProjectHeader::languageLibrary, '?') }, {}, false,
            "project header: language library name \"*\": byte 0 is 0x3F, expected 0x2A", frt::atAddress(p.header + ProjectHeader::languageLibrary) },
        word("startupProcedure", p.header + ProjectHeader::startupProcedure.offset, 0x1234,
            "project header: start-up procedure reference (a form starts the program) is 0x1234, expected 0x0"),
        word("elementKindFlags", p.header + ProjectHeader::elementKindFlags, 0x0030F014,
            "project header: element-kind flags are 0x30F014, expected 0x38F014"),
        word("threadCount", p.header + ProjectHeader::threadCount.offset, 2, "project header: thread count is 0x2, expected 0x1"),
        half("formCount", p.header + ProjectHeader::formCount, 0, "project header: form count is 0, expected 1 to 64"),
        word("externalTable", p.header + ProjectHeader::externalTable, p.header + 4, "project header: reference to the external table"),
        word("stringOffset", p.header + ProjectHeader::stringOffsets + referenceSize, 0x71,
            "project header string 2: offset is 0x71, expected 0x70 (right behind string 1)"),

        // The registration record.
        half("registrationMajorVersion", p.registration + RegistrationRecord::majorVersion.offset, 2,
            "registration record: major version is 0x2, expected 0x1"),
        { "registrationProjectName", { atAddress8(p.registration + RegistrationRecord::projectName, 'Q') }, {}, false,
            "registration record: project's name is \"Q", frt::atAddress(p.registration + RegistrationRecord::projectName) },

        // The forms table.
        word("formId", p.formsTable + FormsTableEntry::size + FormsTableEntry::formId, 0,
            "forms table entry 1: form id (its object index) is 0x0, expected 0x1"),
        word("formsTableFlags", p.formsTable + FormsTableEntry::flags, FormsTableEntry::otherFormFlags,
            "forms table entry 0: flags (the start-up form's) is 0x80, expected 0x110"),
        { "formsTableZeros", { atAddress16(p.formsTable + 0x14, 1) }, {}, false, "forms table entry 0: byte 0x14 is 0x01, expected 0",
            frt::atAddress(p.formsTable + 0x14) },
        { "streamSize", { atAddress32(p.formsTable + FormsTableEntry::streamSize, 307) }, {}, false,
            "stream of Form1: tree length 219 at 89 does not match the recorded size 307",
            frt::atAddress(form1Stream + static_cast<Ref>(frt::stream::treeLengthOffset)) },
        word("streamOutsideImage", p.formsTable + FormsTableEntry::stream, 0x00100000,
            "forms table entry 0: stream of 308 bytes at 0x100000 lies outside the image"),
        { "typeIdentifier", { atAddress32(p.formsTable + FormsTableEntry::typeIdentifier, 0) }, {}, false,
            "type identifier list of Form1: identifier is", frt::atAddress(p.word(p.word(p.optionalPart(0) + OptionalPart::typeIdentifiers))) },

        // The project information.
        word("informationVersion", p.information, 501, "project information: version is 0x1F5, expected 0x1F4"),
        word("dataSize", p.information + ProjectInformation::dataSize.offset, 4437,
            "project information: data size (the thread data area's) is 0x1155, expected 0x1154"),
        word("threadData", p.information + ProjectInformation::threadData, data + 0x0C,
            "project information: reference to the thread data area"),
        word("dataSectionIntoTheCodeSection", p.information + ProjectInformation::dataSection, p.header,
            "project information: reference to the first byte of the data section is " + hex(p.header) + ", expected " + hex(data)),
        { "projectFilePath", { atAddress16(p.information + ProjectInformation::projectFilePath + 2, 'x') }, {}, false,
            "project information: project file path unit 1", frt::atAddress(p.information + ProjectInformation::projectFilePath + 2) },
        word("codeEndMarker", project.codeEnd, 0, "project information: code end marker is 00 00 00 00, expected 9E 9E 9E 9E"),
        { "recordOutsideTheImage", { atAddress32(p.header + ProjectHeader::projectInformation, 0x7FFF0000) }, {}, false,
            "project information of 572 bytes at 0x7FFF0000 lies outside the image", frt::atAddress(0x7FFF0000) },
        { "recordOutsideTheCodeSection", { atAddress32(p.header + ProjectHeader::projectInformation, p.program.resourceDirectory) }, {},
            false, "project information: the record of 572 bytes at " + hex(p.program.resourceDirectory) + " lies outside the code section",
            frt::atAddress(p.program.resourceDirectory) },

        // The object table and the object descriptors.
        { "objectCount", { atAddress16(p.objectTable + ObjectTable::objectCount, 3) }, {}, false,
            "object table: object count (the form count) is 0x3, expected 0x2", frt::atAddress(p.objectTable + ObjectTable::objectCount) },
        half("objectTableFormatVersion", p.objectTable + ObjectTable::formatVersion.offset, 11, "object table: format version is 0xB, expected 0xA"),
        word("objectTableSecondLocale", p.objectTable + ObjectTable::secondLocale.offset, 0x0409,
            "object table: second locale is 0x409, expected 0x408"),
        // A fixed word without a name of its own is named by its offset.
        word("objectTableUnnamedWord", p.objectTable + ObjectTable::reserved2.offset, 1,
            "object table: word at 0x4C is 0x1, expected 0x0"),
        { "objectTableProjectName", { atAddress8(p.word(p.objectTable + ObjectTable::projectName), 'Q') }, {}, false,
            "object table: project's name is \"Q", frt::atAddress(p.word(p.objectTable + ObjectTable::projectName)) },
        word("objectType", p.descriptor(0) + ObjectDescriptor::objectType.offset, 0x18084,
            "object descriptor 0: object type is 0x18084, expected 0x18083"),
        word("methodCount", p.descriptor(0) + ObjectDescriptor::methodCount, 3,
            "object descriptor 0: method count is 3, expected at most 2"),
        { "instanceSize",
            { atAddress16(p.sizeRecord(0) + InstanceSizeRecord::instanceSize, 76),
                atAddress32(p.privateDescriptor(0) + PrivateObjectDescriptor::instanceSize, 76) },
            {}, false, "instance size record of Form1: instance size is 76, expected 72",
            frt::atAddress(p.sizeRecord(0) + InstanceSizeRecord::instanceSize) },
        word("privateInstanceSize", p.privateDescriptor(0) + PrivateObjectDescriptor::instanceSize, 76,
            "private object descriptor of Form1: instance size (its instance size record's) is 0x4C, expected 0x48"),

        // The object records and their optional parts.
        half("objectRecordVersion", p.objectRecord(0), 2, "object record of Form1: version is 0x2, expected 0x1"),
        word("formDataBlockOutsideTheData", p.objectRecord(1) + ObjectRecord::formDataBlock, p.header,
            "object record of Form2: form data block: 20 bytes at " + hex(p.header) + ", expected inside the data section"),
        word("behindOptionalPart", p.objectRecord(0) + ObjectRecord::behindOptionalPart, p.optionalPart(0) + OptionalPart::size + 4,
            "object record of Form1: reference to the first byte behind the optional part"),
        word("secondElementRecordsReference", p.optionalPart(0) + OptionalPart::elementRecords2, cmdOK.record,
            "optional part of Form1: reference to the element records (as at 0x24) is " + hex(cmdOK.record)),
        half("designVersion", p.optionalPart(0) + OptionalPart::designVersion.offset, 440, "optional part of Form1: design version is 0x1B8, expected 0x1B7"),
        word("classAreaOutsideTheData", p.optionalPart(1) + OptionalPart::classArea, data + 0x2000,
            "optional part of Form2: class area: 1 bytes at " + hex(data + 0x2000) + ", expected inside the data section"),
        { "typeIdentifierList",
            { atAddress32(p.word(p.optionalPart(0) + OptionalPart::typeIdentifiers), p.word(p.word(p.optionalPart(1) + OptionalPart::typeIdentifiers))) },
            {}, false, "type identifier list of Form1: identifier is",
            frt::atAddress(p.word(p.word(p.optionalPart(1) + OptionalPart::typeIdentifiers))) },
        half("handledEventCount", p.optionalPart(0) + OptionalPart::handledEventCount, 1,
            "optional part of Form1: handled-event count (the method count) is 0x1, expected 0x2"),

        // The element records, against each other and against the streams.
        { "eventCount", { atAddress16(cmdOK.record + ElementRecord::eventCount, 18) }, {}, false,
            "element record 1 of Form1: event count (its kind's) is 0x12, expected 0x11", frt::atAddress(cmdOK.record + ElementRecord::eventCount) },
        word("sinkPosition", cmdOK.record + ElementRecord::sinkPosition, 0x3C,
            "element record 1 of Form1: sink position (0x34 + 4 x its place) is 0x3C, expected 0x38"),
        half("elementRecordFlags", cmdOK.record, 0x41, "element record 1 of Form1: record flags is 0x41, expected 0x40"),
        { "swappedElementIndexes",
            { atAddress32(txtPassword.record + ElementRecord::index, cmdOK.index), atAddress32(txtPassword.record + ElementRecord::index2, cmdOK.index),
                atAddress32(cmdOK.record + ElementRecord::index, txtPassword.index), atAddress32(cmdOK.record + ElementRecord::index2, txtPassword.index) },
            {}, false, "element record 0 of Form1: name is \"txtPassword\", expected \"cmdOK\" (stream element 1's)",
            frt::atAddress(txtPassword.record + ElementRecord::name) },
        { "childThatDoesNotExist",
            { atAddress32(cmdOK.record + ElementRecord::index, 0x00030005), atAddress32(cmdOK.record + ElementRecord::index2, 0x00030005) },
            {}, false, "element record 1 of Form1: index 0x30005 names stream element 5, expected one of the stream's 1 to 2",
            frt::atAddress(cmdOK.record + ElementRecord::index) },
        { "elementCountShort",
            { atAddress32(p.optionalPart(1) + OptionalPart::elementCount, 1), atAddress16(p.sizeRecord(1) + InstanceSizeRecord::instanceSize, 64),
                atAddress32(p.privateDescriptor(1) + PrivateObjectDescriptor::instanceSize, 64),
                // Without cool2's record the menu item is no kind in use.
                atAddress32(p.header + ProjectHeader::elementKindFlags, 0x0030F014) },
            {}, false, "optional part of Form2: element count is 1, expected 2 (the form and the 1 elements of its stream)",
            frt::atAddress(p.optionalPart(1) + OptionalPart::elementCount) },
        // "mdOK", its NUL and two zero bytes of fill; the third fill byte is the next name's first.
        { "elementNameOffByOne", { atAddress32(cmdOK.record + ElementRecord::name, p.word(cmdOK.record + ElementRecord::name) + 1) }, {},
            false, "element record 1 of Form1: name fill: fill byte is 0x46, expected 0x0",
            frt::atAddress(p.word(cmdOK.record + ElementRecord::name) + 8) },
        { "elementRenamedInTheStream", { atFile(p.find("txtPassword"), { 'x' }) }, {}, false,
            "element record 0 of Form1: name is \"txtPassword\", expected \"xxtPassword\"", frt::atAddress(txtPassword.record + ElementRecord::name) },
        { "formElementName", { atAddress16(p.word(form1Form.record + ElementRecord::name), 'F' | 'x' << 8) }, {}, false,
            "element record 2 of Form1: name of the form itself is \"Fxrm\", expected \"Form\"", frt::atAddress(form1Form.record + ElementRecord::name) },
        { "unknownClassIdentifier",
            { atAddress32(cmdOK.record + ElementRecord::classIdentifier, p.word(p.optionalPart(0) + OptionalPart::objectIdentifier)) }, {},
            false, "element record 1 of Form1: class identifier", frt::atAddress(p.word(p.optionalPart(0) + OptionalPart::objectIdentifier)) },

        // The event tables, the event entries and the list of handled events.
        word("eventTableElementRecord", cmdOK.eventTable + EventTable::elementRecord, txtPassword.record,
            "event table of Form1.cmdOK: reference to the element record that designates it is " + hex(txtPassword.record)),
        { "notAnEventEntry", { atAddress32(cmdOK.eventTable + EventTable::slot(1), p.header) }, {}, false,
            "Form1.cmdOK event 1: bytes at this address are not an event entry", frt::atAddress(p.header) },
        word("entryConstant", cmdOKEntry + EventEntry::constant, 0x38,
            "Form1.cmdOK event 0: event entry subtracts 0x38, expected the sink position - 1 (0x37)"),
        { "entryOfAnotherElement", { atAddress32(txtPassword.eventTable + EventTable::slot(0), cmdOKEntry) }, {}, false,
            "Form1.txtPassword event 0: event entry subtracts 0x37, expected the sink position - 1 (0x33)",
            frt::atAddress(cmdOKEntry + EventEntry::constant) },
        word("entryInASecondSlot", form1Form.eventTable + EventTable::slot(7), formLoadEntry,
            "Form1.Form event 7: slot holds the event entry " + hex(formLoadEntry) + ", expected 0"),
        { "handledEventsList", { atAddress32(handledList, form1Form.eventTable) }, {}, false,
            "list of handled events of Form1, entry 0: " + hex(form1Form.eventTable) + " is not the jump of an event entry",
            frt::atAddress(handledList) },
        { "handledEventsOutOfOrder",
            { atAddress32(handledList, formLoadEntry + EventEntry::jump), atAddress32(handledList + 4, cmdOKEntry + EventEntry::jump) },
            {}, false, "Form1.cmdOK event 0: slot holds " + hex(cmdOKEntry) + ", expected " + hex(formLoadEntry) + " (the event entry of cmdOK_Click)",
            frt::atAddress(cmdOK.eventTable + EventTable::slot(0)) },
        { "procedureOfNoEvent", { atFile(p.find("cmdOK_Click") + 8, { 'a' }) }, {}, false,
            "Form1: procedure cmdOK_Clack names no event of an element of the form", frt::atAddress(handledList) },
        { "jumpOutsideTheCodeArea", { atAddress32(cmdOKEntry + EventEntry::jumpDistance, p.header - (cmdOKEntry + EventEntry::size)) }, {},
            false, "list of handled events of Form1, entry 0: the handler of cmdOK_Click at " + hex(p.header) + " lies outside the code area",
            frt::atAddress(cmdOKEntry + EventEntry::jump) },

        // The run time's own records.
        word("secondInformationObjectTable", p.secondInformation + SecondProjectInformation::objectTable, p.header,
            "second project information: reference to the object table is"),
        word("objectListEntry", p.objectList + referenceSize, p.privateDescriptor(0),
            "object list: reference to the private object descriptor of Form2 is"),
        word("privateDescriptorObjectList", p.privateDescriptor(1) + PrivateObjectDescriptor::objectLists + 8, p.header,
            "private object descriptor of Form2: reference to the object list is"),
        half("methodRecordProcedureIndex", p.methodRecord(0) + MethodRecord::procedureIndex, 1,
            "method record of cmdOK_Click: procedure index is 0x1, expected 0x0"),
        half("methodRecordSlotOffset", p.methodRecord(1) + MethodRecord::slotOffset, 0x6F8,
            "method record of Form_Load: slot offset is 0x6F8, expected 0x6FC"),
        { "classReferenceOrder",
            { atAddress32(p.classReference(0) + ClassReference::classIdentifier, p.word(p.classReference(1) + ClassReference::classIdentifier)),
                atAddress32(p.classReference(1) + ClassReference::classIdentifier, p.word(p.classReference(0) + ClassReference::classIdentifier)) },
            {}, false, "class reference 0: class identifier is", frt::atAddress(p.classReference(0) + ClassReference::classIdentifier) },
        word("classSlotShared", p.classReference(1) + ClassReference::slot, p.word(p.classReference(0) + ClassReference::slot),
            "class reference 1: slot at " + hex(p.word(p.classReference(0) + ClassReference::slot)) + " overlaps the slot at"),
        { "typeLibraryIdentifier",
            { atAddress32(p.typeLibrary + TypeLibraryReference::identifier, p.word(p.optionalPart(0) + OptionalPart::objectIdentifier)) }, {},
            false, "type library reference: identifier is", frt::atAddress(p.word(p.optionalPart(0) + OptionalPart::objectIdentifier)) },
        word("typeLibraryVersion", p.typeLibrary + TypeLibraryReference::minorVersion.offset, 10,
            "type library reference: minor version is 0xA, expected 0x9"),

        // The clean-up descriptors: inside their handler's place.
        word("cleanupExitOutside", p.cleanupDescriptor(0) + CleanupDescriptor::exit, p.header,
            "clean-up descriptor of cmdOK_Click: exit is " + hex(p.header) + ", expected inside (the place of cmdOK_Click"),
        word("cleanupBlockInAnotherHandler", p.cleanupDescriptor(0) + CleanupDescriptor::cleanupBlock, p.handler(0, 1) + 16,
            "clean-up descriptor of cmdOK_Click: clean-up block is " + hex(p.handler(0, 1) + 16) + ", expected inside"),
        half("cleanupKind", p.cleanupDescriptor(1), 6, "clean-up descriptor of Form_Load: descriptor kind is 0x6, expected 0x5"),
    };

    // The picture, as the window would decode it.
    const PictureView* picture = p.program.streams.at(1).description.form.get<PictureView>(FormProperty::Picture);
    // The picture's bytes are a view into the loaded memory, so the distance between the two
    // pointers is the picture's distance from the start of the stream, and adding the stream's
    // address gives the picture's. This works only while both views point into the same buffer.
    const Ref pictureAt = form2Stream + static_cast<Ref>(picture->file.data() - p.program.memory.view(form2Stream, 1)->data());
    // The picture is a whole bitmap file, so its file header comes before the info header that
    // holds the field.
    const Ref bitCount = pictureAt + BitmapFileHeader::size + BitmapInfoHeader::bitCount;
    // Only the bit count changes; the sizes and pixels stay those of a 24-bit picture. The row is
    // added behind the table because its address has to be worked out from the decoded stream
    // first.
    rows.push_back(half("pictureOf8Bits", bitCount, 8, "stream of Form2: picture: biBitCount is 8, expected 24"));
    return rows;
}

namespace {

// A file offset is used as it stands; an address is looked up in the section table of `image` and
// throws if the file holds no byte for it.
std::size_t patchOffset(const pe::PeImage& image, const Patch& patch)
{
    return patch.space == Patch::Space::FileOffset ? static_cast<std::size_t>(patch.where)
                                                   : fileOffsetOf(image, static_cast<Ref>(patch.where));
}

} // namespace

// The steps have a fixed order: patches, then the cut, then the checksum. The caller's bytes stay
// as they are, since the work is done on a copy.
std::vector<std::uint8_t> applyDamage(const std::vector<std::uint8_t>& intact, const DamagedImage& damage)
{
    File file = intact;
    // Parsed from the intact bytes on purpose. A patch may change the section headers, and the
    // places of the other patches must not depend on that.
    const pe::PeImage image = *pe::PeImage::parse(intact);
    // The patches are written in their order, so a later one wins where two overlap. Each must fit
    // inside the file, as the copy overwrites bytes and does not extend the vector.
    for (const Patch& patch : damage.patches)
        std::ranges::copy(patch.bytes, file.begin() + static_cast<std::ptrdiff_t>(patchOffset(image, patch)));
    // This asks whether a length is given, not whether it is nonzero, so a length of 0 would leave
    // an empty file. It comes behind the patches, whose offsets refer to the full length.
    if (damage.truncateTo)
        file.resize(*damage.truncateTo);
    // Two cases keep the old sum: a row that is about the checksum itself, and a cut file, which
    // may end before the field, so that writing it would run past the end.
    if (!damage.keepChecksum && !damage.truncateTo) {
        const std::size_t field = image.checksumOffset();
        // The sum covers the patched bytes, so it has to be taken after the last of them. The
        // field's offset is passed along because a PE checksum does not count its own field.
        const std::vector<std::uint8_t> sum = le(pe::imageChecksum(file, field), 4);
        std::ranges::copy(sum, file.begin() + static_cast<std::ptrdiff_t>(field));
    }
    return file;
}

// Gives the smallest single stretch that covers all patches, or nothing when the damage cannot be
// told that way.
std::optional<FileRun> damageAsRun(const std::vector<std::uint8_t>& intact, const DamagedImage& damage)
{
    // A cut replaces no bytes, a kept checksum would be lost on a user who puts the sum right
    // afterwards, and without patches there would be no stretch: begin would stay at the file's
    // size and end at 0.
    if (damage.truncateTo || damage.keepChecksum || damage.patches.empty())
        return std::nullopt;
    const pe::PeImage image = *pe::PeImage::parse(intact);
    // Starting from the opposite extremes lets the first patch set both ends. Patches of 4 bytes
    // at 100 and 2 bytes at 120 give begin 100 and end 122, a run of 22 bytes.
    std::size_t begin = intact.size(), end = 0;
    for (const Patch& patch : damage.patches) {
        begin = std::min(begin, patchOffset(image, patch));
        end = std::max(end, patchOffset(image, patch) + patch.bytes.size());
    }
    // Taking the run from the damaged file fills the gaps between patches with the intact bytes
    // and settles overlaps as applyDamage does. The new checksum is in this file too, but enters
    // the run only if its field lies between begin and end.
    const File damaged = applyDamage(intact, damage);
    return FileRun { begin, File(damaged.begin() + static_cast<std::ptrdiff_t>(begin), damaged.begin() + static_cast<std::ptrdiff_t>(end)) };
}

} // namespace testing_support
