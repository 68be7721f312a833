#pragma once

#include "frt/memory/AddressSpace.h"
#include "frt/startup/Project.h"

namespace frt {

// Walks the start-up description from the project header through the forms
// table, the project information, the object table, the object descriptors
// and each form's object record, element records and event tables, and
// checks the rules that tie them together. Errors name the broken rule and
// the address where it was found.
Result<Project> walkProject(const AddressSpace& memory, Ref projectHeader);

} // namespace frt
