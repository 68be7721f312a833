#include "frt/startup/ProjectWalk.h"

#include "frt/events/EventNumbers.h"
#include "frt/form/PropertyTables.h"
#include "frt/records/RecordLayout.h"
#include "frt/startup/RecordReader.h"

#include <algorithm>
#include <optional>

namespace frt {

using namespace records;

namespace {

constexpr std::uint32_t maximumForms = 64;
constexpr std::uint32_t maximumElements = 256;
constexpr std::uint32_t maximumProcedures = 1024;
constexpr ElementKind knownKinds[] = { ElementKind::TextBox, ElementKind::Button, ElementKind::Form, ElementKind::MenuItem };

std::optional<ElementKind> kindOfClass(const Guid& identifier)
{
    for (ElementKind kind : knownKinds)
        if (elementClassIdentifier(kind) == identifier)
            return kind;
    return std::nullopt;
}

class Walk {
public:
    Walk(const AddressSpace& memory)
        : m_memory(memory)
    {
    }

    Result<Project> run(Ref projectHeader)
    {
        m_project.projectHeader = projectHeader;
        if (auto done = readProjectHeader(); !done)
            return done.failure();
        if (auto done = readProjectInformation(); !done)
            return done.failure();
        for (std::uint32_t form = 0; form < m_project.forms.size(); ++form) {
            if (auto done = readObjectDescriptor(form); !done)
                return done.failure();
            if (auto done = readObjectRecord(form); !done)
                return done.failure();
        }
        if (auto done = readClassReferences(); !done)
            return done.failure();
        return std::move(m_project);
    }

private:
    Result<std::string> text(Ref address, const std::string& what)
    {
        Result<std::string> value = m_memory.readText(address);
        if (!value)
            return fail(what + ": " + value.error().what, value.error().offset);
        return value;
    }

    // The element kind whose class identifier stands at `address`.
    Result<ElementKind> classKind(Ref address, const std::string& what)
    {
        RecordReader identifier(m_memory, address, Guid::size, what + ": class identifier");
        std::optional<ElementKind> kind = kindOfClass(identifier.guid(0));
        if (!identifier.ok())
            return identifier.status().failure();
        if (!kind)
            return fail(what + ": unknown element class identifier", address);
        return *kind;
    }

    Result<void> readProjectHeader()
    {
        Ref at = m_project.projectHeader;
        RecordReader header(m_memory, at, ProjectHeader::size, "project header");
        Bytes magic = header.bytes(ProjectHeader::magic, 4);
        if (header.ok() && !std::equal(magic.begin(), magic.end(), std::begin(ProjectHeader::magicBytes)))
            header.failAt(ProjectHeader::magic, "bad magic");
        header.expect(ProjectHeader::startupProcedure);
        header.expect(ProjectHeader::externalCount);
        header.expect(ProjectHeader::threadCount);
        std::uint32_t formCount = header.u16(ProjectHeader::formCount);
        if (header.ok() && (formCount == 0 || formCount > maximumForms))
            header.failAt(ProjectHeader::formCount, "form count " + std::to_string(formCount) + " out of range");
        m_elementKindFlags = header.u32(ProjectHeader::elementKindFlags);
        m_project.projectInformation = header.u32(ProjectHeader::projectInformation);
        Ref formsTable = header.u32(ProjectHeader::formsTable);
        std::uint32_t offsets[ProjectHeader::stringCount];
        for (int i = 0; i < ProjectHeader::stringCount; ++i)
            offsets[i] = header.u32(ProjectHeader::stringOffsets + 4 * static_cast<std::uint32_t>(i));
        if (header.ok() && offsets[0] != ProjectHeader::strings)
            header.failAt(ProjectHeader::stringOffsets, "first string does not follow the header");
        if (!header.ok())
            return header.status().failure();

        std::string strings[ProjectHeader::stringCount];
        for (int i = 0; i < ProjectHeader::stringCount; ++i) {
            Result<std::string> value = text(at + offsets[i], "project header string " + std::to_string(i + 1));
            if (!value)
                return value.failure();
            strings[i] = std::move(*value);
            if (i + 1 < ProjectHeader::stringCount && offsets[i + 1] != offsets[i] + strings[i].size() + 1)
                return fail("project header: string " + std::to_string(i + 2) + " does not follow string "
                        + std::to_string(i + 1),
                    at + ProjectHeader::stringOffsets + 4 * static_cast<std::uint32_t>(i + 1));
        }
        m_project.executableName = strings[0];
        m_project.programTitle = strings[1];
        m_project.projectName = strings[3];

        m_project.forms.resize(formCount);
        for (std::uint32_t form = 0; form < formCount; ++form) {
            RecordReader entry(m_memory, formsTable + form * FormsTableEntry::size, FormsTableEntry::size,
                "forms table entry " + std::to_string(form));
            entry.expect(FormsTableEntry::entrySize);
            entry.expect(FormsTableEntry::formId, entry.u32(FormsTableEntry::formId), form, "form id");
            FormInfo& info = m_project.forms[form];
            info.objectIndex = form;
            info.typeIdentifier = entry.guid(FormsTableEntry::typeIdentifier);
            info.flags = entry.u32(FormsTableEntry::flags);
            info.streamSize = entry.u32(FormsTableEntry::streamSize);
            info.stream = entry.u32(FormsTableEntry::stream);
            if (!entry.ok())
                return entry.status().failure();
            if (!m_memory.contains(info.stream, info.streamSize))
                return fail("forms table entry " + std::to_string(form) + ": stream of " + std::to_string(info.streamSize)
                        + " bytes lies outside the image",
                    info.stream);
        }
        return {};
    }

