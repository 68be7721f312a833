/*
 * Lays out the code section of an image from the contents of a project. Writer first gathers
 * element places, handler names and element kinds, then write() emits one group of records after
 * another into a single SectionAssembler. Records point at each other by label, and a label may be
 * used before it is placed, as the clean-up descriptors do with the handlers. Some records have no
 * label and are found by what they stand behind, so the order of the writing calls is part of the
 * format. The finished bytes and relocations are handed out together with the entry point and
 * import table places.
 */
#include "mkimage/CodeSection.h"

#include "frt/events/EventNumbers.h"
#include "frt/form/PropertyTables.h"
#include "frt/records/RecordLayout.h"
#include "mkimage/ElementPlaces.h"
#include "mkimage/ImportBlock.h"
#include "mkimage/LayoutError.h"
#include "mkimage/SectionAssembler.h"
#include "zudezuz/contents/DataSection.h"

#include <set>

namespace mkimage {

using namespace frt::records;
namespace DataSection = zudezuz::DataSection;
using frt::ElementKind;

namespace {


// A handler's place in the code area: its entry, its clean-up block and its
// exit. The run time executes none of it, so it holds only `int3`.
constexpr std::uint32_t handlerPlaceSize = 48;
// Both offsets count from the handler's label and split its 48 bytes into three parts of 16: entry
// at 0, clean-up block at 16, exit at 32. They must stay below handlerPlaceSize, or a descriptor
// would point into the next handler's place.
constexpr std::uint32_t cleanupBlockOffset = 16;
constexpr std::uint32_t exitOffset = 32;
// `int3` is a single byte, so each of the offsets above falls on the start of an instruction.
constexpr std::uint8_t unreachableCode = 0xCC;

// The form number keeps labels of different forms apart: form 1 and "name" give "form1.name".
std::string formLabel(std::size_t form, const std::string& what)
{
    return "form" + std::to_string(form) + "." + what;
}

// Builds on formLabel, so form 0, place 2 and "record" give "form0.element2.record". The place is
// the index into m_places[form], not the index field that the element record stores.
std::string elementLabel(std::size_t form, std::size_t place, const std::string& what)
{
    return formLabel(form, "element" + std::to_string(place) + "." + what);
}

// Keyed by the kind alone, so element records of several forms and the class references share one
// identifier per kind.
std::string kindLabel(ElementKind kind)
{
    return "class." + std::to_string(static_cast<int>(kind));
}

// An 8-bit name with its NUL, filled with zeros to a multiple of 4 bytes.
void writeName(SectionAssembler& out, const std::string& label, const std::string& text)
{
    // The NUL goes out before the padding, so a name whose length is already a multiple of 4 still
    // grows: "abc" takes 4 bytes, "abcd" takes 8.
    out.place(label);
    out.out().text(text);
    out.out().u8(0);
    out.alignTo(nameAlignment);
}

// Adds no padding of its own, unlike writeName.
void writeIdentifier(SectionAssembler& out, const std::string& label, const frt::Guid& identifier)
{
    out.place(label);
    identifier.write(out.out());
}

// A list of references, one per label.
void writeList(SectionAssembler& out, const std::string& label, const std::vector<std::string>& targets,
    std::uint32_t addend = 0)
{
    // The label is placed even when there are no targets; it then shares its address with whatever
    // is written next. The addend applies to each target alike.
    out.place(label);
    for (const std::string& target : targets)
        out.reference(target, addend);
}

// Writes one section and is then used up, because write() moves the assembler away. The
// constructor only collects and checks; the bytes come from write() and the methods it calls.
// Labels made from a procedure name ("handler.", "eventEntry.", "procedureName.",
// "cleanupDescriptor.") carry no form number, so procedure names have to differ across the whole
// project.
class Writer {
public:
    // Collects what several records need before any of them is written: the element places of each
    // form, the handlers of all forms in form order, and the set of element kinds in use.
    Writer(const ProjectContents& project, std::uint32_t imageBase, std::uint32_t codeAddress, std::uint32_t dataAddress)
        : m_project(project)
        , m_imageBase(imageBase)
        , m_out(codeAddress)
    {
        // The data section lies outside this one, so its start is entered as a known address.
        // Records reach into it with the label "data" plus an offset from DataSection.
        m_out.define("data", dataAddress);
        // The loop below looks at the children of each form, which leaves out the form itself, so
        // its kind is entered by hand.
        m_kinds.insert(ElementKind::Form);
        for (const FormContents& form : project.forms) {
            // Method records take their frame size from MethodRecord::frameSizes by procedure
            // number, so a form with too many procedures has to be refused before that lookup.
            if (form.procedures.size() > MethodRecord::maximumProcedures)
                throw LayoutError("more procedures than method record places");
            m_places.push_back(elementPlaces(form.description));
            for (const std::string& procedure : form.procedures)
                m_handlers.push_back(procedure);
            for (const frt::Element& child : form.description.children)
                m_kinds.insert(child.kind);
        }
    }

