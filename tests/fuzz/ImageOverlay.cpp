/*
 * Turns short fuzz inputs into damaged copies of an intact program image. On construction the
 * image is parsed and loaded once, and its headers and records are followed to list named byte
 * ranges, the places. An input then selects a place and an offset in it, and its remaining bytes
 * overwrite the image from there. The checksum field is rewritten to match the result, using a
 * word sum kept from construction so that only the changed words are summed again. The order of
 * the places is part of the input format, because inputs refer to them by index.
 */
#include "fuzz/ImageOverlay.h"

#include "frt/base/ByteWriter.h"
#include "frt/image/PeChecksum.h"
#include "frt/image/PeImage.h"
#include "frt/records/RecordLayout.h"
#include "frt/resources/ResourceLayout.h"
#include "frt/resources/ResourceReader.h"
#include "frt/startup/ProgramImage.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <variant>

namespace fuzzing {

using namespace frt;
using namespace frt::records;

namespace {

// Aborts instead of returning an error: without a usable intact image there is nothing to overlay,
// and no input could be to blame.
[[noreturn]] void cannotUse(const std::string& why)
{
    std::cerr << "the intact program image cannot be overlaid: " << why << '\n';
    std::abort();
}

// Finds the places of an intact image by following its headers and, from
// the project header, the references of its records.
class PlaceFinder {
public:
    // Keeps references to image and program, so both must live until find() has returned.
    PlaceFinder(Bytes file, const pe::PeImage& image, const LoadedProgram& program)
        : m_file(file)
        , m_image(image)
        , m_program(program)
    {
    }

    // Meant for one call, since it moves the list out. The order of these steps fixes the index of
    // each place; inserting or reordering one makes saved inputs hit other places.
    std::vector<Place> find()
    {
        addHeaders();
        addImports();
        addDirectory("base relocations", pe::directory::BaseRelocation);
        addResources();
        addRecords();
        for (const FormInfo& form : m_program.project.forms)
            addForm(form);
        // A loop of its own, so the procedure names come after the other places of all the forms.
        for (const FormInfo& form : m_program.project.forms)
            addProcedureNames(form);
        return std::move(m_places);
    }

private:
    // An unreadable address reads as 0, which the import loops below take as the end of a table.
    std::uint32_t word(Ref address) const
    {
        Result<std::uint32_t> value = m_program.memory.read32(address);
        return value ? *value : 0;
    }

    // Skips empty ranges and ranges that start past the end of the file, and cuts the rest to the
    // file: in a 1000-byte file, offset 990 with size 20 becomes 10 bytes. A listed place thus has
    // at least one byte, which apply() relies on when it divides by the size.
    void addFileBytes(std::string name, std::size_t offset, std::size_t size)
    {
        if (size != 0 && offset < m_file.size())
            m_places.push_back({ std::move(name), offset, std::min(size, m_file.size() - offset) });
    }

    // The part of [rva, rva + size) that the file holds; nothing when the
    // bytes are not in the file (the data section's zeros).
    void addRva(std::string name, std::uint32_t rva, std::uint32_t size)
    {
        // The headers are mapped at the image's start unchanged, so here an RVA is also the file
        // offset.
        if (rva < m_image.sizeOfHeaders()) {
            addFileBytes(std::move(name), rva, size);
            return;
        }
        for (const pe::Section& section : m_image.sections()) {
            // The first test keeps the unsigned subtraction from wrapping. For a section at RVA
            // 0x1000 with raw offset 0x400 and 0x200 bytes in the file, RVA 0x1180 with size 0x100
            // gives file offset 0x580 and size 0x80.
            if (rva >= section.rva && rva - section.rva < section.fileBackedSize()) {
                std::uint32_t inSection = rva - section.rva;
                addFileBytes(std::move(name), section.rawOffset + inSection,
                    std::min(size, section.fileBackedSize() - inSection));
                return;
            }
        }
    }

    // Record references are absolute addresses, so the image base comes off first: 0x401000 with
    // base 0x400000 is RVA 0x1000.
    void addAddress(std::string name, Ref address, std::uint32_t size)
    {
        addRva(std::move(name), address - m_program.imageBase, size);
    }

    void addDirectory(std::string name, std::size_t index)
    {
        pe::DataDirectory directory = m_image.directory(index);
        addRva(std::move(name), directory.rva, directory.size);
    }

