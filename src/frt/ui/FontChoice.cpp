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

QFont withoutMerging(const QString& family)
{
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// True when `family` is what Qt really uses for it and it has glyphs for the
// characters that are typed: without merging, a missing glyph would show as a box.
bool drawsTypedCharacters(const QString& family)
{
    if (!QFontDatabase::hasFamily(family))
        return false;
    const QFont font = withoutMerging(family);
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

QString symbolSubstitute(const QString& face, std::span<const char* const> candidates)
{
    // The face itself, where it is installed, is the best stand-in for itself.
    if (QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol) && drawsTypedCharacters(face))
        return face;
    for (const char* candidate : candidates)
        if (drawsTypedCharacters(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    return {};
}

FontChoice chooseFont(const FontDescription& description) { return chooseFont(description, dingbatFonts); }

FontChoice chooseFont(const FontDescription& description, std::span<const char* const> symbolCandidates)
{
    FontChoice choice;
    const QString face = QString::fromLatin1(description.face.data(), static_cast<qsizetype>(description.face.size()));
    if (description.characterSet == FontDescription::symbolCharacterSet) {
        const QString substitute = symbolSubstitute(face, symbolCandidates);
        choice.maskInstead = substitute.isEmpty();
        choice.font = withoutMerging(substitute.isEmpty() ? face : substitute);
    } else {
        choice.font = QFont(face);
    }
    if (description.size > 0)
        choice.font.setPointSizeF(description.points());
    if (description.weight != 0) // 0 leaves the weight to the face
        choice.font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(description.weight, 1, 1000)));
    choice.font.setItalic((description.flags & FontFlag::italic) != 0);
    choice.font.setUnderline((description.flags & FontFlag::underline) != 0);
    choice.font.setStrikeOut((description.flags & FontFlag::strikethrough) != 0);
    return choice;
}

} // namespace frt::ui
