#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/image/MappedImage.h"
#include "frt/memory/Status.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frt {

// The program's 32-bit address space: the mapped image's sections and the
// run time's own blocks (form instances, elements). Nothing is executed
// here; the run time reads and writes words, and refuses writes to
// read-only regions and any access outside a region.
//
// An image's read-only sections are its file's bytes, used in place: the
// file must outlive the address space.
class AddressSpace {
public:
    struct Region {
        std::string name;
        Ref start = 0;
        std::uint32_t size = 0;
        bool writable = false;
        std::uint32_t area = 0;               // regions of one area (an image's section) follow each other
        const std::uint8_t* data = nullptr;   // the file's bytes in place, or one of the space's blocks
        std::uint8_t* writableData = nullptr; // the same block, in a writable region; null otherwise

        bool contains(Ref address, std::uint32_t length) const
        {
            return address >= start && length <= size && address - start <= size - length;
        }
    };

    // Maps a laid-out image at its base: each of its stretches becomes a
    // region, the file's bytes in place or the stretch's own memory, which
    // the space keeps. No region may overlap one already mapped.
    Result<void> map(pe::MappedImage image);

    // Allocates a zeroed, writable block of the run time's own, aligned to `alignment`.
    Ref allocate(std::uint32_t size, std::uint32_t alignment, std::string name);

    Result<std::uint32_t> read32(Ref address) const;
    Result<std::uint16_t> read16(Ref address) const;
    Result<std::uint8_t> read8(Ref address) const;
    Result<void> write32(Ref address, std::uint32_t value);
    // A view of `length` bytes of one area; bytes that cross from one of
    // its regions into the next are joined into a copy, kept as long as the space.
    Result<Bytes> view(Ref address, std::uint32_t length) const;
    // A NUL-terminated 8-bit text of at most `limit` bytes.
    Result<std::string> readText(Ref address, std::uint32_t limit = 4096) const;

    bool contains(Ref address, std::uint32_t length = 1) const;
    // The region that holds all of [address, address + length), or null.
    const Region* find(Ref address, std::uint32_t length) const;

private:
    Result<void> insert(Region region);
    // Calls `each(bytes)` for the parts of [address, address + length) in
    // turn, across the regions of one area; false when they do not cover it.
    template<typename Each>
    bool walk(Ref address, std::uint32_t length, Each each) const;
    // Copies `out.size()` bytes from `address` on, across the regions of one area.
    bool copy(Ref address, std::span<std::uint8_t> out) const;

    // Blocks never change size, so the regions' data pointers stay valid.
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_blocks;
    std::vector<Region> m_regions; // sorted by start, disjoint
    mutable std::map<std::pair<Ref, std::uint32_t>, std::vector<std::uint8_t>> m_joined;
    std::uint32_t m_areas = 0;
    // The run time's blocks live above every image, one region each.
    Ref m_nextBlock = 0x20000000;
};

} // namespace frt
