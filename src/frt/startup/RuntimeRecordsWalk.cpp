/*
 * Checks the records that the run time itself uses against what was already learned about the
 * forms, and then the clean-up descriptors against the code of the handlers. The first part goes
 * from the second project information to the object list, the private object descriptors with
 * their method records, the class references and the type library reference. Early steps store the
 * addresses that later ones compare with, so their order matters. The second part first settles
 * where each handler's code ends, since the descriptors are tested against those bounds. Both stop
 * at the first failure and return it.
 */
#include "frt/form/PropertyTables.h"
#include "frt/startup/WalkSteps.h"

#include <algorithm>
#include <set>

namespace frt::walk {

using namespace records;

namespace {

std::string kindText(ElementKind kind)
{
    return hex(static_cast<std::uint8_t>(kind), 2);
}

// Holds the state of one pass over the records. The walk, the places and the project are kept by
// reference and must outlive it.
class RuntimeRecords {
public:
    RuntimeRecords(RecordWalk& walk, const ProjectPlaces& places, const Project& project)
        : m_walk(walk)
        , m_places(places)
        , m_project(project)
    {
    }

    // The second project information comes first because it supplies the object list address,
    // which the list itself, the private object descriptors and the method records are checked
    // against. The class references come before the type library reference because they supply its
    // address.
    Result<void> run()
    {
        if (auto done = readSecondProjectInformation(); !done)
            return done;
        if (auto done = readObjectList(); !done)
            return done;
        for (std::uint32_t form = 0; form < m_project.forms.size(); ++form)
            if (auto done = readPrivateObjectDescriptor(form); !done)
                return done;
        if (auto done = readClassReferences(); !done)
            return done;
        return readTypeLibraryReference();
    }

private:
    Result<void> readSecondProjectInformation()
    {
        RecordReader information = m_walk.record(m_places.secondProjectInformation, SecondProjectInformation::size,
            "second project information");
        information.expect(SecondProjectInformation::first);
        information.expectReference(SecondProjectInformation::objectTable, m_places.objectTable, "the object table");
        information.expect(SecondProjectInformation::allBits);
        information.expect(SecondProjectInformation::reserved);
        // Nothing known so far gives the object list's address, so it is taken from here as read.
        // A failed read leaves no usable value, but run() then stops on the returned status.
        m_objectList = information.reference(SecondProjectInformation::objectList);
        information.expectZeros(SecondProjectInformation::zeros);
        information.expect(SecondProjectInformation::allBits2);
        information.expect(SecondProjectInformation::last);
        return information.status();
    }

    // One reference per form, to the private object descriptor its object record designates.
    Result<void> readObjectList()
    {
        const auto count = static_cast<std::uint32_t>(m_project.forms.size());
        RecordReader list = m_walk.record(m_objectList, count * referenceSize, "object list");
        // Entry k must match the private descriptor of form k, so the places and the project's
        // forms have to be in the same order.
        for (std::uint32_t form = 0; form < count; ++form)
            list.expectReference(form * referenceSize, m_places.privateObjectDescriptors[form],
                "the private object descriptor of " + m_project.forms[form].name);
        return list.status();
    }

