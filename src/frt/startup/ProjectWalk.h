#pragma once

#include "frt/memory/AddressSpace.h"
#include "frt/startup/Project.h"
#include "frt/startup/RecordMap.h"

namespace frt {

// Walks the start-up description from the project header through the forms
// table, the project information, the object table, the object descriptors,
// each form's records and the run time's own records, and checks every
// field and every rule that ties them to each other and to the two
// sections. Errors name the broken rule, what was found and its address.
// `map` receives every record read and every reference field in them.
Result<Project> walkProject(const AddressSpace& memory, const ImageSections& sections, Ref projectHeader, RecordMap& map);

} // namespace frt
