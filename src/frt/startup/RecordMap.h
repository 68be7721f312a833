#pragma once

#include "frt/memory/Status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace frt {

// A range of addresses: a section, a record.
struct AddressRange {
    Ref start = 0;
    std::uint32_t size = 0;

    Ref end() const { return start + size; }
    bool contains(Ref address, std::uint32_t length = 1) const
    {
        return address >= start && length <= size && address - start <= size - length;
    }
};

// The two sections the records tie to: the code section, which holds every
// record and the code area, and the data section, the one writable section.
struct ImageSections {
    AddressRange code;
    AddressRange data;
};

// What the walk read: each record's place and each reference field in the
// records, so that the base relocations can be checked against them.
struct RecordMap {
    struct Record {
        AddressRange range;
        std::string what;
    };
    std::vector<Record> records;
    std::vector<Ref> references;
};

} // namespace frt
