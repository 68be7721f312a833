#pragma once

#include "frt/form/FormDescription.h"

#include <QFont>
#include <QString>

#include <span>

namespace frt::ui {

// The Qt font that shows a stored font description, after substitution.
struct FontChoice {
    QFont font;
    // A symbol face for which no installed font draws symbols: the text box
    // masks its characters instead, so that no typed character shows as a letter.
    bool maskInstead = false;
    // The font is a symbol font that draws typed characters as symbols.
    bool symbols = false;
};

// Face, size in points, weight and the style flags of the description.
// A face that is not installed is left to fontconfig's substitution, except a
// face of the symbol character set: that is replaced by an installed symbol
// font that draws typed characters as symbols, with font merging off, so no
// character ever falls back to a font with letters. Each candidate is checked
// as the final font, at the description's size and style, so the text box
// finds that font already matched.
FontChoice chooseFont(const FontDescription& description);

// Installed fonts known to map the typed characters (ASCII) to dingbats, in the
// order they are tried; the URW one comes with fonts-urw-base35. Symbol fonts that
// map letters to Greek letters do not qualify: those still show letters.
inline constexpr const char* dingbatFonts[] = { "D050000L", "Dingbats" };

// As chooseFont, with the symbol font candidates given: the face itself where it
// is an installed symbol font, then the first of `candidates` that draws every typed character.
FontChoice chooseFont(const FontDescription& description, std::span<const char* const> symbolCandidates);

} // namespace frt::ui
