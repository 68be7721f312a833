/*
 * Reads the records of one form out of the program's memory, checks them against each other and
 * against what earlier steps stored in the project and its places, and fills in the form's
 * elements and handled events. Control runs from the object record through the optional part, the
 * identifier lists and the element records with their event tables to the list of handled events.
 * A last step matches procedure names with event slots. Later steps rely on counts and addresses
 * that earlier ones stored in members, so the order is fixed, and the first failure ends the walk.
 */
#include "frt/events/EventEntry.h"
#include "frt/events/EventNumbers.h"
#include "frt/form/PropertyTables.h"
#include "frt/startup/WalkSteps.h"

#include <algorithm>
#include <optional>

namespace frt::walk {

using namespace records;

namespace {

// A class identifier that belongs to none of these kinds makes readElementRecord fail.
constexpr ElementKind knownKinds[] = { ElementKind::TextBox, ElementKind::Button, ElementKind::Form, ElementKind::MenuItem };

std::optional<ElementKind> kindOfClass(const Guid& identifier)
{
    for (ElementKind kind : knownKinds)
        if (elementClassIdentifier(kind) == identifier)
            return kind;
    return std::nullopt;
}

// An event slot that holds an event entry.
struct FilledSlot {
    // Position of the element's record, which is also its index in m_info.elements.
    std::uint32_t place;
    std::uint32_t event;
    // Address of the slot itself, kept so that a failure can point at it.
    Ref field;
    // Address of the event entry's first byte, not of its jump; not 0, as empty slots are left
    // out.
    Ref entry;
};

// Walks a single form once: the steps append to vectors and do not clear them, so a second run()
// would add everything twice. It keeps references to its arguments and to the form's entry in
// project.forms, so that entry must stay in place while the object lives.
class FormWalk {
public:
    FormWalk(RecordWalk& walk, ProjectPlaces& places, Project& project, std::uint32_t form)
        : m_walk(walk)
        , m_places(places)
        , m_project(project)
        , m_form(form)
        , m_info(project.forms[form])
    {
    }

    // What was added to the form, the places or the project before a failure stays there, so the
    // caller must not take a failed project for a complete one.
    Result<void> run()
    {
        if (auto done = readObjectRecord(); !done)
            return done;
        if (auto done = readOptionalPart(); !done)
            return done;
        if (auto done = readIdentifierLists(); !done)
            return done;
        for (std::uint32_t place = 0; place < m_elementCount; ++place)
            if (auto done = readElementRecord(place); !done)
                return done;
        // Runs after the loop because it compares neighbouring records and counts over the whole
        // list.
        if (auto done = checkElementOrder(); !done)
            return done;
        if (auto done = readHandledEvents(); !done)
            return done;
        // Needs both m_filled from the element records and m_info.handledEvents from the step
        // before.
        return checkProceduresAgainstSlots();
    }

private:
    // The address b from which the next structures are measured: the type identifier list at b,
    // the second object identifier list at b + referenceSize, the element records at b + 2 *
    // referenceSize.
    Ref behindOptionalPart() const { return m_info.objectRecord + ObjectRecord::size + OptionalPart::size; }

    Result<void> readObjectRecord()
    {
        RecordReader record = m_walk.record(m_info.objectRecord, ObjectRecord::size, "object record of " + m_info.name);
        record.expect(ObjectRecord::version);
        record.expect(ObjectRecord::objectIndex, record.u16(ObjectRecord::objectIndex), m_form, "object index");
        record.expectReference(ObjectRecord::objectTable, m_places.objectTable, "the object table");
        record.expectZeros(ObjectRecord::zeros);
        // Only collected here; no step of this class reads it back.
        m_places.privateObjectDescriptors.push_back(record.reference(ObjectRecord::privateObjectDescriptor));
        record.expect(ObjectRecord::allBits);
        record.expectReference(ObjectRecord::objectDescriptor, m_places.objectDescriptors[m_form],
            "its object descriptor");
        m_info.formDataBlock = record.reference(ObjectRecord::formDataBlock);
        record.expectReference(ObjectRecord::behindOptionalPart, behindOptionalPart(), "the first byte behind the optional part");
        if (!record.ok())
            return record.status();
        // Looked at only once the record itself has passed, so a fault in the record is reported
        // before one in what it refers to.
        return m_walk.inData(m_info.formDataBlock, ObjectRecord::formDataBlockSize, record.what() + ": form data block",
            m_info.objectRecord + ObjectRecord::formDataBlock);
    }

