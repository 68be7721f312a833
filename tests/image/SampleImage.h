#pragma once

#include "frt/image/ImportBuilder.h"
#include "frt/image/PeWriter.h"

#include <cstdint>
#include <vector>

namespace frt::pe::testing {

// A small image made the way the image writer's caller makes one: a code
// section holding an entry, an import jump, absolute words into both
// sections and, at its very end, the import block; a zero data section with
// no raw data; and a `.reloc` section.
struct SampleImage {
    ImageDescription description;
    std::vector<std::uint8_t> file;
    ImportBlock imports;
    std::vector<std::uint32_t> relocationRvas; // in the order they were listed, not sorted
    std::uint32_t codeRva = 0;
    std::uint32_t dataRva = 0;
    std::uint32_t relocRva = 0;
};

inline constexpr std::uint32_t sampleTimeDateStamp = 0x37982FA6;
inline constexpr std::uint32_t sampleDataSize = 4444;

SampleImage makeSampleImage();

} // namespace frt::pe::testing
