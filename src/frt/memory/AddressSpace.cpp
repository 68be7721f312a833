#include "frt/memory/AddressSpace.h"

#include <algorithm>
#include <stdexcept>

namespace frt {

Result<void> AddressSpace::insert(Region region)
{
    auto after = std::upper_bound(m_regions.begin(), m_regions.end(), region.start,
        [](Ref start, const Region& other) { return start < other.start; });
    if (after != m_regions.end() && after->start - region.start < region.size)
        return fail("region " + region.name + " overlaps region " + after->name, region.start);
    if (after != m_regions.begin()) {
        const Region& before = *std::prev(after);
        if (region.start - before.start < before.size)
            return fail("region " + region.name + " overlaps region " + before.name, region.start);
    }
    m_regions.insert(after, std::move(region));
    return {};
}

Result<void> AddressSpace::map(Ref start, std::vector<std::uint8_t> memory, const std::vector<Part>& parts)
{
    if (memory.size() > UINT32_MAX - start)
        return fail("memory runs past the end of the address space", start);
    auto block = std::make_unique<std::vector<std::uint8_t>>(std::move(memory));
    for (const Part& part : parts) {
        if (part.offset > block->size() || part.size > block->size() - part.offset)
            return fail("region " + part.name + " lies outside its memory", start + part.offset);
        if (part.size == 0)
            continue;
        auto inserted = insert(Region { part.name, start + part.offset, part.size, part.writable, block->data() + part.offset });
        if (!inserted)
            return inserted;
    }
    m_blocks.push_back(std::move(block));
    return {};
}

Result<Ref> AddressSpace::map(std::string name, Ref start, std::vector<std::uint8_t> bytes, bool writable)
{
    auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    auto mapped = map(start, std::move(bytes), { Part { std::move(name), 0, size, writable } });
    if (!mapped)
        return mapped.failure();
    return start;
}

Ref AddressSpace::allocate(std::uint32_t size, std::uint32_t alignment, std::string name)
{
    Ref start = (m_nextBlock + alignment - 1) / alignment * alignment;
    m_nextBlock = start + size + 8; // a gap between blocks, so no block ends where another starts
    auto mapped = map(start, std::vector<std::uint8_t>(size, 0), { Part { std::move(name), 0, size, true } });
    if (!mapped)
        throw std::logic_error("the run time's blocks overlap: " + mapped.error().message());
    return start;
}

const AddressSpace::Region* AddressSpace::find(Ref address, std::uint32_t length) const
{
    auto after = std::upper_bound(m_regions.begin(), m_regions.end(), address,
        [](Ref at, const Region& region) { return at < region.start; });
    if (after == m_regions.begin())
        return nullptr;
    const Region& region = *std::prev(after);
    return region.contains(address, length) ? &region : nullptr;
}

Result<Bytes> AddressSpace::view(Ref address, std::uint32_t length) const
{
    const Region* region = find(address, length);
    if (!region)
        return fail(std::to_string(length) + " bytes at this address lie outside every mapped region", address);
    return Bytes(region->data + (address - region->start), length);
}

Result<std::uint32_t> AddressSpace::read32(Ref address) const
{
    Result<Bytes> bytes = view(address, 4);
    if (!bytes)
        return bytes.failure();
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
    const Region* region = find(address, 4);
    if (!region)
        return fail("write outside every mapped region", address);
    if (!region->writable)
        return fail("write to the read-only region " + region->name, address);
    std::uint8_t* at = region->data + (address - region->start);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return {};
}

Result<std::string> AddressSpace::readText(Ref address, std::uint32_t limit) const
{
    const Region* region = find(address, 1);
    if (!region)
        return fail("text outside every mapped region", address);
    std::string text;
    for (std::uint32_t at = address - region->start; at < region->size; ++at) {
        char c = static_cast<char>(region->data[at]);
        if (c == '\0')
            return text;
        if (text.size() == limit)
            break;
        text.push_back(c);
    }
    return fail("text without a terminating NUL", address);
}

} // namespace frt
