#include "frt/ui/FontChoice.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QList>

#include <algorithm>

namespace frt::ui {

namespace {

// The style bits of a stored font description.
namespace FontFlag {
inline constexpr std::uint8_t italic = 0x02;
inline constexpr std::uint8_t underline = 0x04;
inline constexpr std::uint8_t strikethrough = 0x08;
}

// `family` at the description's size, weight and style.
QFont styled(const QString& family, const FontDescription& description, bool merging)
{
    QFont font(family);
    if (!merging)
        font.setStyleStrategy(QFont::NoFontMerging);
    if (description.size > 0)
        font.setPointSizeF(description.points());
    if (description.weight != 0) // 0 leaves the weight to the face
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(description.weight, 1, 1000)));
    font.setItalic((description.flags & FontFlag::italic) != 0);
    font.setUnderline((description.flags & FontFlag::underline) != 0);
    font.setStrikeOut((description.flags & FontFlag::strikethrough) != 0);
    return font;
}

// True when `font` is drawn in `family` itself and has glyphs for the characters
// that are typed: without merging, a missing glyph would not show. The check
// matches the font that the text box will use, so nothing is matched twice.
bool drawsTypedCharacters(const QFont& font, const QString& family)
{
    // Qt names a family installed by more than one foundry "Family [foundry]".
    const QString used = QFontInfo(font).family();
    if (used.compare(family, Qt::CaseInsensitive) != 0 && !used.startsWith(family + QStringLiteral(" ["), Qt::CaseInsensitive))
        return false;
    const QFontMetrics metrics(font);
    for (char16_t c = u'!'; c <= u'~'; ++c)
        if (!metrics.inFont(QChar(c)))
            return false;
    return true;
}

} // namespace

FontChoice chooseFont(const FontDescription& description) { return chooseFont(description, dingbatFonts); }

FontChoice chooseFont(const FontDescription& description, std::span<const char* const> symbolCandidates)
{
    const QString face = QString::fromLatin1(description.face.data(), static_cast<qsizetype>(description.face.size()));
    if (description.characterSet != FontDescription::symbolCharacterSet)
        return FontChoice { styled(face, description, true), false, false };
    // The face itself, where it is an installed symbol font, is the best stand-in for itself.
    if (QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol)) {
        QFont font = styled(face, description, false);
        if (drawsTypedCharacters(font, face))
            return FontChoice { font, false, true };
    }
    for (const char* candidate : symbolCandidates) {
        const QString family = QString::fromLatin1(candidate);
        QFont font = styled(family, description, false);
        if (drawsTypedCharacters(font, family))
            return FontChoice { font, false, true };
    }
    return FontChoice { styled(face, description, false), true, false };
}

} // namespace frt::ui
