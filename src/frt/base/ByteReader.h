#pragma once

#include "frt/base/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace frt {

using Bytes = std::span<const std::uint8_t>;

// A little-endian cursor over a span of bytes. Every read is bounds-checked.
// The first failure is kept: later reads return zeros and do not move, so a
// record can be read straight through and checked once at the end.
// Offsets in errors are `base + position`, so a reader over a sub-view still
// reports offsets of the whole input; a base given as a Position also says
// what its errors' positions count (a relative address, an address).
class ByteReader {
public:
    explicit ByteReader(Bytes bytes, std::uint64_t base = 0)
        : m_bytes(bytes)
        , m_base(base)
    {
    }
    ByteReader(Bytes bytes, Position base)
        : m_bytes(bytes)
        , m_base(base.value)
        , m_kind(base.kind)
    {
    }

    std::uint8_t u8() { return readLittleEndian<std::uint8_t>(); }
    std::uint16_t u16() { return readLittleEndian<std::uint16_t>(); }
    std::uint32_t u32() { return readLittleEndian<std::uint32_t>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // A view of the next `count` bytes, or an empty view on failure.
    Bytes bytes(std::size_t count)
    {
        if (!require(count))
            return {};
        Bytes view = m_bytes.subspan(m_position, count);
        m_position += count;
        return view;
    }

    std::string_view text(std::size_t count)
    {
        Bytes view = bytes(count);
        return { reinterpret_cast<const char*>(view.data()), view.size() };
    }

    void skip(std::size_t count) { (void)bytes(count); }

    // Moves to an absolute position within the span; past the end is a failure.
    void seek(std::size_t position)
    {
        if (m_error)
            return;
        if (position > m_bytes.size()) {
            setError("position " + std::to_string(m_base + position) + " lies past the end of the input at "
                    + std::to_string(m_base + m_bytes.size()),
                m_base + m_bytes.size());
            return;
        }
        m_position = position;
    }

    std::size_t position() const { return m_position; }
    std::uint64_t offset() const { return m_base + m_position; }
    // Where the next byte stands, with the kind of the reader's positions.
    Position at() const { return { m_kind, offset() }; }
    Position at(std::uint64_t position) const { return { m_kind, m_base + position }; }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t remaining() const { return m_bytes.size() - m_position; }
    bool atEnd() const { return m_position == m_bytes.size(); }

    bool ok() const { return !m_error.has_value(); }
    const std::optional<Error>& error() const { return m_error; }

    // Records a broken rule at the current offset, unless a failure came first.
    void fail(std::string what) { setError(std::move(what), offset()); }
    void failAt(std::string what, std::uint64_t at) { setError(std::move(what), at); }

    // The first failure as an error value, or success.
    Result<void> status() const
    {
        if (m_error)
            return Failure { *m_error };
        return {};
    }

private:
    bool require(std::size_t count)
    {
        if (m_error)
            return false;
        if (count > m_bytes.size() - m_position) {
            setError("unexpected end of input: " + std::to_string(count) + " bytes needed, "
                    + std::to_string(m_bytes.size() - m_position) + " left",
                offset());
            return false;
        }
        return true;
    }

    template<typename T>
    T readLittleEndian()
    {
        if (!require(sizeof(T)))
            return 0;
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>(value | static_cast<T>(static_cast<T>(m_bytes[m_position + i]) << (8 * i)));
        m_position += sizeof(T);
        return value;
    }

    void setError(std::string what, std::uint64_t at)
    {
        if (!m_error)
            m_error = Error { std::move(what), at, m_kind };
    }

    Bytes m_bytes;
    std::uint64_t m_base = 0;
    PositionKind m_kind = PositionKind::FileOffset;
    std::size_t m_position = 0;
    std::optional<Error> m_error;
};

// One little-endian field at a fixed offset, for one-off reads; read
// through a ByteReader like every other field.
inline std::optional<std::uint32_t> readU32At(Bytes bytes, std::size_t offset)
{
    ByteReader reader(bytes);
    reader.seek(offset);
    const std::uint32_t value = reader.u32();
    return reader.ok() ? std::optional(value) : std::nullopt;
}

inline std::optional<std::uint16_t> readU16At(Bytes bytes, std::size_t offset)
{
    ByteReader reader(bytes);
    reader.seek(offset);
    const std::uint16_t value = reader.u16();
    return reader.ok() ? std::optional(value) : std::nullopt;
}

} // namespace frt
