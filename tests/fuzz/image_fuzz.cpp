// Feeds arbitrary bytes to the image reader; on a file it accepts, reads
// the imports and the relocations and maps it at another base, checking
// that what the reader returns stays inside the image.

#include "frt/image/MappedImage.h"
#include "frt/memory/AddressSpace.h"
#include "frt/image/PeImage.h"

#include <cstddef>
#include <cstdint>

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace frt::pe;
    auto image = PeImage::parse(frt::Bytes(data, size));
    if (!image)
        return 0;

    std::size_t touched = 0;
    for (const Section& s : image->sections()) {
        require(s.rva + std::uint64_t { s.mappedSize() } <= image->sizeOfImage());
        if (auto bytes = image->bytesAt(s.rva, s.fileBackedSize() < 16 ? s.fileBackedSize() : 16))
            touched += bytes->size();
        if (auto text = image->stringAt(s.rva))
            touched += text->size();
    }

    if (auto imports = image->imports()) {
        for (const Import& i : *imports) {
            require(image->sectionContaining(i.iatSlotRva, 4) != nullptr);
            touched += i.dll.size() + i.function.size();
        }
    }

    auto relocations = image->baseRelocations();
    if (relocations) {
        for (std::uint32_t rva : *relocations)
            require(image->sectionContaining(rva, 4) != nullptr);
    }

    // Mapping allocates the whole image; keep each run small.
    if (image->sizeOfImage() <= 0x01000000) {
        const std::uint32_t base = image->imageBase() != 0x10000000 ? 0x10000000 : 0x20000000;
        auto mapped = mapImage(*image, base);
        require(mapped.has_value() == relocations.has_value());
        if (mapped) {
            require(mapped->size() == image->sizeOfImage());
            for (std::uint32_t rva : *relocations)
                require(rva + 4ull <= mapped->size());
            const std::vector<Region> regions = mapped->regions();
            frt::AddressSpace space;
            if (space.map(std::move(*mapped))) {
                for (const Region& r : regions) {
                    if (r.readable && r.size >= 4)
                        require(space.read32(base + r.rva).has_value());
                }
            }
        }
    }
    return touched == 0x7FFFFFFF; // keeps the reads from being optimised away
}
