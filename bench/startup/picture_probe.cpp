// The program from the click on its button, with the right password typed, to
// the first flushed frame of the picture window: the program's own start, with
// one event filter added (ClickToPictureFrame).
#include "ClickToPictureFrame.h"

#include "frt/ui/QtUi.h"
#include "zudezuz/Start.h"

int main(int argc, char** argv)
{
    frt::ui::QtUi ui(argc > 0 && argv[0] ? argv[0] : "picture_probe");
    ClickToPictureFrame measure;
    qApp->installEventFilter(&measure);
    zudezuz::start(ui); // the filter ends the process first
}
