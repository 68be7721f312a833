#include "mkimage/CodeSection.h"

#include "frt/events/EventNumbers.h"
#include "frt/form/PropertyTables.h"
#include "frt/records/RecordLayout.h"
#include "mkimage/ImportBlock.h"
#include "mkimage/SectionAssembler.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace mkimage {

using namespace frt::records;
using frt::ElementKind;

namespace {

// The identifier of the run time's type library, which every class reference names.
const frt::Guid typeLibraryIdentifier = *frt::Guid::parse("{FCFB3D2E-A0FA-1068-A738-08002B3371B5}");

// Values that the method records hold for each procedure place.
struct MethodRecordValues {
    std::uint16_t value2;
    std::uint32_t value4;
};
constexpr MethodRecordValues methodRecordValues[] = { { 0x6F8, 0x0C }, { 0x6FC, 0x24 } };

// A handler's place in the code area: its entry, its clean-up block and its exit.
constexpr std::uint32_t handlerPlaceSize = 48;
constexpr std::uint32_t cleanupBlockOffset = 16;
constexpr std::uint32_t exitOffset = 32;
constexpr std::uint8_t unreachableCode = 0xCC;

std::string formLabel(std::size_t form, const std::string& what)
{
    return "form" + std::to_string(form) + "." + what;
}

std::string elementLabel(std::size_t form, std::size_t place, const std::string& what)
{
    return formLabel(form, "element" + std::to_string(place) + "." + what);
}

std::string kindLabel(ElementKind kind)
{
    return "class." + std::to_string(static_cast<int>(kind));
}

// An element as its form's records list it: the form itself under the name
// `Form`, then the children, ordered by kind code.
struct ElementPlace {
    std::string name;
    ElementKind kind;
    std::uint32_t index; // the element record's index word
};

std::vector<ElementPlace> elementPlaces(const frt::FormDescription& description)
{
    std::vector<ElementPlace> places;
    places.push_back({ "Form", ElementKind::Form, allBitsSet });
    for (const frt::Element& child : description.children)
        places.push_back({ child.name, child.kind, ElementRecord::indexHighHalf | child.index });
    std::stable_sort(places.begin(), places.end(),
        [](const ElementPlace& a, const ElementPlace& b) { return a.kind < b.kind; });
    return places;
}

std::uint32_t sinkPosition(std::size_t place)
{
    return ElementRecord::firstSinkPosition + 4 * static_cast<std::uint32_t>(place);
}

std::uint32_t instanceSize(std::size_t elementCount)
{
    // The last sink's end, and eight bytes of the run time's own.
    return sinkPosition(elementCount) + 8;
}

// A procedure `<element>_<event>` as the element place and event number it handles.
struct HandledEvent {
    std::size_t place;
    std::uint32_t event;
};

HandledEvent handledEvent(const std::vector<ElementPlace>& places, const std::string& procedure)
{
    std::size_t underscore = procedure.rfind('_');
    if (underscore == std::string::npos)
        throw std::invalid_argument("procedure name is not <element>_<event>: " + procedure);
    std::string element = procedure.substr(0, underscore);
    auto event = frt::eventNamed(std::string_view(procedure).substr(underscore + 1));
    for (std::size_t place = 0; place < places.size(); ++place) {
        if (places[place].name != element)
            continue;
        auto number = event ? frt::eventNumber(places[place].kind, *event) : std::nullopt;
        if (!number)
            throw std::invalid_argument("element " + element + " has no event of procedure " + procedure);
        return { place, *number };
    }
    throw std::invalid_argument("procedure " + procedure + " names no element of its form");
}

// An 8-bit name with its NUL, filled with zeros to a multiple of 4 bytes.
void writeName(SectionAssembler& out, const std::string& label, const std::string& text)
{
    out.place(label);
    out.out().text(text);
    out.out().u8(0);
    out.alignTo(4);
}

void writeIdentifier(SectionAssembler& out, const std::string& label, const frt::Guid& identifier)
{
    out.place(label);
    identifier.write(out.out());
}

void writeFixedText(frt::ByteWriter& out, std::string_view text, std::size_t fieldSize)
{
    if (text.size() >= fieldSize)
        throw std::invalid_argument("text too long for its field: " + std::string(text));
    out.text(text);
    out.zeros(fieldSize - text.size());
}

class Writer {
public:
    Writer(const ProjectContents& project, std::uint32_t imageBase, std::uint32_t codeAddress, std::uint32_t dataAddress)
        : m_project(project)
        , m_imageBase(imageBase)
        , m_out(codeAddress)
    {
        m_out.define("data", dataAddress);
        for (const FormContents& form : project.forms)
            m_places.push_back(elementPlaces(form.description));
        for (const FormContents& form : project.forms)
            for (const std::string& procedure : form.procedures)
                m_handlers.push_back(procedure);
        for (const FormContents& form : project.forms) {
            if (form.procedures.size() > std::size(methodRecordValues))
                throw std::invalid_argument("more procedures than method record places");
            for (const frt::Element& child : form.description.children)
                m_kinds.insert(child.kind);
        }
        m_kinds.insert(ElementKind::Form);
    }

