#pragma once

#include "frt/form/FormDescription.h"

#include <QFont>
#include <QString>

namespace frt::ui {

// The Qt font that shows a stored font description, after substitution.
struct FontChoice {
    QFont font;
    // A symbol face for which no installed font draws symbols: the text box
    // masks its characters instead, so that no typed character shows as a letter.
    bool maskInstead = false;
};

// Face, size in points, weight and the style flags of the description.
// A face that is not installed is left to fontconfig's substitution, except a
// face of the symbol character set: that is replaced by an installed symbol
// font that draws typed characters as symbols, with font merging off, so no
// character ever falls back to a font with letters.
FontChoice chooseFont(const FontDescription& description);

// The installed font that stands in for a symbol face, or an empty string when there is none.
QString symbolSubstitute(const QString& face);

} // namespace frt::ui
