#pragma once

#include "frt/base/Assert.h"
#include "frt/base/ByteReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace frt {

// A little-endian writer that appends to a growing buffer. Fields that are
// known only later (lengths, references) are written as placeholders and
// patched in place.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { m_bytes.reserve(reserve); }

    void u8(std::uint8_t value) { m_bytes.push_back(value); }
    void u16(std::uint16_t value) { putLittleEndian(value, 2); }
    void u32(std::uint32_t value) { putLittleEndian(value, 4); }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void bytes(Bytes data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void text(std::string_view data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void zeros(std::size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }
    void fill(std::size_t count, std::uint8_t value) { m_bytes.resize(m_bytes.size() + count, value); }

    // Zero bytes up to the next multiple of `alignment` (a power of two or any positive value).
    void alignTo(std::size_t alignment)
    {
        std::size_t rest = m_bytes.size() % alignment;
        if (rest != 0)
            zeros(alignment - rest);
    }

    void patchU16(std::size_t offset, std::uint16_t value) { patchLittleEndian(offset, value, 2); }
    void patchU32(std::size_t offset, std::uint32_t value) { patchLittleEndian(offset, value, 4); }
    void patchU8(std::size_t offset, std::uint8_t value) { patchLittleEndian(offset, value, 1); }
    void patchBytes(std::size_t offset, Bytes data)
    {
        FRT_ASSERT(offset <= m_bytes.size() && m_bytes.size() - offset >= data.size(), "patch outside the written bytes");
        std::copy(data.begin(), data.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& data() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    void putLittleEndian(std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    // Patching a field that was never written is a programming error of the writer.
    void patchLittleEndian(std::size_t offset, std::uint32_t value, std::size_t width)
    {
        FRT_ASSERT(offset <= m_bytes.size() && m_bytes.size() - offset >= width, "patch outside the written bytes");
        for (std::size_t i = 0; i < width; ++i)
            m_bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    std::vector<std::uint8_t> m_bytes;
};

// Stores a little-endian word into four bytes of memory in place, where no
// stream is written (a word of the address space).
inline void storeU32(std::span<std::uint8_t, 4> at, std::uint32_t value)
{
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace frt