    CodeSection write()
    {
        writeCleanupDescriptors();
        ImportBlock imports = writeImportBlock(m_out, m_imageBase, m_project.imports);
        writeEntryPoint();
        writeImportJumps(imports);
        m_out.alignTo(4);
        writeProjectHeader();
        writeRegistrationRecord();
        writeFormsTable();
        writeStreams();
        writeRuntimeRecords();
        writeCodeArea();
        writeProjectInformation();
        writeObjectTable();
        writeObjectDescriptors();
        writeNamesAndIdentifiers();
        for (std::size_t form = 0; form < m_project.forms.size(); ++form)
            writeFormRecords(form);

        CodeSection section;
        section.entryPoint = m_out.addressOf("entry");
        section.importDirectory = imports.directory;
        section.importDirectorySize = imports.directorySize;
        section.importAddressTable = imports.addressTable;
        section.importAddressTableSize = imports.addressTableSize;
        SectionAssembler::Finished finished = std::move(m_out).finish();
        section.bytes = std::move(finished.bytes);
        section.relocations = std::move(finished.relocations);
        return section;
    }

private:
    frt::ByteWriter& bytes() { return m_out.out(); }

    void writeCleanupDescriptors()
    {
        for (const std::string& handler : m_handlers) {
            m_out.place("cleanupDescriptor." + handler);
            bytes().u16(5);
            bytes().u16(8);
            m_out.reference("handler." + handler, exitOffset);
            bytes().u32(0);
            m_out.reference("handler." + handler, cleanupBlockOffset);
        }
    }

    void writeEntryPoint()
    {
        m_out.place("entry");
        bytes().u8(EntryPoint::pushOpcode);
        m_out.reference("projectHeader");
        bytes().u8(EntryPoint::callOpcode);
        m_out.relative("jump.frtMain");
    }

    void writeImportJumps(const ImportBlock& imports)
    {
        for (const auto& [name, slot] : imports.slots) {
            m_out.place("jump." + name);
            bytes().bytes(ImportJump::opcode);
            m_out.reference("slot." + name);
            (void)slot;
        }
    }

