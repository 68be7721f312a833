/*
 * Helpers for the image tests that unwrap a Result and read or patch little-endian words in a byte
 * vector.
 */
#pragma once

#include "frt/base/Error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace frt::pe::testing {

template<typename T>
T valueOrFail(Result<T> result)
{
    // EXPECT records the failure with its message but does not stop, and ASSERT needs a void
    // function, so the throw below ends the test.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    if (!result)
        throw std::runtime_error(result.error().message());
    return std::move(result).value();
}

inline std::uint32_t load32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8
        | static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

inline void store32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    // Lowest byte first; at() throws past the end, but bytes before that point are already
    // changed.
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void store16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

} // namespace frt::pe::testing
