#include "mkimage/SectionAssembler.h"

#include <stdexcept>

namespace mkimage {

void SectionAssembler::place(const std::string& label)
{
    define(label, address());
}

void SectionAssembler::define(const std::string& label, std::uint32_t labelAddress)
{
    if (!m_labels.emplace(label, labelAddress).second)
        throw std::logic_error("label placed twice: " + label);
}

std::uint32_t SectionAssembler::addressOf(const std::string& label) const
{
    auto found = m_labels.find(label);
    if (found == m_labels.end())
        throw std::logic_error("label never placed: " + label);
    return found->second;
}

void SectionAssembler::reference(const std::string& label, std::uint32_t addend)
{
    m_fixups.push_back(Fixup { position(), label, addend, false });
    m_out.u32(0);
}

void SectionAssembler::relative(const std::string& label)
{
    m_fixups.push_back(Fixup { position(), label, 0, true });
    m_out.u32(0);
}

SectionAssembler::Finished SectionAssembler::finish() &&
{
    Finished finished;
    for (const Fixup& fixup : m_fixups) {
        std::uint32_t target = addressOf(fixup.label) + fixup.addend;
        if (fixup.relative) {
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

} // namespace mkimage
