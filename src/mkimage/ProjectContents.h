#pragma once

#include "frt/base/Guid.h"
#include "frt/form/FormDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkimage {

// One form as the image writer lays it out.
struct FormContents {
    frt::FormDescription description; // the form's name is description.form.name
    std::vector<std::uint8_t> stream;  // its encoded form description stream, which holds its interface identifier
    frt::Guid typeIdentifier;
    frt::Guid objectIdentifier;
    frt::Guid secondObjectIdentifier;
    // Handler names in procedure order, each `<element>_<event>` (the form itself is `Form`).
    std::vector<std::string> procedures;
};

struct ProjectTexts {
    std::string executableName;
    std::string programTitle;
    std::string projectName;
    std::string projectFilePath;
    std::string typeLibraryPath;
    std::string typeLibraryShortName;
};

// Everything the start-up description declares. The first form is the start-up form.
struct ProjectContents {
    ProjectTexts texts;
    frt::Guid registrationIdentifier;
    frt::Guid projectIdentifier;
    std::vector<FormContents> forms;
    // The run time's operations that the image imports, in import order.
    std::vector<std::string> imports;
};

} // namespace mkimage