    void writeProjectHeader()
    {
        const ProjectTexts& texts = m_project.texts;
        m_out.place("projectHeader");
        bytes().bytes(ProjectHeader::magicBytes);
        bytes().u16(ProjectHeader::buildNumberValue);
        writeFixedText(bytes(), "*", 14);
        writeFixedText(bytes(), "~", 14);
        bytes().u16(ProjectHeader::revisionValue);
        bytes().u32(ProjectHeader::localeValue);
        bytes().u32(0);
        bytes().u32(0); // no start-up procedure: a form starts the program
        m_out.reference("projectInformation");
        bytes().u32(elementKindFlags());
        bytes().u32(ProjectHeader::elementKindFlags2Value);
        bytes().u32(ProjectHeader::threadingFlagsValue);
        bytes().u32(1);
        bytes().u16(static_cast<std::uint16_t>(m_project.forms.size()));
        bytes().u16(0);
        bytes().u32(ProjectHeader::countValue);
        m_out.reference("formsTable");
        m_out.reference("projectHeader"); // no external table
        m_out.reference("registration");
        const std::string strings[] = { texts.executableName, texts.programTitle, "", texts.projectName };
        std::uint32_t offset = ProjectHeader::strings;
        for (const std::string& text : strings) {
            bytes().u32(offset);
            offset += static_cast<std::uint32_t>(text.size() + 1);
        }
        for (const std::string& text : strings) {
            bytes().text(text);
            bytes().u8(0);
        }
        m_out.alignTo(4);
    }

    std::uint32_t elementKindFlags() const
    {
        std::uint32_t flags = ProjectHeader::elementKindFlagsFixedBits;
        for (ElementKind kind : m_kinds)
            flags |= 1u << static_cast<int>(kind);
        return flags;
    }

    void writeRegistrationRecord()
    {
        m_out.place("registration");
        std::size_t start = bytes().size();
        bytes().u32(0);
        bytes().u32(RegistrationRecord::projectName);
        bytes().u32(RegistrationRecord::emptyString);
        bytes().u32(0);
        m_project.registrationIdentifier.write(bytes());
        bytes().u32(0);
        bytes().u16(0);
        bytes().u16(1);
        bytes().u16(0);
        bytes().zeros(6);
        writeFixedText(bytes(), m_project.texts.projectName,
            RegistrationRecord::emptyString - RegistrationRecord::projectName);
        if (bytes().size() - start != RegistrationRecord::emptyString)
            throw std::logic_error("registration record misplaced its empty string");
        bytes().u8(0);
        m_out.alignTo(4);
    }

    void writeFormsTable()
    {
        m_out.place("formsTable");
        for (std::size_t form = 0; form < m_project.forms.size(); ++form) {
            const FormContents& contents = m_project.forms[form];
            bytes().u32(FormsTableEntry::size);
            contents.typeIdentifier.write(bytes());
            bytes().zeros(16);
            bytes().u32(static_cast<std::uint32_t>(form));
            bytes().u32(form == 0 ? FormsTableEntry::startupFormFlags : FormsTableEntry::otherFormFlags);
            bytes().zeros(20);
            bytes().u32(static_cast<std::uint32_t>(contents.stream.size()));
            bytes().u32(0);
            m_out.reference(formLabel(form, "stream"));
            m_out.spare();
        }
    }

    void writeStreams()
    {
        for (std::size_t form = 0; form < m_project.forms.size(); ++form) {
            m_out.place(formLabel(form, "stream"));
            bytes().bytes(m_project.forms[form].stream);
            m_out.alignTo(4);
        }
    }

