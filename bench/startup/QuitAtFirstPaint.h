#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Watches every object of the application and ends the event loop once the
// first paint event has been delivered: a start-up measured up to a window
// on the screen. Quitting takes effect when control returns to the loop, so
// the paint pass that the event belongs to (the window and its children) is
// finished first.
class QuitAtFirstPaint final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QCoreApplication::quit();
        }
        return false;
    }

private:
    bool m_painted = false;
};
