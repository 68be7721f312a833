#pragma once

#include <QApplication>
#include <QObject>

// The application object of a bare Qt side: no arguments but the program's
// name, and one filter that watches every object (the benchmark's end point).
struct BareApplication {
    int argc = 1;
    char* args[2];
    QApplication application;

    BareApplication(char* name, QObject& filter)
        : args { name, nullptr }
        , application(argc, args)
    {
        application.installEventFilter(&filter);
    }
};
