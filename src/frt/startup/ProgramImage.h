#pragma once

#include "frt/base/ByteReader.h"
#include "frt/resources/ResourceReader.h"
#include "frt/memory/AddressSpace.h"
#include "frt/memory/Operations.h"
#include "frt/startup/Project.h"
#include "frt/stream/FormStream.h"

#include <map>
#include <vector>

namespace frt {

// A program image loaded into its address space, with its start-up
// description walked and checked.
struct LoadedProgram {
    AddressSpace memory;
    Ref imageBase = 0;
    Ref codeSection = 0;       // the start of the code section (the clean-up descriptors)
    Ref resourceDirectory = 0; // 0 when the image has no resources
    std::uint32_t resourceDirectorySize = 0;
    std::map<Ref, Operation> operations; // each bound operation's address in the run time library
    struct ImportSlot {
        Operation operation;
        Ref slot;
    };
    std::vector<ImportSlot> importSlots; // each import, in import order, with the slot it was bound in
    Ref entryPoint = 0;
    Ref entryArgument = 0;     // what the entry point hands to frtMain: the project header
    Project project;
    std::vector<DecodedStream> streams; // each form's decoded description, in form order
    std::vector<DecodedIcon> icons;     // the images of icon group 1; empty without one

    std::optional<Operation> operationAt(Ref address) const
    {
        auto found = operations.find(address);
        return found == operations.end() ? std::nullopt : std::optional(found->second);
    }
    // The operation that an import jump (FF 25 slot) leads to.
    Result<Operation> operationThroughJump(Ref jump) const;
};

// Checks and maps the image at `base` (0: its preferred base), binds every
// import by name to the run time's operation, decodes the entry point (push
// the project header, call frtMain's import jump), walks the start-up
// description, reads each form's stream and decodes the icon group. The
// program's read-only memory is `file` itself, used in place: `file` must
// outlive the program.
Result<LoadedProgram> loadProgram(Bytes file, Ref base = 0);

} // namespace frt
