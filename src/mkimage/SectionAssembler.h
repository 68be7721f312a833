#pragma once

#include "frt/base/ByteWriter.h"

#include <cstdint>
#include <map>
#include <string>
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
    bool isDefined(const std::string& label) const { return m_labels.contains(label); }
    std::uint32_t addressOf(const std::string& label) const;

    // A reference: the address of `label` plus `addend`, with a relocation entry.
    void reference(const std::string& label, std::uint32_t addend = 0);
    // A 32-bit distance from the end of the field (a `call`/`jmp rel32` operand); no relocation.
    void relative(const std::string& label);
    // A 32-bit spare word: no reference, no relocation.
    void spare() { m_out.u32(0); }

    void alignTo(std::uint32_t alignment) { m_out.alignTo(alignment); }

    struct Finished {
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> relocations; // addresses of the reference fields
    };
    // Patches every reference; throws when a label was never placed or defined.
    Finished finish() &&;

private:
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

} // namespace mkimage
