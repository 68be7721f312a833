/*
 * Gives the headers of a 32-bit PE file as structs, each with a static fields() that passes its
 * members to a callback in file order. fieldOffset and recordSize turn that order into
 * compile-time constants, and static_asserts pin some of the results to the offsets of the PE
 * format. The headers form a chain: DOS header, signature, COFF header, optional header with its
 * data directories, section table. Import and relocation structures lie inside sections and are
 * reached by RVA through the directories. Names such as size and Characteristics recur, so each
 * structure has its own namespace.
 */
#pragma once

// The layout of a 32-bit PE image, written once: each header is a record
// (frt/base/Record.h) that the writer writes whole, and its named offsets,
// where the reader finds the fields, follow from the record's field list.
// Offsets are bytes from the first byte of their structure.

#include "frt/base/Record.h"
#include "frt/image/DataDirectory.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace frt::pe {

// Rounds up by integer division, so the alignment need not be a power of two, but it must not be
// 0. A multiple stays as it is, and 0 stays 0. The sum is 32 bits wide, so value may be at most
// 2^32 - alignment.
inline constexpr std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    // For 0x201 and 0x200: 0x201 + 0x1FF is 0x400, divided by 0x200 gives 2, times 0x200 gives
    // 0x400. For 0x200 the sum 0x3FF divides down to 1, which gives 0x200 again.
    return (value + alignment - 1) / alignment * alignment;
}

// The DOS header: only e_magic and e_lfanew matter to a 32-bit loader; the
// rest describes the small real-mode stub behind it.
namespace dos {
// Every member defaults to 0, so a writer names just the fields it needs. The reserved words are
// byte arrays, which keeps their place in the record without giving them meaning.
struct Fields {
    std::uint16_t e_magic = 0;
    std::uint16_t e_cblp = 0; // bytes on the last 512-byte page
    std::uint16_t e_cp = 0; // 512-byte pages of the real-mode program
    std::uint16_t e_crlc = 0; // real-mode relocations
    std::uint16_t e_cparhdr = 0; // header size in 16-byte paragraphs
    std::uint16_t e_minalloc = 0;
    std::uint16_t e_maxalloc = 0;
    std::uint16_t e_ss = 0;
    std::uint16_t e_sp = 0;
    std::uint16_t e_csum = 0;
    std::uint16_t e_ip = 0;
    std::uint16_t e_cs = 0;
    std::uint16_t e_lfarlc = 0; // offset of the real-mode relocation table
    std::uint16_t e_ovno = 0;
    std::array<std::uint8_t, 8> e_res {}; // 4 reserved words
    std::uint16_t e_oemid = 0;
    std::uint16_t e_oeminfo = 0;
    std::array<std::uint8_t, 20> e_res2 {}; // 10 reserved words
    // The link from the DOS header to the rest of the file: the PE signature has no fixed place
    // and is found through this field.
    std::uint32_t e_lfanew = 0; // file offset of the PE signature

