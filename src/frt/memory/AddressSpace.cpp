/*
 * Keeps the mapped regions in one list, sorted and disjoint, so a binary search finds the only
 * region that can hold an address. Mapping an image and allocating a block both add to that list
 * through the same overlap check. Reads of several bytes may run on from one region into the next
 * of the same area, while a write must fit in a single region.
 */
#include "frt/memory/AddressSpace.h"

#include "frt/base/Assert.h"
#include "frt/base/ByteWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace frt {

// As the list is sorted and disjoint, only the two neighbours of the new start can overlap the new
// region.
Result<void> AddressSpace::insert(Region region)
{
    auto after = std::upper_bound(m_regions.begin(), m_regions.end(), region.start,
        [](Ref start, const Region& other) { return start < other.start; });
    // Comparing distances avoids an end address that could wrap. A region at 0x1000 of size 0x2000
    // may touch one at 0x3000: the distance 0x2000 is not below the size.
    if (after != m_regions.end() && after->start - region.start < region.size)
        return fail("region " + region.name + " overlaps region " + after->name, atAddress(region.start));
    if (after != m_regions.begin()) {
        const Region& before = *std::prev(after);
        // A region with the same start is found here, at distance 0, because upper_bound steps
        // past equal starts.
        if (region.start - before.start < before.size)
            return fail("region " + region.name + " overlaps region " + before.name, atAddress(region.start));
    }
    m_regions.insert(after, std::move(region));
    return {};
}

Result<void> AddressSpace::map(pe::MappedImage image)
{
    const Ref base = image.base();
    // The 64-bit 1 keeps the count of bytes from the base to the end right even for base 0, where
    // it is 0x100000000.
    if (image.size() > UINT32_MAX - base + 1ull)
        return fail("an image of " + hex(image.size()) + " bytes runs past the end of the address space", atAddress(base));
    // Fetched before takeStretches, which consumes the image.
    const std::vector<pe::Region> sections = image.regions();
    // Each section gets an area number of its own, which its stretches share, so reads can cross
    // stretches but not sections.
    const std::uint32_t firstArea = m_areas;
    m_areas += static_cast<std::uint32_t>(sections.size());
    for (pe::Stretch& stretch : std::move(image).takeStretches()) {
        const pe::Region& section = sections.at(stretch.region);
        Region region { section.name, base + stretch.rva, stretch.size(), false,
            firstArea + static_cast<std::uint32_t>(stretch.region), stretch.inPlace.data(), nullptr };
        if (stretch.isOwn()) {
            // The data pointer is taken after the move into the block; moving the unique_ptr later
            // leaves the bytes where they are.
            auto block = std::make_unique<std::vector<std::uint8_t>>(std::move(stretch.own));
            region.data = block->data();
            region.writable = section.writable;
            // A stretch with its own memory still refuses writes when its section is read-only.
            region.writableData = section.writable ? block->data() : nullptr;
            m_blocks.push_back(std::move(block));
        }
        if (auto inserted = insert(std::move(region)); !inserted)
            return inserted;
    }
    return {};
}

Ref AddressSpace::allocate(std::uint32_t size, std::uint32_t alignment, std::string name)
{
    // Rounds up to the alignment, which must not be 0. After 20 bytes at 0x20000000 the next free
    // address is 0x2000001C, and alignment 16 gives 0x20000020.
    Ref start = (m_nextBlock + alignment - 1) / alignment * alignment;
    m_nextBlock = start + size + 8; // a gap between blocks, so no block ends where another starts
    auto block = std::make_unique<std::vector<std::uint8_t>>(size, 0);
    Result<void> inserted = insert(Region { std::move(name), start, size, true, m_areas++, block->data(), block->data() });
    FRT_ASSERT(inserted, "the run time's blocks lie above every image and apart from each other");
    m_blocks.push_back(std::move(block));
    return start;
}

const AddressSpace::Region* AddressSpace::find(Ref address, std::uint32_t length) const
{
    auto after = std::upper_bound(m_regions.begin(), m_regions.end(), address,
        [](Ref at, const Region& region) { return at < region.start; });
    // Every region starts above the address, so none can hold it.
    if (after == m_regions.begin())
        return nullptr;
    const Region& region = *std::prev(after);
    return region.contains(address, length) ? &region : nullptr;
}

