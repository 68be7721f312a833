// Zudezuz: starts the run time from the program image built into it.
#include "frt/runtime/Runtime.h"
#include "frt/runtime/Services.h"
#include "frt/ui/QtUi.h"
#include "zudezuz/Handlers.h"

#include <cstdio>

extern "C" const std::uint8_t zudezuz_image_begin[];
extern "C" const std::uint8_t zudezuz_image_end[];

int main(int, char** argv)
{
    // The program reads no command line: the windowing system gets only the program's name.
    frt::ui::QtUi ui(argv[0]);
    frt::Bytes image(zudezuz_image_begin, zudezuz_image_end);
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(image);
    if (!program) {
        ui.fatal("The program image is damaged: " + program.error().message());
        return 1;
    }
    frt::Ref projectHeader = program->entryArgument;
    auto runtime = frt::Runtime::create(std::move(*program), zudezuz::nativeProcedures(), ui);
    if (!runtime) {
        ui.fatal("The program image is damaged: " + runtime.error().message());
        return 1;
    }
    frt::frtMain(projectHeader);
}
