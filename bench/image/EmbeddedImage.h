#pragma once

#include "frt/startup/ProgramImage.h"
#include "zudezuz/Start.h"

#include <stdexcept>

namespace bench_support {

// The program's embedded image loaded; a benchmark cannot go on without it.
inline frt::LoadedProgram loadedEmbeddedImage()
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(zudezuz::embeddedImage());
    if (!program)
        throw std::runtime_error("the embedded image does not load: " + program.error().message());
    return std::move(*program);
}

} // namespace bench_support
