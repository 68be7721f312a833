// The password window written directly against Qt: the floor for the
// program's start-up. It ends after its first frame, as the program's probe does.
#include "BarePasswordWindow.h"
#include "EndAfterFirstFrame.h"

#include <QApplication>

int main(int, char** argv)
{
    int argc = 1;
    char* args[] = { argv[0], nullptr };
    QApplication application(argc, args);
    EndAfterFirstFrame end;
    application.installEventFilter(&end);

    BarePasswordWindow password;
    password.show();
    return QApplication::exec();
}
