// The program's own start-up, ended after the first paint: the same steps as
// the program's main (application object, image load, run time, frtMain's
// start: the start-up form built, loaded and shown), with one event filter
// added that quits the event loop once the window has been painted.
#include "QuitAtFirstPaint.h"

#include "frt/runtime/Runtime.h"
#include "frt/runtime/Services.h"
#include "frt/ui/QtUi.h"
#include "zudezuz/Handlers.h"

#include <QApplication>

extern "C" const std::uint8_t zudezuz_image_begin[];
extern "C" const std::uint8_t zudezuz_image_end[];

int main(int, char** argv)
{
    frt::ui::QtUi ui(argv[0]);
    QuitAtFirstPaint quit;
    qApp->installEventFilter(&quit);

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
    frt::frtMain(projectHeader); // ends the process when the event loop returns
}