    void addHeaders()
    {
        // The reads are dereferenced unchecked because the constructor has already parsed this
        // same file successfully.
        std::uint32_t peHeader = *readU32At(m_file, pe::dos::e_lfanew);
        std::uint32_t fileHeader = peHeader + static_cast<std::uint32_t>(pe::signature.size());
        std::uint32_t optionalHeader = fileHeader + pe::coff::size;
        std::uint32_t optionalSize = *readU16At(m_file, fileHeader + pe::coff::SizeOfOptionalHeader);
        addFileBytes("DOS header", 0, pe::dos::size);
        addFileBytes("PE signature and file header", peHeader, optionalHeader - peHeader);
        addFileBytes("optional header", optionalHeader, pe::optional::DataDirectories);
        // The directories fill the rest of the optional header. In a PE32 header of 224 bytes they
        // start at 96, which leaves 128 bytes, or 16 entries of 8.
        addFileBytes("data directories", optionalHeader + pe::optional::DataDirectories,
            optionalSize - pe::optional::DataDirectories);
        addFileBytes("section table", optionalHeader + optionalSize, m_image.sections().size() * pe::section::size);
        // Whole sections overlap the finer places found later. That is harmless, as a place is
        // just a range to choose from.
        for (const pe::Section& section : m_image.sections())
            addFileBytes("section " + section.name, section.rawOffset, section.fileBackedSize());
    }

    void addImports()
    {
        addDirectory("import directory", pe::directory::Import);
        addDirectory("import address table", pe::directory::Iat);
        constexpr auto thunkSize = static_cast<std::uint32_t>(pe::thunk::size);
        constexpr auto descriptorSize = static_cast<std::uint32_t>(pe::importDescriptor::size);
        Ref base = m_program.imageBase;
        Ref descriptor = base + m_image.directory(pe::directory::Import).rva;
        // A descriptor whose Name is zero ends the import directory; the library number serves
        // only to tell the place names apart.
        for (int library = 0; word(descriptor + pe::importDescriptor::Name) != 0;
             ++library, descriptor += descriptorSize) {
            Ref lookup = base + word(descriptor + pe::importDescriptor::OriginalFirstThunk);
            std::uint32_t entries = 0;
            while (word(lookup + entries * thunkSize) != 0)
                ++entries;
            // One entry more than was counted, so that the zero terminator can be damaged too:
            // three imports give four thunks.
            addAddress("import lookup table " + std::to_string(library), lookup, (entries + 1) * thunkSize);
            for (std::uint32_t i = 0; i < entries; ++i) {
                Ref hintName = base + word(lookup + i * thunkSize);
                Result<std::string> name = m_program.memory.readText(hintName + static_cast<std::uint32_t>(pe::hintName::Name));
                // The range covers the hint, the text and its NUL. With the PE format's two-byte
                // hint, a five-letter name takes 2 + 5 + 1 = 8 bytes.
                if (name)
                    addAddress("import name " + *name, hintName,
                        static_cast<std::uint32_t>(pe::hintName::Name + name->size() + 1));
            }
        }
    }

    void addResources()
    {
        // An image without resources is accepted and simply yields no resource places.
        if (m_program.resourceDirectory == 0)
            return;
        addAddress("resource directory", m_program.resourceDirectory, m_program.resourceDirectorySize);
        const AddressSpace& memory = m_program.memory;
        Ref base = m_program.imageBase;
        // The reader asks for data by RVA while the address space takes absolute addresses, so the
        // callback adds the base back.
        ResourceReader resources([&memory, base](std::uint32_t rva, std::uint32_t size) { return memory.view(base + rva, size); },
            m_program.resourceDirectory - base, m_program.resourceDirectorySize);
        // A resource that cannot be found is left out without an error.
        auto add = [&](const std::string& name, std::uint16_t type, std::uint16_t id) {
            if (Result<ResourceReader::Data> data = resources.find(type, id))
                addRva(name, data->rva, static_cast<std::uint32_t>(data->bytes.size()));
        };
        add("icon group", ResourceLayout::typeIconGroup, ResourceLayout::iconGroupName);
        for (std::uint16_t i = 0; i < 3; ++i)
            add("icon image " + std::to_string(ResourceLayout::firstIconName + i), ResourceLayout::typeIcon,
                static_cast<std::uint16_t>(ResourceLayout::firstIconName + i));
        add("version block", ResourceLayout::typeVersion, ResourceLayout::versionName);
    }

