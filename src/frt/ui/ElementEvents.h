#pragma once

#include "frt/runtime/EventListener.h"

#include <QObject>

namespace frt::ui {

// Watches one element's widget and raises its key, focus and mouse events.
// The widget handles every event as usual; this only reports them.
class ElementEvents : public QObject {
    Q_OBJECT
public:
    ElementEvents(std::uint8_t elementIndex, EventListener& listener, QObject* watched);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::uint8_t m_elementIndex;
    EventListener& m_listener;
};

} // namespace frt::ui
