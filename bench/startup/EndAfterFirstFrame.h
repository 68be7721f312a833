#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

// The end point that both sides of the start-up benchmark share: the first
// frame painted and flushed. The first paint event posts a zero-delay timer;
// Qt paints a window and flushes its backing store in one pass, so the timer
// fires once that frame is on the screen. It then ends the process at once,
// with no teardown, the same way on both sides.
//
// With FIRST_FRAME=path set, the timer first saves the flushed frame of the
// top-level window (as the screen holds it) to path, so that a script can
// compare both sides pixel for pixel.
class EndAfterFirstFrame final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, [] { end(); });
        }
        return false;
    }

private:
    static void end()
    {
        if (const char* path = std::getenv("FIRST_FRAME"))
            saveFrame(path);
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    }

    static void saveFrame(const char* path)
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible())
                continue;
            const QImage frame = window->screen()->grabWindow(window->winId()).toImage();
            if (!frame.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(path), "PPM"))
                std::fprintf(stderr, "could not save the first frame to %s\n", path);
            return;
        }
        std::fprintf(stderr, "no visible window to save\n");
    }

    bool m_painted = false;
};
