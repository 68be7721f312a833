/*
 * Turns addresses found in the start-up description into checked records, texts, names,
 * identifiers and reference lists. Each reading method first makes sure the bytes can be read and
 * lie in the code section, then notes their range in the shared record map. Records come back as a
 * reader that carries its first error along, while the other methods return a result that is
 * either a value or a failure.
 */
#include "frt/startup/RecordWalk.h"

#include "frt/image/PeLayout.h"

namespace frt {

std::string rangeText(const AddressRange& range)
{
    return hex(range.start) + " to " + hex(std::uint64_t { range.start } + range.size - 1);
}

// The reader comes back even when a check has failed, so a caller must test ok() or status()
// before it follows a value read from it.
RecordReader RecordWalk::record(Ref address, std::uint32_t size, std::string what)
{
    RecordReader reader(m_memory, m_map, address, size, std::move(what));
    if (reader.ok() && !m_sections.code.contains(address, size))
        reader.failAt(0, "the record of " + std::to_string(size) + " bytes at " + hex(address)
                + " lies outside the code section (" + rangeText(m_sections.code) + ")");
    // The name is taken from the reader because `what` was moved into it above.
    m_map.records.push_back({ { address, size }, reader.what() });
    return reader;
}

Result<void> RecordWalk::constantBytes(Ref address, std::uint32_t size, const std::string& what, Ref field)
{
    // Only the place is checked and the bytes are not read; a failure is reported at the field
    // that led here, not at the bytes.
    if (!m_sections.code.contains(address, size))
        return fail(what + ": " + std::to_string(size) + " bytes at " + hex(address)
                + " lie outside the code section (" + rangeText(m_sections.code) + ")",
            atAddress(field));
    m_map.records.push_back({ { address, size }, what });
    return {};
}

Result<std::string> RecordWalk::text(Ref address, const std::string& what)
{
    Result<std::string> value = m_memory.readText(address);
    if (!value)
        return fail(what + ": " + value.error().what, atAddress(static_cast<Ref>(value.error().offset)));
    // The size counts the closing NUL, so "Form1" takes 6 bytes. It is known only once the text is
    // read, which is why the section check follows the read.
    const auto size = static_cast<std::uint32_t>(value->size() + 1);
    if (!m_sections.code.contains(address, size))
        return fail(what + ": the text at " + hex(address) + " lies outside the code section ("
                + rangeText(m_sections.code) + ")",
            atAddress(address));
    m_map.records.push_back({ { address, size }, what });
    return value;
}

Result<std::string> RecordWalk::name(Ref address, const std::string& what)
{
    Result<std::string> value = text(address, what);
    if (!value)
        return value;
    const auto length = static_cast<std::uint32_t>(value->size() + 1);
    const std::uint32_t filled = pe::alignUp(length, records::nameAlignment);
    // "Form1" with its NUL takes 6 bytes and is filled to 8, so 2 fill bytes are checked; "abc"
    // takes exactly 4 and has no fill to note.
    if (filled == length)
        return value;
    RecordReader fill = record(address + length, filled - length, what + " fill");
    for (std::uint32_t i = 0; i < filled - length; ++i)
        fill.expect(i, fill.u8(i), 0, "fill byte");
    if (!fill.ok())
        return fill.status().failure();
    return value;
}

Result<Guid> RecordWalk::identifier(Ref address, const std::string& what)
{
    RecordReader reader = record(address, Guid::size, what);
    Guid value = reader.guid(0);
    if (!reader.ok())
        return reader.status().failure();
    return value;
}

Result<std::vector<Ref>> RecordWalk::references(Ref address, std::uint32_t count, const std::string& what)
{
    // An empty list notes no record and its address is not looked at.
    if (count == 0)
        return std::vector<Ref> {};
    RecordReader reader = record(address, count * records::referenceSize, what);
    std::vector<Ref> targets;
    for (std::uint32_t k = 0; k < count; ++k)
        targets.push_back(reader.reference(k * records::referenceSize));
    if (!reader.ok())
        return reader.status().failure();
    return targets;
}

Result<void> RecordWalk::inData(Ref address, std::uint32_t size, const std::string& what, Ref field) const
{
    if (!m_sections.data.contains(address, size))
        return fail(what + ": " + std::to_string(size) + " bytes at " + hex(address)
                + ", expected inside the data section (" + rangeText(m_sections.data) + ")",
            atAddress(field));
    return {};
}

} // namespace frt
