#pragma once

#include "frt/base/Guid.h"
#include "frt/memory/AddressSpace.h"
#include "frt/startup/RecordMap.h"
#include "frt/startup/RecordReader.h"

#include <string>
#include <vector>

namespace frt {

// What every step of the walk needs: the address space, the two sections
// the records tie to, and the map of what was read. Every record, name and
// identifier lies in the code section; what the run time fills in lies in
// the data section. Errors are at addresses.
class RecordWalk {
public:
    RecordWalk(const AddressSpace& memory, const ImageSections& sections, RecordMap& map)
        : m_memory(memory)
        , m_sections(sections)
        , m_map(map)
    {
    }

    const AddressSpace& memory() const { return m_memory; }
    const ImageSections& sections() const { return m_sections; }

    // A record of `size` bytes at `address`, which must lie in the code section.
    RecordReader record(Ref address, std::uint32_t size, std::string what);
    // Notes bytes that the records hold without a record layout (a stream, a marker).
    Result<void> constantBytes(Ref address, std::uint32_t size, const std::string& what, Ref field);
    // A NUL-terminated 8-bit text in the code section.
    Result<std::string> text(Ref address, const std::string& what);
    // A name: a text whose NUL is followed by zero bytes up to a multiple of 4.
    Result<std::string> name(Ref address, const std::string& what);
    Result<Guid> identifier(Ref address, const std::string& what);
    // `count` references back to back, each noted.
    Result<std::vector<Ref>> references(Ref address, std::uint32_t count, const std::string& what);
    // `size` bytes at `address` must lie in the data section; `field` is the reference that designates them.
    Result<void> inData(Ref address, std::uint32_t size, const std::string& what, Ref field) const;

private:
    const AddressSpace& m_memory;
    const ImageSections& m_sections;
    RecordMap& m_map;
};

// "0x401000 to 0x4FFFFF": a range as messages name it.
std::string rangeText(const AddressRange& range);

} // namespace frt
