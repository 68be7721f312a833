/*
 * Fills the version block's values from the program's title and executable name; only the original
 * file name gets the ".exe" ending.
 */
#pragma once

#include "ProgramText.h"

#include "frt/resources/VersionBlock.h"

#include <string>

namespace zudezuz {

// The values of Zudezuz's version block.
inline frt::VersionValues versionValues()
{
    frt::VersionValues values;
    values.productName = std::string(programTitle);
    values.internalName = std::string(executableName);
    values.originalFilename = std::string(executableName) + ".exe";
    return values;
}

} // namespace zudezuz
