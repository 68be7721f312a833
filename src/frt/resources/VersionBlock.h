#pragma once

#include "frt/base/Error.h"
#include "frt/base/Record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frt {

// The values of the executable's version block. Texts are UTF-8; the block
// holds them as UTF-16.
struct VersionValues {
    std::string productName;
    std::string internalName;
    std::string originalFilename;
    std::string companyName = "none";
    std::string fileVersionText = "1.00";
    std::string productVersionText = "1.00";
    std::array<std::uint16_t, 4> fileVersion { 1, 0, 0, 0 };
    std::array<std::uint16_t, 4> productVersion { 1, 0, 0, 0 };
};

// The block's structures, each the layout of its record (frt/base/Record.h).
// Every node (VS_VERSIONINFO, VarFileInfo, Var, StringFileInfo, StringTable,
// String) starts with a NodeHeader, then its NUL-terminated UTF-16 szKey,
// zero bytes to a 32-bit boundary, its value and its children; its wLength
// counts all of that and the zero bytes to the next 32-bit boundary after it.
// Everything before the first String has a fixed place, whatever the texts.
namespace VersionLayout {

struct NodeHeader {
    std::uint16_t length = 0;      // wLength
    std::uint16_t valueLength = 0; // wValueLength: bytes of a binary value, code units of a text
    std::uint16_t type = 0;        // wType

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.length);
        field(self.valueLength);
        field(self.type);
    }
};

// VS_FIXEDFILEINFO, the root's value.
struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t strucVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.signature);
        field(self.strucVersion);
        field(self.fileVersionMS);
        field(self.fileVersionLS);
        field(self.productVersionMS);
        field(self.productVersionLS);
        field(self.fileFlagsMask);
        field(self.fileFlags);
        field(self.fileOS);
        field(self.fileType);
        field(self.fileSubtype);
        field(self.fileDateMS);
        field(self.fileDateLS);
    }
};

// The Translation Var's value: one language and code page pair.
struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;

    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.language);
        field(self.codePage);
    }
};

inline constexpr std::size_t nodeHeaderSize = recordSize<NodeHeader>();
inline constexpr std::size_t fixedFileInfoSize = recordSize<FixedFileInfo>();
static_assert(nodeHeaderSize == 6 && fixedFileInfoSize == 52 && recordSize<Translation>() == 4);
inline constexpr std::size_t nodeAlignment = 4;

inline constexpr std::u16string_view rootKey = u"VS_VERSION_INFO";
inline constexpr std::u16string_view varFileInfoKey = u"VarFileInfo";
inline constexpr std::u16string_view translationKey = u"Translation";
inline constexpr std::u16string_view stringFileInfoKey = u"StringFileInfo";
inline constexpr std::u16string_view stringTableKey = u"040904B0"; // language 0409, code page 04B0 (1200)

// Where the fixed part lies, from the block's first byte.
inline constexpr std::size_t fixedFileInfo = 40;
inline constexpr std::size_t varFileInfo = fixedFileInfo + fixedFileInfoSize;
inline constexpr std::size_t stringFileInfo = 160;
inline constexpr std::size_t firstString = 220;

inline constexpr std::uint32_t signature = 0xFEEF04BD;
inline constexpr std::uint32_t structureVersion = 0x00010000;
inline constexpr std::uint32_t osWindows32 = 0x00000004; // VOS__WINDOWS32
inline constexpr std::uint32_t fileTypeApp = 1; // VFT_APP
inline constexpr std::uint16_t language = 0x0409;
inline constexpr std::uint16_t codePage = 1200;
inline constexpr std::uint16_t binaryType = 0;
inline constexpr std::uint16_t textType = 1;
} // namespace VersionLayout

// The whole block: its length (the first wLength) is the resource's size.
// Refuses a text that is not well-formed UTF-8 and a block past the 16 bits of wLength.
Result<std::vector<std::uint8_t>> writeVersionBlock(const VersionValues& values);

} // namespace frt
