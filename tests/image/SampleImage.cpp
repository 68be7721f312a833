#include "SampleImage.h"

#include "frt/base/ByteWriter.h"
#include "frt/image/BaseRelocations.h"

#include <algorithm>
#include <stdexcept>

namespace frt::pe::testing {

namespace {

template<typename T>
T orThrow(Result<T> result)
{
    if (!result)
        throw std::runtime_error(result.error().message());
    return std::move(result).value();
}

void store32(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t value)
{
    for (std::uint32_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Filler that no byte value dominates, as public tools flag files that are
// mostly one byte.
std::vector<std::uint8_t> filler(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 0x2545F491;
    for (std::uint8_t& b : bytes) {
        state = state * 1664525 + 1013904223;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

} // namespace

SampleImage makeSampleImage()
{
    const ImportBuilder importBuilder("FORMSRT.DLL", { "frtMain", "frtExceptHandler", "frtStrCmp" });
    // The code spans three pages, so that the relocations need three blocks.
    constexpr std::uint32_t importOffset = 0x2040;
    const std::uint32_t codeSize = importOffset + importBuilder.size();
    const std::uint32_t relocSizeBound = 0x40;
    const std::vector<std::uint32_t> virtualSizes { codeSize, sampleDataSize, relocSizeBound };
    const std::vector<std::uint32_t> rvas = layoutSections(virtualSizes);

    SampleImage sample;
    sample.codeRva = rvas[0];
    sample.dataRva = rvas[1];
    sample.relocRva = rvas[2];
    sample.imports = orThrow(importBuilder.build(sample.codeRva + importOffset));
    const std::uint32_t base = defaultImageBase;

    std::vector<std::uint8_t> code = filler(codeSize);
    auto absolute = [&](std::uint32_t offset, std::uint32_t targetRva) {
        store32(code, offset, base + targetRva);
        sample.relocationRvas.push_back(sample.codeRva + offset);
    };
    // Entry: push imm32 (an address in the code); call rel32 into the import jump.
    constexpr std::uint32_t jumpOffset = 0x10;
    code[0] = 0x68;
    absolute(1, sample.codeRva + 0x100);
    code[5] = 0xE8;
    store32(code, 6, jumpOffset - 10);
    // The import jump: jmp dword [slot].
    code[jumpOffset] = 0xFF;
    code[jumpOffset + 1] = 0x25;
    absolute(jumpOffset + 2, sample.imports.iatSlotRva("frtMain"));
    // Words into the data section and the code, listed out of order, one at
    // the last place of its page; pages with an odd and an even count.
    absolute(0x0FFC, sample.dataRva + 0x024);
    absolute(0x0200, sample.dataRva);
    absolute(0x1800, sample.codeRva + 0x1234);
    absolute(0x1804, sample.codeRva + codeSize - 4);
    absolute(0x0300, sample.dataRva + sampleDataSize - 4);
    absolute(0x2000, sample.codeRva);
    absolute(0x2004, sample.dataRva + 0x100);
    absolute(0x2008, sample.imports.iatSlotRva("frtStrCmp"));
    std::ranges::copy(sample.imports.bytes, code.begin() + importOffset);

    std::vector<std::uint8_t> relocations = orThrow(buildBaseRelocations(sample.relocationRvas));
    if (relocations.size() > relocSizeBound)
        throw std::logic_error("sample image: relocations outgrew their section");

    ImageDescription& d = sample.description;
    d.imageBase = base;
    d.entryRva = sample.codeRva;
    d.timeDateStamp = sampleTimeDateStamp;
    d.sections = {
        { ".text", rvas[0], codeSize, section::cntCode | section::memExecute | section::memRead, code },
        { ".data", rvas[1], sampleDataSize, section::cntInitializedData | section::memRead | section::memWrite, {} },
        { ".reloc", rvas[2], static_cast<std::uint32_t>(relocations.size()),
            section::cntInitializedData | section::memDiscardable | section::memRead, relocations },
    };
    d.directories[directory::Import] = sample.imports.importDirectory;
    d.directories[directory::Iat] = sample.imports.iat;
    d.directories[directory::BaseRelocation] = { rvas[2], static_cast<std::uint32_t>(relocations.size()) };
    sample.file = orThrow(writeImage(d));
    return sample;
}

} // namespace frt::pe::testing