    // Takes the element count and the addresses for the later steps. The lists and the element
    // records must follow the part without a gap, so their references are compared with computed
    // addresses instead of being accepted as they stand.
    Result<void> readOptionalPart()
    {
        const Ref behind = behindOptionalPart();
        RecordReader part = m_walk.record(m_info.objectRecord + ObjectRecord::size, OptionalPart::size,
            "optional part of " + m_info.name);
        part.expect(OptionalPart::objectIdentifierCount);
        m_objectIdentifier = part.reference(OptionalPart::objectIdentifier);
        part.expect(OptionalPart::reserved);
        part.expectReference(OptionalPart::typeIdentifiers, behind, "the type identifier list (right behind the optional part)");
        part.expect(OptionalPart::typeIdentifierCount);
        m_elementCount = part.u32(OptionalPart::elementCount);
        // A count of at least 1 lets readHandledEvents use the first element, and the upper limit
        // bounds the products of count and record size. The ok() test keeps failAt from being
        // called after an earlier failure.
        if (part.ok() && (m_elementCount == 0 || m_elementCount > maximumElements))
            part.failAt(OptionalPart::elementCount, "element count is " + std::to_string(m_elementCount) + ", expected 1 to "
                    + std::to_string(maximumElements));
        part.expect(OptionalPart::reserved2);
        part.expectReference(OptionalPart::secondObjectIdentifiers, behind + referenceSize,
            "the second object identifier list (behind the type identifier list)");
        m_elementRecords = part.reference(OptionalPart::elementRecords);
        part.expect(OptionalPart::elementRecords, m_elementRecords, behind + 2 * referenceSize,
            "reference to the element records (behind the two identifier lists)");
        part.expectReference(OptionalPart::elementRecords2, m_elementRecords, "the element records (as at " + hex(OptionalPart::elementRecords, 2) + ")");
        // Must equal the number of procedure names, because the later steps use one index for both
        // the names and the handled events.
        const std::uint32_t handledCount = part.u16(OptionalPart::handledEventCount);
        part.expect(OptionalPart::handledEventCount, handledCount, static_cast<std::uint32_t>(m_info.procedureNames.size()),
            "handled-event count (the method count)");
        part.expect(OptionalPart::designVersion);
        part.expect(OptionalPart::sinkTableStart);
        part.expect(OptionalPart::sinkTableEnd);
        // The field's own address, kept because its value can be judged only after the element
        // records and their event tables are read.
        m_handledEventsField = part.address() + OptionalPart::handledEvents;
        m_handledEvents = part.reference(OptionalPart::handledEvents);
        const Ref classArea = part.reference(OptionalPart::classArea);
        part.expect(OptionalPart::reserved3);
        if (!part.ok())
            return part.status();
        if (auto inData = m_walk.inData(classArea, 1, part.what() + ": class area", part.address() + OptionalPart::classArea); !inData)
            return inData;

        // The size was stored in m_info before this walk, but the expected value depends on the
        // element count, known only now. A mismatch is therefore reported at the instance size
        // record, not in the optional part.
        const Ref sizeField = m_places.instanceSizeRecords[m_form] + InstanceSizeRecord::instanceSize;
        if (m_info.instanceSize != instanceSize(m_elementCount))
            return fail("instance size record of " + m_info.name + ": instance size is " + std::to_string(m_info.instanceSize)
                    + ", expected " + std::to_string(instanceSize(m_elementCount)) + " (the sinks of "
                    + std::to_string(m_elementCount) + " elements and " + std::to_string(instanceTail) + " bytes)",
                atAddress(sizeField));
        return {};
    }

