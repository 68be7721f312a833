#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/image/PeImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace frt::pe {

// A part of the mapped image with its access rights: the headers, or one
// section up to the next multiple of the section alignment.
struct Region {
    std::string name;
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;

    bool operator==(const Region&) const = default;
};

// The image as a loader lays it out at `base`: SizeOfImage bytes, each
// section's file data at its RVA and zeros elsewhere, with the base
// relocations applied. Addresses are 32-bit addresses, base included. The
// accessors check bounds and rights; memory() gives raw access to a caller
// that enforces its own.
class MappedImage {
public:
    std::uint32_t base() const { return m_base; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_memory.size()); }
    std::uint32_t imageBase() const { return m_imageBase; } // the base the file prefers
    std::span<const std::uint8_t> memory() const { return m_memory; }
    std::span<std::uint8_t> memory() { return m_memory; }
    const std::vector<Region>& regions() const { return m_regions; }
    // Hands the memory over, for a caller that keeps it in an address space of its own.
    std::vector<std::uint8_t> takeMemory() && { return std::move(m_memory); }

    bool contains(std::uint32_t address, std::uint32_t size) const;
    // The region that holds all of [address, address + size), or null.
    const Region* regionAt(std::uint32_t address, std::uint32_t size) const;

    // Reads refuse what lies outside every readable region; writes refuse
    // what lies outside every writable one (the code section, the headers).
    Result<Bytes> read(std::uint32_t address, std::uint32_t size) const;
    Result<std::uint8_t> read8(std::uint32_t address) const;
    Result<std::uint16_t> read16(std::uint32_t address) const;
    Result<std::uint32_t> read32(std::uint32_t address) const;
    Result<void> write32(std::uint32_t address, std::uint32_t value);

private:
    friend Result<MappedImage> mapImage(const PeImage& image, std::uint32_t base);

    std::uint32_t m_base = 0;
    std::uint32_t m_imageBase = 0;
    std::vector<std::uint8_t> m_memory;
    std::vector<Region> m_regions;
};

// Lays `image` out at `base`, a multiple of 64 KiB at which the whole image
// fits below 4 GiB. At another base than the preferred one every HIGHLOW
// relocation moves its word by the difference (modulo 2^32).
Result<MappedImage> mapImage(const PeImage& image, std::uint32_t base);

} // namespace frt::pe
