#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/image/DataDirectory.h"
#include "frt/image/PeLayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frt::pe {

struct Section {
    std::string name;
    std::uint32_t rva = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t characteristics = 0;
    std::uint32_t headerOffset = 0; // the file offset of its section header

    // The bytes the section takes in memory: its virtual size, or its raw
    // size where the virtual size is 0.
    std::uint32_t mappedSize() const { return virtualSize != 0 ? virtualSize : rawSize; }
    // The part of the mapped bytes that comes from the file; the rest is zero.
    std::uint32_t fileBackedSize() const { return rawSize < mappedSize() ? rawSize : mappedSize(); }
    bool readable() const { return characteristics & section::memRead; }
    bool writable() const { return characteristics & section::memWrite; }
    bool executable() const { return characteristics & section::memExecute; }
};

struct Import {
    std::string dll;
    std::string function;
    std::uint32_t iatSlotRva = 0;

    bool operator==(const Import&) const = default;
};

// A checked view of a 32-bit PE file. parse() checks the headers and the
// section table; the tables behind the data directories are checked when
// they are read. Errors carry file offsets. The PeImage refers to the
// file's bytes, which must outlive it.
class PeImage {
public:
    // Images above this size are refused: the mapper allocates all of it.
    static constexpr std::uint32_t maxImageSize = 0x10000000;
    // More imports than this are refused; a real image has a few dozen.
    static constexpr std::size_t maxImports = 0x10000;

    static Result<PeImage> parse(Bytes file);

    Bytes file() const { return m_file; }
    std::uint32_t imageBase() const { return m_imageBase; }
    std::uint32_t entryRva() const { return m_entryRva; }
    std::uint16_t subsystem() const { return m_subsystem; }
    std::uint16_t fileCharacteristics() const { return m_fileCharacteristics; }
    std::uint32_t timeDateStamp() const { return m_timeDateStamp; }
    std::uint32_t sizeOfImage() const { return m_sizeOfImage; }
    std::uint32_t sizeOfHeaders() const { return m_sizeOfHeaders; }
    std::uint32_t sectionAlignment() const { return m_sectionAlignment; }
    std::uint32_t checksum() const { return m_checksum; }
    // The offset of the CheckSum field, for recomputing the checksum.
    std::size_t checksumOffset() const { return m_checksumOffset; }
    const std::vector<Section>& sections() const { return m_sections; }
    const std::array<DataDirectory, optional::directoryCount>& directories() const { return m_directories; }
    DataDirectory directory(std::size_t index) const { return m_directories.at(index); }

    // Every import by name, in the order of the import directory. Each name
    // lies inside a section's file data and ends with a NUL; each IAT slot
    // lies inside a section.
    Result<std::vector<Import>> imports() const;

    // The RVAs of all HIGHLOW relocations, in the order of the directory.
    // Each block's size is checked against the directory, and each
    // relocated word must lie inside one section.
    Result<std::vector<std::uint32_t>> baseRelocations() const;

    // The section that holds all of [rva, rva + size) in memory, or null.
    const Section* sectionContaining(std::uint32_t rva, std::uint32_t size) const;

    // The file's bytes for [rva, rva + size), which must lie in the file
    // data of one section (or of the headers).
    Result<Bytes> bytesAt(std::uint32_t rva, std::uint32_t size) const;

    // The NUL-terminated 8-bit text at `rva`, inside one section's file data.
    Result<std::string_view> stringAt(std::uint32_t rva) const;

private:
    class Parser;
    PeImage() = default;

    // The file bytes from `rva` to the end of the file data that holds it,
    // and their offset in the file; empty when no file data holds `rva`.
    struct Located {
        Bytes bytes;
        std::uint64_t fileOffset = 0;
    };
    Located locate(std::uint32_t rva) const;
    Result<void> readThunks(const std::string& dll, std::uint32_t namesTable, std::uint32_t addressTable,
        std::vector<Import>& imports) const;

    Bytes m_file;
    std::uint32_t m_imageBase = 0;
    std::uint32_t m_entryRva = 0;
    std::uint16_t m_subsystem = 0;
    std::uint16_t m_fileCharacteristics = 0;
    std::uint32_t m_timeDateStamp = 0;
    std::uint32_t m_sizeOfImage = 0;
    std::uint32_t m_sizeOfHeaders = 0;
    std::uint32_t m_sectionAlignment = 0;
    std::uint32_t m_checksum = 0;
    std::size_t m_checksumOffset = 0;
    std::vector<Section> m_sections;
    std::array<DataDirectory, optional::directoryCount> m_directories {};
};

} // namespace frt::pe
