#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace frt::ui::test {

// Answers the next application-modal window while a test sits in the call
// that shows it: a timer watches QApplication::activeModalWidget() and, once
// a new modal widget is up, runs the action on it (once). Make it before the
// blocking call; if no modal window appears in time, it gives up and says so.
class ModalCloser {
public:
    using Action = std::function<void(QWidget* modal)>;

    explicit ModalCloser(Action action, int timeoutMilliseconds = 5000)
        : m_action(std::move(action))
        , m_before(QApplication::activeModalWidget())
        , m_ticksLeft(timeoutMilliseconds / tickMilliseconds)
    {
        m_timer.setInterval(tickMilliseconds);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    bool acted() const { return m_acted; }
    bool timedOut() const { return m_timedOut; }

    // Common actions.
    static Action close()
    {
        return [](QWidget* modal) { modal->close(); };
    }
    static Action press(QMessageBox::StandardButton which)
    {
        return [which](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                if (QAbstractButton* button = box->button(which))
                    button->click();
        };
    }

private:
    static constexpr int tickMilliseconds = 10;

    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != m_before && modal->isVisible()) {
            m_timer.stop();
            m_acted = true;
            m_action(modal);
            return;
        }
        if (--m_ticksLeft <= 0) {
            m_timer.stop();
            m_timedOut = true;
        }
    }

    Action m_action;
    QWidget* m_before;
    int m_ticksLeft;
    QTimer m_timer;
    bool m_acted = false;
    bool m_timedOut = false;
};

} // namespace frt::ui::test