    // The object list, method records, private object descriptors, the second
    // project information, the class references and the type library reference.
    void writeRuntimeRecords()
    {
        m_out.place("objectList");
        for (std::size_t form = 0; form < m_project.forms.size(); ++form)
            m_out.reference(formLabel(form, "privateObjectDescriptor"));

        for (std::size_t form = 0; form < m_project.forms.size(); ++form) {
            const auto& procedures = m_project.forms[form].procedures;
            if (procedures.empty())
                continue;
            m_out.place(formLabel(form, "methodRecordList"));
            for (std::size_t procedure = 0; procedure < procedures.size(); ++procedure)
                m_out.reference(formLabel(form, "methodRecord" + std::to_string(procedure)));
            for (std::size_t procedure = 0; procedure < procedures.size(); ++procedure) {
                m_out.place(formLabel(form, "methodRecord" + std::to_string(procedure)));
                bytes().u16(0);
                bytes().u16(methodRecordValues[procedure].value2);
                bytes().u32(methodRecordValues[procedure].value4);
                bytes().u32(0);
                bytes().u16(static_cast<std::uint16_t>(procedure));
                bytes().u16(0x6003);
                m_out.reference("objectList");
                bytes().zeros(12);
                bytes().u32(30);
            }
        }

        for (std::size_t form = 0; form < m_project.forms.size(); ++form) {
            const FormContents& contents = m_project.forms[form];
            m_out.place(formLabel(form, "privateObjectDescriptor"));
            bytes().u32(0);
            m_out.reference(formLabel(form, "objectRecord"));
            bytes().u32(allBitsSet);
            bytes().zeros(12);
            m_out.reference(contents.procedures.empty() ? "objectList" : formLabel(form, "methodRecordList"));
            bytes().u32(0);
            for (int i = 0; i < 3; ++i)
                m_out.reference("objectList");
            bytes().zeros(12);
            bytes().u32(instanceSize(m_places[form].size()));
            bytes().u32(4);
        }

        m_out.place("secondProjectInformation");
        bytes().u32(0);
        m_out.reference("objectTable");
        bytes().u32(allBitsSet);
        bytes().u32(0);
        m_out.reference("objectList");
        bytes().zeros(12);
        bytes().u32(allBitsSet);
        bytes().u32(0);

        // Found by their place behind the second project information.
        std::uint32_t slot = DataSection::classSlots;
        for (ElementKind kind : m_kinds) {
            m_out.reference("typeLibrary");
            m_out.reference(kindLabel(kind));
            m_out.reference("data", slot);
            slot += 4;
        }

        m_out.place("typeLibrary");
        m_out.reference("typeLibrary.identifier");
        bytes().u32(0);
        bytes().u32(5);
        bytes().u32(9);
        m_out.reference("typeLibrary.path");
        m_out.reference("typeLibrary.shortName");
        m_out.reference("data", DataSection::typeLibrarySlot);
        bytes().zeros(8);
        m_out.spare();
        writeIdentifier(m_out, "typeLibrary.identifier", typeLibraryIdentifier);
        writeName(m_out, "typeLibrary.path", m_project.texts.typeLibraryPath);
        writeName(m_out, "typeLibrary.shortName", m_project.texts.typeLibraryShortName);
    }

    void writeCodeArea()
    {
        m_out.place("codeStart");
        bytes().bytes(codeStartMarker);
        for (const std::string& handler : m_handlers) {
            m_out.place("handler." + handler);
            bytes().fill(handlerPlaceSize, unreachableCode);
        }
        m_out.place("codeEnd");
        bytes().bytes(codeEndMarker);
    }

    void writeProjectInformation()
    {
        m_out.place("projectInformation");
        bytes().u32(ProjectInformation::versionValue);
        m_out.reference("objectTable");
        bytes().u32(0);
        m_out.reference("codeStart");
        m_out.reference("codeEnd");
        bytes().u32(ProjectInformation::dataSizeValue);
        m_out.reference("data", DataSection::threadData);
        m_out.reference("jump.frtExceptHandler");
        m_out.reference("data");
        std::string path = "*\\A" + m_project.texts.projectFilePath;
        if (path.size() >= ProjectInformation::projectFilePathUnits)
            throw std::invalid_argument("project file path too long");
        for (char c : path)
            bytes().u16(static_cast<std::uint8_t>(c));
        bytes().zeros(2 * (ProjectInformation::projectFilePathUnits - path.size()));
        m_out.reference("projectHeader");
        bytes().u32(0);
    }

    void writeObjectTable()
    {
        const auto forms = static_cast<std::uint16_t>(m_project.forms.size());
        m_out.place("objectTable");
        bytes().u32(0);
        m_out.reference("data", DataSection::runtimeArea);
        m_out.reference("secondProjectInformation");
        bytes().u32(allBitsSet);
        bytes().u32(0);
        m_out.reference("data", DataSection::runtimeArea2);
        m_project.projectIdentifier.write(bytes());
        bytes().u16(10);
        bytes().u16(forms);
        bytes().u16(forms);
        bytes().u16(forms);
        m_out.reference("objectDescriptors");
        bytes().zeros(12);
        m_out.reference("objectTable.projectName");
        bytes().u32(ProjectHeader::localeValue);
        bytes().u32(ObjectTable::secondLocaleValue);
        bytes().u32(0);
        bytes().u32(2);
    }

