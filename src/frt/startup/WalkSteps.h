#pragma once

#include "frt/startup/Project.h"
#include "frt/startup/RecordWalk.h"

#include <vector>

// The steps of the walk from the project header, each in its own file; the
// project-level step hands the later ones the places they tie to.
namespace frt::walk {

// Bounds that keep a damaged count from making the walk read the whole image.
inline constexpr std::uint32_t maximumForms = 64;
inline constexpr std::uint32_t maximumElements = 256;

struct ProjectPlaces {
    std::uint32_t elementKindFlags = 0; // the project header's first element-kind word
    Ref objectTable = 0;
    Ref secondProjectInformation = 0;
    std::vector<Ref> objectDescriptors;        // form k's
    std::vector<Ref> instanceSizeRecords;      // form k's
    std::vector<Ref> privateObjectDescriptors; // form k's, as its object record designates it
};

// Form k's object record, optional part, identifier lists, element records,
// event tables, event entries and list of handled events; each handled
// event's handler is added to the project's, starting where its entry jumps.
Result<void> walkFormRecords(RecordWalk& walk, ProjectPlaces& places, Project& project, std::uint32_t form);

// The records of the run time's own (second project information, object
// list, private object descriptors, method records, class references, type
// library reference) and the project header's element-kind flags.
Result<void> walkRuntimeRecords(RecordWalk& walk, const ProjectPlaces& places, const Project& project);

// The ends of the handlers' places in the code area and their clean-up
// descriptors at the start of the code section.
Result<void> walkCleanupDescriptors(RecordWalk& walk, Project& project);

} // namespace frt::walk
