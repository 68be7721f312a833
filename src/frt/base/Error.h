#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

namespace frt {

// How the number of a position is read: a byte offset into the input (a
// file, a stream, a text), a relative address inside an image, or an
// address in the 32-bit address space.
enum class PositionKind : std::uint8_t {
    FileOffset,
    RelativeAddress,
    Address,
};

struct Position {
    PositionKind kind = PositionKind::FileOffset;
    std::uint64_t value = 0;
};

inline Position atFileOffset(std::uint64_t offset) { return { PositionKind::FileOffset, offset }; }
inline Position atRelativeAddress(std::uint32_t rva) { return { PositionKind::RelativeAddress, rva }; }
inline Position atAddress(std::uint32_t address) { return { PositionKind::Address, address }; }

// A failure of a reader or a checker: which rule was broken and where.
// `offset` is the position's number, `kind` says what it counts.
struct Error {
    std::string what;
    std::uint64_t offset = 0;
    PositionKind kind = PositionKind::FileOffset;

    Position position() const { return { kind, offset }; }
    // "what (at file offset 0x1C)", "(at relative address 0x1000)", "(at address 0x401000)".
    std::string message() const;
};

// The failure side of a Result, made by fail(); it converts to any Result<T>.
struct Failure {
    Error error;
};

inline Failure fail(std::string what, Position at)
{
    return Failure { Error { std::move(what), at.value, at.kind } };
}

// A failure at a byte offset into the input.
inline Failure fail(std::string what, std::uint64_t offset)
{
    return fail(std::move(what), atFileOffset(offset));
}

// A value or the error that stopped it. (A small stand-in for std::expected,
// which not every compiler the project builds with offers yet.)
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure.error))
    {
    }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(m_state); }
    // Passes this result's error on to a result of another type.
    Failure failure() const { return Failure { error() }; }

private:
    std::variant<T, Error> m_state;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure)
        : m_error(std::move(failure.error))
        , m_failed(true)
    {
    }

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    const Error& error() const { return m_error; }
    Failure failure() const { return Failure { m_error }; }

private:
    Error m_error;
    bool m_failed = false;
};

std::string hex(std::uint64_t value, int digits = 0);
// Bytes as two hex digits each, separated by spaces: "FF CC 31 00".
std::string hexBytes(std::span<const std::uint8_t> bytes);

} // namespace frt