    Result<void> readProjectInformation()
    {
        RecordReader information(m_memory, m_project.projectInformation, ProjectInformation::size, "project information");
        m_objectTable = information.u32(ProjectInformation::objectTable);
        m_project.codeStart = information.u32(ProjectInformation::codeStart);
        m_project.codeEnd = information.u32(ProjectInformation::codeEnd);
        m_project.exceptHandler = information.u32(ProjectInformation::exceptHandler);
        m_project.dataSection = information.u32(ProjectInformation::dataSection);
        if (!information.ok())
            return information.status().failure();
        if (auto marker = expectBytes(m_project.codeStart, codeStartMarker, "code start marker"); !marker)
            return marker;
        if (auto marker = expectBytes(m_project.codeEnd, codeEndMarker, "code end marker"); !marker)
            return marker;
        if (m_project.codeEnd <= m_project.codeStart)
            return fail("code end marker lies before the code start marker", m_project.codeEnd);

        RecordReader table(m_memory, m_objectTable, ObjectTable::size, "object table");
        auto formCount = static_cast<std::uint32_t>(m_project.forms.size());
        table.expect(ObjectTable::objectCount, table.u16(ObjectTable::objectCount), formCount, "object count");
        table.expect(ObjectTable::secondObjectCount, table.u16(ObjectTable::secondObjectCount), formCount,
            "second object count");
        table.expect(ObjectTable::thirdObjectCount, table.u16(ObjectTable::thirdObjectCount), formCount,
            "third object count");
        m_objectDescriptors = table.u32(ObjectTable::objectDescriptors);
        m_secondProjectInformation = table.u32(ObjectTable::secondProjectInformation);
        return table.status();
    }

    template<std::size_t N>
    Result<void> expectBytes(Ref address, const std::uint8_t (&expected)[N], const std::string& what)
    {
        Result<Bytes> bytes = m_memory.view(address, N);
        if (!bytes || !std::equal(bytes->begin(), bytes->end(), std::begin(expected)))
            return fail(what + " not found", address);
        return {};
    }

    Result<void> readObjectDescriptor(std::uint32_t form)
    {
        FormInfo& info = m_project.forms[form];
        Ref at = m_objectDescriptors + form * ObjectDescriptor::size;
        RecordReader descriptor(m_memory, at, ObjectDescriptor::size, "object descriptor " + std::to_string(form));
        info.objectRecord = descriptor.u32(ObjectDescriptor::objectRecord);
        Ref instanceSizeRecord = descriptor.u32(ObjectDescriptor::instanceSizeRecord);
        Ref name = descriptor.u32(ObjectDescriptor::name);
        std::uint32_t methodCount = descriptor.u32(ObjectDescriptor::methodCount);
        Ref methodNames = descriptor.u32(ObjectDescriptor::methodNames);
        if (descriptor.ok() && methodCount > maximumProcedures)
            descriptor.failAt(ObjectDescriptor::methodCount, "method count out of range");
        if (!descriptor.ok())
            return descriptor.status().failure();
        m_descriptorAddresses.push_back(at);

        Result<std::string> formName = text(name, "form name");
        if (!formName)
            return formName.failure();
        info.name = std::move(*formName);
        for (std::uint32_t method = 0; method < methodCount; ++method) {
            Result<std::uint32_t> nameAddress = m_memory.read32(methodNames + 4 * method);
            if (!nameAddress)
                return fail("method-name table of " + info.name + " lies outside the image", methodNames);
            Result<std::string> procedure = text(*nameAddress, "procedure name");
            if (!procedure)
                return procedure.failure();
            info.procedureNames.push_back(std::move(*procedure));
        }

        RecordReader sizeRecord(m_memory, instanceSizeRecord, InstanceSizeRecord::size, "instance size record of " + info.name);
        sizeRecord.expect(InstanceSizeRecord::recordSize);
        info.instanceSize = sizeRecord.u16(InstanceSizeRecord::instanceSize);
        return sizeRecord.status();
    }

