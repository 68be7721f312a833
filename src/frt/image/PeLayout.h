#pragma once

// The layout of a 32-bit PE image, written once: the writer emits these
// fields in this order and the reader finds them at these offsets. Offsets
// are bytes from the first byte of their structure.

#include <array>
#include <cstddef>
#include <cstdint>

namespace frt::pe {

inline constexpr std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The DOS header: only e_magic and e_lfanew matter to a 32-bit loader; the
// rest describes the small real-mode stub behind it.
namespace dos {
inline constexpr std::size_t e_magic = 0x00;
inline constexpr std::size_t e_cblp = 0x02;     // bytes on the last 512-byte page
inline constexpr std::size_t e_cp = 0x04;       // 512-byte pages of the real-mode program
inline constexpr std::size_t e_crlc = 0x06;     // real-mode relocations
inline constexpr std::size_t e_cparhdr = 0x08;  // header size in 16-byte paragraphs
inline constexpr std::size_t e_minalloc = 0x0A;
inline constexpr std::size_t e_maxalloc = 0x0C;
inline constexpr std::size_t e_ss = 0x0E;
inline constexpr std::size_t e_sp = 0x10;
inline constexpr std::size_t e_csum = 0x12;
inline constexpr std::size_t e_ip = 0x14;
inline constexpr std::size_t e_cs = 0x16;
inline constexpr std::size_t e_lfarlc = 0x18;   // offset of the real-mode relocation table
inline constexpr std::size_t e_ovno = 0x1A;
inline constexpr std::size_t e_res = 0x1C;      // 4 reserved words
inline constexpr std::size_t e_oemid = 0x24;
inline constexpr std::size_t e_oeminfo = 0x26;
inline constexpr std::size_t e_res2 = 0x28;     // 10 reserved words
inline constexpr std::size_t e_lfanew = 0x3C;   // file offset of the PE signature
inline constexpr std::size_t size = 0x40;

inline constexpr std::uint16_t magic = 0x5A4D; // "MZ"
}

inline constexpr std::array<std::uint8_t, 4> signature { 'P', 'E', 0, 0 };

// The COFF file header, directly behind the signature.
namespace coff {
inline constexpr std::size_t Machine = 0x00;
inline constexpr std::size_t NumberOfSections = 0x02;
inline constexpr std::size_t TimeDateStamp = 0x04;
inline constexpr std::size_t PointerToSymbolTable = 0x08;
inline constexpr std::size_t NumberOfSymbols = 0x0C;
inline constexpr std::size_t SizeOfOptionalHeader = 0x10;
inline constexpr std::size_t Characteristics = 0x12;
inline constexpr std::size_t size = 0x14;

inline constexpr std::uint16_t machineI386 = 0x014C;
inline constexpr std::uint16_t maxSections = 96;

// Characteristics.
inline constexpr std::uint16_t relocsStripped = 0x0001;
inline constexpr std::uint16_t executableImage = 0x0002;
inline constexpr std::uint16_t lineNumsStripped = 0x0004;
inline constexpr std::uint16_t localSymsStripped = 0x0008;
inline constexpr std::uint16_t machine32Bit = 0x0100;
}

// The PE32 optional header, directly behind the COFF file header.
namespace optional {
inline constexpr std::size_t Magic = 0x00;
inline constexpr std::size_t MajorLinkerVersion = 0x02;
inline constexpr std::size_t MinorLinkerVersion = 0x03;
inline constexpr std::size_t SizeOfCode = 0x04;
inline constexpr std::size_t SizeOfInitializedData = 0x08;
inline constexpr std::size_t SizeOfUninitializedData = 0x0C;
inline constexpr std::size_t AddressOfEntryPoint = 0x10;
inline constexpr std::size_t BaseOfCode = 0x14;
inline constexpr std::size_t BaseOfData = 0x18;
inline constexpr std::size_t ImageBase = 0x1C;
inline constexpr std::size_t SectionAlignment = 0x20;
inline constexpr std::size_t FileAlignment = 0x24;
inline constexpr std::size_t MajorOperatingSystemVersion = 0x28;
inline constexpr std::size_t MinorOperatingSystemVersion = 0x2A;
inline constexpr std::size_t MajorImageVersion = 0x2C;
inline constexpr std::size_t MinorImageVersion = 0x2E;
inline constexpr std::size_t MajorSubsystemVersion = 0x30;
inline constexpr std::size_t MinorSubsystemVersion = 0x32;
inline constexpr std::size_t Win32VersionValue = 0x34;
inline constexpr std::size_t SizeOfImage = 0x38;
inline constexpr std::size_t SizeOfHeaders = 0x3C;
inline constexpr std::size_t CheckSum = 0x40;
inline constexpr std::size_t Subsystem = 0x44;
inline constexpr std::size_t DllCharacteristics = 0x46;
inline constexpr std::size_t SizeOfStackReserve = 0x48;
inline constexpr std::size_t SizeOfStackCommit = 0x4C;
inline constexpr std::size_t SizeOfHeapReserve = 0x50;
inline constexpr std::size_t SizeOfHeapCommit = 0x54;
inline constexpr std::size_t LoaderFlags = 0x58;
inline constexpr std::size_t NumberOfRvaAndSizes = 0x5C;
inline constexpr std::size_t DataDirectories = 0x60;

inline constexpr std::uint32_t directoryCount = 16;
inline constexpr std::size_t directoryEntrySize = 8; // VirtualAddress, Size
inline constexpr std::size_t size = DataDirectories + directoryCount * directoryEntrySize;
static_assert(size == 224);

inline constexpr std::uint16_t magicPe32 = 0x010B;
inline constexpr std::uint16_t subsystemWindowsGui = 2;
inline constexpr std::uint16_t subsystemWindowsCui = 3;
}

// Indices into the data directories.
namespace directory {
inline constexpr std::size_t Export = 0;
inline constexpr std::size_t Import = 1;
inline constexpr std::size_t Resource = 2;
inline constexpr std::size_t Exception = 3;
inline constexpr std::size_t Certificate = 4; // the one entry that holds a file offset, not an RVA
inline constexpr std::size_t BaseRelocation = 5;
inline constexpr std::size_t Debug = 6;
inline constexpr std::size_t Iat = 12;
}

// A section header; the table of them follows the optional header.
namespace section {
inline constexpr std::size_t Name = 0x00;
inline constexpr std::size_t nameSize = 8;
inline constexpr std::size_t VirtualSize = 0x08;
inline constexpr std::size_t VirtualAddress = 0x0C;
inline constexpr std::size_t SizeOfRawData = 0x10;
inline constexpr std::size_t PointerToRawData = 0x14;
inline constexpr std::size_t PointerToRelocations = 0x18;
inline constexpr std::size_t PointerToLinenumbers = 0x1C;
inline constexpr std::size_t NumberOfRelocations = 0x20;
inline constexpr std::size_t NumberOfLinenumbers = 0x22;
inline constexpr std::size_t Characteristics = 0x24;
inline constexpr std::size_t size = 0x28;

// Characteristics.
inline constexpr std::uint32_t cntCode = 0x00000020;
inline constexpr std::uint32_t cntInitializedData = 0x00000040;
inline constexpr std::uint32_t cntUninitializedData = 0x00000080;
inline constexpr std::uint32_t memDiscardable = 0x02000000;
inline constexpr std::uint32_t memExecute = 0x20000000;
inline constexpr std::uint32_t memRead = 0x40000000;
inline constexpr std::uint32_t memWrite = 0x80000000;
}

// An import directory entry; a zero entry ends the directory.
namespace importDescriptor {
inline constexpr std::size_t OriginalFirstThunk = 0x00; // RVA of the import lookup table
inline constexpr std::size_t TimeDateStamp = 0x04;
inline constexpr std::size_t ForwarderChain = 0x08;
inline constexpr std::size_t Name = 0x0C;               // RVA of the DLL's name
inline constexpr std::size_t FirstThunk = 0x10;         // RVA of the import address table
inline constexpr std::size_t size = 0x14;
inline constexpr std::uint32_t blockAlignment = 4; // where this project's import blocks start and end
}

// An import lookup or import address table entry: the RVA of a hint/name
// entry, or an ordinal with the top bit set; a zero entry ends the table.
namespace thunk {
inline constexpr std::size_t size = 4;
inline constexpr std::uint32_t ordinalFlag = 0x80000000;
}

// A hint/name entry: a 16-bit hint, the NUL-terminated name, padded to an even size.
namespace hintName {
inline constexpr std::size_t Hint = 0x00;
inline constexpr std::size_t Name = 0x02;
}

// A base relocation block: one per 4 KiB page, its 16-bit entries hold the
// type in the top 4 bits and the offset within the page below them.
namespace relocation {
inline constexpr std::size_t PageRva = 0x00;
inline constexpr std::size_t BlockSize = 0x04; // bytes of the block, its header included
inline constexpr std::size_t headerSize = 0x08;
inline constexpr std::size_t entrySize = 2;
inline constexpr std::uint32_t blockAlignment = 4;
inline constexpr std::uint32_t pageSize = 0x1000;
inline constexpr unsigned typeShift = 12;
inline constexpr std::uint16_t offsetMask = 0x0FFF;
inline constexpr std::uint16_t typeAbsolute = 0; // padding, applies nothing
inline constexpr std::uint16_t typeHighLow = 3;  // the whole 32-bit word moves by the delta
}

// Values this project's images use.
inline constexpr std::uint32_t sectionAlignment = 0x1000;
inline constexpr std::uint32_t fileAlignment = 0x200;
inline constexpr std::uint32_t firstSectionRva = sectionAlignment;
inline constexpr std::uint32_t defaultImageBase = 0x00400000;

} // namespace frt::pe
