#pragma once

// A fixed-size little-endian record, described once as a type: a struct of
// integer fields (and fixed runs of bytes) whose static `fields(self, field)` calls `field(member)` for
// each field in stored order, with no gaps. Reading, writing, the record's
// size and each field's offset all follow from that one list, so a reader and
// a writer cannot disagree on the order, and no struct is cast over bytes.
//
//     struct DataEntry {
//         std::uint32_t rva = 0;
//         std::uint32_t size = 0;
//         static constexpr void fields(auto& self, auto&& field) { field(self.rva); field(self.size); }
//     };
//     static_assert(recordSize<DataEntry>() == 8);

#include "frt/base/ByteReader.h"
#include "frt/base/ByteWriter.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace frt {

template<typename T>
inline constexpr bool isByteArray = false;
template<std::size_t N>
inline constexpr bool isByteArray<std::array<std::uint8_t, N>> = true;

// A field is a little-endian integer or a run of bytes kept in order (a name of fixed size).
template<typename T>
concept RecordField = std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t>
    || std::same_as<T, std::uint32_t> || std::same_as<T, std::int32_t> || isByteArray<T>;

template<RecordField Field>
constexpr std::size_t storedSize()
{
    if constexpr (isByteArray<Field>)
        return std::tuple_size_v<Field>;
    else
        return sizeof(Field);
}

template<typename Record>
constexpr std::size_t recordSize()
{
    Record record {};
    std::size_t size = 0;
    Record::fields(record, [&]<RecordField Field>(Field&) { size += storedSize<Field>(); });
    return size;
}

// The offset of `member` from the record's first byte.
template<typename Record, RecordField Member>
constexpr std::size_t fieldOffset(Member Record::*member)
{
    Record record {};
    std::size_t offset = 0;
    bool found = false;
    Record::fields(record, [&]<RecordField Field>(Field& field) {
        if constexpr (std::same_as<Field, Member>)
            found = found || &field == &(record.*member);
        if (!found)
            offset += storedSize<Field>();
    });
    return offset;
}

// Reads the record's fields in order; a short input is the reader's first failure, checked by the caller.
template<typename Record>
Record readRecord(ByteReader& in)
{
    Record record {};
    Record::fields(record, [&]<RecordField Field>(Field& field) {
        if constexpr (isByteArray<Field>) {
            Bytes bytes = in.bytes(field.size());
            std::copy(bytes.begin(), bytes.end(), field.begin());
        } else if constexpr (sizeof(Field) == 1)
            field = in.u8();
        else if constexpr (sizeof(Field) == 2)
            field = in.u16();
        else
            field = static_cast<Field>(in.u32());
    });
    return record;
}

template<typename Record>
void writeRecord(ByteWriter& out, const Record& record)
{
    Record::fields(record, [&]<RecordField Field>(const Field& field) {
        if constexpr (isByteArray<Field>)
            out.bytes(field);
        else if constexpr (sizeof(Field) == 1)
            out.u8(field);
        else if constexpr (sizeof(Field) == 2)
            out.u16(field);
        else
            out.u32(static_cast<std::uint32_t>(field));
    });
}

} // namespace frt
