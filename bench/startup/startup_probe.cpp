// The program's own start-up, ended after its first frame: the same steps as
// the program's main (application object, image load, run time, frtMain's
// start: the start-up form built, loaded and shown), with one event filter
// added that ends the process once the first frame has been flushed.
#include "EndAfterFirstFrame.h"

#include "frt/ui/QtUi.h"
#include "zudezuz/Start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    frt::ui::QtUi ui(argc > 0 && argv[0] ? argv[0] : "startup_probe");
    EndAfterFirstFrame end;
    qApp->installEventFilter(&end);
    zudezuz::start(ui); // the filter ends the process first
}
