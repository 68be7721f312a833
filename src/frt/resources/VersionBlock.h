#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

// The fixed layout of the block's start: VS_VERSIONINFO's header and key, the
// 52-byte VS_FIXEDFILEINFO, then VarFileInfo and StringFileInfo. Everything
// before the first String has a fixed place, whatever the texts.
namespace VersionLayout {
inline constexpr std::size_t wLength = 0;
inline constexpr std::size_t wValueLength = 2;
inline constexpr std::size_t wType = 4;
inline constexpr std::size_t szKey = 6;
inline constexpr std::size_t fixedFileInfo = 40;
inline constexpr std::size_t fixedFileInfoSize = 52;
inline constexpr std::size_t varFileInfo = 92;
inline constexpr std::size_t varFileInfoSize = 68;
inline constexpr std::size_t translationValue = 156;
inline constexpr std::size_t stringFileInfo = 160;
inline constexpr std::size_t stringTable = 196;
inline constexpr std::size_t firstString = 220;

// Offsets within VS_FIXEDFILEINFO.
inline constexpr std::size_t dwSignature = 0;
inline constexpr std::size_t dwStrucVersion = 4;
inline constexpr std::size_t dwFileVersionMS = 8;
inline constexpr std::size_t dwFileVersionLS = 12;
inline constexpr std::size_t dwProductVersionMS = 16;
inline constexpr std::size_t dwProductVersionLS = 20;
inline constexpr std::size_t dwFileFlagsMask = 24;
inline constexpr std::size_t dwFileFlags = 28;
inline constexpr std::size_t dwFileOS = 32;
inline constexpr std::size_t dwFileType = 36;
inline constexpr std::size_t dwFileSubtype = 40;
inline constexpr std::size_t dwFileDateMS = 44;
inline constexpr std::size_t dwFileDateLS = 48;

inline constexpr std::uint32_t signature = 0xFEEF04BD;
inline constexpr std::uint32_t structureVersion = 0x00010000;
inline constexpr std::uint32_t osWindows32 = 0x00000004; // VOS__WINDOWS32
inline constexpr std::uint32_t fileTypeApp = 1; // VFT_APP
inline constexpr std::uint16_t language = 0x0409;
inline constexpr std::uint16_t codePage = 1200;
inline constexpr std::uint16_t binaryType = 0;
inline constexpr std::uint16_t textType = 1;
}

// The whole block: its length (the first wLength) is the resource's size.
std::vector<std::uint8_t> writeVersionBlock(const VersionValues& values);

} // namespace frt
