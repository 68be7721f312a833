#pragma once

#include "frt/base/Record.h"

#include <cstddef>
#include <cstdint>

namespace frt {

// The resource section's structures: directory tables with their entries,
// data entries, and the icon group. Each record is its layout (frt/base/Record.h),
// read by the run time's reader and written by the section's writer.
namespace ResourceLayout {

// A directory table, followed by its named entries, then its id entries.
struct DirectoryTable {
    std::uint32_t characteristics = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::uint16_t namedEntries = 0;
    std::uint16_t idEntries = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.characteristics);
        field(self.timeDateStamp);
        field(self.majorVersion);
        field(self.minorVersion);
        field(self.namedEntries);
        field(self.idEntries);
    }
};

// A directory entry: a number (or, with the high bit, a name string) and
// the offset from the section's start of a subtable (high bit set) or of a
// data entry (high bit clear).
struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t offsetToData = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.name);
        field(self.offsetToData);
    }
};
inline constexpr std::uint32_t nameIsStringFlag = 0x80000000;
inline constexpr std::uint32_t subtableFlag = 0x80000000;

// A data entry: where the data is (an address relative to the image base) and its size.
struct DataEntry {
    std::uint32_t offsetToData = 0;
    std::uint32_t size = 0;
    std::uint32_t codePage = 0;
    std::uint32_t reserved = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.offsetToData);
        field(self.size);
        field(self.codePage);
        field(self.reserved);
    }
};

inline constexpr std::size_t tableSize = recordSize<DirectoryTable>();
inline constexpr std::size_t entrySize = recordSize<DirectoryEntry>();
inline constexpr std::size_t dataEntrySize = recordSize<DataEntry>();
static_assert(tableSize == 16 && entrySize == 8 && dataEntrySize == 16);

// The fixed values of every table and data entry.
inline constexpr std::uint32_t timeDateStamp = 0x37982FA5; // one second before the COFF header's
inline constexpr std::uint16_t majorVersion = 16;
inline constexpr std::uint32_t codePage = 1200;

// Resource types, names and languages.
inline constexpr std::uint16_t typeIcon = 3;
inline constexpr std::uint16_t typeIconGroup = 14;
inline constexpr std::uint16_t typeVersion = 16;
inline constexpr std::uint16_t iconGroupName = 1;
inline constexpr std::uint16_t versionName = 1;
inline constexpr std::uint16_t firstIconName = 30001; // then 30002, 30003
inline constexpr std::uint16_t languageNeutral = 0;
inline constexpr std::uint16_t languageUsEnglish = 1033;

// The section's layout, offsets from its start. The version block's length
// L moves everything after it; the icon images follow in the order 30003,
// 30002, 30001.
inline constexpr std::size_t iconCount = 3;
inline constexpr std::size_t oneEntryTableSize = tableSize + entrySize;
inline constexpr std::size_t rootTable = 0; // types 3, 14, 16
inline constexpr std::size_t versionTypeTable = rootTable + tableSize + 3 * entrySize;
inline constexpr std::size_t iconGroupTypeTable = versionTypeTable + oneEntryTableSize;
inline constexpr std::size_t iconTypeTable = iconGroupTypeTable + oneEntryTableSize; // names 30001, 30002, 30003
inline constexpr std::size_t versionLanguageTable = iconTypeTable + tableSize + iconCount * entrySize;
inline constexpr std::size_t iconGroupLanguageTable = versionLanguageTable + oneEntryTableSize;
inline constexpr std::size_t iconLanguageTables = iconGroupLanguageTable + oneEntryTableSize; // 30003, 30002, 30001
inline constexpr std::size_t dataEntries = iconLanguageTables + iconCount * oneEntryTableSize; // version, group, icons 30003, 30002, 30001
inline constexpr std::size_t zeroFill = dataEntries + (2 + iconCount) * dataEntrySize;
inline constexpr std::size_t versionBlock = 336;
static_assert(versionTypeTable == 40 && iconGroupTypeTable == 64 && iconTypeTable == 88 && versionLanguageTable == 128
    && iconGroupLanguageTable == 152 && iconLanguageTables == 176 && dataEntries == 248 && zeroFill == 328);

// The icon group: GRPICONDIR, then one GRPICONDIRENTRY per image.
struct IconGroupHeader {
    std::uint16_t reserved = 0;
    std::uint16_t type = 0;
    std::uint16_t count = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.reserved);
        field(self.type);
        field(self.count);
    }
};
inline constexpr std::uint16_t groupTypeIcon = 1;

struct IconGroupEntry {
    std::uint8_t width = 0; // 0 stands for 256
    std::uint8_t height = 0;
    std::uint8_t colourCount = 0;
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t bytesInRes = 0;
    std::uint16_t id = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.width);
        field(self.height);
        field(self.colourCount);
        field(self.reserved);
        field(self.planes);
        field(self.bitCount);
        field(self.bytesInRes);
        field(self.id);
    }
};

inline constexpr std::size_t groupHeaderSize = recordSize<IconGroupHeader>();
inline constexpr std::size_t groupEntrySize = recordSize<IconGroupEntry>();
static_assert(groupHeaderSize == 6 && groupEntrySize == 14);

} // namespace ResourceLayout

} // namespace frt
