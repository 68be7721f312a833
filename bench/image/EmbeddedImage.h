#pragma once

#include "frt/base/ByteReader.h"
#include "frt/startup/ProgramImage.h"

#include <cstdint>
#include <stdexcept>

// The program image compiled into a benchmark with embed_file(), as the
// program itself holds it.
extern "C" const std::uint8_t zudezuz_image_begin[];
extern "C" const std::uint8_t zudezuz_image_end[];

namespace bench_support {

inline frt::Bytes embeddedImage() { return frt::Bytes(zudezuz_image_begin, zudezuz_image_end); }

// The embedded image loaded; a benchmark cannot go on without it.
inline frt::LoadedProgram loadedEmbeddedImage()
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(embeddedImage());
    if (!program)
        throw std::runtime_error("the embedded image does not load: " + program.error().message());
    return std::move(*program);
}

} // namespace bench_support
