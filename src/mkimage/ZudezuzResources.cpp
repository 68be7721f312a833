/*
 * Gathers the resource contents for the image by reading each listed icon art file, parsing it
 * with the size and bit count from the table, encoding it, and adding the version block. A step
 * that fails ends in a LayoutError that names the icon's path or the version block.
 */
#include "mkimage/ZudezuzResources.h"

#include "frt/resources/IconArt.h"
#include "frt/resources/IconImage.h"
#include "frt/resources/VersionBlock.h"
#include "icons/IconArtFiles.h"
#include "mkimage/LayoutError.h"
#include "ZudezuzVersion.h"

#include <fstream>
#include <sstream>

namespace mkimage {

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw LayoutError("cannot read " + path.string());
    std::ostringstream text;
    // An empty file gives an empty string here, so judging it is left to parseIconArt.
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
        const frt::IconImage image
            = orThrow(frt::parseIconArt(readFile(path), file.width, file.height, file.bitCount), path.string());
        // Shares its index with iconArtFiles, so the table's order decides which image lands in
        // which slot.
        resources.iconImages[i] = orThrow(frt::encodeIconImage(image), path.string());
    }
    resources.versionBlock = orThrow(frt::writeVersionBlock(zudezuz::versionValues()), "version block");
    return resources;
}

} // namespace mkimage