    // Each of the two lists holds one reference to an identifier. The type identifier must equal
    // the one already stored for the form; the object identifier and the second one need only be
    // readable, and their values are dropped.
    Result<void> readIdentifierLists()
    {
        Result<Guid> objectIdentifier = m_walk.identifier(m_objectIdentifier, "object identifier of " + m_info.name);
        if (!objectIdentifier)
            return objectIdentifier.failure();
        Result<std::vector<Ref>> types = m_walk.references(behindOptionalPart(), 1, "type identifier list of " + m_info.name);
        if (!types)
            return types.failure();
        Result<Guid> type = m_walk.identifier(types->front(), "type identifier of " + m_info.name);
        if (!type)
            return type.failure();
        if (*type != m_info.typeIdentifier)
            return fail("type identifier list of " + m_info.name + ": identifier is " + type->toString() + ", expected "
                    + m_info.typeIdentifier.toString() + " (its forms table entry's)",
                atAddress(types->front()));
        Result<std::vector<Ref>> seconds = m_walk.references(behindOptionalPart() + referenceSize, 1,
            "second object identifier list of " + m_info.name);
        if (!seconds)
            return seconds.failure();
        Result<Guid> second = m_walk.identifier(seconds->front(), "second object identifier of " + m_info.name);
        return second ? Result<void> {} : second.failure();
    }

    // Works in three stages: read the plain fields, follow the references to class identifier and
    // name, then check the fields whose expected value depends on the kind. The element joins
    // m_info.elements only after its event table has passed too.
    Result<void> readElementRecord(std::uint32_t place)
    {
        // Records stand one behind the other: place 0 is at m_elementRecords, place 2 lies two
        // record sizes further.
        const Ref at = m_elementRecords + place * ElementRecord::size;
        RecordReader record = m_walk.record(at, ElementRecord::size, "element record " + std::to_string(place) + " of " + m_info.name);
        ElementInfo element;
        element.record = at;
        record.expect(ElementRecord::recordFlags);
        element.eventCount = record.u16(ElementRecord::eventCount);
        element.sinkPosition = record.u32(ElementRecord::sinkPosition);
        // Follows from the place alone: the first element has firstSinkPosition, the third has
        // that plus 2 * referenceSize.
        record.expect(ElementRecord::sinkPosition, element.sinkPosition, sinkPosition(place),
            "sink position (" + hex(ElementRecord::firstSinkPosition) + " + " + std::to_string(referenceSize) + " x its place)");
        const Ref classIdentifier = record.reference(ElementRecord::classIdentifier);
        element.index = record.u32(ElementRecord::index);
        record.expectZeros(ElementRecord::zeros);
        element.eventTable = record.reference(ElementRecord::eventTable);
        const Ref name = record.reference(ElementRecord::name);
        record.expect(ElementRecord::index2, record.u32(ElementRecord::index2), element.index, "second index (the index at " + hex(ElementRecord::index, 2) + ")");
        // No reference from the record is followed until its plain fields are known to be good.
        if (!record.ok())
            return record.status();

        Result<Guid> identifier = m_walk.identifier(classIdentifier, record.what() + ": class identifier");
        if (!identifier)
            return identifier.failure();
        std::optional<ElementKind> kind = kindOfClass(*identifier);
        if (!kind)
            return fail(record.what() + ": class identifier " + identifier->toString()
                    + " is none of the text box's, the button's, the form's and the menu item's",
                atAddress(classIdentifier));
        element.kind = *kind;
        Result<std::string> elementName = m_walk.name(name, record.what() + ": name");
        if (!elementName)
            return elementName.failure();
        element.name = std::move(*elementName);

        // Read in the first stage, but the number to expect is known only once the class
        // identifier has given the kind.
        record.expect(ElementRecord::eventCount, element.eventCount, eventCount(element.kind), "event count (its kind's)");
        // The stream index is taken out of the word and the whole word is rebuilt from it and the
        // kind. Comparing the two checks the remaining bits, without demanding a particular stream
        // index of a child element.
        const std::uint8_t streamIndex = streamIndexOf(element.index);
        const std::uint32_t expectedIndex = elementIndexWord(element.kind, streamIndex);
        record.expect(ElementRecord::index, element.index, expectedIndex,
            element.isForm() ? "index (all bits set for the form itself)"
                             : "index (" + hex(ElementRecord::childIndexKind >> 16) + " in the high half, the stream index below)");
        if (record.ok() && element.isForm() && element.name != ElementRecord::formElementName)
            record.failAt(ElementRecord::name, "name of the form itself is \"" + element.name + "\", expected \""
                    + ElementRecord::formElementName + "\"");
        // Needs its own test: a child's word with stream index 0 is rebuilt unchanged and so
        // passes the comparison above.
        if (record.ok() && !element.isForm() && streamIndex == 0)
            record.failAt(ElementRecord::index, "index " + hex(element.index) + " names stream index 0, the form's");
        if (!record.ok())
            return record.status();
        // Comes after the checks because the event count sets the table's size and the sink
        // position gives the constant its entries must hold.
        if (auto table = readEventTable(element, place); !table)
            return table;
        // Appended in record order, one per place, so an index into this vector equals the place
        // stored in FilledSlot.
        m_info.elements.push_back(std::move(element));
        return {};
    }

