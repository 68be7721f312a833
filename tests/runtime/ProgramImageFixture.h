#pragma once

#include "frt/image/PeChecksum.h"
#include "frt/image/PeImage.h"
#include "frt/image/PeLayout.h"
#include "frt/startup/ProgramImage.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Puts the PE checksum right after a change, so that only the change itself can be refused.
inline void fixChecksum(std::vector<std::uint8_t>& file)
{
    namespace pe = frt::pe;
    std::size_t peOffset = file.at(pe::dos::e_lfanew) | file.at(pe::dos::e_lfanew + 1) << 8
        | file.at(pe::dos::e_lfanew + 2) << 16 | static_cast<std::size_t>(file.at(pe::dos::e_lfanew + 3)) << 24;
    std::size_t field = peOffset + pe::signature.size() + pe::coff::size + pe::optional::CheckSum;
    std::uint32_t sum = pe::imageChecksum(file, field);
    for (int i = 0; i < 4; ++i)
        file.at(field + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(sum >> (8 * i));
}

// Replaces the first occurrence of `from` in the file by `to`, of the same length, and puts the checksum right.
inline void replaceBytes(std::vector<std::uint8_t>& file, std::string_view from, std::string_view to)
{
    auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
    if (at == file.end() || from.size() != to.size())
        throw std::runtime_error("no such bytes to replace, or a replacement of another length");
    std::copy(to.begin(), to.end(), at);
    fixChecksum(file);
}

inline frt::LoadedProgram loadOrFail(const std::vector<std::uint8_t>& file, frt::Ref base = 0)
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(file, base);
    if (!program)
        throw std::runtime_error(program.error().message());
    return std::move(*program);
}

// The program image as the build wrote it, loaded once: where things lie, to aim each change.
inline const frt::LoadedProgram& intact()
{
    static const frt::LoadedProgram program = loadOrFail(programImage());
    return program;
}

} // namespace testing_support