    void addRecords()
    {
        const Project& project = m_program.project;
        Ref header = project.projectHeader;
        // The header's strings are located by offsets from the header itself. The last one is
        // taken as the end of the whole block, so the header's size is the distance to that string
        // plus its length and NUL. If the string cannot be read, the place stops where it begins.
        Ref lastString = header + word(header + ProjectHeader::stringOffsets + 4 * (ProjectHeader::stringCount - 1));
        Result<std::string> projectName = m_program.memory.readText(lastString);
        std::uint32_t headerSize = lastString - header + static_cast<std::uint32_t>(projectName ? projectName->size() + 1 : 0);
        addAddress("entry point code", m_program.entryPoint, EntryPoint::size);
        addAddress("project header", header, headerSize);
        addAddress("registration record", word(header + ProjectHeader::registration), RegistrationRecord::size);
        addAddress("forms table", word(header + ProjectHeader::formsTable),
            static_cast<std::uint32_t>(project.forms.size()) * FormsTableEntry::size);
        addAddress("project information", project.projectInformation, ProjectInformation::size);
        Ref objectTable = word(project.projectInformation + ProjectInformation::objectTable);
        addAddress("object table", objectTable, ObjectTable::size);
        addAddress("object descriptors", word(objectTable + ObjectTable::objectDescriptors),
            static_cast<std::uint32_t>(project.forms.size()) * ObjectDescriptor::size);
        Ref second = word(objectTable + ObjectTable::secondProjectInformation);
        addAddress("second project information", second, SecondProjectInformation::size);
        // The class references follow the second project information directly, without a pointer
        // to them, so their number has to be worked out from the forms.
        addAddress("class references", second + SecondProjectInformation::size, kindsInUse() * ClassReference::size);
        // Read from the first class reference; the others are not consulted.
        Ref typeLibrary = word(second + SecondProjectInformation::size + ClassReference::typeLibrary);
        addAddress("type library reference", typeLibrary, TypeLibraryReference::size);
        std::uint32_t procedures = 0;
        for (const FormInfo& form : project.forms)
            procedures += static_cast<std::uint32_t>(form.procedureNames.size());
        addAddress("clean-up descriptors", m_program.codeSection, procedures * CleanupDescriptor::size);
        // The end marker stands at codeEnd, so its size is added to take it in.
        addAddress("code area", project.codeStart, project.codeEnd + static_cast<std::uint32_t>(sizeof codeEndMarker) - project.codeStart);
    }

    // One class reference stands for each element kind in use.
    std::uint32_t kindsInUse() const
    {
        // A kind shared by several elements or forms counts once: two forms, a button, a text box
        // and a menu item make four kinds.
        std::vector<ElementKind> kinds;
        for (const FormInfo& form : m_program.project.forms)
            for (const ElementInfo& element : form.elements)
                if (std::find(kinds.begin(), kinds.end(), element.kind) == kinds.end())
                    kinds.push_back(element.kind);
        return static_cast<std::uint32_t>(kinds.size());
    }

    // Combines what the loader has kept in FormInfo with words read again from the image, for
    // records that FormInfo does not point to.
    void addForm(const FormInfo& form)
    {
        const std::string& name = form.name;
        Ref descriptor = word(form.objectRecord + ObjectRecord::objectDescriptor);
        // One count sizes both the method records and the method-name table, whose entries are
        // 4-byte references.
        std::uint32_t methodCount = word(descriptor + ObjectDescriptor::methodCount);
        addAddress(name + " object record", form.objectRecord, ObjectRecord::size);
        // The optional part lies directly behind the object record, so its address is computed,
        // not read.
        addAddress(name + " optional part", form.objectRecord + ObjectRecord::size, OptionalPart::size);
        Ref privateDescriptor = word(form.objectRecord + ObjectRecord::privateObjectDescriptor);
        addAddress(name + " private object descriptor", privateDescriptor, PrivateObjectDescriptor::size);
        addAddress(name + " method records", word(privateDescriptor + PrivateObjectDescriptor::methodRecords),
            methodCount * MethodRecord::size);
        addAddress(name + " instance size record", word(descriptor + ObjectDescriptor::instanceSizeRecord),
            InstanceSizeRecord::size);
        addAddress(name + " method-name table", word(descriptor + ObjectDescriptor::methodNames), methodCount * 4);
        // The element records form one array that starts at the first element's record. The test
        // is needed because front() on an empty vector is undefined.
        if (!form.elements.empty())
            addAddress(name + " element records", form.elements.front().record,
                static_cast<std::uint32_t>(form.elements.size()) * ElementRecord::size);
        for (const ElementInfo& element : form.elements)
            addAddress(name + " event table of " + element.name, element.eventTable, EventTable::sizeFor(element.eventCount));
        Ref handledEvents = word(form.objectRecord + ObjectRecord::size + OptionalPart::handledEvents);
        addAddress(name + " list of handled events", handledEvents, static_cast<std::uint32_t>(form.handledEvents.size()) * 4);
        // The list refers to the jump inside an event entry, not to its start, so the jump's
        // offset is taken off to cover the entire entry.
        for (std::size_t k = 0; k < form.handledEvents.size(); ++k)
            addAddress(name + " event entry " + std::to_string(k), form.handledEvents[k] - EventEntry::jump, EventEntry::size);
        addAddress(name + " stream", form.stream, form.streamSize);
        addPictures(form);
    }