    Result<void> readObjectRecord(std::uint32_t form)
    {
        FormInfo& info = m_project.forms[form];
        const std::string what = "object record of " + info.name;
        RecordReader record(m_memory, info.objectRecord, ObjectRecord::size + OptionalPart::size, what);
        record.expect(ObjectRecord::objectIndex, record.u16(ObjectRecord::objectIndex), form, "object index");
        record.expect(ObjectRecord::objectTable, record.u32(ObjectRecord::objectTable), m_objectTable,
            "object table reference");
        record.expect(ObjectRecord::objectDescriptor, record.u32(ObjectRecord::objectDescriptor),
            m_descriptorAddresses[form], "object descriptor reference");
        Ref privateDescriptor = record.u32(ObjectRecord::privateObjectDescriptor);
        info.formDataBlock = record.u32(ObjectRecord::formDataBlock);
        const std::uint32_t optional = ObjectRecord::size;
        std::uint32_t elementCount = record.u32(optional + OptionalPart::elementCount);
        Ref elementRecords = record.u32(optional + OptionalPart::elementRecords);
        std::uint32_t handledCount = record.u16(optional + OptionalPart::handledEventCount);
        Ref handledEvents = record.u32(optional + OptionalPart::handledEvents);
        if (record.ok() && (elementCount == 0 || elementCount > maximumElements))
            record.failAt(optional + OptionalPart::elementCount, "element count out of range");
        record.expect(optional + OptionalPart::handledEventCount, handledCount,
            static_cast<std::uint32_t>(info.procedureNames.size()), "handled-event count against the method count");
        if (!record.ok())
            return record.status().failure();

        RecordReader descriptor(m_memory, privateDescriptor, PrivateObjectDescriptor::size,
            "private object descriptor of " + info.name);
        descriptor.expect(PrivateObjectDescriptor::objectRecord, descriptor.u32(PrivateObjectDescriptor::objectRecord),
            info.objectRecord, "object record reference");
        descriptor.expect(PrivateObjectDescriptor::instanceSize, descriptor.u32(PrivateObjectDescriptor::instanceSize),
            info.instanceSize, "instance size against the instance size record");
        if (!descriptor.ok())
            return descriptor.status().failure();
        if (!m_memory.contains(info.formDataBlock, 4))
            return fail(what + ": form data block lies outside the image", info.objectRecord + ObjectRecord::formDataBlock);

        for (std::uint32_t place = 0; place < elementCount; ++place) {
            Result<ElementInfo> element = readElementRecord(info, elementRecords + place * ElementRecord::size, place);
            if (!element)
                return element.failure();
            info.elements.push_back(std::move(*element));
        }
        if (std::count_if(info.elements.begin(), info.elements.end(), [](const ElementInfo& e) { return e.isForm(); }) != 1)
            return fail(what + ": the form must appear once among its elements", elementRecords);

        for (std::uint32_t entry = 0; entry < handledCount; ++entry) {
            Result<std::uint32_t> jump = m_memory.read32(handledEvents + 4 * entry);
            if (!jump)
                return fail(what + ": list of handled events lies outside the image", handledEvents);
            info.handledEvents.push_back(*jump);
        }
        return {};
    }