    void writeObjectDescriptors()
    {
        m_out.place("objectDescriptors");
        for (std::size_t form = 0; form < m_project.forms.size(); ++form) {
            const FormContents& contents = m_project.forms[form];
            m_out.place(formLabel(form, "objectDescriptor"));
            m_out.reference(formLabel(form, "objectRecord"));
            bytes().u32(allBitsSet);
            m_out.reference(formLabel(form, "instanceSizeRecord"));
            bytes().zeros(12);
            m_out.reference(formLabel(form, "name"));
            bytes().u32(static_cast<std::uint32_t>(contents.procedures.size()));
            if (contents.procedures.empty())
                m_out.spare();
            else
                m_out.reference(formLabel(form, "methodNames"));
            bytes().u32(ObjectDescriptor::lowBitsValue);
            bytes().u32(ObjectDescriptor::objectTypeValue);
            bytes().u32(0);
        }
    }

    void writeNamesAndIdentifiers()
    {
        writeName(m_out, "objectTable.projectName", m_project.texts.projectName);
        for (std::size_t form = 0; form < m_project.forms.size(); ++form) {
            const FormContents& contents = m_project.forms[form];
            writeName(m_out, formLabel(form, "name"), contents.description.form.name);
            if (!contents.procedures.empty()) {
                m_out.place(formLabel(form, "methodNames"));
                for (const std::string& procedure : contents.procedures)
                    m_out.reference("procedureName." + procedure);
                for (const std::string& procedure : contents.procedures)
                    writeName(m_out, "procedureName." + procedure, procedure);
            }
            m_out.place(formLabel(form, "instanceSizeRecord"));
            bytes().u16(InstanceSizeRecord::size);
            bytes().u16(static_cast<std::uint16_t>(instanceSize(m_places[form].size())));
            bytes().zeros(8);
            writeIdentifier(m_out, formLabel(form, "typeIdentifier"), contents.typeIdentifier);
            writeIdentifier(m_out, formLabel(form, "objectIdentifier"), contents.objectIdentifier);
            writeIdentifier(m_out, formLabel(form, "secondObjectIdentifier"), contents.secondObjectIdentifier);
            for (std::size_t place = 0; place < m_places[form].size(); ++place)
                writeName(m_out, elementLabel(form, place, "name"), m_places[form][place].name);
        }
        for (ElementKind kind : m_kinds)
            writeIdentifier(m_out, kindLabel(kind), frt::elementClassIdentifier(kind));
    }