    // Goes over the slots twice: first it collects the non-zero ones while the reader checks the
    // table, then, if the table is good, it decodes the event entry behind each.
    Result<void> readEventTable(const ElementInfo& element, std::uint32_t place)
    {
        const std::string what = "event table of " + m_info.name + "." + element.name;
        RecordReader table = m_walk.record(element.eventTable, EventTable::sizeFor(element.eventCount), what);
        table.expect(EventTable::first);
        table.expectReference(EventTable::elementRecord, element.record, "the element record that designates it");
        table.expectReference(EventTable::objectRecord, m_info.objectRecord, "the form's object record");
        // The values are not used; the reads are made for the reader's check of each field, whose
        // outcome shows in table.ok().
        for (std::uint32_t k = 0; k < EventTable::sinkOperationCount; ++k)
            table.reference(EventTable::sinkOperation(k));
        // A slot of 0 means that the event has no handler, so it is passed over and is not a
        // failure.
        for (std::uint32_t event = 0; event < element.eventCount; ++event)
            if (Ref entry = table.referenceOrZero(EventTable::slot(event)))
                m_filled.push_back({ place, event, element.eventTable + EventTable::slot(event), entry });
        if (!table.ok())
            return table.status();
        for (const FilledSlot& slot : m_filled) {
            // m_filled also holds the slots of earlier elements, which were checked when their own
            // tables were read.
            if (slot.place != place)
                continue;
            const std::string slotWhat = m_info.name + "." + element.name + " event " + std::to_string(slot.event);
            Result<DecodedEventEntry> entry = decodeEventEntry(m_walk.memory(), slot.entry);
            // Keeps the decoder's position and puts the form, element and event in front of its
            // message.
            if (!entry)
                return fail(slotWhat + ": " + entry.error().what, entry.error().position());
            if (auto inCode = m_walk.constantBytes(slot.entry, EventEntry::size, slotWhat + ": event entry", slot.field); !inCode)
                return inCode;
            // Ties the entry to its element: with a sink position of 0x40 the entry must subtract
            // 0x3F, so an entry that belongs to another element's sink is refused.
            if (entry->constant != element.sinkPosition - 1)
                return fail(slotWhat + ": event entry subtracts " + hex(entry->constant) + ", expected the sink position - 1 ("
                        + hex(element.sinkPosition - 1) + ")",
                    atAddress(slot.entry + EventEntry::constant));
        }
        return {};
    }

