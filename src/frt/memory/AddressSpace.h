#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/memory/Status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace frt {

// The program's 32-bit address space: the mapped image's sections and the
// run time's own blocks (form instances, elements). Nothing is executed
// here; the run time reads and writes words, and refuses writes to
// read-only regions and any access outside a region.
class AddressSpace {
public:
    struct Region {
        std::string name;
        Ref start = 0;
        std::uint32_t size = 0;
        bool writable = false;
        std::uint8_t* data = nullptr; // inside one of the space's blocks of memory

        bool contains(Ref address, std::uint32_t length) const
        {
            return address >= start && length <= size && address - start <= size - length;
        }
    };

    // A part of a block of memory with its own rights: one section of an image.
    struct Part {
        std::string name;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        bool writable = false;
    };

    // Maps `memory` at `start`, divided into `parts`; no part may overlap a region already mapped.
    Result<void> map(Ref start, std::vector<std::uint8_t> memory, const std::vector<Part>& parts);
    // Maps `bytes` at `start` as one region.
    Result<Ref> map(std::string name, Ref start, std::vector<std::uint8_t> bytes, bool writable);

    // Allocates a zeroed, writable block of the run time's own, aligned to `alignment`.
    Ref allocate(std::uint32_t size, std::uint32_t alignment, std::string name);

    Result<std::uint32_t> read32(Ref address) const;
    Result<std::uint16_t> read16(Ref address) const;
    Result<std::uint8_t> read8(Ref address) const;
    Result<void> write32(Ref address, std::uint32_t value);
    // A view of `length` bytes that lie within one region.
    Result<Bytes> view(Ref address, std::uint32_t length) const;
    // A NUL-terminated 8-bit text of at most `limit` bytes.
    Result<std::string> readText(Ref address, std::uint32_t limit = 4096) const;

    bool contains(Ref address, std::uint32_t length = 1) const { return find(address, length) != nullptr; }
    // The region that holds all of [address, address + length), or null.
    const Region* find(Ref address, std::uint32_t length) const;

private:
    Result<void> insert(Region region);

    // Blocks never change size, so the regions' data pointers stay valid.
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_blocks;
    std::vector<Region> m_regions; // sorted by start, disjoint
    // The run time's blocks live above every image, one region each.
    Ref m_nextBlock = 0x20000000;
};

} // namespace frt
