#pragma once

#include "frt/base/ByteReader.h"
#include "frt/startup/ProgramImage.h"
#include "zudezuz/Start.h"

#include <cstdint>
#include <stdexcept>


namespace bench_support {

// The program image, as the program itself holds it.
inline frt::Bytes embeddedImage() { return zudezuz::embeddedImage(); }

// The embedded image loaded; a benchmark cannot go on without it.
inline frt::LoadedProgram loadedEmbeddedImage()
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(embeddedImage());
    if (!program)
        throw std::runtime_error("the embedded image does not load: " + program.error().message());
    return std::move(*program);
}

} // namespace bench_support
