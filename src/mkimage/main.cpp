// mkimage: writes Zudezuz.exe, the program image that the run time starts from.
//   mkimage OUTPUT ICON_ART_DIR
#include "frt/resources/IconArt.h"
#include "frt/resources/IconImage.h"
#include "frt/resources/VersionBlock.h"
#include "icons/IconArtFiles.h"
#include "mkimage/ImageWriter.h"
#include "mkimage/ZudezuzProject.h"
#include "picture/Picture.h"
#include "ZudezuzVersion.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

frt::ResourceContents zudezuzResources(const std::filesystem::path& iconDirectory)
{
    frt::ResourceContents resources;
    for (std::size_t i = 0; i < zudezuz::iconArtFiles.size(); ++i) {
        const zudezuz::IconArtFile& file = zudezuz::iconArtFiles[i];
        std::filesystem::path path = iconDirectory / std::string(file.fileName);
        frt::Result<frt::IconImage> image = frt::parseIconArt(readFile(path), file.width, file.height, file.bitCount);
        if (!image)
            throw std::runtime_error(path.string() + ": " + image.error().message());
        frt::Result<std::vector<std::uint8_t>> encoded = frt::encodeIconImage(*image);
        if (!encoded)
            throw std::runtime_error(path.string() + ": " + encoded.error().message());
        resources.iconImages[i] = std::move(*encoded);
    }
    frt::Result<std::vector<std::uint8_t>> versionBlock = frt::writeVersionBlock(zudezuz::versionValues());
    if (!versionBlock)
        throw std::runtime_error(versionBlock.error().message());
    resources.versionBlock = std::move(*versionBlock);
    return resources;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkimage OUTPUT ICON_ART_DIR\n");
        return 2;
    }
    try {
        std::vector<std::uint8_t> picture = zudezuz::makePictureBmp();
        std::vector<std::uint8_t> image
            = mkimage::writeProgramImage(mkimage::zudezuzProject(picture), zudezuzResources(argv[2]));
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mkimage: %s\n", error.what());
        return 1;
    }
    return 0;
}
