#include "frt/ui/ElementEvents.h"

#include <QKeyEvent>

namespace frt::ui {

ElementEvents::ElementEvents(std::uint8_t elementIndex, EventListener& listener, QObject* watched)
    : QObject(watched)
    , m_elementIndex(elementIndex)
    , m_listener(listener)
{
    watched->installEventFilter(this);
}

bool ElementEvents::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_listener.raise(m_elementIndex, Event::KeyDown);
        // KeyPress is the typed character; keys that type none (arrows, shift) raise KeyDown only.
        if (!static_cast<QKeyEvent*>(event)->text().isEmpty())
            m_listener.raise(m_elementIndex, Event::KeyPress);
        break;
    case QEvent::KeyRelease:
        // A held key repeats its KeyDown; it is let go once.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_listener.raise(m_elementIndex, Event::KeyUp);
        break;
    case QEvent::FocusIn:
        m_listener.raise(m_elementIndex, Event::GotFocus);
        break;
    case QEvent::FocusOut:
        m_listener.raise(m_elementIndex, Event::LostFocus);
        break;
    case QEvent::MouseButtonPress:
        m_listener.raise(m_elementIndex, Event::MouseDown);
        break;
    case QEvent::MouseButtonRelease:
        m_listener.raise(m_elementIndex, Event::MouseUp);
        break;
    default:
        break;
    }
    return false;
}

} // namespace frt::ui
