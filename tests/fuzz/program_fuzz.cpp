// The loader and the record walk on any bytes: a program image that fails
// must fail with an error, never read out of bounds or crash.
#include "frt/startup/ProgramImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(frt::Bytes(data, size));
    if (!program)
        return 0;
    // Use what the walk found.
    std::size_t elements = 0;
    for (const frt::FormInfo& form : program->project.forms)
        elements += form.elements.size() + form.procedureNames.size() + form.handledEvents.size();
    for (const frt::DecodedStream& stream : program->streams)
        elements += stream.description.children.size();
    return elements == SIZE_MAX ? 1 : 0;
}
