/*
 * Walks the start-up records from the project header downwards and collects them in a Project.
 * ProjectLevel::run fixes the order, because each step needs addresses, counts or names that an
 * earlier one stored in m_project, m_places or the two table members. Within a record the fields
 * are read and compared through a RecordReader, whose state is asked for before the values are
 * used to reach other records. The form records, run-time records and clean-up descriptors are
 * left to the functions in the walk namespace, which get the same Project.
 */
#include "frt/startup/ProjectWalk.h"

#include "frt/startup/WalkSteps.h"

#include <algorithm>

namespace frt {

using namespace records;

namespace {

// The project header, the registration record, the forms table, the
// project information, the object table and the object descriptors.
class ProjectLevel {
public:
    ProjectLevel(RecordWalk& walk, Ref projectHeader)
        : m_walk(walk)
    {
        m_project.projectHeader = projectHeader;
    }

    // Good for one call per object, since the result is moved out at the end.
    Result<Project> run()
    {
        if (auto done = readProjectHeader(); !done)
            return done.failure();
        // Needs the record's address and the project's name from the header.
        if (auto done = readRegistration(); !done)
            return done.failure();
        if (auto done = readFormsTable(); !done)
            return done.failure();
        if (auto done = readProjectInformation(); !done)
            return done.failure();
        if (auto done = readObjectTable(); !done)
            return done.failure();
        // A form's descriptor comes right before its records, which build on it. While form 1 is
        // walked, the entry of form 2 holds only what the forms table gave.
        for (std::uint32_t form = 0; form < m_project.forms.size(); ++form) {
            if (auto done = readObjectDescriptor(form); !done)
                return done.failure();
            if (auto done = walk::walkFormRecords(m_walk, m_places, m_project, form); !done)
                return done.failure();
        }
        if (auto done = walk::walkRuntimeRecords(m_walk, m_places, m_project); !done)
            return done.failure();
        if (auto done = walk::walkCleanupDescriptors(m_walk, m_project); !done)
            return done.failure();
        // The move is spelled out because a member, unlike a local variable, would be copied on
        // return.
        return std::move(m_project);
    }

private:
    Result<void> readProjectHeader()
    {
        const Ref at = m_project.projectHeader;
        RecordReader header = m_walk.record(at, ProjectHeader::size, "project header");
        Bytes magic = header.bytes(ProjectHeader::magic, sizeof ProjectHeader::magicBytes);
        // The bytes are compared only while the reader has no failure, so a record that couldn't
        // be read isn't reported as bad magic.
        if (header.ok() && !std::ranges::equal(magic, ProjectHeader::magicBytes))
            header.failAt(ProjectHeader::magic,
                "magic is " + hexBytes(magic) + ", expected " + hexBytes(ProjectHeader::magicBytes));
        header.expect(ProjectHeader::buildNumber);
        expectLibraryName(header, ProjectHeader::languageLibrary, ProjectHeader::languageLibraryName);
        expectLibraryName(header, ProjectHeader::secondLanguageLibrary, ProjectHeader::secondLanguageLibraryName);
        header.expect(ProjectHeader::revision);
        header.expect(ProjectHeader::locale);
        header.expect(ProjectHeader::secondLocale);
        header.expect(ProjectHeader::startupProcedure);
        m_project.projectInformation = header.reference(ProjectHeader::projectInformation);
        // Kept for the later walks; there is no fixed value to compare it with at this point.
        m_places.elementKindFlags = header.u32(ProjectHeader::elementKindFlags);
        header.expect(ProjectHeader::elementKindFlags2);
        header.expect(ProjectHeader::threadingFlags);
        header.expect(ProjectHeader::threadCount);
        const std::uint32_t formCount = header.u16(ProjectHeader::formCount);
        // The count sizes the forms list below and drives the later loops, so it is bounded before
        // either happens. Zero is refused as well, since a project needs its start-up form.
        if (header.ok() && (formCount == 0 || formCount > walk::maximumForms))
            header.failAt(ProjectHeader::formCount,
                "form count is " + std::to_string(formCount) + ", expected 1 to " + std::to_string(walk::maximumForms));
        header.expect(ProjectHeader::externalCount);
        header.expect(ProjectHeader::count);
        m_formsTable = header.reference(ProjectHeader::formsTable);
        header.expectReference(ProjectHeader::externalTable, at, "the external table (the header itself, as there is none)");
        m_registration = header.reference(ProjectHeader::registration);
        std::uint32_t offsets[ProjectHeader::stringCount];
        // The offsets stand side by side, one word for each string, and count from the start of
        // the header.
        for (std::uint32_t i = 0; i < ProjectHeader::stringCount; ++i)
            offsets[i] = header.u32(ProjectHeader::stringOffsets + referenceSize * i);
        // Pins the first string to the fixed place behind the header; readHeaderStrings derives
        // the others from it.
        header.expect(ProjectHeader::stringOffsets, offsets[0], ProjectHeader::strings, "offset of the first string");
        // Has to come before the strings are read, as their offsets could otherwise be taken from
        // a failed record.
        if (!header.ok())
            return header.status();
        if (auto strings = readHeaderStrings(offsets); !strings)
            return strings;
        // Creates empty entries, one for each form. readFormsTable and readObjectDescriptor fill
        // them by index, and later loops take the form count from this size.
        m_project.forms.resize(formCount);
        return {};
    }

