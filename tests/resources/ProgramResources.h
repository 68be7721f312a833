#pragma once

#include "TestFiles.h"
#include "ZudezuzVersion.h"

#include "frt/resources/IconArt.h"
#include "frt/resources/ResourceSection.h"
#include "frt/resources/VersionBlock.h"

#include <array>
#include <stdexcept>
#include <vector>

// The value of a result that a test needs to go on; its error otherwise.
template<typename T>
T valueOrThrow(frt::Result<T> result)
{
    if (!result)
        throw std::runtime_error(result.error().message());
    return std::move(*result);
}

// The program's own icon images and version block, as the build makes them.
inline std::array<frt::IconImage, 3> programIconArt()
{
    std::array<frt::IconImage, 3> images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const zudezuz::IconArtFile& file = zudezuz::iconArtFiles[i];
        frt::Result<frt::IconImage> image = frt::parseIconArt(readIconArt(file), file.width, file.height, file.bitCount);
        if (!image)
            throw std::runtime_error(image.error().message());
        images[i] = std::move(*image);
    }
    return images;
}

inline frt::ResourceContents programResourceContents()
{
    frt::ResourceContents contents;
    std::array<frt::IconImage, 3> art = programIconArt();
    for (std::size_t i = 0; i < art.size(); ++i)
        contents.iconImages[i] = valueOrThrow(frt::encodeIconImage(art[i]));
    contents.versionBlock = valueOrThrow(frt::writeVersionBlock(zudezuz::versionValues()));
    return contents;
}