    // The order of these calls is the order in the file. Swapping two calls moves both fields'
    // offsets and the bytes written, even if the members above stay put; a member left out here
    // has no place in the record. `self` is deduced, so the same list serves const and mutable
    // records.
    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.e_magic);
        field(self.e_cblp);
        field(self.e_cp);
        field(self.e_crlc);
        field(self.e_cparhdr);
        field(self.e_minalloc);
        field(self.e_maxalloc);
        field(self.e_ss);
        field(self.e_sp);
        field(self.e_csum);
        field(self.e_ip);
        field(self.e_cs);
        field(self.e_lfarlc);
        field(self.e_ovno);
        field(self.e_res);
        field(self.e_oemid);
        field(self.e_oeminfo);
        field(self.e_res2);
        field(self.e_lfanew);
    }
};
inline constexpr std::size_t e_magic = fieldOffset(&Fields::e_magic);
inline constexpr std::size_t e_cblp = fieldOffset(&Fields::e_cblp);
inline constexpr std::size_t e_cp = fieldOffset(&Fields::e_cp);
inline constexpr std::size_t e_crlc = fieldOffset(&Fields::e_crlc);
inline constexpr std::size_t e_cparhdr = fieldOffset(&Fields::e_cparhdr);
inline constexpr std::size_t e_minalloc = fieldOffset(&Fields::e_minalloc);
inline constexpr std::size_t e_maxalloc = fieldOffset(&Fields::e_maxalloc);
inline constexpr std::size_t e_ss = fieldOffset(&Fields::e_ss);
inline constexpr std::size_t e_sp = fieldOffset(&Fields::e_sp);
inline constexpr std::size_t e_csum = fieldOffset(&Fields::e_csum);
inline constexpr std::size_t e_ip = fieldOffset(&Fields::e_ip);
inline constexpr std::size_t e_cs = fieldOffset(&Fields::e_cs);
inline constexpr std::size_t e_lfarlc = fieldOffset(&Fields::e_lfarlc);
inline constexpr std::size_t e_ovno = fieldOffset(&Fields::e_ovno);
inline constexpr std::size_t e_res = fieldOffset(&Fields::e_res);
inline constexpr std::size_t e_oemid = fieldOffset(&Fields::e_oemid);
inline constexpr std::size_t e_oeminfo = fieldOffset(&Fields::e_oeminfo);
inline constexpr std::size_t e_res2 = fieldOffset(&Fields::e_res2);
inline constexpr std::size_t e_lfanew = fieldOffset(&Fields::e_lfanew);
// The sum of the listed fields, not sizeof(Fields), so that padding the compiler may add to a
// struct does not count.
inline constexpr std::size_t size = recordSize<Fields>();
// Twelve 2-byte fields put e_lfarlc at 24, or 0x18; with it and e_ovno, e_res starts at 28, or
// 0x1C. Its 8 bytes lead to 0x24, two more words to 0x28, 20 reserved bytes to 0x3C, and the 4
// bytes of e_lfanew end the header at 0x40.
static_assert(e_lfarlc == 0x18 && e_res == 0x1C && e_oemid == 0x24 && e_res2 == 0x28 && e_lfanew == 0x3C && size == 0x40);

// Stored little-endian: the low byte 0x4D, 'M', comes first in the file, then 0x5A, 'Z'.
inline constexpr std::uint16_t magic = 0x5A4D; // "MZ"
}

// Kept as bytes rather than as a number, so its order in the file does not depend on byte order.
// Its size, 4, is also the distance from the signature to the COFF header.
inline constexpr std::array<std::uint8_t, 4> signature { 'P', 'E', 0, 0 };

// The COFF file header, directly behind the signature.
namespace coff {
struct Fields {
    std::uint16_t machine = 0;
    // The number of headers in the section table. The table has no end marker, so this count alone
    // says where it stops.
    std::uint16_t numberOfSections = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint32_t pointerToSymbolTable = 0;
    std::uint32_t numberOfSymbols = 0;
    // The distance from the end of this header to the section table. It must agree with what is
    // really written as the optional header, or a reader looks for the sections in the wrong
    // place.
    std::uint16_t sizeOfOptionalHeader = 0;
    std::uint16_t characteristics = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.machine);
        field(self.numberOfSections);
        field(self.timeDateStamp);
        field(self.pointerToSymbolTable);
        field(self.numberOfSymbols);
        field(self.sizeOfOptionalHeader);
        field(self.characteristics);
    }
};
inline constexpr std::size_t Machine = fieldOffset(&Fields::machine);
inline constexpr std::size_t NumberOfSections = fieldOffset(&Fields::numberOfSections);
inline constexpr std::size_t TimeDateStamp = fieldOffset(&Fields::timeDateStamp);
inline constexpr std::size_t PointerToSymbolTable = fieldOffset(&Fields::pointerToSymbolTable);
inline constexpr std::size_t NumberOfSymbols = fieldOffset(&Fields::numberOfSymbols);
inline constexpr std::size_t SizeOfOptionalHeader = fieldOffset(&Fields::sizeOfOptionalHeader);
inline constexpr std::size_t Characteristics = fieldOffset(&Fields::characteristics);
inline constexpr std::size_t size = recordSize<Fields>();
// Two words and three 32-bit fields take 4 + 12 = 16 bytes, which puts SizeOfOptionalHeader at
// 0x10; the last two words end the header at 20, or 0x14.
static_assert(NumberOfSections == 0x02 && SizeOfOptionalHeader == 0x10 && Characteristics == 0x12 && size == 0x14);