    // Back to back behind the header, each found through its offset.
    Result<void> readHeaderStrings(const std::uint32_t (&offsets)[ProjectHeader::stringCount])
    {
        const Ref at = m_project.projectHeader;
        std::string strings[ProjectHeader::stringCount];
        for (std::uint32_t i = 0; i < ProjectHeader::stringCount; ++i) {
            const Ref field = at + ProjectHeader::stringOffsets + referenceSize * i;
            const std::string what = "project header string " + std::to_string(i + 1);
            // With string 1 at offset 0x60 and the text "Demo", string 2 must start at 0x65: 4
            // characters and the NUL further on. So there are no gaps and no overlaps. The first
            // string is left out, since its offset was compared with the header's fixed value.
            if (i > 0 && offsets[i] != offsets[i - 1] + strings[i - 1].size() + 1)
                return fail(what + ": offset is " + hex(offsets[i]) + ", expected "
                        + hex(offsets[i - 1] + strings[i - 1].size() + 1) + " (right behind string " + std::to_string(i) + ")",
                    atAddress(field));
            Result<std::string> value = m_walk.text(at + offsets[i], what);
            if (!value)
                return value.failure();
            strings[i] = std::move(*value);
        }
        // Tested after the loop, when all the strings have been read and their offsets compared.
        if (!strings[ProjectHeader::emptyStringIndex].empty())
            return fail("project header string " + std::to_string(ProjectHeader::emptyStringIndex + 1) + " is \""
                    + strings[ProjectHeader::emptyStringIndex] + "\", expected the empty string",
                atAddress(at + offsets[ProjectHeader::emptyStringIndex]));
        m_project.executableName = strings[0];
        m_project.programTitle = strings[1];
        // The fourth string is the name that the registration record and the object table must
        // repeat.
        m_project.projectName = strings[3];
        return {};
    }

    // A 14-byte field: the name, then zero bytes.
    static void expectLibraryName(RecordReader& header, std::uint32_t offset, std::string_view name)
    {
        Bytes field = header.bytes(offset, ProjectHeader::languageLibrarySize);
        // The reader's state ends the loop at the first wrong byte, so one failure is reported for
        // the whole field. For a name of 10 characters, bytes 10 to 13 must be zero.
        for (std::uint32_t i = 0; header.ok() && i < field.size(); ++i) {
            // The cast makes the character comparable with a raw byte even where char is signed.
            const std::uint8_t expected = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
            if (field[i] != expected)
                header.failAt(offset + i, "language library name \"" + std::string(name) + "\": byte " + std::to_string(i)
                        + " is " + hex(field[i], 2) + ", expected " + hex(expected, 2));
        }
    }

