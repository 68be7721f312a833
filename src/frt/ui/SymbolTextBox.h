#pragma once

#include <QLineEdit>

namespace frt::ui {

// A text box whose font draws typed characters as symbols, with font merging
// off. A character that the font has no glyph for would show as a blank
// space; this box draws one stand-in symbol of the same font in that space
// instead, so that every character shows as a mark. The text itself stays as
// typed: only the drawing changes.
class SymbolTextBox final : public QLineEdit {
public:
    explicit SymbolTextBox(QWidget* parent);

    // Whether characters without a glyph get the stand-in (only for a symbol font).
    void setStandIns(bool on) { m_standIns = on; }

    // The character whose glyph stands in, or 0 when the font has none of the candidates.
    char32_t standIn() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_standIns = false;
};

} // namespace frt::ui