inline constexpr std::uint16_t machineI386 = 0x014C;
// The writer refuses descriptions with more sections than this, which also keeps the count well
// inside the 16-bit NumberOfSections.
inline constexpr std::uint16_t maxSections = 96;

// Characteristics.
inline constexpr std::uint16_t relocsStripped = 0x0001;
// Marks the file as one that can be run, as opposed to an object file.
inline constexpr std::uint16_t executableImage = 0x0002;
inline constexpr std::uint16_t lineNumsStripped = 0x0004;
inline constexpr std::uint16_t localSymsStripped = 0x0008;
inline constexpr std::uint16_t machine32Bit = 0x0100;
}

// The PE32 optional header, directly behind the COFF file header.
namespace optional {
// The fixed part, before the data directories.
struct Fields {
    // Tells PE32 from PE32+, whose layout differs from this one, so it has to be checked before
    // the fields behind it mean anything.
    std::uint16_t magic = 0;
    std::uint8_t majorLinkerVersion = 0;
    std::uint8_t minorLinkerVersion = 0;
    std::uint32_t sizeOfCode = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::uint32_t sizeOfUninitializedData = 0;
    // An RVA, not a file offset: the loader adds the address at which the image was mapped.
    std::uint32_t addressOfEntryPoint = 0;
    std::uint32_t baseOfCode = 0;
    // PE32 has this field; PE32+ drops it and widens the image base to 64 bits, so the two layouts
    // part here.
    std::uint32_t baseOfData = 0;
    // The preferred address. When the image is mapped elsewhere, the difference is the delta that
    // the base relocations add.
    std::uint32_t imageBase = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint16_t majorOperatingSystemVersion = 0;
    std::uint16_t minorOperatingSystemVersion = 0;
    std::uint16_t majorImageVersion = 0;
    std::uint16_t minorImageVersion = 0;
    std::uint16_t majorSubsystemVersion = 0;
    std::uint16_t minorSubsystemVersion = 0;
    std::uint32_t win32VersionValue = 0;
    // The bytes the image takes in memory, headers included, rounded up to the section alignment.
    // It is an RVA limit and says nothing about the file's length.
    std::uint32_t sizeOfImage = 0;
    // The bytes of all headers and the section table, rounded up to the file alignment. In files
    // from the writer this is also the offset at which raw section data starts.
    std::uint32_t sizeOfHeaders = 0;
    // Covers the whole file, so it can be filled in only when all other bytes are final.
    std::uint32_t checkSum = 0;
    std::uint16_t subsystem = 0;
    std::uint16_t dllCharacteristics = 0;
    std::uint32_t sizeOfStackReserve = 0;
    std::uint32_t sizeOfStackCommit = 0;
    std::uint32_t sizeOfHeapReserve = 0;
    std::uint32_t sizeOfHeapCommit = 0;
    std::uint32_t loaderFlags = 0;
    // The number of directory entries that follow this fixed part. It is the last field, so its
    // end is where the directories begin.
    std::uint32_t numberOfRvaAndSizes = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.magic);
        field(self.majorLinkerVersion);
        field(self.minorLinkerVersion);
        field(self.sizeOfCode);
        field(self.sizeOfInitializedData);
        field(self.sizeOfUninitializedData);
        field(self.addressOfEntryPoint);
        field(self.baseOfCode);
        field(self.baseOfData);
        field(self.imageBase);
        field(self.sectionAlignment);
        field(self.fileAlignment);
        field(self.majorOperatingSystemVersion);
        field(self.minorOperatingSystemVersion);
        field(self.majorImageVersion);
        field(self.minorImageVersion);
        field(self.majorSubsystemVersion);
        field(self.minorSubsystemVersion);
        field(self.win32VersionValue);
        field(self.sizeOfImage);
        field(self.sizeOfHeaders);
        field(self.checkSum);
        field(self.subsystem);
        field(self.dllCharacteristics);
        field(self.sizeOfStackReserve);
        field(self.sizeOfStackCommit);
        field(self.sizeOfHeapReserve);
        field(self.sizeOfHeapCommit);
        field(self.loaderFlags);
        field(self.numberOfRvaAndSizes);
    }
};
inline constexpr std::size_t Magic = fieldOffset(&Fields::magic);
inline constexpr std::size_t MajorLinkerVersion = fieldOffset(&Fields::majorLinkerVersion);
inline constexpr std::size_t MinorLinkerVersion = fieldOffset(&Fields::minorLinkerVersion);
inline constexpr std::size_t SizeOfCode = fieldOffset(&Fields::sizeOfCode);
inline constexpr std::size_t SizeOfInitializedData = fieldOffset(&Fields::sizeOfInitializedData);
inline constexpr std::size_t SizeOfUninitializedData = fieldOffset(&Fields::sizeOfUninitializedData);
inline constexpr std::size_t AddressOfEntryPoint = fieldOffset(&Fields::addressOfEntryPoint);
inline constexpr std::size_t BaseOfCode = fieldOffset(&Fields::baseOfCode);
inline constexpr std::size_t BaseOfData = fieldOffset(&Fields::baseOfData);
inline constexpr std::size_t ImageBase = fieldOffset(&Fields::imageBase);
inline constexpr std::size_t SectionAlignment = fieldOffset(&Fields::sectionAlignment);
inline constexpr std::size_t FileAlignment = fieldOffset(&Fields::fileAlignment);
inline constexpr std::size_t MajorOperatingSystemVersion = fieldOffset(&Fields::majorOperatingSystemVersion);
inline constexpr std::size_t MinorOperatingSystemVersion = fieldOffset(&Fields::minorOperatingSystemVersion);
inline constexpr std::size_t MajorImageVersion = fieldOffset(&Fields::majorImageVersion);
inline constexpr std::size_t MinorImageVersion = fieldOffset(&Fields::minorImageVersion);
inline constexpr std::size_t MajorSubsystemVersion = fieldOffset(&Fields::majorSubsystemVersion);
inline constexpr std::size_t MinorSubsystemVersion = fieldOffset(&Fields::minorSubsystemVersion);
inline constexpr std::size_t Win32VersionValue = fieldOffset(&Fields::win32VersionValue);
inline constexpr std::size_t SizeOfImage = fieldOffset(&Fields::sizeOfImage);
inline constexpr std::size_t SizeOfHeaders = fieldOffset(&Fields::sizeOfHeaders);
inline constexpr std::size_t CheckSum = fieldOffset(&Fields::checkSum);
inline constexpr std::size_t Subsystem = fieldOffset(&Fields::subsystem);
inline constexpr std::size_t DllCharacteristics = fieldOffset(&Fields::dllCharacteristics);
inline constexpr std::size_t SizeOfStackReserve = fieldOffset(&Fields::sizeOfStackReserve);
inline constexpr std::size_t SizeOfStackCommit = fieldOffset(&Fields::sizeOfStackCommit);
inline constexpr std::size_t SizeOfHeapReserve = fieldOffset(&Fields::sizeOfHeapReserve);
inline constexpr std::size_t SizeOfHeapCommit = fieldOffset(&Fields::sizeOfHeapCommit);
inline constexpr std::size_t LoaderFlags = fieldOffset(&Fields::loaderFlags);
inline constexpr std::size_t NumberOfRvaAndSizes = fieldOffset(&Fields::numberOfRvaAndSizes);
// The directories are not part of Fields. They start where the fixed record ends, so the record's
// size doubles as their offset.
inline constexpr std::size_t DataDirectories = recordSize<Fields>();
// Checks points spread over the record, so that a field of the wrong width before any of them
// stops the build. For ImageBase: one word, two bytes and six 32-bit fields make 28, or 0x1C.
static_assert(ImageBase == 0x1C && SizeOfImage == 0x38 && CheckSum == 0x40 && NumberOfRvaAndSizes == 0x5C
    && DataDirectories == 0x60);