    // Ascending kind codes, the form itself once among them.
    Result<void> checkElementOrder()
    {
        const auto forms = std::ranges::count_if(m_info.elements, [](const ElementInfo& e) { return e.isForm(); });
        if (forms != 1)
            return fail("element records of " + m_info.name + ": " + std::to_string(forms)
                    + " records of the form itself, expected 1",
                atAddress(m_elementRecords));
        // Only neighbours are compared, which is enough for the whole list. Equal kinds may follow
        // each other: codes 1, 1, 3 pass, while 1, 3, 2 fail at the third record.
        for (std::size_t place = 1; place < m_info.elements.size(); ++place)
            if (m_info.elements[place].kind < m_info.elements[place - 1].kind)
                return fail("element record " + std::to_string(place) + " of " + m_info.name + ": kind "
                        + hex(static_cast<std::uint8_t>(m_info.elements[place].kind), 2) + " after kind "
                        + hex(static_cast<std::uint8_t>(m_info.elements[place - 1].kind), 2)
                        + ", expected ascending kind codes",
                    atAddress(m_info.elements[place].record + ElementRecord::classIdentifier));
        return {};
    }

    // Each entry designates the jump of an event entry whose handler lies in the code area.
    Result<void> readHandledEvents()
    {
        const auto count = static_cast<std::uint32_t>(m_info.procedureNames.size());
        const std::string what = "list of handled events of " + m_info.name;
        if (count == 0) {
            // An empty list is designated by where it would stand: the first event table.
            if (m_handledEvents != m_info.elements.front().eventTable)
                return fail(what + ": reference is " + hex(m_handledEvents) + ", expected " + hex(m_info.elements.front().eventTable)
                        + " (the first event table, as the list is empty)",
                    atAddress(m_handledEventsField));
            return {};
        }
        // With three elements the list must start three record sizes behind m_elementRecords.
        const Ref expected = m_elementRecords + m_elementCount * ElementRecord::size;
        if (m_handledEvents != expected)
            return fail(what + ": reference is " + hex(m_handledEvents) + ", expected " + hex(expected)
                    + " (right behind the element records)",
                atAddress(m_handledEventsField));
        Result<std::vector<Ref>> jumps = m_walk.references(m_handledEvents, count, what);
        if (!jumps)
            return jumps.failure();
        // The marker at codeStart is not part of the area. Handlers may start from here up to, but
        // not including, codeEnd, which is why the message below gives codeEnd - 1 as the last
        // address.
        const Ref areaStart = m_project.codeStart + sizeof codeStartMarker;
        for (std::uint32_t k = 0; k < count; ++k) {
            const Ref jump = (*jumps)[k];
            const std::string entryWhat = what + ", entry " + std::to_string(k);
            // The list refers to the jump inside an entry, whereas an event slot refers to the
            // entry's start; stepping back by the jump's offset gives the start, which the decoder
            // needs.
            Result<DecodedEventEntry> entry = decodeEventEntry(m_walk.memory(), jump - EventEntry::jump);
            if (!entry)
                return fail(entryWhat + ": " + hex(jump) + " is not the jump of an event entry: " + entry.error().what,
                    atAddress(m_handledEvents + k * referenceSize));
            if (entry->target < areaStart || entry->target >= m_project.codeEnd)
                return fail(entryWhat + ": the handler of " + m_info.procedureNames[k] + " at " + hex(entry->target)
                        + " lies outside the code area (" + hex(areaStart) + " to " + hex(m_project.codeEnd - 1) + ")",
                    atAddress(entry->jump));
            // Stored as the jump's address, at the same index as its procedure name;
            // checkProceduresAgainstSlots steps back to the entry again.
            m_info.handledEvents.push_back(jump);
            // Its place ends where the next place starts; the clean-up step finds that.
            const auto descriptor = static_cast<std::uint32_t>(m_project.handlers.size());
            // The descriptor number is the handler's index in the project's list, taken before the
            // push. It runs on across forms: with 4 handlers already present, this form's first
            // one gets 4.
            m_project.handlers.push_back({ m_info.procedureNames[k], entry->target, m_project.codeEnd, descriptor });
        }
        return {};
    }