    Result<void> readRegistration()
    {
        RecordReader record = m_walk.record(m_registration, RegistrationRecord::size, "registration record");
        record.expect(RegistrationRecord::first);
        record.expect(RegistrationRecord::projectNameOffset);
        record.expect(RegistrationRecord::emptyStringOffset);
        record.expect(RegistrationRecord::furtherStringOffset);
        record.expect(RegistrationRecord::locale);
        record.expect(RegistrationRecord::reserved);
        record.expect(RegistrationRecord::majorVersion);
        record.expect(RegistrationRecord::minorVersion);
        // This byte closes the area of the project's name, which the length test below relies on.
        record.expect(RegistrationRecord::emptyString, record.u8(RegistrationRecord::emptyString), 0, "empty string");
        if (!record.ok())
            return record.status();
        Result<std::string> name = m_walk.text(m_registration + RegistrationRecord::projectName, "registration record: project's name");
        if (!name)
            return name.failure();
        // The text is read up to its NUL, which may be the zero byte at emptyString if the name
        // fills its whole field. The length test refuses that case: a field of 16 bytes holds at
        // most 15 characters. The name must also equal the header's.
        if (*name != m_project.projectName || name->size() >= RegistrationRecord::emptyString - RegistrationRecord::projectName)
            return fail("registration record: project's name is \"" + *name + "\", expected \"" + m_project.projectName
                    + "\" (the project header's fourth string) ending before offset " + hex(RegistrationRecord::emptyString),
                atAddress(m_registration + RegistrationRecord::projectName));
        return {};
    }

    Result<void> readFormsTable()
    {
        for (std::uint32_t form = 0; form < m_project.forms.size(); ++form) {
            const std::string what = "forms table entry " + std::to_string(form);
            // The entries lie back to back, so entry 2 starts two entry sizes behind the table's
            // address.
            RecordReader entry = m_walk.record(m_formsTable + form * FormsTableEntry::size, FormsTableEntry::size, what);
            entry.expect(FormsTableEntry::entrySize);
            entry.expectZeros(FormsTableEntry::zeros);
            // The id must equal the entry's place, so the index can stand for the form in all
            // other tables.
            entry.expect(FormsTableEntry::formId, entry.u32(FormsTableEntry::formId), form, "form id (its object index)");
            // The first entry is the start-up form's, with flags of its own.
            entry.expect(FormsTableEntry::flags, entry.u32(FormsTableEntry::flags),
                form == 0 ? FormsTableEntry::startupFormFlags : FormsTableEntry::otherFormFlags,
                form == 0 ? "flags (the start-up form's)" : "flags");
            entry.expect(FormsTableEntry::afterStreamSize);
            FormInfo& info = m_project.forms[form];
            info.objectIndex = form;
            info.typeIdentifier = entry.guid(FormsTableEntry::typeIdentifier);
            info.flags = entry.u32(FormsTableEntry::flags);
            info.streamSize = entry.u32(FormsTableEntry::streamSize);
            info.stream = entry.reference(FormsTableEntry::stream);
            // Fields may already be copied into the form when a failure shows up here; that does
            // no harm, as the walk then ends without a project.
            if (!entry.ok())
                return entry.status();
            // Tested first, so that a stream beyond the image gets a failure with its size and
            // address.
            if (!m_walk.memory().contains(info.stream, info.streamSize))
                return fail(what + ": stream of " + std::to_string(info.streamSize) + " bytes at " + hex(info.stream)
                        + " lies outside the image",
                    atAddress(entry.address() + FormsTableEntry::stream));
            // Notes the stream as a record that holds no references, so checkRelocations refuses
            // any entry that touches it. The contents are decoded later, by readStreams.
            if (auto inCode = m_walk.constantBytes(info.stream, info.streamSize, what + ": stream",
                    entry.address() + FormsTableEntry::stream);
                !inCode)
                return inCode;
        }
        return {};
    }

