#pragma once

#include <cstdint>

// The layouts of the start-up description's records, as named offsets from
// each record's first byte. The image writer lays them out and the run
// time's record walk reads them; both use only these names.
namespace frt::records {

// Every reference is a 32-bit address with a base relocation entry.
inline constexpr std::uint32_t referenceSize = 4;
inline constexpr std::uint32_t allBitsSet = 0xFFFFFFFFu;

namespace ProjectHeader {
inline constexpr std::uint32_t magic = 0x00;                 // the bytes 56 42 35 21
inline constexpr std::uint32_t buildNumber = 0x04;           // 16-bit
inline constexpr std::uint32_t languageLibrary = 0x06;       // 14 bytes
inline constexpr std::uint32_t secondLanguageLibrary = 0x14; // 14 bytes
inline constexpr std::uint32_t revision = 0x22;              // 16-bit
inline constexpr std::uint32_t locale = 0x24;
inline constexpr std::uint32_t secondLocale = 0x28;
inline constexpr std::uint32_t startupProcedure = 0x2C;      // reference, 0 when a form starts the program
inline constexpr std::uint32_t projectInformation = 0x30;    // reference
inline constexpr std::uint32_t elementKindFlags = 0x34;
inline constexpr std::uint32_t elementKindFlags2 = 0x38;
inline constexpr std::uint32_t threadingFlags = 0x3C;
inline constexpr std::uint32_t threadCount = 0x40;
inline constexpr std::uint32_t formCount = 0x44;             // 16-bit
inline constexpr std::uint32_t externalCount = 0x46;         // 16-bit
inline constexpr std::uint32_t count = 0x48;
inline constexpr std::uint32_t formsTable = 0x4C;            // reference
inline constexpr std::uint32_t externalTable = 0x50;         // reference
inline constexpr std::uint32_t registration = 0x54;          // reference
inline constexpr std::uint32_t stringOffsets = 0x58;         // four 32-bit offsets from the header
inline constexpr std::uint32_t strings = 0x68;
inline constexpr std::uint32_t size = 0x68;
inline constexpr std::uint8_t magicBytes[4] = { 0x56, 0x42, 0x35, 0x21 };
inline constexpr std::uint16_t buildNumberValue = 3724;
inline constexpr std::uint16_t revisionValue = 4;
inline constexpr std::uint32_t localeValue = 0x0409;
inline constexpr std::uint32_t elementKindFlagsValue = 0x0038F014;
inline constexpr std::uint32_t elementKindFlags2Value = 0xFFFFFF00;
inline constexpr std::uint32_t threadingFlagsValue = 8;
inline constexpr std::uint32_t countValue = 233;
// The bits of the first element-kind word that are set besides the kinds in use.
inline constexpr std::uint32_t elementKindFlagsFixedBits = (1u << 12) | (1u << 14) | (1u << 15) | (1u << 20) | (1u << 21);
inline constexpr int stringCount = 4; // executable name, program title, empty, project name
}

namespace RegistrationRecord {
inline constexpr std::uint32_t projectNameOffset = 0x04;
inline constexpr std::uint32_t emptyStringOffset = 0x08;
inline constexpr std::uint32_t furtherStringOffset = 0x0C;
inline constexpr std::uint32_t identifier = 0x10;  // the identifier itself
inline constexpr std::uint32_t locale = 0x20;
inline constexpr std::uint32_t majorVersion = 0x26; // 16-bit
inline constexpr std::uint32_t minorVersion = 0x28; // 16-bit
inline constexpr std::uint32_t projectName = 0x30;
inline constexpr std::uint32_t emptyString = 0x40;
inline constexpr std::uint32_t size = 0x41;
}

namespace FormsTableEntry {
inline constexpr std::uint32_t entrySize = 0x00;
inline constexpr std::uint32_t typeIdentifier = 0x04; // the identifier itself
inline constexpr std::uint32_t formId = 0x24;
inline constexpr std::uint32_t flags = 0x28;
inline constexpr std::uint32_t streamSize = 0x40;
inline constexpr std::uint32_t stream = 0x48; // reference
inline constexpr std::uint32_t spare = 0x4C;
inline constexpr std::uint32_t size = 80;
inline constexpr std::uint32_t startupFormFlags = 0x110;
inline constexpr std::uint32_t otherFormFlags = 0x80;
}

namespace ProjectInformation {
inline constexpr std::uint32_t version = 0x000;
inline constexpr std::uint32_t objectTable = 0x004;      // reference
inline constexpr std::uint32_t codeStart = 0x00C;        // reference
inline constexpr std::uint32_t codeEnd = 0x010;          // reference
inline constexpr std::uint32_t dataSize = 0x014;
inline constexpr std::uint32_t threadData = 0x018;       // reference
inline constexpr std::uint32_t exceptHandler = 0x01C;    // reference
inline constexpr std::uint32_t dataSection = 0x020;      // reference
inline constexpr std::uint32_t projectFilePath = 0x024;  // 264 UTF-16 units
inline constexpr std::uint32_t externalTable = 0x234;    // reference
inline constexpr std::uint32_t externalCount = 0x238;
inline constexpr std::uint32_t size = 572;
inline constexpr std::uint32_t versionValue = 500;
inline constexpr std::uint32_t projectFilePathUnits = 264;
inline constexpr std::uint32_t dataSizeValue = 4436;
}

namespace ObjectTable {
inline constexpr std::uint32_t runtimeArea = 0x04;               // reference, data section 0x040
inline constexpr std::uint32_t secondProjectInformation = 0x08;  // reference
inline constexpr std::uint32_t allBits = 0x0C;
inline constexpr std::uint32_t runtimeArea2 = 0x14;              // reference, data section 0x030
inline constexpr std::uint32_t projectIdentifier = 0x18;         // the identifier itself
inline constexpr std::uint32_t ten = 0x28;                       // 16-bit
inline constexpr std::uint32_t objectCount = 0x2A;               // 16-bit
inline constexpr std::uint32_t secondObjectCount = 0x2C;         // 16-bit
inline constexpr std::uint32_t thirdObjectCount = 0x2E;          // 16-bit
inline constexpr std::uint32_t objectDescriptors = 0x30;         // reference
inline constexpr std::uint32_t projectName = 0x40;               // reference
inline constexpr std::uint32_t locale = 0x44;
inline constexpr std::uint32_t secondLocale = 0x48;
inline constexpr std::uint32_t two = 0x50;
inline constexpr std::uint32_t size = 84;
inline constexpr std::uint32_t secondLocaleValue = 0x0408;
}

namespace ObjectDescriptor {
inline constexpr std::uint32_t objectRecord = 0x00;       // reference
inline constexpr std::uint32_t allBits = 0x04;
inline constexpr std::uint32_t instanceSizeRecord = 0x08; // reference
inline constexpr std::uint32_t name = 0x18;               // reference
inline constexpr std::uint32_t methodCount = 0x1C;
inline constexpr std::uint32_t methodNames = 0x20;        // reference, or spare without procedures
inline constexpr std::uint32_t lowBits = 0x24;            // 0x0000FFFF
inline constexpr std::uint32_t objectType = 0x28;
inline constexpr std::uint32_t size = 48;
inline constexpr std::uint32_t lowBitsValue = 0x0000FFFF;
inline constexpr std::uint32_t objectTypeValue = 0x18083;
}

namespace InstanceSizeRecord {
inline constexpr std::uint32_t recordSize = 0x00;   // 16-bit, 12
inline constexpr std::uint32_t instanceSize = 0x02; // 16-bit
inline constexpr std::uint32_t size = 12;
}

namespace ObjectRecord {
inline constexpr std::uint32_t one = 0x00;                     // 16-bit
inline constexpr std::uint32_t objectIndex = 0x02;             // 16-bit
inline constexpr std::uint32_t objectTable = 0x04;             // reference
inline constexpr std::uint32_t privateObjectDescriptor = 0x0C; // reference
inline constexpr std::uint32_t allBits = 0x10;
inline constexpr std::uint32_t objectDescriptor = 0x18;        // reference
inline constexpr std::uint32_t formDataBlock = 0x1C;           // reference into the data section
inline constexpr std::uint32_t spare = 0x24;
inline constexpr std::uint32_t behindOptionalPart = 0x34;      // reference
inline constexpr std::uint32_t size = 56;
}

namespace OptionalPart {
inline constexpr std::uint32_t one = 0x00;
inline constexpr std::uint32_t objectIdentifier = 0x04;       // reference
inline constexpr std::uint32_t typeIdentifiers = 0x0C;        // reference
inline constexpr std::uint32_t one2 = 0x10;
inline constexpr std::uint32_t elementRecords2 = 0x14;        // reference, as at 0x24
inline constexpr std::uint32_t secondObjectIdentifiers = 0x1C; // reference
inline constexpr std::uint32_t elementCount = 0x20;
inline constexpr std::uint32_t elementRecords = 0x24;         // reference
inline constexpr std::uint32_t handledEventCount = 0x28;      // 16-bit
inline constexpr std::uint32_t value439 = 0x2A;               // 16-bit
inline constexpr std::uint32_t value68 = 0x2C;                // 16-bit
inline constexpr std::uint32_t value6C = 0x2E;                // 16-bit
inline constexpr std::uint32_t handledEvents = 0x30;          // reference
inline constexpr std::uint32_t classArea = 0x34;              // reference into the data section
inline constexpr std::uint32_t spare = 0x3C;
inline constexpr std::uint32_t size = 64;
}

namespace ElementRecord {
inline constexpr std::uint32_t value40 = 0x00;     // 16-bit, 0x40
inline constexpr std::uint32_t eventCount = 0x02;  // 16-bit
inline constexpr std::uint32_t sinkPosition = 0x04;
inline constexpr std::uint32_t classIdentifier = 0x08; // reference
inline constexpr std::uint32_t index = 0x0C;       // low 16 bits the stream index, high 16 bits 3; all bits for the form
inline constexpr std::uint32_t eventTable = 0x18;  // reference
inline constexpr std::uint32_t spare = 0x1C;
inline constexpr std::uint32_t name = 0x20;        // reference
inline constexpr std::uint32_t index2 = 0x24;      // the same as at 0x0C
inline constexpr std::uint32_t size = 40;
inline constexpr std::uint32_t firstSinkPosition = 0x34;
inline constexpr std::uint32_t indexHighHalf = 3u << 16;
}

namespace EventTable {
inline constexpr std::uint32_t elementRecord = 0x04; // reference
inline constexpr std::uint32_t objectRecord = 0x08;  // reference
inline constexpr std::uint32_t queryInterface = 0x0C; // reference; the sink's interface table starts here
inline constexpr std::uint32_t addRef = 0x10;        // reference
inline constexpr std::uint32_t release = 0x14;       // reference
inline constexpr std::uint32_t events = 0x18;        // one reference or 0 per event
inline constexpr std::uint32_t headSize = 0x18;
inline constexpr std::uint32_t sizeFor(std::uint32_t eventCount) { return headSize + 4 * eventCount; }
}

// An event entry: `sub dword [esp+4], imm32` then `jmp rel32`.
namespace EventEntry {
inline constexpr std::uint8_t subtractOpcode[4] = { 0x81, 0x6C, 0x24, 0x04 };
inline constexpr std::uint32_t constant = 0x04;
inline constexpr std::uint32_t jump = 0x08;          // the byte E9
inline constexpr std::uint32_t jumpDistance = 0x09;  // from the entry's end
inline constexpr std::uint8_t jumpOpcode = 0xE9;
inline constexpr std::uint32_t size = 13;
}

namespace MethodRecord {
inline constexpr std::uint32_t value2 = 0x02;          // 16-bit
inline constexpr std::uint32_t value4 = 0x04;
inline constexpr std::uint32_t procedureIndex = 0x0C;  // 16-bit
inline constexpr std::uint32_t valueE = 0x0E;          // 16-bit, 0x6003
inline constexpr std::uint32_t objectList = 0x10;      // reference
inline constexpr std::uint32_t value20 = 0x20;         // 30
inline constexpr std::uint32_t size = 36;
}

namespace PrivateObjectDescriptor {
inline constexpr std::uint32_t objectRecord = 0x04; // reference
inline constexpr std::uint32_t allBits = 0x08;
inline constexpr std::uint32_t methodRecords = 0x18; // reference: method-record list, or the object list
inline constexpr std::uint32_t objectLists = 0x20;   // three references to the object list
inline constexpr std::uint32_t instanceSize = 0x38;
inline constexpr std::uint32_t four = 0x3C;
inline constexpr std::uint32_t size = 64;
}

namespace SecondProjectInformation {
inline constexpr std::uint32_t objectTable = 0x04; // reference
inline constexpr std::uint32_t allBits = 0x08;
inline constexpr std::uint32_t objectList = 0x10;  // reference
inline constexpr std::uint32_t allBits2 = 0x20;
inline constexpr std::uint32_t size = 40;
}

namespace ClassReference {
inline constexpr std::uint32_t typeLibrary = 0x00;     // reference
inline constexpr std::uint32_t classIdentifier = 0x04; // reference
inline constexpr std::uint32_t slot = 0x08;            // reference into the data section
inline constexpr std::uint32_t size = 12;
}

namespace TypeLibraryReference {
inline constexpr std::uint32_t identifier = 0x00; // reference
inline constexpr std::uint32_t five = 0x08;
inline constexpr std::uint32_t nine = 0x0C;
inline constexpr std::uint32_t path = 0x10;       // reference
inline constexpr std::uint32_t shortName = 0x14;  // reference
inline constexpr std::uint32_t slot = 0x18;       // reference into the data section
inline constexpr std::uint32_t spare = 0x24;
inline constexpr std::uint32_t size = 40;
}

namespace CleanupDescriptor {
inline constexpr std::uint32_t five = 0x00;    // 16-bit
inline constexpr std::uint32_t eight = 0x02;   // 16-bit
inline constexpr std::uint32_t exit = 0x04;    // reference
inline constexpr std::uint32_t cleanupBlock = 0x0C; // reference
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
