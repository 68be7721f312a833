#pragma once

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// The picture window's benchmark, the same on both sides: once the password
// window's first frame is flushed, the password (ZUDEZUZ_PASSWORD) goes into
// its text box and its button is clicked; the time runs from the click until
// the first frame of another window (the picture window) has been flushed.
// The process then prints the microseconds and ends at once, with no teardown.
// With FIRST_FRAME=path set, it first saves that frame.
class ClickToPictureFrame final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() != QEvent::Paint || !widget || m_phase == Phase::Ending)
            return false;
        QWidget* window = widget->window();
        if (m_phase == Phase::Starting) {
            m_phase = Phase::Clicking;
            m_password = window;
            QTimer::singleShot(0, [this] { click(); });
        } else if (m_phase == Phase::Clicked && window != m_password) {
            m_phase = Phase::Ending;
            QTimer::singleShot(0, [this, window] { end(window); });
        }
        return false;
    }

private:
    enum class Phase { Starting, Clicking, Clicked, Ending };

    void click()
    {
        // The run scripts pass the build's password setting; without it the click is a mismatch.
        const char* password = std::getenv("ZUDEZUZ_PASSWORD");
        m_password->findChild<QLineEdit*>()->setText(QString::fromUtf8(password ? password : ""));
        m_phase = Phase::Clicked;
        m_clicked = std::chrono::steady_clock::now();
        m_password->findChild<QPushButton*>()->click(); // a modal show returns only when the process ends
    }

    void end(QWidget* window) const
    {
        const auto elapsed = std::chrono::steady_clock::now() - m_clicked;
        if (const char* path = std::getenv("FIRST_FRAME")) {
            const QImage frame = window->screen()->grabWindow(window->winId()).toImage();
            frame.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(path), "PPM");
        }
        std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    }

    Phase m_phase = Phase::Starting;
    QWidget* m_password = nullptr;
    std::chrono::steady_clock::time_point m_clicked;
};