    Result<void> readProjectInformation()
    {
        const Ref at = m_project.projectInformation;
        RecordReader information = m_walk.record(at, ProjectInformation::size, "project information");
        information.expect(ProjectInformation::version);
        // The object table is read in a later step, so its address is kept with the other places.
        m_places.objectTable = information.reference(ProjectInformation::objectTable);
        information.expect(ProjectInformation::reserved);
        m_project.codeStart = information.reference(ProjectInformation::codeStart);
        m_project.codeEnd = information.reference(ProjectInformation::codeEnd);
        information.expect(ProjectInformation::dataSize);
        // Compared below with the data section's end minus the area's size. For a section that
        // ends at 0x405000 and a size of 0x200, the reference must be 0x404E00.
        const Ref threadData = information.reference(ProjectInformation::threadData);
        m_project.exceptHandler = information.reference(ProjectInformation::exceptHandler);
        m_project.dataSection = information.reference(ProjectInformation::dataSection);
        // The reference must be the first byte of the data section, as the section table gives it;
        // an address further inside is refused.
        information.expect(ProjectInformation::dataSection, m_project.dataSection, m_walk.sections().data.start,
            "reference to the first byte of the data section");
        information.expectReference(ProjectInformation::externalTable, m_project.projectHeader,
            "the external table (the project header, as there is none)");
        information.expect(ProjectInformation::externalCount);
        // The thread data area runs from its reference to the end of the data section.
        information.expect(ProjectInformation::threadData, threadData,
            m_walk.sections().data.end() - ProjectInformation::dataSize.value,
            "reference to the thread data area (its " + std::to_string(ProjectInformation::dataSize.value)
                + " bytes end with the data section)");
        expectProjectFilePath(information);
        // The marker addresses come from this record, so its state is settled before they are
        // followed.
        if (!information.ok())
            return information.status();

        if (auto marker = expectMarker(m_project.codeStart, codeStartMarker, "code start marker",
                at + ProjectInformation::codeStart);
            !marker)
            return marker;
        if (auto marker = expectMarker(m_project.codeEnd, codeEndMarker, "code end marker", at + ProjectInformation::codeEnd);
            !marker)
            return marker;
        // The end marker may follow the start marker directly, which leaves an empty code area,
        // but may not overlap it or lie ahead. With a start marker of 4 bytes at 0x401100, the
        // lowest place is 0x401104.
        if (m_project.codeEnd < m_project.codeStart + sizeof codeStartMarker)
            return fail("project information: code end marker at " + hex(m_project.codeEnd)
                    + ", expected behind the code start marker at " + hex(m_project.codeStart),
                atAddress(at + ProjectInformation::codeEnd));
        return {};
    }

    // "*\A", the path, a NUL, then zero units to the end of the field.
    static void expectProjectFilePath(RecordReader& information)
    {
        const std::string_view prefix = ProjectInformation::projectFilePathPrefix;
        // Turns true at the first NUL, from where on only zero units are accepted.
        bool ended = false;
        // The units are 16 bits wide, so the offset grows by 2 each time. With a prefix of 3 units
        // and a path of 20, units 3 to 22 are free, unit 23 is the NUL and the rest must be zero.
        for (std::uint32_t unit = 0; information.ok() && unit < ProjectInformation::projectFilePathUnits; ++unit) {
            const std::uint32_t offset = ProjectInformation::projectFilePath + 2 * unit;
            const std::uint16_t value = information.u16(offset);
            if (unit < prefix.size())
                information.expect(offset, value, static_cast<std::uint8_t>(prefix[unit]),
                    "project file path unit " + std::to_string(unit) + " (the path starts with " + std::string(prefix) + ")");
            else if (ended)
                information.expect(offset, value, 0, "project file path unit " + std::to_string(unit) + " behind its NUL");
            // Updated after the tests, so the NUL itself isn't judged as a unit behind the end.
            ended = ended || value == 0;
        }
        // A field filled to its last unit would pass the loop, so the absence of a NUL is caught
        // here.
        if (information.ok() && !ended)
            information.failAt(ProjectInformation::projectFilePath,
                "project file path has no NUL within its " + std::to_string(ProjectInformation::projectFilePathUnits)
                    + " units");
    }

