/*
 * Turns a program image into a running program: loads it, creates the runtime with the native
 * procedures bound, and passes control to frtMain for good. If either of the first two steps
 * fails, the UI shows the error and the process exits.
 */
#include "zudezuz/Start.h"

#include "frt/runtime/Runtime.h"
#include "frt/runtime/Services.h"
#include "zudezuz/Handlers.h"

#include <cstdlib>

extern "C" const std::uint8_t zudezuz_image_begin[];
extern "C" const std::uint8_t zudezuz_image_end[];

namespace zudezuz {

frt::Bytes embeddedImage()
{
    return frt::Bytes(zudezuz_image_begin, zudezuz_image_end);
}

void start(frt::ui::QtUi& ui)
{
    start(ui, embeddedImage());
}

void start(frt::ui::QtUi& ui, frt::Bytes image)
{
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(image);
    if (!program) {
        ui.fatal("The program image is damaged: " + program.error().message());
        std::exit(EXIT_FAILURE);
    }
    // Copied out before the move below, which leaves nothing dependable in program.
    frt::Ref projectHeader = program->entryArgument;
    auto runtime = frt::Runtime::create(std::move(*program), nativeProcedures(), ui);
    if (!runtime) {
        ui.fatal("The program image is damaged: " + runtime.error().message());
        std::exit(EXIT_FAILURE);
    }
    frt::frtMain(projectHeader);
}

} // namespace zudezuz