    Result<void> readPrivateObjectDescriptor(std::uint32_t form)
    {
        const FormInfo& info = m_project.forms[form];
        RecordReader descriptor = m_walk.record(m_places.privateObjectDescriptors[form], PrivateObjectDescriptor::size,
            "private object descriptor of " + info.name);
        descriptor.expect(PrivateObjectDescriptor::first);
        descriptor.expectReference(PrivateObjectDescriptor::objectRecord, info.objectRecord, "its object record");
        descriptor.expect(PrivateObjectDescriptor::allBits);
        descriptor.expectZeros(PrivateObjectDescriptor::zeros);
        // The target depends on whether the form has procedures, so the field is read once here,
        // which notes it once in the map, and the plain value is compared further down.
        const Ref methodRecords = descriptor.reference(PrivateObjectDescriptor::methodRecords);
        descriptor.expect(PrivateObjectDescriptor::reserved);
        // These references stand back to back and must all designate the same object list.
        for (std::uint32_t k = 0; k < PrivateObjectDescriptor::objectListCount; ++k)
            descriptor.expectReference(PrivateObjectDescriptor::objectLists + k * referenceSize, m_objectList, "the object list");
        descriptor.expect(PrivateObjectDescriptor::instanceSize, descriptor.u32(PrivateObjectDescriptor::instanceSize),
            info.instanceSize, "instance size (its instance size record's)");
        descriptor.expect(PrivateObjectDescriptor::version);
        const auto methods = static_cast<std::uint32_t>(info.procedureNames.size());
        // Without procedures the field designates the object list.
        if (methods == 0)
            descriptor.expect(PrivateObjectDescriptor::methodRecords, methodRecords, m_objectList,
                "reference to the object list (there are no method records)");
        // The status is checked before the method-record list is followed, so that an address from
        // a broken descriptor is not used.
        if (!descriptor.ok())
            return descriptor.status();
        // The field then designates the object list, which readObjectList has already walked, so
        // there is no list of method records to read.
        if (methods == 0)
            return {};
        Result<std::vector<Ref>> records = m_walk.references(methodRecords, methods, "method-record list of " + info.name);
        if (!records)
            return records.failure();
        for (std::uint32_t k = 0; k < methods; ++k)
            if (auto done = readMethodRecord((*records)[k], k, info); !done)
                return done;
        return {};
    }

    // The position in the form's method-record list decides what the record must hold: the third
    // entry is procedure 2, so its stored index must be 2, and its slot offset and frame size must
    // be those for 2.
    Result<void> readMethodRecord(Ref at, std::uint32_t procedure, const FormInfo& info)
    {
        RecordReader record = m_walk.record(at, MethodRecord::size, "method record of " + info.procedureNames[procedure]);
        record.expect(MethodRecord::first);
        record.expect(MethodRecord::slotOffset, record.u16(MethodRecord::slotOffset), methodSlotOffset(procedure), "slot offset");
        record.expect(MethodRecord::frameSize, record.u32(MethodRecord::frameSize), MethodRecord::frameSizes[procedure],
            "frame size");
        record.expect(MethodRecord::reserved);
        record.expect(MethodRecord::procedureIndex, record.u16(MethodRecord::procedureIndex), procedure, "procedure index");
        record.expect(MethodRecord::callFlags);
        record.expectReference(MethodRecord::objectList, m_objectList, "the object list");
        record.expectZeros(MethodRecord::zeros);
        record.expect(MethodRecord::recordKind);
        return record.status();
    }

