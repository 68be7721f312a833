// The password window written directly against Qt: the floor for the
// program's start-up. It ends after its first frame, as the program's probe does.
#include "BareApplication.h"
#include "BarePasswordWindow.h"
#include "EndAfterFirstFrame.h"

int main(int, char** argv)
{
    EndAfterFirstFrame end;
    BareApplication application(argv[0], end);
    BarePasswordWindow password;
    password.show();
    return QApplication::exec();
}