    // The texts that the method-name table refers to, each with its NUL.
    void addProcedureNames(const FormInfo& form)
    {
        Ref descriptor = word(form.objectRecord + ObjectRecord::objectDescriptor);
        Ref names = word(descriptor + ObjectDescriptor::methodNames);
        for (std::uint32_t k = 0; k < form.procedureNames.size(); ++k)
            addAddress(form.name + " procedure name " + form.procedureNames[k], word(names + 4 * k),
                static_cast<std::uint32_t>(form.procedureNames[k].size() + 1));
    }

    // Each picture's BMP file inside the stream, found by reading the stream again.
    void addPictures(const FormInfo& form)
    {
        Result<Bytes> bytes = m_program.memory.view(form.stream, form.streamSize);
        if (!bytes)
            return;
        Result<DecodedStream> decoded = readFormStream(*bytes, form.streamSize);
        if (!decoded)
            return;
        int count = 0;
        auto add = [&](const std::vector<Property>& properties, const std::string& owner) {
            for (const Property& property : properties) {
                if (const auto* picture = std::get_if<PictureView>(&property.value)) {
                    // The decoded picture is a view into the stream's bytes, so the pointer
                    // difference is its offset in the stream. This would break if the decoder
                    // returned a copy of the picture.
                    auto at = static_cast<std::uint32_t>(picture->file.data() - bytes->data());
                    addAddress(form.name + " picture " + std::to_string(count++) + " of " + owner, form.stream + at,
                        static_cast<std::uint32_t>(picture->file.size()));
                }
            }
        };
        // The form's own pictures are numbered before its children's, with one running count for
        // the form.
        add(decoded->description.form.properties, form.name);
        for (const Element& child : decoded->description.children)
            add(child.properties, child.name);
    }