    // One class reference per kind in use, in ascending order of kind code,
    // directly behind the second project information, each with a slot of
    // its own; the kinds' bits stand in the element-kind flags.
    Result<void> readClassReferences()
    {
        // The set drops repeated kinds and sorts the rest by code. Forms using kinds 5, 2 and 5
        // again give 2 and 5, hence two class references in that order.
        std::set<ElementKind> used;
        for (const FormInfo& form : m_project.forms)
            for (const ElementInfo& element : form.elements)
                used.insert(element.kind);
        const std::vector<ElementKind> kinds(used.begin(), used.end());
        const std::uint32_t flags = elementKindFlagsFor(kinds);
        if (m_places.elementKindFlags != flags)
            return fail("project header: element-kind flags are " + hex(m_places.elementKindFlags) + ", expected " + hex(flags)
                    + " (the bits of the kinds in use and " + hex(ProjectHeader::elementKindFlagsFixedBits) + ")",
                atAddress(m_project.projectHeader + ProjectHeader::elementKindFlags));

        // The place of each class reference is computed, not read: number i starts i record sizes
        // behind the end of the second project information.
        Ref at = m_places.secondProjectInformation + SecondProjectInformation::size;
        for (std::size_t i = 0; i < kinds.size(); ++i, at += ClassReference::size) {
            RecordReader reference = m_walk.record(at, ClassReference::size, "class reference " + std::to_string(i));
            const Ref typeLibrary = reference.reference(ClassReference::typeLibrary);
            // The first class reference sets the type library address and the later ones must
            // repeat it. For the first there is nothing to compare with yet, as m_typeLibrary is
            // still 0.
            if (i > 0)
                reference.expectReference(ClassReference::typeLibrary, m_typeLibrary, "the type library reference");
            const Ref identifier = reference.reference(ClassReference::classIdentifier);
            const Ref slot = reference.reference(ClassReference::slot);
            if (!reference.ok())
                return reference.status();
            m_typeLibrary = typeLibrary;
            Result<Guid> found = m_walk.identifier(identifier, reference.what() + ": class identifier");
            if (!found)
                return found.failure();
            // The expected identifier follows from the position, so two class references in
            // swapped order fail here even if both identifiers belong to kinds in use.
            if (*found != elementClassIdentifier(kinds[i]))
                return fail(reference.what() + ": class identifier is " + found->toString() + ", expected "
                        + elementClassIdentifier(kinds[i]).toString() + " (kind " + kindText(kinds[i])
                        + ", one per kind in use, ascending)",
                    atAddress(at + ClassReference::classIdentifier));
            if (auto done = takeSlot(slot, reference.what(), at + ClassReference::slot); !done)
                return done;
        }
        return {};
    }

    // Needs m_typeLibrary from readClassReferences. The record's own fields are checked before its
    // references to the identifier, the path and the short name are followed.
    Result<void> readTypeLibraryReference()
    {
        RecordReader library = m_walk.record(m_typeLibrary, TypeLibraryReference::size, "type library reference");
        const Ref identifier = library.reference(TypeLibraryReference::identifier);
        library.expect(TypeLibraryReference::reserved);
        library.expect(TypeLibraryReference::majorVersion);
        library.expect(TypeLibraryReference::minorVersion);
        const Ref path = library.reference(TypeLibraryReference::path);
        const Ref shortName = library.reference(TypeLibraryReference::shortName);
        const Ref slot = library.reference(TypeLibraryReference::slot);
        library.expectZeros(TypeLibraryReference::zeros);
        if (!library.ok())
            return library.status();
        Result<Guid> found = m_walk.identifier(identifier, library.what() + ": identifier");
        if (!found)
            return found.failure();
        const Guid expected = *Guid::parse(TypeLibraryReference::runtimeTypeLibrary);
        if (*found != expected)
            return fail(library.what() + ": identifier is " + found->toString() + ", expected " + expected.toString()
                    + " (the run time's type library)",
                atAddress(identifier));
        // The text itself is not kept; the call checks the name with its zero fill and notes both
        // in the map.
        if (Result<std::string> text = m_walk.name(path, library.what() + ": path"); !text)
            return text.failure();
        if (Result<std::string> text = m_walk.name(shortName, library.what() + ": short name"); !text)
            return text.failure();
        // This slot goes into the same list as those of the class references, so it may not
        // overlap any of them either.
        return takeSlot(slot, library.what(), m_typeLibrary + TypeLibraryReference::slot);
    }

    // A 4-byte slot of the data section that no other class reference uses.
    Result<void> takeSlot(Ref slot, const std::string& what, Ref field)
    {
        if (auto inData = m_walk.inData(slot, ClassReference::slotSize, what + ": slot", field); !inData)
            return inData;
        // Two slots overlap when each starts before the other ends. With 4-byte slots, 0x500000
        // and 0x500002 collide, while 0x500000 and 0x500004 only touch and are accepted.
        for (Ref taken : m_slots)
            if (slot < taken + ClassReference::slotSize && taken < slot + ClassReference::slotSize)
                return fail(what + ": slot at " + hex(slot) + " overlaps the slot at " + hex(taken)
                        + ", expected a slot of its own",
                    atAddress(field));
        m_slots.push_back(slot);
        return {};
    }

