#pragma once

#include "frt/runtime/EventListener.h"

#include <QImage>
#include <QWidget>

namespace frt::ui {

// A form's client area: the parent of its elements, filled with the form's
// back colour, with the form's picture drawn at its own size from the
// top-left corner and cut off at the edges.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    ClientArea(EventListener& listener, QWidget* parent);

    void setPicture(QImage picture);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EventListener& m_listener;
    QImage m_picture;
};

} // namespace frt::ui
