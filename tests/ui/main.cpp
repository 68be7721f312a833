#include <QApplication>

#include <gtest/gtest.h>

// The window tests run on Qt's offscreen platform (set by the test's environment).
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