    void writeFormRecords(std::size_t form)
    {
        const FormContents& contents = m_project.forms[form];
        const std::vector<ElementPlace>& places = m_places[form];
        std::vector<HandledEvent> handled;
        for (const std::string& procedure : contents.procedures)
            handled.push_back(handledEvent(places, procedure));

        m_out.place(formLabel(form, "objectRecord"));
        bytes().u16(1);
        bytes().u16(static_cast<std::uint16_t>(form));
        m_out.reference("objectTable");
        bytes().u32(0);
        m_out.reference(formLabel(form, "privateObjectDescriptor"));
        bytes().u32(allBitsSet);
        bytes().u32(0);
        m_out.reference(formLabel(form, "objectDescriptor"));
        m_out.reference("data", DataSection::formDataBlocks[form]);
        bytes().u32(0);
        m_out.spare();
        bytes().u32(0);
        bytes().zeros(8);
        m_out.reference(formLabel(form, "typeIdentifiers"));

        // The optional part, directly behind the object record.
        bytes().u32(1);
        m_out.reference(formLabel(form, "objectIdentifier"));
        bytes().u32(0);
        m_out.reference(formLabel(form, "typeIdentifiers"));
        bytes().u32(1);
        m_out.reference(formLabel(form, "elementRecords"));
        bytes().u32(0);
        m_out.reference(formLabel(form, "secondObjectIdentifiers"));
        bytes().u32(static_cast<std::uint32_t>(places.size()));
        m_out.reference(formLabel(form, "elementRecords"));
        bytes().u16(static_cast<std::uint16_t>(handled.size()));
        bytes().u16(439);
        bytes().u16(0x68);
        bytes().u16(0x6C);
        // An empty list of handled events is designated by where it would stand: the first event table.
        m_out.reference(handled.empty() ? elementLabel(form, 0, "eventTable") : formLabel(form, "handledEvents"));
        m_out.reference("data", DataSection::classAreas[form]);
        bytes().u32(0);
        m_out.spare();

        m_out.place(formLabel(form, "typeIdentifiers"));
        m_out.reference(formLabel(form, "typeIdentifier"));
        m_out.place(formLabel(form, "secondObjectIdentifiers"));
        m_out.reference(formLabel(form, "secondObjectIdentifier"));

        m_out.place(formLabel(form, "elementRecords"));
        for (std::size_t place = 0; place < places.size(); ++place) {
            m_out.place(elementLabel(form, place, "record"));
            bytes().u16(0x40);
            bytes().u16(static_cast<std::uint16_t>(frt::eventCount(places[place].kind)));
            bytes().u32(sinkPosition(place));
            m_out.reference(kindLabel(places[place].kind));
            bytes().u32(places[place].index);
            bytes().zeros(8);
            m_out.reference(elementLabel(form, place, "eventTable"));
            m_out.spare();
            m_out.reference(elementLabel(form, place, "name"));
            bytes().u32(places[place].index);
        }

        if (!handled.empty()) {
            m_out.place(formLabel(form, "handledEvents"));
            for (const std::string& procedure : contents.procedures)
                m_out.reference("eventEntry." + procedure, EventEntry::jump);
        }

        for (std::size_t place = 0; place < places.size(); ++place) {
            m_out.place(elementLabel(form, place, "eventTable"));
            bytes().u32(0);
            m_out.reference(elementLabel(form, place, "record"));
            m_out.reference(formLabel(form, "objectRecord"));
            m_out.reference("jump.EVENT_SINK_QueryInterface");
            m_out.reference("jump.EVENT_SINK_AddRef");
            m_out.reference("jump.EVENT_SINK_Release");
            for (std::uint32_t event = 0; event < frt::eventCount(places[place].kind); ++event) {
                const std::string* procedure = procedureFor(contents, handled, place, event);
                if (procedure)
                    m_out.reference("eventEntry." + *procedure);
                else
                    bytes().u32(0);
            }
        }

        for (std::size_t procedure = 0; procedure < contents.procedures.size(); ++procedure) {
            const std::string& name = contents.procedures[procedure];
            m_out.place("eventEntry." + name);
            bytes().bytes(EventEntry::subtractOpcode);
            bytes().u32(sinkPosition(handled[procedure].place) - 1);
            bytes().u8(EventEntry::jumpOpcode);
            m_out.relative("handler." + name);
        }
        m_out.alignTo(4);
    }

    static const std::string* procedureFor(const FormContents& contents, const std::vector<HandledEvent>& handled,
        std::size_t place, std::uint32_t event)
    {
        for (std::size_t i = 0; i < handled.size(); ++i)
            if (handled[i].place == place && handled[i].event == event)
                return &contents.procedures[i];
        return nullptr;
    }

    const ProjectContents& m_project;
    std::uint32_t m_imageBase;
    SectionAssembler m_out;
    std::vector<std::vector<ElementPlace>> m_places;
    std::vector<std::string> m_handlers;
    std::set<ElementKind> m_kinds;
};

} // namespace

CodeSection writeCodeSection(const ProjectContents& project, std::uint32_t imageBase, std::uint32_t codeAddress,
    std::uint32_t dataAddress)
{
    return Writer(project, imageBase, codeAddress, dataAddress).write();
}

} // namespace mkimage
