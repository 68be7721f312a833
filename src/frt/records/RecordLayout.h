#pragma once

#include "frt/form/FormDescription.h"

#include <cstdint>
#include <iterator>
#include <span>

// The layouts of the start-up description's records, as named offsets from
// each record's first byte. The image writer lays them out and the run
// time's record walk reads them; both use only these names.
namespace frt::records {

// Every reference is a 32-bit address with a base relocation entry.
inline constexpr std::uint32_t referenceSize = 4;
inline constexpr std::uint32_t allBitsSet = 0xFFFFFFFFu;
// Names are 8-bit text with a NUL, filled with zero bytes to a multiple of this,
// and the records are laid out at multiples of it.
inline constexpr std::uint32_t nameAlignment = 4;

// A field that holds the same value in every image: its offset and its value
// as one constant, which the writer writes and the walk checks. A field
// without a name of its own is named by its offset.
template<typename T>
struct FixedField {
    std::uint32_t offset;
    T value;
    const char* name = nullptr;
};
using Fixed16 = FixedField<std::uint16_t>;
using Fixed32 = FixedField<std::uint32_t>;

// Bytes that are zero in every image. The writer starts each record as
// zeros; the walk checks that they stayed so.
struct ZeroBytes {
    std::uint32_t offset;
    std::uint32_t size;
};

namespace ProjectHeader {
inline constexpr std::uint32_t magic = 0x00;                 // magicBytes
inline constexpr Fixed16 buildNumber { 0x04, 3724, "run-time build number" };
inline constexpr std::uint32_t languageLibrary = 0x06;       // 14 bytes
inline constexpr std::uint32_t secondLanguageLibrary = 0x14; // 14 bytes
inline constexpr std::uint32_t languageLibrarySize = 14;
inline constexpr Fixed16 revision { 0x22, 4, "run-time revision" };
inline constexpr Fixed32 locale { 0x24, 0x0409, "locale" };
inline constexpr Fixed32 secondLocale { 0x28, 0, "second locale" };
inline constexpr Fixed32 startupProcedure { 0x2C, 0, "start-up procedure reference (a form starts the program)" };
inline constexpr std::uint32_t projectInformation = 0x30;    // reference
inline constexpr std::uint32_t elementKindFlags = 0x34;      // elementKindFlagsFor(the kinds in use)
inline constexpr Fixed32 elementKindFlags2 { 0x38, 0xFFFFFF00, "element-kind flags, second word" };
inline constexpr Fixed32 threadingFlags { 0x3C, 8, "threading flags" };
inline constexpr Fixed32 threadCount { 0x40, 1, "thread count" };
inline constexpr std::uint32_t formCount = 0x44;             // 16-bit
inline constexpr Fixed16 externalCount { 0x46, 0, "external count" };
inline constexpr Fixed32 count { 0x48, 233, "count" };
inline constexpr std::uint32_t formsTable = 0x4C;            // reference
inline constexpr std::uint32_t externalTable = 0x50;         // reference: the header itself, as there is none
inline constexpr std::uint32_t registration = 0x54;          // reference
inline constexpr std::uint32_t stringOffsets = 0x58;         // four 32-bit offsets from the header
inline constexpr std::uint32_t strings = 0x68;
inline constexpr std::uint32_t size = 0x68;
inline constexpr std::uint8_t magicBytes[4] = { 0x56, 0x42, 0x35, 0x21 };
inline constexpr char languageLibraryName[] = "*";
inline constexpr char secondLanguageLibraryName[] = "~";
// The bits of the first element-kind word that are set besides the kinds in use.
inline constexpr std::uint32_t elementKindFlagsFixedBits = (1u << 12) | (1u << 14) | (1u << 15) | (1u << 20) | (1u << 21);
inline constexpr int stringCount = 4; // executable name, program title, empty, project name
inline constexpr int emptyStringIndex = 2;
}

// The bit of the first element-kind word that says a form uses `kind`.
constexpr std::uint32_t elementKindBit(ElementKind kind)
{
    return 1u << static_cast<unsigned>(kind);
}

// The first element-kind word of a project whose forms use `kinds`.
constexpr std::uint32_t elementKindFlagsFor(std::span<const ElementKind> kinds)
{
    std::uint32_t flags = ProjectHeader::elementKindFlagsFixedBits;
    for (ElementKind kind : kinds)
        flags |= elementKindBit(kind);
    return flags;
}

namespace RegistrationRecord {
inline constexpr Fixed32 first { 0x00, 0, "first word" };
inline constexpr Fixed32 projectNameOffset { 0x04, 0x30, "offset of the project's name" };
inline constexpr Fixed32 emptyStringOffset { 0x08, 0x40, "offset of the empty string" };
inline constexpr Fixed32 furtherStringOffset { 0x0C, 0, "offset of a further string" };
inline constexpr std::uint32_t identifier = 0x10; // the identifier itself
inline constexpr Fixed32 locale { 0x20, 0, "locale" };
inline constexpr Fixed16 reserved { 0x24, 0 };
inline constexpr Fixed16 majorVersion { 0x26, 1, "major version" };
inline constexpr Fixed16 minorVersion { 0x28, 0, "minor version" };
inline constexpr std::uint32_t projectName = 0x30;
inline constexpr std::uint32_t emptyString = 0x40;
inline constexpr std::uint32_t size = 0x41;
}

namespace FormsTableEntry {
inline constexpr Fixed32 entrySize { 0x00, 80, "entry size" };
inline constexpr std::uint32_t typeIdentifier = 0x04; // the identifier itself
inline constexpr std::uint32_t formId = 0x24;         // the form's object index
inline constexpr std::uint32_t flags = 0x28;
inline constexpr std::uint32_t streamSize = 0x40;
inline constexpr Fixed32 afterStreamSize { 0x44, 0, "word behind the stream size" };
inline constexpr std::uint32_t stream = 0x48; // reference
inline constexpr std::uint32_t spare = 0x4C;
inline constexpr std::uint32_t size = 80;
inline constexpr ZeroBytes zeros[] = { { 0x14, 16 }, { 0x2C, 20 } };
static_assert(entrySize.value == size);
inline constexpr std::uint32_t startupFormFlags = 0x110; // the first form starts the program
inline constexpr std::uint32_t otherFormFlags = 0x80;
}

namespace ProjectInformation {
inline constexpr Fixed32 version { 0x000, 500, "version" };
inline constexpr std::uint32_t objectTable = 0x004;      // reference
inline constexpr Fixed32 reserved { 0x008, 0 };
inline constexpr std::uint32_t codeStart = 0x00C;        // reference
inline constexpr std::uint32_t codeEnd = 0x010;          // reference
inline constexpr Fixed32 dataSize { 0x014, 4436, "data size (the thread data area's)" };
inline constexpr std::uint32_t threadData = 0x018;       // reference, the data section to its end
inline constexpr std::uint32_t exceptHandler = 0x01C;    // reference
inline constexpr std::uint32_t dataSection = 0x020;      // reference, its first byte
inline constexpr std::uint32_t projectFilePath = 0x024;  // 264 UTF-16 units
inline constexpr std::uint32_t externalTable = 0x234;    // reference: the project header
inline constexpr Fixed32 externalCount { 0x238, 0, "external count" };
inline constexpr std::uint32_t size = 572;
inline constexpr std::uint32_t projectFilePathUnits = 264;
inline constexpr char projectFilePathPrefix[] = "*\\A";
}

namespace ObjectTable {
inline constexpr Fixed32 first { 0x00, 0, "first word" };
inline constexpr std::uint32_t runtimeArea = 0x04;               // reference into the data section
inline constexpr std::uint32_t secondProjectInformation = 0x08;  // reference
inline constexpr Fixed32 allBits { 0x0C, allBitsSet };
inline constexpr Fixed32 reserved { 0x10, 0 };
inline constexpr std::uint32_t runtimeArea2 = 0x14;              // reference into the data section
inline constexpr std::uint32_t projectIdentifier = 0x18;         // the identifier itself
inline constexpr Fixed16 formatVersion { 0x28, 10, "format version" };
inline constexpr std::uint32_t objectCount = 0x2A;               // 16-bit, the form count
inline constexpr std::uint32_t secondObjectCount = 0x2C;         // 16-bit, the form count
inline constexpr std::uint32_t thirdObjectCount = 0x2E;          // 16-bit, the form count
inline constexpr std::uint32_t objectDescriptors = 0x30;         // reference
inline constexpr std::uint32_t projectName = 0x40;               // reference
inline constexpr Fixed32 locale { 0x44, ProjectHeader::locale.value, "locale" };
inline constexpr Fixed32 secondLocale { 0x48, 0x0408, "second locale" };
inline constexpr Fixed32 reserved2 { 0x4C, 0 };
inline constexpr Fixed32 closingFlags { 0x50, 2, "closing flags" };
inline constexpr std::uint32_t size = 84;
inline constexpr ZeroBytes zeros[] = { { 0x34, 12 } };
}

namespace ObjectDescriptor {
inline constexpr std::uint32_t objectRecord = 0x00;       // reference
inline constexpr Fixed32 allBits { 0x04, allBitsSet };
inline constexpr std::uint32_t instanceSizeRecord = 0x08; // reference
inline constexpr std::uint32_t name = 0x18;               // reference
inline constexpr std::uint32_t methodCount = 0x1C;
inline constexpr std::uint32_t methodNames = 0x20;        // reference, or spare without procedures
inline constexpr Fixed32 lowBits { 0x24, 0x0000FFFF };
inline constexpr Fixed32 objectType { 0x28, 0x18083, "object type" };
inline constexpr Fixed32 last { 0x2C, 0, "last word" };
inline constexpr std::uint32_t size = 48;
inline constexpr ZeroBytes zeros[] = { { 0x0C, 12 } };
}

namespace InstanceSizeRecord {
inline constexpr Fixed16 recordSize { 0x00, 12, "record size" };
inline constexpr std::uint32_t instanceSize = 0x02; // 16-bit
inline constexpr std::uint32_t size = 12;
inline constexpr ZeroBytes zeros[] = { { 0x04, 8 } };
static_assert(recordSize.value == size);
}

namespace ObjectRecord {
inline constexpr Fixed16 version { 0x00, 1, "version" };
inline constexpr std::uint32_t objectIndex = 0x02;             // 16-bit
inline constexpr std::uint32_t objectTable = 0x04;             // reference
inline constexpr std::uint32_t privateObjectDescriptor = 0x0C; // reference
inline constexpr Fixed32 allBits { 0x10, allBitsSet };
inline constexpr std::uint32_t objectDescriptor = 0x18;        // reference
inline constexpr std::uint32_t formDataBlock = 0x1C;           // reference into the data section
inline constexpr std::uint32_t spare = 0x24;
inline constexpr std::uint32_t behindOptionalPart = 0x34;      // reference: the type identifier list
inline constexpr std::uint32_t size = 56;
inline constexpr ZeroBytes zeros[] = { { 0x08, 4 }, { 0x14, 4 }, { 0x20, 4 }, { 0x28, 12 } };
// The form's block of the data section, of which the run time uses this much.
inline constexpr std::uint32_t formDataBlockSize = 20;
}

// Directly behind the object record, found by its place.
namespace OptionalPart {
inline constexpr Fixed32 objectIdentifierCount { 0x00, 1, "object identifier count" };
inline constexpr std::uint32_t objectIdentifier = 0x04;       // reference
inline constexpr Fixed32 reserved { 0x08, 0 };
inline constexpr std::uint32_t typeIdentifiers = 0x0C;        // reference: the list of one
inline constexpr Fixed32 typeIdentifierCount { 0x10, 1, "type identifier count" };
inline constexpr std::uint32_t elementRecords2 = 0x14;        // reference, as at 0x24
inline constexpr Fixed32 reserved2 { 0x18, 0 };
inline constexpr std::uint32_t secondObjectIdentifiers = 0x1C; // reference: the list of one
inline constexpr std::uint32_t elementCount = 0x20;
inline constexpr std::uint32_t elementRecords = 0x24;         // reference
inline constexpr std::uint32_t handledEventCount = 0x28;      // 16-bit
inline constexpr Fixed16 designVersion { 0x2A, 439, "design version" };
inline constexpr Fixed16 sinkTableStart { 0x2C, 0x68, "sink table start" };
inline constexpr Fixed16 sinkTableEnd { 0x2E, 0x6C, "sink table end" };
inline constexpr std::uint32_t handledEvents = 0x30;          // reference; without any, the first event table
inline constexpr std::uint32_t classArea = 0x34;              // reference into the data section
inline constexpr Fixed32 reserved3 { 0x38, 0 };
inline constexpr std::uint32_t spare = 0x3C;
inline constexpr std::uint32_t size = 64;
}

namespace ElementRecord {
inline constexpr Fixed16 recordFlags { 0x00, 0x40, "record flags" };
inline constexpr std::uint32_t eventCount = 0x02;  // 16-bit, eventCount(kind)
inline constexpr std::uint32_t sinkPosition = 0x04; // sinkPosition(place)
inline constexpr std::uint32_t classIdentifier = 0x08; // reference
inline constexpr std::uint32_t index = 0x0C;       // elementIndexWord(kind, stream index)
inline constexpr std::uint32_t eventTable = 0x18;  // reference
inline constexpr std::uint32_t spare = 0x1C;
inline constexpr std::uint32_t name = 0x20;        // reference
inline constexpr std::uint32_t index2 = 0x24;      // the same as at 0x0C
inline constexpr std::uint32_t size = 40;
inline constexpr ZeroBytes zeros[] = { { 0x10, 8 } };
inline constexpr std::uint32_t firstSinkPosition = 0x34;
// The high half of a child's index word; its low half is the stream index.
inline constexpr std::uint32_t childIndexKind = 3u << 16;
inline constexpr std::uint32_t streamIndexMask = 0xFFFF;
// The name under which a form's records list the form itself.
inline constexpr char formElementName[] = "Form";
}

// Where the element record in `place` keeps its event sink in the form instance.
constexpr std::uint32_t sinkPosition(std::uint32_t place)
{
    return ElementRecord::firstSinkPosition + referenceSize * place;
}

// A form instance: its sinks, then eight bytes of the run time's own.
inline constexpr std::uint32_t instanceTail = 8;
constexpr std::uint32_t instanceSize(std::uint32_t elementCount)
{
    return sinkPosition(elementCount) + instanceTail;
}

// The element record's index word: all bits for the form itself, the stream
// index in the low half for a child.
constexpr std::uint32_t elementIndexWord(ElementKind kind, std::uint8_t streamIndex)
{
    return kind == ElementKind::Form ? allBitsSet : ElementRecord::childIndexKind | streamIndex;
}

// The stream index that a child's index word names (its low half, cut to a stream's 8 bits).
constexpr std::uint8_t streamIndexOf(std::uint32_t indexWord)
{
    return static_cast<std::uint8_t>(indexWord & ElementRecord::streamIndexMask);
}

namespace EventTable {
inline constexpr Fixed32 first { 0x00, 0, "first word" };
inline constexpr std::uint32_t elementRecord = 0x04; // reference
inline constexpr std::uint32_t objectRecord = 0x08;  // reference
inline constexpr std::uint32_t queryInterface = 0x0C; // reference; the sink's interface table starts here
inline constexpr std::uint32_t addRef = 0x10;        // reference
inline constexpr std::uint32_t release = 0x14;       // reference
inline constexpr std::uint32_t sinkOperationCount = 3; // query, hold, release
inline constexpr std::uint32_t events = 0x18;        // one reference or 0 per event
inline constexpr std::uint32_t slotSize = referenceSize;
// The sink's k-th operation (query, hold, release), counted from the table's start.
constexpr std::uint32_t sinkOperation(std::uint32_t k) { return queryInterface + slotSize * k; }
// Event k's slot, counted from the table's start.
constexpr std::uint32_t slot(std::uint32_t event) { return events + slotSize * event; }
// Event k's slot, counted from the sink's interface table.
constexpr std::uint32_t interfaceSlot(std::uint32_t event) { return slot(event) - queryInterface; }
constexpr std::uint32_t sizeFor(std::uint32_t eventCount) { return slot(eventCount); }
}

// An event entry: `sub dword [esp+4], imm32` then `jmp rel32`.
namespace EventEntry {
inline constexpr std::uint8_t subtractOpcode[4] = { 0x81, 0x6C, 0x24, 0x04 };
inline constexpr std::uint32_t constant = 0x04;      // the sink position - 1
inline constexpr std::uint32_t jump = 0x08;          // the byte E9
inline constexpr std::uint32_t jumpDistance = 0x09;  // from the entry's end
inline constexpr std::uint8_t jumpOpcode = 0xE9;
inline constexpr std::uint32_t size = 13;
}

namespace MethodRecord {
inline constexpr Fixed16 first { 0x00, 0, "first half-word" };
inline constexpr std::uint32_t slotOffset = 0x02;      // 16-bit, slotOffsetFor(procedure index)
inline constexpr std::uint32_t frameSize = 0x04;       // frameSizes[procedure index]
inline constexpr Fixed32 reserved { 0x08, 0 };
inline constexpr std::uint32_t procedureIndex = 0x0C;  // 16-bit
inline constexpr Fixed16 callFlags { 0x0E, 0x6003, "call flags" };
inline constexpr std::uint32_t objectList = 0x10;      // reference
inline constexpr Fixed32 recordKind { 0x20, 30, "record kind" };
inline constexpr std::uint32_t size = 36;
inline constexpr ZeroBytes zeros[] = { { 0x14, 12 } };
// The values of the places that the records have for procedures.
inline constexpr std::uint16_t firstSlotOffset = 0x6F8;
inline constexpr std::uint32_t frameSizes[] = { 0x0C, 0x24 };
inline constexpr std::uint32_t maximumProcedures = std::size(frameSizes);
}

constexpr std::uint16_t methodSlotOffset(std::uint32_t procedureIndex)
{
    return static_cast<std::uint16_t>(MethodRecord::firstSlotOffset + referenceSize * procedureIndex);
}

namespace PrivateObjectDescriptor {
inline constexpr Fixed32 first { 0x00, 0, "first word" };
inline constexpr std::uint32_t objectRecord = 0x04; // reference
inline constexpr Fixed32 allBits { 0x08, allBitsSet };
inline constexpr std::uint32_t methodRecords = 0x18; // reference: method-record list, or the object list
inline constexpr Fixed32 reserved { 0x1C, 0 };
inline constexpr std::uint32_t objectLists = 0x20;   // objectListCount references to the object list
inline constexpr std::uint32_t objectListCount = 3;
inline constexpr std::uint32_t instanceSize = 0x38;
inline constexpr Fixed32 version { 0x3C, 4, "version" };
inline constexpr std::uint32_t size = 64;
inline constexpr ZeroBytes zeros[] = { { 0x0C, 12 }, { 0x2C, 12 } };
}

namespace SecondProjectInformation {
inline constexpr Fixed32 first { 0x00, 0, "first word" };
inline constexpr std::uint32_t objectTable = 0x04; // reference
inline constexpr Fixed32 allBits { 0x08, allBitsSet };
inline constexpr Fixed32 reserved { 0x0C, 0 };
inline constexpr std::uint32_t objectList = 0x10;  // reference
inline constexpr Fixed32 allBits2 { 0x20, allBitsSet };
inline constexpr Fixed32 last { 0x24, 0, "last word" };
inline constexpr std::uint32_t size = 40;
inline constexpr ZeroBytes zeros[] = { { 0x14, 12 } };
}

// Found by their place behind the second project information, one per kind in use.
namespace ClassReference {
inline constexpr std::uint32_t typeLibrary = 0x00;     // reference
inline constexpr std::uint32_t classIdentifier = 0x04; // reference
inline constexpr std::uint32_t slot = 0x08;            // reference into the data section
inline constexpr std::uint32_t slotSize = 4;
inline constexpr std::uint32_t size = 12;
}

namespace TypeLibraryReference {
inline constexpr std::uint32_t identifier = 0x00; // reference: runtimeTypeLibrary
inline constexpr Fixed32 reserved { 0x04, 0 };
inline constexpr Fixed32 majorVersion { 0x08, 5, "major version" };
inline constexpr Fixed32 minorVersion { 0x0C, 9, "minor version" };
inline constexpr std::uint32_t path = 0x10;       // reference
inline constexpr std::uint32_t shortName = 0x14;  // reference
inline constexpr std::uint32_t slot = 0x18;       // reference into the data section
inline constexpr std::uint32_t spare = 0x24;
inline constexpr std::uint32_t size = 40;
inline constexpr ZeroBytes zeros[] = { { 0x1C, 8 } };
// The identifier of the run time's type library, which every class reference names.
inline constexpr char runtimeTypeLibrary[] = "{FCFB3D2E-A0FA-1068-A738-08002B3371B5}";
}

// One per procedure, in procedure order, at the start of the code section.
namespace CleanupDescriptor {
inline constexpr Fixed16 kind { 0x00, 5, "descriptor kind" };
inline constexpr Fixed16 frameOffset { 0x02, 8, "frame offset" };
inline constexpr std::uint32_t exit = 0x04;    // reference into its handler's place
inline constexpr Fixed32 reserved { 0x08, 0 };
inline constexpr std::uint32_t cleanupBlock = 0x0C; // reference into its handler's place
inline constexpr std::uint32_t size = 16;
}

// The code area's bounds.
inline constexpr std::uint8_t codeStartMarker[4] = { 0xE9, 0xE9, 0xE9, 0xE9 };
inline constexpr std::uint8_t codeEndMarker[4] = { 0x9E, 0x9E, 0x9E, 0x9E };

// The entry point: `push imm32` (the project header), `call rel32` (frtMain's import jump).
namespace EntryPoint {
inline constexpr std::uint8_t pushOpcode = 0x68;
inline constexpr std::uint32_t pushOperand = 1;
inline constexpr std::uint8_t callOpcode = 0xE8;
inline constexpr std::uint32_t call = 5;
inline constexpr std::uint32_t callDistance = 6;
inline constexpr std::uint32_t size = 10;
}

// An import jump: `jmp dword [slot]`.
namespace ImportJump {
inline constexpr std::uint8_t opcode[2] = { 0xFF, 0x25 };
inline constexpr std::uint32_t slot = 2;
inline constexpr std::uint32_t size = 6;
}

} // namespace frt::records