    Result<ElementInfo> readElementRecord(const FormInfo& form, Ref at, std::uint32_t place)
    {
        const std::string what = "element record " + std::to_string(place) + " of " + form.name;
        RecordReader record(m_memory, at, ElementRecord::size, what);
        ElementInfo element;
        element.record = at;
        element.eventCount = record.u16(ElementRecord::eventCount);
        element.sinkPosition = record.u32(ElementRecord::sinkPosition);
        Ref classIdentifier = record.u32(ElementRecord::classIdentifier);
        element.index = record.u32(ElementRecord::index);
        element.eventTable = record.u32(ElementRecord::eventTable);
        Ref name = record.u32(ElementRecord::name);
        record.expect(ElementRecord::index2, record.u32(ElementRecord::index2), element.index, "second index");
        if (!record.ok())
            return record.status().failure();

        Result<ElementKind> kind = classKind(classIdentifier, what);
        if (!kind)
            return kind.failure();
        element.kind = *kind;
        Result<std::string> elementName = text(name, what + ": name");
        if (!elementName)
            return elementName.failure();
        element.name = std::move(*elementName);

        if (element.eventCount != eventCount(element.kind))
            return fail(what + ": event count " + std::to_string(element.eventCount) + " differs from its kind's "
                    + std::to_string(eventCount(element.kind)),
                at + ElementRecord::eventCount);
        std::uint32_t expectedSink = sinkPosition(place);
        if (element.sinkPosition != expectedSink)
            return fail(what + ": sink position " + hex(element.sinkPosition) + " is not 0x34 + 4 x its place ("
                    + hex(expectedSink) + ")",
                at + ElementRecord::sinkPosition);
        if (element.sinkPosition + 4 > form.instanceSize)
            return fail(what + ": sink at " + hex(element.sinkPosition) + " lies outside the instance of "
                    + std::to_string(form.instanceSize) + " bytes",
                at + ElementRecord::sinkPosition);
        bool indexOk = element.isForm() ? element.index == allBitsSet
                                        : (element.index & ~ElementRecord::streamIndexMask) == ElementRecord::childIndexKind;
        if (!indexOk)
            return fail(what + ": index " + hex(element.index) + " is malformed", at + ElementRecord::index);

        RecordReader table(m_memory, element.eventTable, EventTable::sizeFor(element.eventCount), what + ": event table");
        table.expect(EventTable::elementRecord, table.u32(EventTable::elementRecord), at, "element record reference");
        table.expect(EventTable::objectRecord, table.u32(EventTable::objectRecord), form.objectRecord,
            "object record reference");
        if (!table.ok())
            return table.status().failure();
        return element;
    }

    // One class reference per element kind in use, in ascending order of
    // kind code, directly behind the second project information; each kind's
    // bit stands in the element-kind flags.
    Result<void> readClassReferences()
    {
        std::vector<ElementKind> used;
        for (const FormInfo& form : m_project.forms)
            for (const ElementInfo& element : form.elements)
                if (std::find(used.begin(), used.end(), element.kind) == used.end())
                    used.push_back(element.kind);
        std::sort(used.begin(), used.end());

        Ref at = m_secondProjectInformation + SecondProjectInformation::size;
        for (std::size_t i = 0; i < used.size(); ++i, at += ClassReference::size) {
            const std::string what = "class reference " + std::to_string(i);
            RecordReader reference(m_memory, at, ClassReference::size, what);
            Ref identifier = reference.u32(ClassReference::classIdentifier);
            Ref slot = reference.u32(ClassReference::slot);
            if (!reference.ok())
                return reference.status().failure();
            Result<ElementKind> kind = classKind(identifier, what);
            if (!kind)
                return kind.failure();
            if (*kind != used[i])
                return fail(what + ": expected the class of kind " + hex(static_cast<std::uint8_t>(used[i]))
                        + " (one per kind in use, ascending)",
                    at + ClassReference::classIdentifier);
            if (!(m_elementKindFlags & (1u << static_cast<int>(used[i]))))
                return fail("element-kind flags lack the bit of kind " + hex(static_cast<std::uint8_t>(used[i])),
                    m_project.projectHeader + ProjectHeader::elementKindFlags);
            Result<Bytes> slotBytes = m_memory.view(slot, 4);
            if (!slotBytes)
                return fail(what + ": class slot lies outside the image", at + ClassReference::slot);
        }
        return {};
    }

    const AddressSpace& m_memory;
    Project m_project;
    std::uint32_t m_elementKindFlags = 0;
    Ref m_objectTable = 0;
    Ref m_objectDescriptors = 0;
    Ref m_secondProjectInformation = 0;
    std::vector<Ref> m_descriptorAddresses;
};

} // namespace

Result<Project> walkProject(const AddressSpace& memory, Ref projectHeader)
{
    return Walk(memory).run(projectHeader);
}

} // namespace frt