inline constexpr std::uint32_t directoryCount = 16;
inline constexpr std::size_t directoryEntrySize = recordSize<DataDirectory>(); // VirtualAddress, Size
static_assert(directoryEntrySize == 8);
// The fixed part plus a full set of directories: 96 + 16 * 8 = 224 bytes. The writer stores this
// in SizeOfOptionalHeader and derives the place of the section table from it.
inline constexpr std::size_t size = DataDirectories + directoryCount * directoryEntrySize;
static_assert(size == 224);

inline constexpr std::uint16_t magicPe32 = 0x010B;
inline constexpr std::uint16_t subsystemWindowsGui = 2;
inline constexpr std::uint16_t subsystemWindowsCui = 3;
}

// Indices into the data directories.
namespace directory {
// These are positions in the directory array, so the values are part of the file format and cannot
// be renumbered.
inline constexpr std::size_t Export = 0;
inline constexpr std::size_t Import = 1;
inline constexpr std::size_t Resource = 2;
inline constexpr std::size_t Exception = 3;
inline constexpr std::size_t Certificate = 4; // the one entry that holds a file offset, not an RVA
inline constexpr std::size_t BaseRelocation = 5;
inline constexpr std::size_t Debug = 6;
// Indices 7 to 11 have no name here, hence the jump from 6.
inline constexpr std::size_t Iat = 12;
}

