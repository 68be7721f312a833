#include "frt/ui/SymbolTextBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace frt::ui {

namespace {

// Narrow marks first: a missing glyph's space is narrow. Heavy vertical bar,
// black square, black circle.
constexpr char32_t standInCandidates[] = { U'\u275A', U'\u25A0', U'\u25CF' };

} // namespace

SymbolTextBox::SymbolTextBox(QWidget* parent)
    : QLineEdit(parent)
{
}

char32_t SymbolTextBox::standIn() const
{
    const QFontMetrics metrics(font());
    for (char32_t candidate : standInCandidates)
        if (metrics.inFontUcs4(candidate))
            return candidate;
    return 0;
}

void SymbolTextBox::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!m_standIns || echoMode() != QLineEdit::Normal)
        return;
    const QString shown = text();
    const QFontMetrics metrics(font());
    std::vector<qsizetype> missing; // where characters without a glyph start
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool pair = shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(shown[i], shown[i + 1]) : shown[i].unicode();
        if (!metrics.inFontUcs4(c))
            missing.push_back(i);
        i += pair ? 1 : 0;
    }
    const char32_t mark = missing.empty() ? 0 : standIn();
    if (mark == 0)
        return;

    // Lay the text out as the box does, in the same font, and place it by the text cursor,
    // whose place the box knows with its scrolling.
    QTextLayout layout(shown, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    constexpr int cursorRectOffset = 5; // the box's cursor rectangle starts this far left of the cursor
    const qreal origin = cursorRect().x() + cursorRectOffset - line.cursorToX(cursorPosition());
    const qreal baseline = cursorRect().top() + metrics.ascent();

    const QRawFont raw = QRawFont::fromFont(font());
    const QString markText = QString::fromUcs4(&mark, 1);
    const QList<quint32> glyph = raw.glyphIndexesForString(markText);
    const QPainterPath path = raw.pathForGlyph(glyph.value(0));
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(contentsRect());
    for (qsizetype at : missing) {
        const qsizetype end = shown[at].isHighSurrogate() ? at + 2 : at + 1;
        // In a right-to-left run the character's start lies on its right.
        const qreal start = line.cursorToX(static_cast<int>(at));
        const qreal stop = line.cursorToX(static_cast<int>(end));
        const qreal left = origin + std::min(start, stop);
        const qreal width = std::abs(stop - start);
        // The mark keeps its height and is narrowed, if need be, to the space it has.
        const qreal scale = std::min<qreal>(1.0, std::max<qreal>(width - 1.0, 1.0) / bounds.width());
        const bool selected = hasSelectedText() && at >= selectionStart() && at < selectionEnd();
        QTransform place;
        place.translate(left + (width - bounds.width() * scale) / 2 - bounds.left() * scale, baseline);
        place.scale(scale, 1.0);
        painter.fillPath(place.map(path), palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    }
}

} // namespace frt::ui
