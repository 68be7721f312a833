// The program's own start-up, ended after the first paint: the same steps as
// the program's main (application object, image load, run time, frtMain's
// start: the start-up form built, loaded and shown), with one event filter
// added that quits the event loop once the window has been painted.
#include "QuitAtFirstPaint.h"

#include "frt/ui/QtUi.h"
#include "zudezuz/Start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    frt::ui::QtUi ui(argc > 0 && argv[0] ? argv[0] : "startup_probe");
    QuitAtFirstPaint quit;
    qApp->installEventFilter(&quit);
    zudezuz::start(ui); // ends the process when the event loop returns
}