    RecordWalk& m_walk;
    const ProjectPlaces& m_places;
    const Project& m_project;
    // Set by readSecondProjectInformation; 0 until then.
    Ref m_objectList = 0;
    Ref m_typeLibrary = 0;
    // The slots accepted so far, which takeSlot compares each new one with.
    std::vector<Ref> m_slots;
};

} // namespace

// Needs the forms with their names, instance sizes, procedure names and elements already filled
// in, and one private object descriptor place per form.
Result<void> walkRuntimeRecords(RecordWalk& walk, const ProjectPlaces& places, const Project& project)
{
    return RuntimeRecords(walk, places, project).run();
}

namespace {

// Each handler's place runs from where its event entry jumps to the next
// place or the code end marker.
Result<void> endHandlerPlaces(std::vector<HandlerInfo>& handlers)
{
    // Pointers are sorted instead of the handlers, because the handlers must stay in procedure
    // order: walkCleanupDescriptors finds descriptor k by that order.
    std::vector<HandlerInfo*> byPlace;
    for (HandlerInfo& handler : handlers)
        byPlace.push_back(&handler);
    std::sort(byPlace.begin(), byPlace.end(), [](const HandlerInfo* a, const HandlerInfo* b) { return a->start < b->start; });
    for (std::size_t i = 0; i + 1 < byPlace.size(); ++i) {
        // After sorting, equal starts are neighbours, so comparing each pair once finds every
        // shared place.
        if (byPlace[i]->start == byPlace[i + 1]->start)
            return fail("handlers " + byPlace[i]->name + " and " + byPlace[i + 1]->name + " share the place at "
                    + hex(byPlace[i]->start) + ", expected a place each",
                atAddress(byPlace[i]->start));
        // Starts 0x3000, 0x1000 and 0x2000 give the second handler the end 0x2000 and the third
        // 0x3000. The first, last by place, keeps the end it came with, so that must be set
        // beforehand.
        byPlace[i]->end = byPlace[i + 1]->start;
    }
    return {};
}

} // namespace

// Handler k's clean-up descriptor, k counted over every form's procedures in
// order, names its exit and its clean-up block inside that handler's place.
Result<void> walkCleanupDescriptors(RecordWalk& walk, Project& project)
{
    // This writes the ends into the project's handlers and has to come first, since the range
    // tests below use them.
    if (auto ended = endHandlerPlaces(project.handlers); !ended)
        return ended;
    const std::vector<HandlerInfo>& handlers = project.handlers;
    const Ref codeSection = walk.sections().code.start;
    for (std::uint32_t k = 0; k < handlers.size(); ++k) {
        const HandlerInfo& handler = handlers[k];
        // The descriptors stand back to back from the start of the code section, so number k lies
        // k descriptor sizes into it.
        RecordReader descriptor = walk.record(codeSection + k * CleanupDescriptor::size, CleanupDescriptor::size,
            "clean-up descriptor of " + handler.name);
        descriptor.expect(CleanupDescriptor::kind);
        descriptor.expect(CleanupDescriptor::frameOffset);
        descriptor.expect(CleanupDescriptor::reserved);
        const std::string place = " (the place of " + handler.name + ", " + hex(handler.start) + " to " + hex(handler.end - 1) + ")";
        for (auto [offset, field] : { std::pair { CleanupDescriptor::exit, "exit" },
                 std::pair { CleanupDescriptor::cleanupBlock, "clean-up block" } }) {
            const Ref target = descriptor.reference(offset);
            // The end is exclusive: for a place from 0x401200 up to 0x401300, a target of 0x4012FF
            // passes, and 0x401300 fails because it already belongs to what follows.
            if (descriptor.ok() && (target < handler.start || target >= handler.end))
                descriptor.failAt(offset, std::string(field) + " is " + hex(target) + ", expected inside" + place);
        }
        if (!descriptor.ok())
            return descriptor.status();
    }
    return {};
}

} // namespace frt::walk