    Bytes m_file;
    const pe::PeImage& m_image;
    const LoadedProgram& m_program;
    std::vector<Place> m_places;
};

} // namespace

ImageOverlay::ImageOverlay(Bytes image)
    : m_image(image)
{
    Result<pe::PeImage> parsed = pe::PeImage::parse(image);
    if (!parsed)
        cannotUse(parsed.error().message());
    Result<LoadedProgram> program = loadProgram(image);
    if (!program)
        cannotUse(program.error().message());
    // Must be set before wordSum() runs, which uses it to leave the checksum field out.
    m_checksumOffset = parsed->checksumOffset();
    m_wordSum = wordSum(image, 0, image.size());
    // The finder is a temporary that refers to parsed and program, both of which outlive this
    // statement; the places it returns hold names and numbers, not references.
    m_places = PlaceFinder(image, *parsed, *program).find();
    // Added last so that bytes outside the other places can be reached as well.
    m_places.push_back({ "whole file", 0, image.size() });
    // An input's first byte chooses the place, so an index above 255 could never be selected.
    if (m_places.size() > 256)
        cannotUse("more places than one byte can choose");
}

// The plain sum of the 16-bit words that hold bytes of [begin, end), the
// checksum field counted as zero and a last odd byte as a word of its own.
std::uint64_t ImageOverlay::wordSum(Bytes file, std::size_t begin, std::size_t end) const
{
    // Positions past the end count as zero, which pads an odd last byte to a full word.
    auto byteAt = [&](std::size_t i) -> std::uint64_t {
        bool inField = i >= m_checksumOffset && i - m_checksumOffset < 4;
        return i < file.size() && !inField ? file[i] : 0;
    };
    std::uint64_t sum = 0;
    // An odd begin is rounded down, because a changed byte affects the word it shares: begin 5 and
    // end 6 sum the word at 4. Both files are therefore cut at the same word boundaries.
    for (std::size_t i = begin & ~std::size_t { 1 }; i < end; i += 2)
        sum += byteAt(i) | byteAt(i + 1) << 8;
    return sum;
}

// The checksum of `file`, which differs from the intact image only in
// [begin, end): the intact image's word sum, corrected by the words that
// changed, folded to 16 bits as the one's-complement sum is.
std::uint32_t ImageOverlay::checksumAfter(Bytes file, std::size_t begin, std::size_t end) const
{
    // The intact words of the range are part of m_wordSum, so subtracting them first cannot go
    // below zero.
    std::uint64_t sum = m_wordSum - wordSum(m_image, begin, end) + wordSum(file, begin, end);
    // Equals adding the carries back until 16 bits are left: 0x12345 gives 0x2345 + 1 = 0x2346. A
    // plain remainder would turn nonzero multiples of 0xFFFF into 0, where the folding gives
    // 0xFFFF; hence the step down and up by one. The file size is added after the folding, as the
    // PE checksum requires.
    std::uint64_t folded = sum == 0 ? 0 : (sum - 1) % 0xFFFF + 1;
    return static_cast<std::uint32_t>(folded + file.size());
}

// Writes the layout that apply() reads: one byte for the place, three for the offset with the
// lowest first, then the damage. Offset 0x012345 becomes 45 23 01. Higher bits of either number
// are dropped, so place must be below 256 and offset below 0x1000000.
std::vector<std::uint8_t> ImageOverlay::input(std::size_t place, std::size_t offset, Bytes bytes)
{
    frt::ByteWriter input(headerSize + bytes.size());
    input.u8(static_cast<std::uint8_t>(place));
    for (int shift = 0; shift < 24; shift += 8)
        input.u8(static_cast<std::uint8_t>(offset >> shift));
    input.bytes(bytes);
    return input.take();
}

std::vector<std::uint8_t> ImageOverlay::apply(Bytes input) const
{
    // Too short to hold the place and offset: the empty result means that there is no file to
    // test.
    if (input.size() < headerSize)
        return {};
    // The remainders make any header valid. With 150 places, a first byte of 200 selects place 50;
    // offset bytes 10 01 00 mean 272, which in a place of 100 bytes lands on its byte 72.
    const Place& place = m_places[input[0] % m_places.size()];
    std::size_t offset = place.offset + (input[1] | input[2] << 8 | input[3] << 16) % place.size;
    Bytes damage = input.subspan(headerSize);
    std::vector<std::uint8_t> file(m_image.size());
    std::memcpy(file.data(), m_image.data(), m_image.size());
    // The damage is cut at the end of the file, not of the place, so it may run on into whatever
    // follows.
    std::memcpy(file.data() + offset, damage.data(), std::min(damage.size(), file.size() - offset));
    std::uint32_t checksum = checksumAfter(file, offset, offset + std::min(damage.size(), file.size() - offset));
    // Checks the incremental sum against a full computation, in builds where assert is active.
    assert(checksum == pe::imageChecksum(file, m_checksumOffset));
    // Written after the damage, so the field holds the matching checksum even when the damage
    // covered it.
    storeU32(std::span<std::uint8_t, 4>(file.data() + m_checksumOffset, 4), checksum);
    return file;
}

} // namespace fuzzing

// The two symbols bound the embedded image; the second marks the position just past its last byte.
extern "C" const std::uint8_t fuzz_real_image_begin[];
extern "C" const std::uint8_t fuzz_real_image_end[];

namespace fuzzing {

Bytes realImage()
{
    return Bytes(fuzz_real_image_begin, fuzz_real_image_end);
}

const ImageOverlay& realImageOverlay()
{
    // Built at the first call and then shared, so the parsing and the search for places happen
    // once per process, not once per input.
    static const ImageOverlay overlay(realImage());
    return overlay;
}

} // namespace fuzzing
