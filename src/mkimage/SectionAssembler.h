#pragma once

#include "frt/base/ByteWriter.h"
#include "frt/base/Guid.h"
#include "frt/records/RecordLayout.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkimage {

// Lays out one section's bytes with named places (labels) and references
// to them. A reference is a 32-bit address that is known only once every
// label is placed, so it is written as a placeholder and patched by finish();
// each reference is also a base relocation entry. Labels may name places in
// other sections, defined with an absolute address before finish().
class SectionAssembler {
public:
    explicit SectionAssembler(std::uint32_t sectionAddress)
        : m_sectionAddress(sectionAddress)
    {
    }

    frt::ByteWriter& out() { return m_out; }
    std::uint32_t position() const { return static_cast<std::uint32_t>(m_out.size()); }
    std::uint32_t address() const { return m_sectionAddress + position(); }

    // Places `label` at the current position.
    void place(const std::string& label);
    // Defines `label` at an absolute address (a place outside this section).
    void define(const std::string& label, std::uint32_t address);
    std::uint32_t addressOf(const std::string& label) const;

    // A reference: the address of `label` plus `addend`, with a relocation entry.
    void reference(const std::string& label, std::uint32_t addend = 0) { referenceAt(append4(), label, addend); }
    // The same in a field already written, at `position` in the section.
    void referenceAt(std::uint32_t position, const std::string& label, std::uint32_t addend = 0);
    // A 32-bit distance from the end of the field to `label` (a `call` or `jmp rel32` operand); no relocation.
    void relativeAt(std::uint32_t position, const std::string& label);

    void alignTo(std::uint32_t alignment) { m_out.alignTo(alignment); }

    struct Finished {
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> relocations; // addresses of the reference fields
    };
    // Patches every reference; a label that was never placed or defined stops the program.
    Finished finish() &&;

private:
    std::uint32_t append4()
    {
        std::uint32_t at = position();
        m_out.u32(0);
        return at;
    }

    struct Fixup {
        std::uint32_t position;
        std::string label;
        std::uint32_t addend;
        bool relative;
    };

    std::uint32_t m_sectionAddress;
    frt::ByteWriter m_out;
    std::map<std::string, std::uint32_t> m_labels;
    std::vector<Fixup> m_fixups;
};

// One fixed-size record, written field by field at the named offsets of its
// layout: the record starts as zeros at the current place of the section,
// so fields that hold 0 need no writing, and a field outside the record is
// a fault of the writer.
class RecordWriter {
public:
    // Places `label` (unless empty) at the record's first byte.
    RecordWriter(SectionAssembler& section, const std::string& label, std::uint32_t size);

    RecordWriter& u8(std::uint32_t offset, std::uint8_t value);
    RecordWriter& u16(std::uint32_t offset, std::uint16_t value);
    RecordWriter& u32(std::uint32_t offset, std::uint32_t value);
    RecordWriter& bytes(std::uint32_t offset, frt::Bytes value);
    RecordWriter& guid(std::uint32_t offset, const frt::Guid& value) { return bytes(offset, value.bytes); }
    // A field that holds the same value in every image.
    RecordWriter& fixed(const frt::records::Fixed16& field) { return u16(field.offset, field.value); }
    RecordWriter& fixed(const frt::records::Fixed32& field) { return u32(field.offset, field.value); }
    // An 8-bit text with at least one NUL behind it inside a field of `fieldSize` bytes.
    RecordWriter& text(std::uint32_t offset, std::string_view value, std::uint32_t fieldSize);
    RecordWriter& reference(std::uint32_t offset, const std::string& label, std::uint32_t addend = 0);
    RecordWriter& relative(std::uint32_t offset, const std::string& label);

private:
    std::uint32_t at(std::uint32_t offset, std::uint32_t width) const;

    SectionAssembler& m_section;
    std::uint32_t m_start;
    std::uint32_t m_size;
};

} // namespace mkimage
