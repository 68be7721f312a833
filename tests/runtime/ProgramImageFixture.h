#pragma once

#include "frt/image/PeImage.h"
#include "frt/startup/ProgramImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace testing_support {

// The program image as the build wrote it.
inline const std::vector<std::uint8_t>& programImage()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(ZUDEZUZ_IMAGE_PATH, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The file offset of an address of the image mapped at its preferred base.
inline std::size_t fileOffsetOf(const std::vector<std::uint8_t>& file, frt::Ref address)
{
    auto image = frt::pe::PeImage::parse(file);
    if (!image)
        throw std::runtime_error(image.error().message());
    std::uint32_t rva = address - image->imageBase();
    for (const frt::pe::Section& section : image->sections())
        if (rva >= section.rva && rva < section.rva + section.rawSize)
            return section.rawOffset + (rva - section.rva);
    throw std::runtime_error("address not backed by the file");
}

inline void patch32(std::vector<std::uint8_t>& file, frt::Ref address, std::uint32_t value)
{
    std::size_t at = fileOffsetOf(file, address);
    for (int i = 0; i < 4; ++i)
        file.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

inline frt::LoadedProgram loadOrFail(const std::vector<std::uint8_t>& file, frt::Ref base = 0)
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(file, base);
    if (!program)
        throw std::runtime_error(program.error().message());
    return std::move(*program);
}

} // namespace testing_support