    // Procedure `<element>_<event>` is the handled event whose entry stands in
    // that element's event slot, and every filled slot is such an entry.
    Result<void> checkProceduresAgainstSlots()
    {
        // Both vectors have the same length here, since readHandledEvents added one jump for each
        // name.
        for (std::size_t k = 0; k < m_info.procedureNames.size(); ++k) {
            const std::string& procedure = m_info.procedureNames[k];
            const Ref entry = m_info.handledEvents[k] - EventEntry::jump;
            const std::optional<HandlerName> handled = splitHandlerName(procedure);
            // A name that cannot be split matches no element, so the search returns end(). That
            // case, an unknown element and an unknown event all leave `number` empty and share the
            // one failure below.
            auto element = std::ranges::find_if(m_info.elements,
                [&](const ElementInfo& e) { return handled && e.name == handled->element; });
            std::optional<std::uint32_t> number = element != m_info.elements.end()
                ? eventNumber(element->kind, handled->event)
                : std::nullopt;
            if (!number)
                return fail(m_info.name + ": procedure " + procedure + " names no event of an element of the form",
                    atAddress(m_handledEvents + static_cast<std::uint32_t>(k) * referenceSize));
            const auto place = static_cast<std::uint32_t>(element - m_info.elements.begin());
            // Only filled slots are recorded, so finding none means that the slot holds 0, and the
            // message says so.
            auto slot = std::ranges::find_if(m_filled, [&](const FilledSlot& s) { return s.place == place && s.event == *number; });
            // Compares entry starts: the slot's value must equal the listed jump's address less
            // EventEntry::jump. A handler listed under one name but wired to another event is
            // caught here.
            if (slot == m_filled.end() || slot->entry != entry)
                return fail(m_info.name + "." + element->name + " event " + std::to_string(*number) + ": slot holds "
                        + hex(slot == m_filled.end() ? 0 : slot->entry) + ", expected " + hex(entry) + " (the event entry of "
                        + procedure + ")",
                    atAddress(element->eventTable + EventTable::slot(*number)));
            // Storing pointers is sound because m_filled stops growing once the element records
            // are read; adding to it after this point could leave them dangling.
            m_namedSlots.push_back(&*slot);
        }
        // Every other slot holds 0.
        for (const FilledSlot& slot : m_filled) {
            // Compares addresses, not contents, so the loop variable must stay a reference into
            // m_filled; a copy would match nothing.
            if (std::ranges::find(m_namedSlots, &slot) != m_namedSlots.end())
                continue;
            return fail(m_info.name + "." + m_info.elements[slot.place].name + " event " + std::to_string(slot.event)
                    + ": slot holds the event entry " + hex(slot.entry)
                    + ", expected 0 (only the slot that a procedure's name gives holds its entry)",
                atAddress(slot.field));
        }
        return {};
    }

    RecordWalk& m_walk;
    ProjectPlaces& m_places;
    Project& m_project;
    std::uint32_t m_form;
    // The form's entry in m_project.forms; both input, such as names and instance size, and the
    // place for the results.
    FormInfo& m_info;
    Ref m_objectIdentifier = 0;
    // Between 1 and maximumElements once readOptionalPart has succeeded.
    std::uint32_t m_elementCount = 0;
    Ref m_elementRecords = 0;
    // Address of the list of jumps, or of the first event table when the form handles no event.
    Ref m_handledEvents = 0;
    Ref m_handledEventsField = 0;
    // Non-zero event slots of the elements read so far, in order of place and then of event.
    std::vector<FilledSlot> m_filled;
    // Points at those entries of m_filled that a procedure name accounts for; whatever is left
    // over is a failure.
    std::vector<const FilledSlot*> m_namedSlots;
};

} // namespace

// `form` indexes project.forms as well as the object descriptors and instance size records in
// `places`, so these must already have an entry for it. codeStart, codeEnd and the form's
// procedure names must be set too.
Result<void> walkFormRecords(RecordWalk& walk, ProjectPlaces& places, Project& project, std::uint32_t form)
{
    return FormWalk(walk, places, project, form).run();
}

} // namespace frt::walk
