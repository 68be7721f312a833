// The loader on the real program image with one of its places damaged: most
// inputs get past the headers into the record walk, the streams and the
// resources. What the loader decides must not depend on where the image is
// mapped: it refuses or accepts the same image at its preferred base and at
// another one.
#include "frt/startup/ProgramImage.h"
#include "fuzz/ImageOverlay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file = fuzzing::realImageOverlay().apply(frt::Bytes(data, size));
    if (file.empty())
        return 0;
    constexpr frt::Ref otherBase = 0x10000000;
    frt::Result<frt::LoadedProgram> atPreferredBase = frt::loadProgram(file);
    frt::Result<frt::LoadedProgram> moved = frt::loadProgram(file, otherBase);
    if (atPreferredBase.has_value() != moved.has_value()) {
        const frt::Error& error = atPreferredBase ? moved.error() : atPreferredBase.error();
        std::cerr << "the image is " << (atPreferredBase ? "accepted" : "refused") << " at its preferred base, "
                  << (moved ? "accepted" : "refused") << " at another: " << error.message() << '\n';
        std::abort();
    }
    return 0;
}
