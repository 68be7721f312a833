#pragma once

#include <cstddef>
#include <cstdint>

namespace frt {

// The resource section's structures: directory tables with their entries,
// data entries, and the icon group. Shared by the section's writer and the
// run time's reader.
namespace ResourceLayout {

// A directory table, followed by its named entries, then its id entries.
inline constexpr std::size_t tableCharacteristics = 0;
inline constexpr std::size_t tableTimeDateStamp = 4;
inline constexpr std::size_t tableMajorVersion = 8;
inline constexpr std::size_t tableMinorVersion = 10;
inline constexpr std::size_t tableNamedEntries = 12;
inline constexpr std::size_t tableIdEntries = 14;
inline constexpr std::size_t tableSize = 16;

// A directory entry: a number (or, with the high bit, a name string) and
// the offset from the section's start of a subtable (high bit set) or of a
// data entry (high bit clear).
inline constexpr std::size_t entryName = 0;
inline constexpr std::size_t entryOffset = 4;
inline constexpr std::size_t entrySize = 8;
inline constexpr std::uint32_t nameIsStringFlag = 0x80000000;
inline constexpr std::uint32_t subtableFlag = 0x80000000;

// A data entry: where the data is (an address relative to the image base) and its size.
inline constexpr std::size_t dataOffsetToData = 0;
inline constexpr std::size_t dataSize = 4;
inline constexpr std::size_t dataCodePage = 8;
inline constexpr std::size_t dataReserved = 12;
inline constexpr std::size_t dataEntrySize = 16;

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
inline constexpr std::size_t rootTable = 0; // types 3, 14, 16
inline constexpr std::size_t versionTypeTable = 40;
inline constexpr std::size_t iconGroupTypeTable = 64;
inline constexpr std::size_t iconTypeTable = 88; // names 30001, 30002, 30003
inline constexpr std::size_t versionLanguageTable = 128;
inline constexpr std::size_t iconGroupLanguageTable = 152;
inline constexpr std::size_t iconLanguageTables = 176; // 30003, 30002, 30001, 24 bytes each
inline constexpr std::size_t dataEntries = 248; // version, group, icons 30003, 30002, 30001
inline constexpr std::size_t zeroFill = 328;
inline constexpr std::size_t versionBlock = 336;
inline constexpr std::size_t oneEntryTableSize = tableSize + entrySize;

// The icon group: GRPICONDIR, then one GRPICONDIRENTRY per image.
inline constexpr std::size_t groupReserved = 0;
inline constexpr std::size_t groupType = 2;
inline constexpr std::size_t groupCount = 4;
inline constexpr std::size_t groupHeaderSize = 6;
inline constexpr std::uint16_t groupTypeIcon = 1;
inline constexpr std::size_t groupEntryWidth = 0;
inline constexpr std::size_t groupEntryHeight = 1;
inline constexpr std::size_t groupEntryColourCount = 2;
inline constexpr std::size_t groupEntryReserved = 3;
inline constexpr std::size_t groupEntryPlanes = 4;
inline constexpr std::size_t groupEntryBitCount = 6;
inline constexpr std::size_t groupEntryBytesInRes = 8;
inline constexpr std::size_t groupEntryId = 12;
inline constexpr std::size_t groupEntrySize = 14;

} // namespace ResourceLayout

} // namespace frt
