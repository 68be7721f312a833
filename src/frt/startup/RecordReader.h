#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Guid.h"
#include "frt/memory/AddressSpace.h"
#include "frt/records/RecordLayout.h"

#include <string>

namespace frt {

// Reads the fields of one record in the address space by their offsets.
// The whole record is bounds-checked once; errors carry addresses, and the
// first one is kept, so a record is read straight through and checked once.
class RecordReader {
public:
    RecordReader(const AddressSpace& memory, Ref address, std::uint32_t size, std::string what)
        : m_address(address)
        , m_what(std::move(what))
        , m_reader(Bytes {}, address)
    {
        Result<Bytes> bytes = memory.view(address, size);
        if (bytes)
            m_reader = ByteReader(*bytes, address);
        else
            m_reader.failAt(m_what + " of " + std::to_string(size) + " bytes lies outside the image", address);
    }

    std::uint32_t u32(std::uint32_t offset) { return at(offset).u32(); }
    std::uint16_t u16(std::uint32_t offset) { return at(offset).u16(); }
    std::uint8_t u8(std::uint32_t offset) { return at(offset).u8(); }
    Bytes bytes(std::uint32_t offset, std::uint32_t count) { return at(offset).bytes(count); }
    Guid guid(std::uint32_t offset) { return Guid::read(at(offset)); }

    // Requires a field to hold `expected`; records the broken rule otherwise.
    void expect(std::uint32_t offset, std::uint32_t actual, std::uint32_t expected, const std::string& field)
    {
        if (ok() && actual != expected)
            m_reader.failAt(m_what + ": " + field + " is " + hex(actual) + ", expected " + hex(expected),
                m_address + offset);
    }
    template<typename T>
    void expect(const records::FixedField<T>& field)
    {
        T actual = field.value;
        if constexpr (sizeof(T) == 2)
            actual = u16(field.offset);
        else
            actual = u32(field.offset);
        expect(field.offset, actual, field.value, field.name);
    }
    void failAt(std::uint32_t offset, const std::string& rule) { m_reader.failAt(m_what + ": " + rule, m_address + offset); }

    bool ok() const { return m_reader.ok(); }
    Result<void> status() const { return m_reader.status(); }
    Ref address() const { return m_address; }

private:
    ByteReader& at(std::uint32_t offset)
    {
        m_reader.seek(offset);
        return m_reader;
    }

    Ref m_address;
    std::string m_what;
    ByteReader m_reader;
};

} // namespace frt
