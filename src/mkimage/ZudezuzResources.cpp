#include "mkimage/ZudezuzResources.h"

#include "frt/resources/IconArt.h"
#include "frt/resources/IconImage.h"
#include "frt/resources/VersionBlock.h"
#include "icons/IconArtFiles.h"
#include "ZudezuzVersion.h"

#include <fstream>
#include <sstream>
#include "mkimage/LayoutError.h"

namespace mkimage {

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw LayoutError("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

frt::ResourceContents zudezuzResources(const std::filesystem::path& iconDirectory)
{
    frt::ResourceContents resources;
    for (std::size_t i = 0; i < zudezuz::iconArtFiles.size(); ++i) {
        const zudezuz::IconArtFile& file = zudezuz::iconArtFiles[i];
        std::filesystem::path path = iconDirectory / std::string(file.fileName);
        frt::Result<frt::IconImage> image = frt::parseIconArt(readFile(path), file.width, file.height, file.bitCount);
        if (!image)
            throw LayoutError(path.string() + ": " + image.error().message());
        frt::Result<std::vector<std::uint8_t>> encoded = frt::encodeIconImage(*image);
        if (!encoded)
            throw LayoutError(path.string() + ": " + encoded.error().message());
        resources.iconImages[i] = std::move(*encoded);
    }
    frt::Result<std::vector<std::uint8_t>> versionBlock = frt::writeVersionBlock(zudezuz::versionValues());
    if (!versionBlock)
        throw LayoutError(versionBlock.error().message());
    resources.versionBlock = std::move(*versionBlock);
    return resources;
}

} // namespace mkimage
