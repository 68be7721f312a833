#include "frt/ui/ClientArea.h"

#include <QMouseEvent>
#include <QPainter>

namespace frt::ui {

namespace {
constexpr std::uint8_t formIndex = 0;
}

ClientArea::ClientArea(EventListener& listener, QWidget* parent)
    : QWidget(parent)
    , m_listener(listener)
{
    setAutoFillBackground(true);
}

void ClientArea::setPicture(QImage picture)
{
    m_picture = std::move(picture);
    // One picture pixel to one device-independent pixel, whatever the screen's scale.
    m_picture.setDevicePixelRatio(1.0);
    update();
}

void ClientArea::paintEvent(QPaintEvent*)
{
    if (!m_picture.isNull()) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_picture);
    }
    m_listener.raise(formIndex, Event::Paint);
}

void ClientArea::mousePressEvent(QMouseEvent* event)
{
    m_listener.raise(formIndex, Event::MouseDown);
    event->accept();
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event)
{
    m_listener.raise(formIndex, Event::MouseUp);
    // A click is a press and a release both inside the client area.
    if (rect().contains(event->position().toPoint()))
        m_listener.raise(formIndex, Event::Click);
    event->accept();
}

} // namespace frt::ui