// A section header; the table of them follows the optional header.
namespace section {
inline constexpr std::size_t nameSize = 8;
struct Fields {
    // A name of exactly 8 characters fills the field with no NUL, so a reader must stop at 8 bytes
    // as well as at the first NUL.
    std::array<std::uint8_t, nameSize> name {}; // NUL-filled, not NUL-terminated when 8 long
    // The bytes in use in memory. It may be larger than sizeOfRawData, and the rest is then zero;
    // PeImage falls back on the raw size where it is 0.
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    // The bytes in the file, rounded up to the file alignment by the writer, so it can exceed
    // virtualSize: 0x10 bytes of contents take 0x200 in the file.
    std::uint32_t sizeOfRawData = 0;
    // A file offset, unlike virtualAddress. The writer sets it to 0 for a section without
    // contents.
    std::uint32_t pointerToRawData = 0;
    std::uint32_t pointerToRelocations = 0;
    std::uint32_t pointerToLinenumbers = 0;
    std::uint16_t numberOfRelocations = 0;
    std::uint16_t numberOfLinenumbers = 0;
    std::uint32_t characteristics = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.name);
        field(self.virtualSize);
        field(self.virtualAddress);
        field(self.sizeOfRawData);
        field(self.pointerToRawData);
        field(self.pointerToRelocations);
        field(self.pointerToLinenumbers);
        field(self.numberOfRelocations);
        field(self.numberOfLinenumbers);
        field(self.characteristics);
    }
};
inline constexpr std::size_t Name = fieldOffset(&Fields::name);
inline constexpr std::size_t VirtualSize = fieldOffset(&Fields::virtualSize);
inline constexpr std::size_t VirtualAddress = fieldOffset(&Fields::virtualAddress);
inline constexpr std::size_t SizeOfRawData = fieldOffset(&Fields::sizeOfRawData);
inline constexpr std::size_t PointerToRawData = fieldOffset(&Fields::pointerToRawData);
inline constexpr std::size_t PointerToRelocations = fieldOffset(&Fields::pointerToRelocations);
inline constexpr std::size_t PointerToLinenumbers = fieldOffset(&Fields::pointerToLinenumbers);
inline constexpr std::size_t NumberOfRelocations = fieldOffset(&Fields::numberOfRelocations);
inline constexpr std::size_t NumberOfLinenumbers = fieldOffset(&Fields::numberOfLinenumbers);
inline constexpr std::size_t Characteristics = fieldOffset(&Fields::characteristics);
inline constexpr std::size_t size = recordSize<Fields>();
// The 8-byte name puts VirtualSize at 0x08, three 32-bit fields later PointerToRawData is at 0x14,
// and the whole header takes 40 bytes. That is the stride from one table entry to the next.
static_assert(VirtualSize == 0x08 && PointerToRawData == 0x14 && Characteristics == 0x24 && size == 0x28);

// Characteristics.
inline constexpr std::uint32_t cntCode = 0x00000020;
// The content flags say what a section holds, and the writer sums the optional header's sizes by
// them. The mem flags below say how its pages may be accessed.
inline constexpr std::uint32_t cntInitializedData = 0x00000040;
// Such a section needs no bytes in the file, so the writer counts it by virtual size and not by
// raw size.
inline constexpr std::uint32_t cntUninitializedData = 0x00000080;
inline constexpr std::uint32_t memDiscardable = 0x02000000;
inline constexpr std::uint32_t memExecute = 0x20000000;
inline constexpr std::uint32_t memRead = 0x40000000;
inline constexpr std::uint32_t memWrite = 0x80000000;
}