    // Emits the whole section in file order. Moving a call changes where records stand, which
    // matters for those that are found by position rather than by a reference. The import block
    // has to come before the import jumps, since these are made from its slots.
    CodeSection write()
    {
        writeCleanupDescriptors();
        ImportBlock imports = writeImportBlock(m_out, m_imageBase, m_project.imports);
        writeEntryPoint();
        writeImportJumps(imports);
        // The jumps before this are instructions and need not end on an aligned address; the
        // project header starts on one again.
        m_out.alignTo(nameAlignment);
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

        // The entry address is asked for before finish(), because finish() consumes the assembler.
        // After that neither m_out nor this writer can be used again.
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
    std::size_t formCount() const { return m_project.forms.size(); }

    // Writes one descriptor per handler, in the order of m_handlers. For a handler placed at
    // address A the exit reference is A + 32 and the clean-up reference A + 16. The handlers
    // themselves come later, in writeCodeArea.
    void writeCleanupDescriptors()
    {
        for (const std::string& handler : m_handlers)
            RecordWriter(m_out, "cleanupDescriptor." + handler, CleanupDescriptor::size)
                .fixed(CleanupDescriptor::kind)
                .fixed(CleanupDescriptor::frameOffset)
                .reference(CleanupDescriptor::exit, "handler." + handler, exitOffset)
                .reference(CleanupDescriptor::cleanupBlock, "handler." + handler, cleanupBlockOffset);
    }

    // Two instructions: push the address of the project header, then call the import jump of
    // frtMain. The push operand is an absolute address and so a reference, while the call operand
    // is a distance and so written with relative().
    void writeEntryPoint()
    {
        RecordWriter(m_out, "entry", EntryPoint::size)
            .u8(0, EntryPoint::pushOpcode)
            .reference(EntryPoint::pushOperand, "projectHeader")
            .u8(EntryPoint::call, EntryPoint::callOpcode)
            .relative(EntryPoint::callDistance, "jump.frtMain");
    }

    // Gives each imported function a small jump through its import slot. Other records name
    // functions by these labels: the entry point uses "jump.frtMain", the project information
    // "jump.frtExceptHandler" and the event tables the three EVENT_SINK jumps. Those names
    // therefore have to be among the project's imports.
    void writeImportJumps(const ImportBlock& imports)
    {
        for (const auto& [name, slot] : imports.slots)
            RecordWriter(m_out, "jump." + name, ImportJump::size)
                .bytes(0, ImportJump::opcode)
                .reference(ImportJump::slot, "slot." + name);
    }

    void writeProjectHeader()
    {
        // The third string is empty but still has its own offset and its own NUL byte. The order
        // here fixes both the offsets and the bytes written below.
        const ProjectTexts& texts = m_project.texts;
        const std::string strings[ProjectHeader::stringCount]
            = { texts.executableName, texts.programTitle, "", texts.projectName };
        // The element kind flags are worked out from m_kinds, so they cover the kinds of all forms
        // and not just those of the first. The form count is stored in 16 bits.
        RecordWriter header(m_out, "projectHeader", ProjectHeader::size);
        header.bytes(ProjectHeader::magic, ProjectHeader::magicBytes)
            .fixed(ProjectHeader::buildNumber)
            .text(ProjectHeader::languageLibrary, ProjectHeader::languageLibraryName, ProjectHeader::languageLibrarySize)
            .text(ProjectHeader::secondLanguageLibrary, ProjectHeader::secondLanguageLibraryName,
                ProjectHeader::languageLibrarySize)
            .fixed(ProjectHeader::revision)
            .fixed(ProjectHeader::locale)
            .fixed(ProjectHeader::secondLocale)
            .fixed(ProjectHeader::startupProcedure)
            .reference(ProjectHeader::projectInformation, "projectInformation")
            .u32(ProjectHeader::elementKindFlags, frt::records::elementKindFlagsFor(std::vector(m_kinds.begin(), m_kinds.end())))
            .fixed(ProjectHeader::elementKindFlags2)
            .fixed(ProjectHeader::threadingFlags)
            .fixed(ProjectHeader::threadCount)
            .u16(ProjectHeader::formCount, static_cast<std::uint16_t>(formCount()))
            .fixed(ProjectHeader::externalCount)
            .fixed(ProjectHeader::count)
            .reference(ProjectHeader::formsTable, "formsTable")
            .reference(ProjectHeader::externalTable, "projectHeader") // there is no external table
            .reference(ProjectHeader::registration, "registration");
        // The strings follow back to back.
        std::uint32_t offset = ProjectHeader::strings;
        // Each offset is the previous one plus the string's length and its NUL. With lengths 5, 3,
        // 0 and 4 the strings begin 0, 6, 10 and 11 bytes after ProjectHeader::strings.
        for (int i = 0; i < ProjectHeader::stringCount; ++i) {
            header.u32(ProjectHeader::stringOffsets + referenceSize * static_cast<std::uint32_t>(i), offset);
            offset += static_cast<std::uint32_t>(strings[i].size() + 1);
        }
        // Must run over the same array in the same order as the offsets, with no padding between
        // strings; aligning is left until after the last one.
        for (const std::string& text : strings) {
            m_out.out().text(text);
            m_out.out().u8(0);
        }
        m_out.alignTo(nameAlignment);
    }

    // The project name is stored inside the record itself, and the room for it is the distance
    // from its own field to the empty string field.
    void writeRegistrationRecord()
    {
        RecordWriter(m_out, "registration", RegistrationRecord::size)
            .fixed(RegistrationRecord::first)
            .fixed(RegistrationRecord::projectNameOffset)
            .fixed(RegistrationRecord::emptyStringOffset)
            .fixed(RegistrationRecord::furtherStringOffset)
            .guid(RegistrationRecord::identifier, m_project.registrationIdentifier)
            .fixed(RegistrationRecord::locale)
            .fixed(RegistrationRecord::reserved)
            .fixed(RegistrationRecord::majorVersion)
            .fixed(RegistrationRecord::minorVersion)
            .text(RegistrationRecord::projectName, m_project.texts.projectName,
                RegistrationRecord::emptyString - RegistrationRecord::projectName);
        m_out.alignTo(nameAlignment);
    }

    // Entries stand back to back in form order under one label, without labels of their own. The
    // first form in the project is the one that gets the start-up flags, so the order of the forms
    // decides which one that is.
    void writeFormsTable()
    {
        m_out.place("formsTable");
        for (std::size_t form = 0; form < formCount(); ++form) {
            const FormContents& contents = m_project.forms[form];
            RecordWriter(m_out, "", FormsTableEntry::size)
                .fixed(FormsTableEntry::entrySize)
                .guid(FormsTableEntry::typeIdentifier, contents.typeIdentifier)
                .u32(FormsTableEntry::formId, static_cast<std::uint32_t>(form))
                .u32(FormsTableEntry::flags, form == 0 ? FormsTableEntry::startupFormFlags : FormsTableEntry::otherFormFlags)
                .u32(FormsTableEntry::streamSize, static_cast<std::uint32_t>(contents.stream.size()))
                .fixed(FormsTableEntry::afterStreamSize)
                .reference(FormsTableEntry::stream, formLabel(form, "stream"));
        }
    }

    // Zero or more bytes of padding follow each stream so that the next starts aligned. They are
    // not part of the streamSize in the forms table, which is the length of the stream alone.
    void writeStreams()
    {
        for (std::size_t form = 0; form < formCount(); ++form) {
            m_out.place(formLabel(form, "stream"));
            m_out.out().bytes(m_project.forms[form].stream);
            m_out.alignTo(nameAlignment);
        }
    }

    // The object list, method records, private object descriptors, the second
    // project information, the class references and the type library reference.
    void writeRuntimeRecords()
    {
        // The labels are kept in form order because they serve twice: first as targets of the
        // object list, then as the labels under which the descriptors are placed further down.
        std::vector<std::string> privateDescriptors;
        for (std::size_t form = 0; form < formCount(); ++form)
            privateDescriptors.push_back(formLabel(form, "privateObjectDescriptor"));
        writeList(m_out, "objectList", privateDescriptors);

        // Forms without procedures get neither a method record list nor method records. The
        // private object descriptor tests the same condition, so that it does not refer to a label
        // that was never placed.
        for (std::size_t form = 0; form < formCount(); ++form) {
            const auto& procedures = m_project.forms[form].procedures;
            if (procedures.empty())
                continue;
            // The list of references comes first and its records follow. The position of a
            // procedure in the form gives its slot offset, its frame size and its index, so
            // reordering the procedures changes all three.
            std::vector<std::string> methodRecords;
            for (std::size_t procedure = 0; procedure < procedures.size(); ++procedure)
                methodRecords.push_back(formLabel(form, "methodRecord" + std::to_string(procedure)));
            writeList(m_out, formLabel(form, "methodRecordList"), methodRecords);
            for (std::size_t procedure = 0; procedure < procedures.size(); ++procedure)
                RecordWriter(m_out, methodRecords[procedure], MethodRecord::size)
                    .fixed(MethodRecord::first)
                    .u16(MethodRecord::slotOffset, methodSlotOffset(static_cast<std::uint32_t>(procedure)))
                    .u32(MethodRecord::frameSize, MethodRecord::frameSizes[procedure])
                    .fixed(MethodRecord::reserved)
                    .u16(MethodRecord::procedureIndex, static_cast<std::uint16_t>(procedure))
                    .fixed(MethodRecord::callFlags)
                    .reference(MethodRecord::objectList, "objectList")
                    .fixed(MethodRecord::recordKind);
        }

        // Without procedures the methodRecords field refers to the object list instead, so the
        // field still holds an address within this section.
        for (std::size_t form = 0; form < formCount(); ++form) {
            bool hasProcedures = !m_project.forms[form].procedures.empty();
            RecordWriter descriptor(m_out, privateDescriptors[form], PrivateObjectDescriptor::size);
            descriptor.fixed(PrivateObjectDescriptor::first)
                .reference(PrivateObjectDescriptor::objectRecord, formLabel(form, "objectRecord"))
                .fixed(PrivateObjectDescriptor::allBits)
                .reference(PrivateObjectDescriptor::methodRecords,
                    hasProcedures ? formLabel(form, "methodRecordList") : "objectList")
                .fixed(PrivateObjectDescriptor::reserved)
                .u32(PrivateObjectDescriptor::instanceSize, formInstanceSize(form))
                .fixed(PrivateObjectDescriptor::version);
            // These fields are consecutive references, all to the one object list; field i stands
            // at objectLists + referenceSize * i.
            for (std::uint32_t i = 0; i < PrivateObjectDescriptor::objectListCount; ++i)
                descriptor.reference(PrivateObjectDescriptor::objectLists + referenceSize * i, "objectList");
        }

        RecordWriter(m_out, "secondProjectInformation", SecondProjectInformation::size)
            .fixed(SecondProjectInformation::first)
            .reference(SecondProjectInformation::objectTable, "objectTable")
            .fixed(SecondProjectInformation::allBits)
            .fixed(SecondProjectInformation::reserved)
            .reference(SecondProjectInformation::objectList, "objectList")
            .fixed(SecondProjectInformation::allBits2)
            .fixed(SecondProjectInformation::last);

        // Found by their place behind the second project information.
        std::uint32_t slot = DataSection::classSlots;
        // The set is walked in ascending order of kind, and each reference gets the next slot in
        // the data section: with three kinds the slots are at classSlots, classSlots + slotSize
        // and classSlots + 2 * slotSize. Nothing may be written between the second project
        // information and this loop.
        for (ElementKind kind : m_kinds) {
            RecordWriter(m_out, "", ClassReference::size)
                .reference(ClassReference::typeLibrary, "typeLibrary")
                .reference(ClassReference::classIdentifier, kindLabel(kind))
                .reference(ClassReference::slot, "data", slot);
            slot += ClassReference::slotSize;
        }

        // The identifier and the two names it refers to are written right after it; the slot lies
        // in the data section.
        RecordWriter(m_out, "typeLibrary", TypeLibraryReference::size)
            .reference(TypeLibraryReference::identifier, "typeLibrary.identifier")
            .fixed(TypeLibraryReference::reserved)
            .fixed(TypeLibraryReference::majorVersion)
            .fixed(TypeLibraryReference::minorVersion)
            .reference(TypeLibraryReference::path, "typeLibrary.path")
            .reference(TypeLibraryReference::shortName, "typeLibrary.shortName")
            .reference(TypeLibraryReference::slot, "data", DataSection::typeLibrarySlot);
        writeIdentifier(m_out, "typeLibrary.identifier", *frt::Guid::parse(TypeLibraryReference::runtimeTypeLibrary));
        writeName(m_out, "typeLibrary.path", m_project.texts.typeLibraryPath);
        writeName(m_out, "typeLibrary.shortName", m_project.texts.typeLibraryShortName);
    }

    // The area runs from the start marker to the end marker, with the handler places between them
    // in the order of m_handlers, 48 bytes apart. The third handler thus begins 96 bytes after the
    // first. The label codeStart stands at the start marker, and codeEnd at the end marker, not
    // behind it.
    void writeCodeArea()
    {
        m_out.place("codeStart");
        m_out.out().bytes(codeStartMarker);
        for (const std::string& handler : m_handlers) {
            m_out.place("handler." + handler);
            m_out.out().fill(handlerPlaceSize, unreachableCode);
        }
        m_out.place("codeEnd");
        m_out.out().bytes(codeEndMarker);
    }

    void writeProjectInformation()
    {
        // The prefix counts towards the limit. The comparison is >= rather than >, so the longest
        // accepted path leaves the last unit of the field over: with room for 10 units, 9
        // characters pass and 10 throw.
        std::string path = ProjectInformation::projectFilePathPrefix + m_project.texts.projectFilePath;
        if (path.size() >= ProjectInformation::projectFilePathUnits)
            throw LayoutError("project file path too long");
        RecordWriter information(m_out, "projectInformation", ProjectInformation::size);
        information.fixed(ProjectInformation::version)
            .reference(ProjectInformation::objectTable, "objectTable")
            .fixed(ProjectInformation::reserved)
            .reference(ProjectInformation::codeStart, "codeStart")
            .reference(ProjectInformation::codeEnd, "codeEnd")
            .fixed(ProjectInformation::dataSize)
            .reference(ProjectInformation::threadData, "data", DataSection::threadData)
            .reference(ProjectInformation::exceptHandler, "jump.frtExceptHandler")
            .reference(ProjectInformation::dataSection, "data")
            .reference(ProjectInformation::externalTable, "projectHeader")
            .fixed(ProjectInformation::externalCount);
        // Each 8-bit character is widened to a 16-bit unit. The cast to an unsigned byte comes
        // first because char may be signed: 0xE9 has to become 0x00E9, not 0xFFE9.
        for (std::size_t i = 0; i < path.size(); ++i)
            information.u16(ProjectInformation::projectFilePath + 2 * static_cast<std::uint32_t>(i),
                static_cast<std::uint8_t>(path[i]));
    }

    void writeObjectTable()
    {
        // All three object counts hold this one number, as each form is one object.
        const auto forms = static_cast<std::uint16_t>(formCount());
        RecordWriter(m_out, "objectTable", ObjectTable::size)
            .fixed(ObjectTable::first)
            .reference(ObjectTable::runtimeArea, "data", DataSection::runtimeArea)
            .reference(ObjectTable::secondProjectInformation, "secondProjectInformation")
            .fixed(ObjectTable::allBits)
            .fixed(ObjectTable::reserved)
            .reference(ObjectTable::runtimeArea2, "data", DataSection::runtimeArea2)
            .guid(ObjectTable::projectIdentifier, m_project.projectIdentifier)
            .fixed(ObjectTable::formatVersion)
            .u16(ObjectTable::objectCount, forms)
            .u16(ObjectTable::secondObjectCount, forms)
            .u16(ObjectTable::thirdObjectCount, forms)
            .reference(ObjectTable::objectDescriptors, "objectDescriptors")
            .reference(ObjectTable::projectName, "objectTable.projectName")
            .fixed(ObjectTable::locale)
            .fixed(ObjectTable::secondLocale)
            .fixed(ObjectTable::reserved2)
            .fixed(ObjectTable::closingFlags);
    }

    // The label stands at the first descriptor and the rest follow at a fixed step, so nothing may
    // be written between them. The texts and records they refer to come later, in
    // writeNamesAndIdentifiers and writeFormRecords.
    void writeObjectDescriptors()
    {
        m_out.place("objectDescriptors");
        for (std::size_t form = 0; form < formCount(); ++form) {
            const FormContents& contents = m_project.forms[form];
            RecordWriter descriptor(m_out, formLabel(form, "objectDescriptor"), ObjectDescriptor::size);
            descriptor.reference(ObjectDescriptor::objectRecord, formLabel(form, "objectRecord"))
                .fixed(ObjectDescriptor::allBits)
                .reference(ObjectDescriptor::instanceSizeRecord, formLabel(form, "instanceSizeRecord"))
                .reference(ObjectDescriptor::name, formLabel(form, "name"))
                .u32(ObjectDescriptor::methodCount, static_cast<std::uint32_t>(contents.procedures.size()))
                .fixed(ObjectDescriptor::lowBits)
                .fixed(ObjectDescriptor::objectType)
                .fixed(ObjectDescriptor::last);
            // Without procedures the method-name table's field is a spare word.
            if (!contents.procedures.empty())
                descriptor.reference(ObjectDescriptor::methodNames, formLabel(form, "methodNames"));
        }
    }

    // Writes the small items that other records refer to by label: names, instance sizes and
    // identifiers. Each label used elsewhere must be placed here under the same condition as it is
    // used.
    void writeNamesAndIdentifiers()
    {
        writeName(m_out, "objectTable.projectName", m_project.texts.projectName);
        for (std::size_t form = 0; form < formCount(); ++form) {
            const FormContents& contents = m_project.forms[form];
            writeName(m_out, formLabel(form, "name"), contents.description.form.name);
            // The object descriptor refers to the list of method names under the same test. The
            // list keeps the order of the procedures, and the names themselves follow it.
            if (!contents.procedures.empty()) {
                std::vector<std::string> names;
                for (const std::string& procedure : contents.procedures)
                    names.push_back("procedureName." + procedure);
                writeList(m_out, formLabel(form, "methodNames"), names);
                for (const std::string& procedure : contents.procedures)
                    writeName(m_out, "procedureName." + procedure, procedure);
            }
            // The size comes from formInstanceSize, like the one in the private object descriptor,
            // so the two agree; here the field is 16 bits wide instead of 32.
            RecordWriter(m_out, formLabel(form, "instanceSizeRecord"), InstanceSizeRecord::size)
                .fixed(InstanceSizeRecord::recordSize)
                .u16(InstanceSizeRecord::instanceSize, static_cast<std::uint16_t>(formInstanceSize(form)));
            writeIdentifier(m_out, formLabel(form, "typeIdentifier"), contents.typeIdentifier);
            writeIdentifier(m_out, formLabel(form, "objectIdentifier"), contents.objectIdentifier);
            writeIdentifier(m_out, formLabel(form, "secondObjectIdentifier"), contents.secondObjectIdentifier);
            for (std::size_t place = 0; place < m_places[form].size(); ++place)
                writeName(m_out, elementLabel(form, place, "name"), m_places[form][place].name);
        }
        // Once per kind and not per form, because the labels carry no form number.
        for (ElementKind kind : m_kinds)
            writeIdentifier(m_out, kindLabel(kind), frt::elementClassIdentifier(kind));
    }

    // The object record and its optional part, the identifier lists, the
    // element records, the list of handled events, the event tables and the
    // event entries, in this order.
    void writeFormRecords(std::size_t form)
    {
        // handled[i] belongs to procedures[i]. The event tables and event entries rely on this
        // shared index to find the procedure's name, so both lists have to keep the same order.
        std::vector<HandledEvent> handled;
        for (const std::string& procedure : m_project.forms[form].procedures)
            handled.push_back(handledEvent(m_places[form], procedure));
        writeObjectRecord(form, handled);
        // The object record refers to this list as the place behind its optional part, so it has
        // to follow writeObjectRecord directly.
        writeList(m_out, formLabel(form, "typeIdentifiers"), { formLabel(form, "typeIdentifier") });
        writeList(m_out, formLabel(form, "secondObjectIdentifiers"), { formLabel(form, "secondObjectIdentifier") });
        writeElementRecords(form);
        // Each entry of the list designates the jump inside its event entry.
        if (!handled.empty()) {
            // The addend skips the subtraction at the start of each entry. The event tables, by
            // contrast, refer to the start of the entry, so that the subtraction runs first.
            std::vector<std::string> entries;
            for (const std::string& procedure : m_project.forms[form].procedures)
                entries.push_back("eventEntry." + procedure);
            writeList(m_out, formLabel(form, "handledEvents"), entries, EventEntry::jump);
        }
        // These have to come next: when no event is handled, the optional part designates the
        // first event table as the place of the missing list.
        writeEventTables(form, handled);
        writeEventEntries(form, handled);
        m_out.alignTo(nameAlignment);
    }

    // Writes the object record and, directly behind it, the optional part. The form number picks
    // the form's block and class area in the data section, so DataSection::formDataBlocks and
    // DataSection::classAreas need an entry for each form. The optional part refers to the element
    // records twice, and its element count is the length of m_places[form].
    void writeObjectRecord(std::size_t form, const std::vector<HandledEvent>& handled)
    {
        RecordWriter(m_out, formLabel(form, "objectRecord"), ObjectRecord::size)
            .fixed(ObjectRecord::version)
            .u16(ObjectRecord::objectIndex, static_cast<std::uint16_t>(form))
            .reference(ObjectRecord::objectTable, "objectTable")
            .reference(ObjectRecord::privateObjectDescriptor, formLabel(form, "privateObjectDescriptor"))
            .fixed(ObjectRecord::allBits)
            .reference(ObjectRecord::objectDescriptor, formLabel(form, "objectDescriptor"))
            .reference(ObjectRecord::formDataBlock, "data", DataSection::formDataBlocks[form])
            .reference(ObjectRecord::behindOptionalPart, formLabel(form, "typeIdentifiers"));

        // Nothing refers to the optional part: it is found by its place behind the object record.
        RecordWriter(m_out, "", OptionalPart::size)
            .fixed(OptionalPart::objectIdentifierCount)
            .reference(OptionalPart::objectIdentifier, formLabel(form, "objectIdentifier"))
            .fixed(OptionalPart::reserved)
            .reference(OptionalPart::typeIdentifiers, formLabel(form, "typeIdentifiers"))
            .fixed(OptionalPart::typeIdentifierCount)
            .reference(OptionalPart::elementRecords2, formLabel(form, "elementRecords"))
            .fixed(OptionalPart::reserved2)
            .reference(OptionalPart::secondObjectIdentifiers, formLabel(form, "secondObjectIdentifiers"))
            .u32(OptionalPart::elementCount, static_cast<std::uint32_t>(m_places[form].size()))
            .reference(OptionalPart::elementRecords, formLabel(form, "elementRecords"))
            .u16(OptionalPart::handledEventCount, static_cast<std::uint16_t>(handled.size()))
            .fixed(OptionalPart::designVersion)
            .fixed(OptionalPart::sinkTableStart)
            .fixed(OptionalPart::sinkTableEnd)
            // An empty list of handled events is designated by where it would stand: the first event table.
            .reference(OptionalPart::handledEvents,
                handled.empty() ? elementLabel(form, 0, "eventTable") : formLabel(form, "handledEvents"))
            .reference(OptionalPart::classArea, "data", DataSection::classAreas[form])
            .fixed(OptionalPart::reserved3);
    }

    // One record per place, in the order of m_places[form], all under one label and found by a
    // fixed step. The sink position follows from the place, while both index fields take the
    // element's own index. Name and event table are reached through labels that contain the place.
    void writeElementRecords(std::size_t form)
    {
        const std::vector<ElementPlace>& places = m_places[form];
        m_out.place(formLabel(form, "elementRecords"));
        for (std::size_t place = 0; place < places.size(); ++place)
            RecordWriter(m_out, elementLabel(form, place, "record"), ElementRecord::size)
                .fixed(ElementRecord::recordFlags)
                .u16(ElementRecord::eventCount, static_cast<std::uint16_t>(frt::eventCount(places[place].kind)))
                .u32(ElementRecord::sinkPosition, sinkPosition(static_cast<std::uint32_t>(place)))
                .reference(ElementRecord::classIdentifier, kindLabel(places[place].kind))
                .u32(ElementRecord::index, places[place].index)
                .reference(ElementRecord::eventTable, elementLabel(form, place, "eventTable"))
                .reference(ElementRecord::name, elementLabel(form, place, "name"))
                .u32(ElementRecord::index2, places[place].index);
    }

    // Writes a table for each element, even one with no handled event, since its element record
    // refers to it. The size depends on how many events the kind has. The table refers back to the
    // element record, so the two point at each other.
    void writeEventTables(std::size_t form, const std::vector<HandledEvent>& handled)
    {
        const std::vector<ElementPlace>& places = m_places[form];
        for (std::size_t place = 0; place < places.size(); ++place) {
            const std::uint32_t events = frt::eventCount(places[place].kind);
            RecordWriter table(m_out, elementLabel(form, place, "eventTable"), EventTable::sizeFor(events));
            table.fixed(EventTable::first)
                .reference(EventTable::elementRecord, elementLabel(form, place, "record"))
                .reference(EventTable::objectRecord, formLabel(form, "objectRecord"))
                .reference(EventTable::queryInterface, "jump.EVENT_SINK_QueryInterface")
                .reference(EventTable::addRef, "jump.EVENT_SINK_AddRef")
                .reference(EventTable::release, "jump.EVENT_SINK_Release");
            // Goes through all handled events and keeps those of this element. If the first
            // procedure belongs to place 2 and the second to place 0, the table of place 0 takes i
            // = 1 and refers to the second procedure's entry. Slots of events without a procedure
            // are not written.
            for (std::size_t i = 0; i < handled.size(); ++i)
                if (handled[i].place == place)
                    table.reference(EventTable::slot(handled[i].event), "eventEntry." + m_project.forms[form].procedures[i]);
        }
    }

    // Each entry subtracts a constant and then jumps to its handler. The constant is one less than
    // the sink position that the element record of the same place holds: position 64 would give
    // 63. Both come from sinkPosition(), so a change to one side has to keep the other in step.
    void writeEventEntries(std::size_t form, const std::vector<HandledEvent>& handled)
    {
        const std::vector<std::string>& procedures = m_project.forms[form].procedures;
        for (std::size_t procedure = 0; procedure < procedures.size(); ++procedure) {
            const std::string& name = procedures[procedure];
            RecordWriter(m_out, "eventEntry." + name, EventEntry::size)
                .bytes(0, EventEntry::subtractOpcode)
                .u32(EventEntry::constant, sinkPosition(static_cast<std::uint32_t>(handled[procedure].place)) - 1)
                .u8(EventEntry::jump, EventEntry::jumpOpcode)
                .relative(EventEntry::jumpDistance, "handler." + name);
        }
    }

    // Depends only on the number of element places of the form. It is the single source for both
    // records that store the size.
    std::uint32_t formInstanceSize(std::size_t form) const
    {
        return instanceSize(static_cast<std::uint32_t>(m_places[form].size()));
    }

    // Held by reference, so the project has to outlive the writer.
    const ProjectContents& m_project;
    // Needed for the import block alone.
    std::uint32_t m_imageBase;
    SectionAssembler m_out;
    // Indexed by form, then by place. The place number appears in the element labels and decides
    // the sink position, so the order must not change once the constructor has run.
    std::vector<std::vector<ElementPlace>> m_places;
    // The handlers of all forms in one list, in form order and then procedure order.
    std::vector<std::string> m_handlers;
    // A set, so a kind used by several elements counts once, and walking it gives the same order
    // each time.
    std::set<ElementKind> m_kinds;
};

} // namespace

// Makes a fresh writer for each call. Both addresses have to be final, as they go into the
// references. A LayoutError from the checks passes through to the caller, and no partial section
// is returned.
CodeSection writeCodeSection(const ProjectContents& project, std::uint32_t imageBase, std::uint32_t codeAddress,
    std::uint32_t dataAddress)
{
    return Writer(project, imageBase, codeAddress, dataAddress).write();
}

} // namespace mkimage
