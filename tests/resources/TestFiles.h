#pragma once

#include "icons/IconArtFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The program's own icon art, read from resources/icons/ as the build reads it.
inline std::string readIconArt(const zudezuz::IconArtFile& file)
{
    std::string path = std::string(ZUDEZUZ_ICON_ART_DIR) + "/" + std::string(file.fileName);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
