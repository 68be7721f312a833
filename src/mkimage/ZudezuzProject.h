#pragma once

#include "frt/base/Error.h"
#include "mkimage/ProjectContents.h"

#include <vector>

namespace mkimage {

// Zudezuz's start-up description: its two windows, their streams (the
// picture window's holds `pictureBmp`, which must outlive the result only
// until the streams are written), texts and identifiers.
ProjectContents zudezuzProject(const std::vector<std::uint8_t>& pictureBmp);

// Whether Zudezuz's data section has the areas that the project's forms
// need: one form data block and one class area a form.
frt::Result<void> checkDataSectionFits(const ProjectContents& project);

} // namespace mkimage
