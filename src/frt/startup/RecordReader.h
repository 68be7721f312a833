#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Guid.h"
#include "frt/memory/AddressSpace.h"
#include "frt/records/RecordLayout.h"
#include "frt/startup/RecordMap.h"

#include <span>
#include <string>

namespace frt {

// Reads the fields of one record in the address space by their offsets.
// The whole record is bounds-checked once; errors carry addresses, and the
// first one is kept, so a record is read straight through and checked once.
// Every reference field it reads is noted in the record map.
class RecordReader {
public:
    RecordReader(const AddressSpace& memory, RecordMap& map, Ref address, std::uint32_t size, std::string what)
        : m_map(map)
        , m_address(address)
        , m_what(std::move(what))
        , m_reader(Bytes {}, address)
    {
        Result<Bytes> bytes = memory.view(address, size);
        if (bytes)
            m_reader = ByteReader(*bytes, address);
        else
            m_reader.failAt(m_what + " of " + std::to_string(size) + " bytes at " + hex(address)
                    + " lies outside the image",
                address);
    }

    std::uint32_t u32(std::uint32_t offset) { return at(offset).u32(); }
    std::uint16_t u16(std::uint32_t offset) { return at(offset).u16(); }
    std::uint8_t u8(std::uint32_t offset) { return at(offset).u8(); }
    Bytes bytes(std::uint32_t offset, std::uint32_t count) { return at(offset).bytes(count); }
    Guid guid(std::uint32_t offset) { return Guid::read(at(offset)); }
    // A reference field: its address is noted as one that needs a relocation entry.
    Ref reference(std::uint32_t offset)
    {
        m_map.references.push_back(m_address + offset);
        return u32(offset);
    }

    // A field that holds a reference or 0; only a reference needs a relocation entry.
    Ref referenceOrZero(std::uint32_t offset)
    {
        Ref value = u32(offset);
        if (value != 0)
            m_map.references.push_back(m_address + offset);
        return value;
    }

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
        T actual = 0;
        if constexpr (sizeof(T) == 2)
            actual = u16(field.offset);
        else
            actual = u32(field.offset);
        expect(field.offset, actual, field.value, field.name ? std::string(field.name) : "word at " + hex(field.offset, 2));
    }
    // A reference that must designate `expected` (`target` names it).
    void expectReference(std::uint32_t offset, Ref expected, const std::string& target)
    {
        expect(offset, reference(offset), expected, "reference to " + target);
    }
    void expectZeros(std::span<const records::ZeroBytes> ranges)
    {
        for (const records::ZeroBytes& range : ranges) {
            Bytes zeros = bytes(range.offset, range.size);
            for (std::uint32_t i = 0; ok() && i < zeros.size(); ++i)
                if (zeros[i] != 0)
                    m_reader.failAt(m_what + ": byte " + hex(range.offset + i) + " is " + hex(zeros[i], 2)
                            + ", expected 0 (bytes " + hex(range.offset) + " to "
                            + hex(range.offset + range.size - 1) + " are zero)",
                        m_address + range.offset + i);
        }
    }
    void failAt(std::uint32_t offset, const std::string& rule) { m_reader.failAt(m_what + ": " + rule, m_address + offset); }

    bool ok() const { return m_reader.ok(); }
    // The first broken rule, at its address.
    Result<void> status() const
    {
        if (m_reader.ok())
            return {};
        return fail(m_reader.error()->what, atAddress(static_cast<Ref>(m_reader.error()->offset)));
    }
    Ref address() const { return m_address; }
    const std::string& what() const { return m_what; }

private:
    ByteReader& at(std::uint32_t offset)
    {
        m_reader.seek(offset);
        return m_reader;
    }

    RecordMap& m_map;
    Ref m_address;
    std::string m_what;
    ByteReader m_reader;
};

} // namespace frt