    // The length comes from the marker array, so the bytes viewed, compared and noted have the
    // same count.
    template<std::size_t N>
    Result<void> expectMarker(Ref address, const std::uint8_t (&expected)[N], const std::string& what, Ref field)
    {
        Result<Bytes> bytes = m_walk.memory().view(address, N);
        if (!bytes)
            return fail("project information: " + what + " at " + hex(address) + " lies outside the image", atAddress(field));
        // A wrong marker is reported at its own address, while one outside the image is reported
        // at the field that refers to it, as there are no bytes to point at.
        if (!std::ranges::equal(*bytes, expected))
            return fail("project information: " + what + " is " + hexBytes(*bytes) + ", expected " + hexBytes(expected),
                atAddress(address));
        // The marker becomes a noted record too, so a base relocation inside it is refused.
        return m_walk.constantBytes(address, N, what, field);
    }

    Result<void> readObjectTable()
    {
        // Three counts in the table have to agree with this one, which came from the project
        // header.
        const auto formCount = static_cast<std::uint32_t>(m_project.forms.size());
        RecordReader table = m_walk.record(m_places.objectTable, ObjectTable::size, "object table");
        table.expect(ObjectTable::first);
        const Ref runtimeArea = table.reference(ObjectTable::runtimeArea);
        // Only stored here; the record behind it is left to the later walks.
        m_places.secondProjectInformation = table.reference(ObjectTable::secondProjectInformation);
        table.expect(ObjectTable::allBits);
        table.expect(ObjectTable::reserved);
        const Ref runtimeArea2 = table.reference(ObjectTable::runtimeArea2);
        table.expect(ObjectTable::formatVersion);
        table.expect(ObjectTable::objectCount, table.u16(ObjectTable::objectCount), formCount, "object count (the form count)");
        table.expect(ObjectTable::secondObjectCount, table.u16(ObjectTable::secondObjectCount), formCount,
            "second object count (the form count)");
        table.expect(ObjectTable::thirdObjectCount, table.u16(ObjectTable::thirdObjectCount), formCount,
            "third object count (the form count)");
        const Ref descriptors = table.reference(ObjectTable::objectDescriptors);
        table.expectZeros(ObjectTable::zeros);
        const Ref projectName = table.reference(ObjectTable::projectName);
        table.expect(ObjectTable::locale);
        table.expect(ObjectTable::secondLocale);
        table.expect(ObjectTable::reserved2);
        table.expect(ObjectTable::closingFlags);
        // The references below are followed only once the whole table has passed.
        if (!table.ok())
            return table.status();
        // Only the first byte is tested, as the table gives no size for the area. The second area
        // is handled in the same way.
        if (auto inData = m_walk.inData(runtimeArea, 1, "object table: run-time area", table.address() + ObjectTable::runtimeArea); !inData)
            return inData;
        if (auto inData = m_walk.inData(runtimeArea2, 1, "object table: second run-time area",
                table.address() + ObjectTable::runtimeArea2);
            !inData)
            return inData;
        Result<std::string> name = m_walk.name(projectName, "object table: project's name");
        if (!name)
            return name.failure();
        // The table refers to its own copy of the name, so a difference is reported at that copy.
        if (*name != m_project.projectName)
            return fail("object table: project's name is \"" + *name + "\", expected \"" + m_project.projectName
                    + "\" (the project header's fourth string)",
                atAddress(projectName));
        // Just computes the addresses, in form order. run has the descriptors read one at a time,
        // by the same index.
        for (std::uint32_t form = 0; form < formCount; ++form)
            m_places.objectDescriptors.push_back(descriptors + form * ObjectDescriptor::size);
        return {};
    }