template<typename Each>
bool AddressSpace::walk(Ref address, std::uint32_t length, Each each) const
{
    const Region* region = find(address, 1);
    // The sum is taken in 64 bits so that a range past the end of the address space is refused
    // instead of wrapping to 0. A length of 0 succeeds at a mapped address without calling `each`.
    if (!region || std::uint64_t { address } + length > 0x100000000ull)
        return false;
    while (length != 0) {
        const std::uint32_t offset = address - region->start;
        const std::uint32_t part = std::min(length, region->size - offset);
        each(Bytes(region->data + offset, part));
        length -= part;
        address += part;
        // Leaves before the next look-up, as a range may end on the last byte of its region with
        // nothing mapped behind it.
        if (length == 0)
            break;
        const Region* next = find(address, 1);
        // The parts before this point have already gone to `each`, so callers must not rely on
        // them when the result is false.
        if (!next || next->area != region->area)
            return false;
        region = next;
    }
    return true;
}

bool AddressSpace::contains(Ref address, std::uint32_t length) const
{
    return walk(address, length, [](Bytes) {});
}

bool AddressSpace::copy(Ref address, std::span<std::uint8_t> out) const
{
    std::size_t at = 0;
    return walk(address, static_cast<std::uint32_t>(out.size()), [&](Bytes part) {
        std::memcpy(out.data() + at, part.data(), part.size());
        at += part.size();
    });
}

Result<Bytes> AddressSpace::view(Ref address, std::uint32_t length) const
{
    if (const Region* region = find(address, length))
        return Bytes(region->data + (address - region->start), length);
    auto joined = m_joined.find({ address, length });
    if (joined == m_joined.end()) {
        // Checked before the copy is made: a length read from a damaged image may be anything.
        if (!contains(address, length))
            return fail(std::to_string(length) + " bytes at this address lie outside every mapped region", atAddress(address));
        std::vector<std::uint8_t> bytes(length);
        copy(address, bytes);
        // Map nodes do not move, so views handed out earlier stay valid as more joined copies are
        // added.
        joined = m_joined.emplace(std::pair { address, length }, std::move(bytes)).first;
    }
    return Bytes(joined->second);
}

Result<std::uint32_t> AddressSpace::read32(Ref address) const
{
    std::array<std::uint8_t, 4> bytes {};
    if (!copy(address, bytes))
        return fail("4 bytes at this address lie outside every mapped region", atAddress(address));
    return ByteReader(bytes).u32();
}

Result<std::uint16_t> AddressSpace::read16(Ref address) const
{
    std::array<std::uint8_t, 2> bytes {};
    if (!copy(address, bytes))
        return fail("2 bytes at this address lie outside every mapped region", atAddress(address));
    return ByteReader(bytes).u16();
}

Result<std::uint8_t> AddressSpace::read8(Ref address) const
{
    // One byte cannot cross a region boundary, so no walk is needed.
    const Region* region = find(address, 1);
    if (!region)
        return fail("1 bytes at this address lie outside every mapped region", atAddress(address));
    return region->data[address - region->start];
}

Result<void> AddressSpace::write32(Ref address, std::uint32_t value)
{
    // All four bytes must lie in one region; unlike read32, this does not continue into the next.
    const Region* region = find(address, 4);
    if (!region)
        return fail("write outside every mapped region", atAddress(address));
    if (!region->writable)
        return fail("write to the read-only region " + region->name, atAddress(address));
    storeU32(std::span<std::uint8_t, 4>(region->writableData + (address - region->start), 4), value);
    return {};
}

Result<std::string> AddressSpace::readText(Ref address, std::uint32_t limit) const
{
    if (!find(address, 1))
        return fail("text outside every mapped region", atAddress(address));
    std::string text;
    bool ended = false;
    // The extra byte leaves room for the NUL behind a text of exactly `limit` bytes. The cut at
    // the end of the address space keeps walk from refusing the range outright.
    const auto span = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t { limit } + 1, 0x100000000ull - address));
    // The result of walk is ignored: a text may end properly just before unmapped memory, so only
    // a NUL seen on the way counts.
    walk(address, span, [&](Bytes part) {
        for (std::uint8_t c : part) {
            // Returning here leaves only the current part; `ended` makes the later parts do
            // nothing.
            if (ended || c == '\0') {
                ended = true;
                return;
            }
            text.push_back(static_cast<char>(c));
        }
    });
    if (ended)
        return text;
    return fail("text without a terminating NUL", atAddress(address));
}

} // namespace frt
