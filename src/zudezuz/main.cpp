// Zudezuz: starts the run time from the program image built into it.
#include "frt/ui/QtUi.h"
#include "zudezuz/Start.h"

int main(int argc, char** argv)
{
    // The program reads no command line: the windowing system gets only the program's name.
    frt::ui::QtUi ui(argc > 0 && argv[0] ? argv[0] : "zudezuz");
    zudezuz::start(ui);
}
