#include "frt/image/MappedImage.h"

#include <algorithm>

namespace frt::pe {

namespace {

constexpr std::uint32_t baseAlignment = 0x10000;

void storeU32(std::span<std::uint8_t> memory, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        memory[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t regionSize(std::uint32_t rva, std::uint32_t size, std::uint32_t alignment, std::uint32_t imageSize)
{
    std::uint64_t end = (std::uint64_t { rva } + size + alignment - 1) / alignment * alignment;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, imageSize) - rva);
}

} // namespace

bool MappedImage::contains(std::uint32_t address, std::uint32_t size) const
{
    return address >= m_base && address - m_base <= m_memory.size() && size <= m_memory.size() - (address - m_base);
}

const Region* MappedImage::regionAt(std::uint32_t address, std::uint32_t size) const
{
    if (!contains(address, size))
        return nullptr;
    const std::uint32_t rva = address - m_base;
    for (const Region& region : m_regions) {
        if (rva >= region.rva && rva - region.rva <= region.size && size <= region.size - (rva - region.rva))
            return &region;
    }
    return nullptr;
}

Result<Bytes> MappedImage::read(std::uint32_t address, std::uint32_t size) const
{
    const Region* region = regionAt(address, size);
    if (!region)
        return fail("read of " + std::to_string(size) + " bytes at " + hex(address, 8) + " outside the mapped image",
            address);
    if (!region->readable)
        return fail("read at " + hex(address, 8) + " in " + region->name + ", which is not readable", address);
    return Bytes(m_memory).subspan(address - m_base, size);
}

Result<std::uint8_t> MappedImage::read8(std::uint32_t address) const
{
    auto bytes = read(address, 1);
    if (!bytes)
        return bytes.failure();
    return (*bytes)[0];
}

Result<std::uint16_t> MappedImage::read16(std::uint32_t address) const
{
    auto bytes = read(address, 2);
    if (!bytes)
        return bytes.failure();
    return ByteReader(*bytes).u16();
}

Result<std::uint32_t> MappedImage::read32(std::uint32_t address) const
{
    auto bytes = read(address, 4);
    if (!bytes)
        return bytes.failure();
    return ByteReader(*bytes).u32();
}

Result<void> MappedImage::write32(std::uint32_t address, std::uint32_t value)
{
    const Region* region = regionAt(address, 4);
    if (!region)
        return fail("write at " + hex(address, 8) + " outside the mapped image", address);
    if (!region->writable)
        return fail("write at " + hex(address, 8) + " in " + region->name + ", which is read-only", address);
    storeU32(m_memory, address - m_base, value);
    return {};
}

Result<MappedImage> mapImage(const PeImage& image, std::uint32_t base)
{
    if (base == 0 || base % baseAlignment != 0)
        return fail("image base " + hex(base, 8) + " is not a non-zero multiple of 64 KiB", base);
    if (image.sizeOfImage() > UINT32_MAX - base + 1ull)
        return fail("image of " + hex(image.sizeOfImage()) + " bytes does not fit below 4 GiB at " + hex(base, 8), base);
    auto relocations = base != image.imageBase() ? image.baseRelocations() : Result<std::vector<std::uint32_t>>(std::vector<std::uint32_t> {});
    if (!relocations)
        return relocations.failure();

    MappedImage mapped;
    mapped.m_base = base;
    mapped.m_imageBase = image.imageBase();
    mapped.m_memory.assign(image.sizeOfImage(), 0);
    const std::uint32_t alignment = image.sectionAlignment();

    Bytes headers = image.file().first(image.sizeOfHeaders());
    std::ranges::copy(headers, mapped.m_memory.begin());
    mapped.m_regions.push_back(
        Region { "headers", 0, regionSize(0, image.sizeOfHeaders(), alignment, image.sizeOfImage()), true, false, false });

    for (const Section& s : image.sections()) {
        if (s.fileBackedSize() != 0) {
            Bytes raw = image.file().subspan(s.rawOffset, s.fileBackedSize());
            std::ranges::copy(raw, mapped.m_memory.begin() + s.rva);
        }
        mapped.m_regions.push_back(Region { s.name, s.rva, regionSize(s.rva, s.mappedSize(), alignment, image.sizeOfImage()),
            s.readable(), s.writable(), s.executable() });
    }

    // Relocations move words wherever they lie, the read-only sections too:
    // the loader writes before any right applies.
    const std::uint32_t delta = base - image.imageBase();
    for (std::uint32_t rva : *relocations) {
        const std::uint32_t word = ByteReader(Bytes(mapped.m_memory).subspan(rva, 4)).u32();
        storeU32(mapped.m_memory, rva, word + delta);
    }
    return mapped;
}

} // namespace frt::pe