// An import directory entry; a zero entry ends the directory.
namespace importDescriptor {
struct Fields {
    // The loader reads names from this table and leaves it as it is, whereas the table at
    // firstThunk is overwritten with the resolved addresses.
    std::uint32_t originalFirstThunk = 0; // RVA of the import lookup table
    std::uint32_t timeDateStamp = 0;
    std::uint32_t forwarderChain = 0;
    std::uint32_t name = 0;       // RVA of the DLL's name
    // Code calls through the slots of this table, so their addresses must stay where the code
    // expects them.
    std::uint32_t firstThunk = 0; // RVA of the import address table

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.originalFirstThunk);
        field(self.timeDateStamp);
        field(self.forwarderChain);
        field(self.name);
        field(self.firstThunk);
    }
};
inline constexpr std::size_t OriginalFirstThunk = fieldOffset(&Fields::originalFirstThunk);
inline constexpr std::size_t TimeDateStamp = fieldOffset(&Fields::timeDateStamp);
inline constexpr std::size_t ForwarderChain = fieldOffset(&Fields::forwarderChain);
inline constexpr std::size_t Name = fieldOffset(&Fields::name);
inline constexpr std::size_t FirstThunk = fieldOffset(&Fields::firstThunk);
inline constexpr std::size_t size = recordSize<Fields>();
// Three 32-bit fields lie before Name, so it is at 12, or 0x0C; five make the entry 20 bytes, or
// 0x14.
static_assert(Name == 0x0C && FirstThunk == 0x10 && size == 0x14);
inline constexpr std::uint32_t blockAlignment = 4; // where this project's import blocks start and end
}

// An import lookup or import address table entry: the RVA of a hint/name
// entry, or an ordinal with the top bit set; a zero entry ends the table.
namespace thunk {
inline constexpr std::size_t size = 4;
// An entry of 0x80000010 imports ordinal 16. An entry of 0x00002040 has the bit clear and is the
// RVA of a hint/name entry.
inline constexpr std::uint32_t ordinalFlag = 0x80000000;
}

// A hint/name entry: a 16-bit hint, the NUL-terminated name, padded to an even size.
namespace hintName {
inline constexpr std::size_t Hint = 0x00;
// A lookup entry points to the hint, not to the name: for RVA 0x2040 the text starts at 0x2042.
inline constexpr std::size_t Name = 0x02;
}

// A base relocation block: one per 4 KiB page, its 16-bit entries hold the
// type in the top 4 bits and the offset within the page below them.
namespace relocation {
inline constexpr std::size_t PageRva = 0x00;
// Also the step to the next block. A size of 0x0C leaves (12 - 8) / 2 = 2 entries, and a size
// below headerSize cannot be a valid block.
inline constexpr std::size_t BlockSize = 0x04; // bytes of the block, its header included
inline constexpr std::size_t headerSize = 0x08;
inline constexpr std::size_t entrySize = 2;
// An odd number of entries needs one typeAbsolute entry as padding: 8 + 3 * 2 = 14 bytes become
// 16.
inline constexpr std::uint32_t blockAlignment = 4;
inline constexpr std::uint32_t pageSize = 0x1000;
// Entry 0x3010 shifted by 12 gives type 3, and masked with offsetMask gives 0x010. In the block of
// page 0x1000 it names the word at RVA 0x1010.
inline constexpr unsigned typeShift = 12;
inline constexpr std::uint16_t offsetMask = 0x0FFF;
inline constexpr std::uint16_t typeAbsolute = 0; // padding, applies nothing
// The delta is the actual load address minus ImageBase.
inline constexpr std::uint16_t typeHighLow = 3;  // the whole 32-bit word moves by the delta
}

// Values this project's images use.
inline constexpr std::uint32_t sectionAlignment = 0x1000;
// Raw data in the file is packed more tightly than sections in memory, so a section's file offset
// and its RVA generally differ and must be converted through the section table.
inline constexpr std::uint32_t fileAlignment = 0x200;
// No section lies below this RVA. The writer refuses an entry point or a non-empty data directory
// there.
inline constexpr std::uint32_t firstSectionRva = sectionAlignment;
// A multiple of 64 KiB, as Windows requires of an image base.
inline constexpr std::uint32_t defaultImageBase = 0x00400000;

} // namespace frt::pe
