#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zudezuz {

// The three images of the executable's icon group, in the order of their
// resource names, each drawn as text art in a file of resources/icons/.
struct IconArtFile {
    std::uint16_t resourceName;
    std::string_view fileName;
    int width;
    int height;
    int bitCount;
};

inline constexpr std::array<IconArtFile, 3> iconArtFiles { {
    { 30001, "icon-32x32-2.txt", 32, 32, 1 },
    { 30002, "icon-32x32-16.txt", 32, 32, 4 },
    { 30003, "icon-16x16-16.txt", 16, 16, 4 },
} };

} // namespace zudezuz