    Result<void> readObjectDescriptor(std::uint32_t form)
    {
        FormInfo& info = m_project.forms[form];
        RecordReader descriptor = m_walk.record(m_places.objectDescriptors[form], ObjectDescriptor::size,
            "object descriptor " + std::to_string(form));
        info.objectRecord = descriptor.reference(ObjectDescriptor::objectRecord);
        descriptor.expect(ObjectDescriptor::allBits);
        const Ref instanceSizeRecord = descriptor.reference(ObjectDescriptor::instanceSizeRecord);
        descriptor.expectZeros(ObjectDescriptor::zeros);
        const Ref name = descriptor.reference(ObjectDescriptor::name);
        const std::uint32_t methodCount = descriptor.u32(ObjectDescriptor::methodCount);
        // The bound is applied before the count is used to read the method-name table, so a wild
        // count can't lead to a huge read.
        if (descriptor.ok() && methodCount > MethodRecord::maximumProcedures)
            descriptor.failAt(ObjectDescriptor::methodCount, "method count is " + std::to_string(methodCount)
                    + ", expected at most " + std::to_string(MethodRecord::maximumProcedures));
        // Without procedures the method-name table's field is a spare word.
        const Ref methodNames = methodCount > 0 ? descriptor.reference(ObjectDescriptor::methodNames) : 0;
        descriptor.expect(ObjectDescriptor::lowBits);
        descriptor.expect(ObjectDescriptor::objectType);
        descriptor.expect(ObjectDescriptor::last);
        if (!descriptor.ok())
            return descriptor.status();

        Result<std::string> formName = m_walk.name(name, descriptor.what() + ": form name");
        if (!formName)
            return formName.failure();
        // Stored before the tables below are read, because their failure texts name the form.
        info.name = std::move(*formName);
        // A count of 0 comes with address 0 and asks for no references.
        Result<std::vector<Ref>> names = m_walk.references(methodNames, methodCount, "method-name table of " + info.name);
        if (!names)
            return names.failure();
        for (Ref procedure : *names) {
            Result<std::string> text = m_walk.name(procedure, "procedure name of " + info.name);
            if (!text)
                return text.failure();
            // Kept in table order, so a procedure's index here is its place in the method-name
            // table.
            info.procedureNames.push_back(std::move(*text));
        }

        RecordReader sizeRecord = m_walk.record(instanceSizeRecord, InstanceSizeRecord::size, "instance size record of " + info.name);
        sizeRecord.expect(InstanceSizeRecord::recordSize);
        info.instanceSize = sizeRecord.u16(InstanceSizeRecord::instanceSize);
        sizeRecord.expectZeros(InstanceSizeRecord::zeros);
        // Added in form order, so the index is the form's. A failure in the record still ends the
        // walk through the status returned below.
        m_places.instanceSizeRecords.push_back(instanceSizeRecord);
        return sizeRecord.status();
    }

    // Held by reference, so the walk must outlive this object; walkProject keeps both in one call.
    RecordWalk& m_walk;
    Project m_project;
    // Addresses and flags that one step finds and a later one needs, but that aren't part of the
    // result.
    walk::ProjectPlaces m_places;
    // Set by readProjectHeader and read by readFormsTable; the next member does the same for
    // readRegistration.
    Ref m_formsTable = 0;
    Ref m_registration = 0;
};

} // namespace

// Makes its own walk, but over the caller's map, so the records found here join those the caller
// has noted.
Result<Project> walkProject(const AddressSpace& memory, const ImageSections& sections, Ref projectHeader, RecordMap& map)
{
    RecordWalk walk(memory, sections, map);
    return ProjectLevel(walk, projectHeader).run();
}

} // namespace frt
