#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/image/PeImage.h"

#include <cstdint>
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

// A stretch of a region's memory: the file's own bytes, used in place, or
// memory of its own (a writable section, the zeros past a section's file
// data, the words that the loader writes). A region's stretches follow each
// other without a gap and cover it.
struct Stretch {
    std::size_t region = 0; // index into MappedImage::regions()
    std::uint32_t rva = 0;
    Bytes inPlace;                 // the file's bytes, when `own` is empty
    std::vector<std::uint8_t> own; // memory of its own, otherwise

    bool isOwn() const { return !own.empty(); }
    Bytes bytes() const { return isOwn() ? Bytes(own) : inPlace; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes().size()); }
};

// The image as a loader lays it out at `base`: SizeOfImage bytes, each
// section's file data at its RVA and zeros after it, with the base
// relocations applied. Read-only memory refers to the file's bytes in place,
// so the file must outlive the mapping and whatever keeps its stretches;
// only the writable sections, the zeros and the words that the loader writes
// get memory of their own. (Not whole pages: a page of the code section holds
// import slots and the start of a form's stream, whose bytes should stay one
// view of the file.) The mapping offers no reads: an address space
// that takes its stretches does.
class MappedImage {
public:
    std::uint32_t base() const { return m_base; }
    std::uint32_t size() const { return m_size; }
    std::uint32_t imageBase() const { return m_imageBase; } // the base the file prefers
    const std::vector<Region>& regions() const { return m_regions; }
    const std::vector<Stretch>& stretches() const { return m_stretches; } // in order of RVA
    std::vector<Stretch> takeStretches() && { return std::move(m_stretches); }

    // Writes a word as the loader does before any right applies (a base
    // relocation, an import slot): the word gets memory of its own first,
    // joined to the loader's memory of the word before it.
    Result<void> patch32(std::uint32_t rva, std::uint32_t value);
    // The word at `rva`, as the loader reads it.
    Result<std::uint32_t> word(std::uint32_t rva) const;

private:
    friend Result<MappedImage> mapImage(const PeImage& image, std::uint32_t base);

    // The stretch that holds the byte at `rva`, or the end.
    std::vector<Stretch>::iterator stretchAt(std::uint32_t rva);
    std::vector<Stretch>::const_iterator stretchAt(std::uint32_t rva) const;
    // The byte at `rva` in memory of its own; the file's bytes from `rva` up to
    // `end` (within one stretch) are copied out first.
    std::uint8_t* ownByte(std::uint32_t rva, std::uint32_t end);

    std::uint32_t m_base = 0;
    std::uint32_t m_imageBase = 0;
    std::uint32_t m_size = 0;
    std::vector<Region> m_regions;
    std::vector<Stretch> m_stretches;
};

// Lays `image` out at `base`, a multiple of 64 KiB at which the whole image
// fits below 4 GiB. At another base than the preferred one every HIGHLOW
// relocation moves its word by the difference (modulo 2^32).
Result<MappedImage> mapImage(const PeImage& image, std::uint32_t base);

} // namespace frt::pe
