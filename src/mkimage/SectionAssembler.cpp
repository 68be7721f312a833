/*
 * Collects a section's bytes, its labels and a list of fixups, and resolves the fixups in one pass
 * at the end. RecordWriter reserves a zeroed record in the shared byte buffer and fills its fields
 * by patching, so a record can refer to labels that are placed later. Every label that a fixup
 * names must be defined before finish runs, which consumes the assembler.
 */
#include "mkimage/SectionAssembler.h"

#include "frt/base/Assert.h"

#include <string>

namespace mkimage {

void SectionAssembler::place(const std::string& label)
{
    define(label, address());
}

void SectionAssembler::define(const std::string& label, std::uint32_t labelAddress)
{
    // emplace leaves an existing entry alone, so a second definition trips the assertion instead
    // of moving the label.
    const bool placed = m_labels.emplace(label, labelAddress).second;
    FRT_ASSERT(placed, "label placed twice: " + label);
}

std::uint32_t SectionAssembler::addressOf(const std::string& label) const
{
    auto found = m_labels.find(label);
    FRT_ASSERT(found != m_labels.end(), "label never placed: " + label);
    return found->second;
}

void SectionAssembler::referenceAt(std::uint32_t fieldPosition, const std::string& label, std::uint32_t addend)
{
    m_fixups.push_back(Fixup { fieldPosition, label, addend, false });
}

void SectionAssembler::relativeAt(std::uint32_t fieldPosition, const std::string& label)
{
    m_fixups.push_back(Fixup { fieldPosition, label, 0, true });
}

SectionAssembler::Finished SectionAssembler::finish() &&
{
    Finished finished;
    for (const Fixup& fixup : m_fixups) {
        std::uint32_t target = addressOf(fixup.label) + fixup.addend;
        if (fixup.relative) {
            // The distance counts from the byte after the field and wraps as unsigned: a field at
            // 0x401010 with its target at 0x401000 gets 0x401000 - 0x401014 = 0xFFFFFFEC, which is
            // -20.
            std::uint32_t fieldEnd = m_sectionAddress + fixup.position + 4;
            m_out.patchU32(fixup.position, target - fieldEnd);
        } else {
            m_out.patchU32(fixup.position, target);
            finished.relocations.push_back(m_sectionAddress + fixup.position);
        }
    }
    finished.bytes = m_out.take();
    return finished;
}

RecordWriter::RecordWriter(SectionAssembler& section, const std::string& label, std::uint32_t size)
    : m_section(section)
    , m_start(section.position())
    , m_size(size)
{
    // The label must be placed before the zeros are appended, or it would name the end of the
    // record.
    if (!label.empty())
        section.place(label);
    section.out().zeros(size);
}

std::uint32_t RecordWriter::at(std::uint32_t offset, std::uint32_t width) const
{
    // Written as a subtraction so that a huge offset or width cannot wrap: in an 8-byte record,
    // offset 6 with width 4 fails because 4 > 2.
    FRT_ASSERT(offset <= m_size && width <= m_size - offset, "a record field lies outside its record");
    return m_start + offset;
}

RecordWriter& RecordWriter::u8(std::uint32_t offset, std::uint8_t value)
{
    m_section.out().patchU8(at(offset, 1), value);
    return *this;
}

RecordWriter& RecordWriter::u16(std::uint32_t offset, std::uint16_t value)
{
    m_section.out().patchU16(at(offset, 2), value);
    return *this;
}

RecordWriter& RecordWriter::u32(std::uint32_t offset, std::uint32_t value)
{
    m_section.out().patchU32(at(offset, 4), value);
    return *this;
}

RecordWriter& RecordWriter::bytes(std::uint32_t offset, frt::Bytes value)
{
    m_section.out().patchBytes(at(offset, static_cast<std::uint32_t>(value.size())), value);
    return *this;
}

RecordWriter& RecordWriter::text(std::uint32_t offset, std::string_view value, std::uint32_t fieldSize)
{
    FRT_ASSERT(value.size() < fieldSize,
        "text too long for its field of " + std::to_string(fieldSize) + " bytes: " + std::string(value));
    // Called for its check alone: the whole field must fit in the record, whereas bytes() checks
    // just the text's length.
    at(offset, fieldSize);
    return bytes(offset, frt::Bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

RecordWriter& RecordWriter::reference(std::uint32_t offset, const std::string& label, std::uint32_t addend)
{
    m_section.referenceAt(at(offset, 4), label, addend);
    return *this;
}

RecordWriter& RecordWriter::relative(std::uint32_t offset, const std::string& label)
{
    m_section.relativeAt(at(offset, 4), label);
    return *this;
}

} // namespace mkimage
