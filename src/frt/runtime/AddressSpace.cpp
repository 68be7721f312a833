/*
 * Keeps a list of regions, each with a start, a size, a writable flag and its own bytes, and
 * answers 32-bit addresses from them. Regions come from map(), at an address the caller picks, or
 * from allocate(), which picks the next one itself. Reads go through view() and writes through
 * findMutable(), and both rest on find(). An access that find() cannot place comes back as a
 * failure carrying the address.
 */
#include "frt/runtime/AddressSpace.h"

namespace frt {

Result<Ref> AddressSpace::map(std::string name, Ref start, std::vector<std::uint8_t> bytes, bool writable)
{
    // Subtracting on this side avoids a wrapped sum, and makes start + size below fit in 32 bits.
    if (bytes.size() > UINT32_MAX - start)
        return fail("region " + name + " runs past the end of the address space", start);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (const Region& region : m_regions) {
        // Touching regions are allowed: next to a region at 0x1000 of size 0x100, a start of
        // 0x1100 passes and 0x10FF is refused.
        bool disjoint = start + size <= region.start || region.start + region.size <= start;
        if (!disjoint)
            return fail("region " + name + " overlaps region " + region.name, start);
    }
    m_regions.push_back(Region { std::move(name), start, size, writable, std::move(bytes) });
    return start;
}

Ref AddressSpace::allocate(std::uint32_t size, std::uint32_t alignment, std::string name)
{
    // Rounds up to a multiple of alignment, which must not be zero: 0x1009 with alignment 8
    // becomes 0x1010.
    Ref start = (m_nextBlock + alignment - 1) / alignment * alignment;
    m_nextBlock = start + size + 8; // a gap between blocks, so no block ends where another starts
    m_regions.push_back(Region { std::move(name), start, size, true, std::vector<std::uint8_t>(size, 0) });
    return start;
}

const AddressSpace::Region* AddressSpace::find(Ref address, std::uint32_t length) const
{
    // The whole range must lie in a single region, so an access that runs from one region into a
    // touching one finds nothing.
    for (const Region& region : m_regions)
        if (region.contains(address, length))
            return &region;
    return nullptr;
}

AddressSpace::Region* AddressSpace::findMutable(Ref address, std::uint32_t length)
{
    // Does not look at the writable flag; the caller has to check it before changing bytes.
    return const_cast<Region*>(find(address, length));
}

Result<Bytes> AddressSpace::view(Ref address, std::uint32_t length) const
{
    const Region* region = find(address, length);
    if (!region)
        return fail(std::to_string(length) + " bytes at this address lie outside every mapped region", address);
    return Bytes(region->bytes).subspan(address - region->start, length);
}

Result<std::uint32_t> AddressSpace::read32(Ref address) const
{
    Result<Bytes> bytes = view(address, 4);
    if (!bytes)
        return bytes.failure();
    // The dereference needs no check, as view() has just returned exactly four bytes.
    return *readU32At(*bytes, 0);
}

Result<std::uint16_t> AddressSpace::read16(Ref address) const
{
    Result<Bytes> bytes = view(address, 2);
    if (!bytes)
        return bytes.failure();
    return *readU16At(*bytes, 0);
}

Result<std::uint8_t> AddressSpace::read8(Ref address) const
{
    Result<Bytes> bytes = view(address, 1);
    if (!bytes)
        return bytes.failure();
    return (*bytes)[0];
}

Result<void> AddressSpace::write32(Ref address, std::uint32_t value)
{
    Region* region = findMutable(address, 4);
    if (!region)
        return fail("write outside every mapped region", address);
    if (!region->writable)
        return fail("write to the read-only region " + region->name, address);
    std::size_t at = address - region->start;
    // Stores the lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        region->bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return {};
}

Result<std::string> AddressSpace::readText(Ref address, std::uint32_t limit) const
{
    const Region* region = find(address, 1);
    if (!region)
        return fail("text outside every mapped region", address);
    std::string text;
    for (std::size_t at = address - region->start; at < region->bytes.size(); ++at) {
        char c = static_cast<char>(region->bytes[at]);
        if (c == '\0')
            return text;
        // Tested after the NUL, so limit counts text bytes only: with limit 3, "abc" is returned
        // and "abcd" fails.
        if (text.size() == limit)
            break;
        text.push_back(c);
    }
    return fail("text without a terminating NUL", address);
}

} // namespace frt
