#include "WindowFixture.h"

#include "frt/ui/FontChoice.h"
#include "frt/ui/SymbolTextBox.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <set>

namespace frt::ui::test {
namespace {

using SymbolFont = WindowFixture;

const FontDescription wingdings { .characterSet = FontDescription::symbolCharacterSet, .weight = 700, .size = 97500,
    .face = "Wingdings 2" };

bool noSymbolFont() { return chooseFont(wingdings).maskInstead; }

// Each glyph that a line of `text` in `font` is drawn with, and the family of the font it comes from.
struct DrawnGlyph {
    QString family;
    quint32 index;
};
std::vector<DrawnGlyph> glyphsDrawn(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<DrawnGlyph> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 index : run.glyphIndexes())
            glyphs.push_back({ run.rawFont().familyName(), index });
    return glyphs;
}

TEST_F(SymbolFont, TheSymbolFaceIsReplacedByAnInstalledDingbatFontWithoutMerging)
{
    const FontChoice choice = chooseFont(wingdings);
    if (noSymbolFont())
        GTEST_SKIP() << "no symbol font installed; the text box masks instead";
    EXPECT_FALSE(choice.maskInstead);
    EXPECT_TRUE(QFontInfo(choice.font).family().startsWith("D050000L")) << QFontInfo(choice.font).family().toStdString();
    EXPECT_EQ(choice.font.styleStrategy() & QFont::NoFontMerging, QFont::NoFontMerging);
    EXPECT_DOUBLE_EQ(choice.font.pointSizeF(), 9.75);
    EXPECT_EQ(choice.font.weight(), QFont::Bold);
    EXPECT_FALSE(choice.font.italic());
}

TEST_F(SymbolFont, WithoutAnySymbolFontTheTextBoxMasksInstead)
{
    // Neither a missing font nor one that Qt would replace by another counts.
    const char* const none[] = { "No Such Symbol Font", "DejaVu Sans Mono Nonexistent" };
    EXPECT_TRUE(chooseFont(wingdings, none).maskInstead);
}

TEST_F(SymbolFont, OtherFacesAreLeftToFontconfigWithTheirSizeWeightAndStyle)
{
    FontDescription comic { .characterSet = 161, .weight = 700, .size = 112500, .face = "Comic Sans MS" };
    FontChoice choice = chooseFont(comic);
    EXPECT_FALSE(choice.maskInstead);
    EXPECT_TRUE(QFontInfo(choice.font).family().startsWith("Comic Neue")) << QFontInfo(choice.font).family().toStdString();
    EXPECT_DOUBLE_EQ(choice.font.pointSizeF(), 11.25);
    EXPECT_TRUE(QFontInfo(choice.font).bold());

    struct Case {
        std::uint8_t flags;
        bool italic, underline, strikeOut;
    };
    for (Case c : { Case { 0x02, true, false, false }, Case { 0x04, false, true, false },
             Case { 0x08, false, false, true }, Case { 0x0E, true, true, true } }) {
        comic.flags = c.flags;
        choice = chooseFont(comic);
        EXPECT_EQ(choice.font.italic(), c.italic) << int(c.flags);
        EXPECT_EQ(choice.font.underline(), c.underline) << int(c.flags);
        EXPECT_EQ(choice.font.strikeOut(), c.strikeOut) << int(c.flags);
    }
}

TEST_F(SymbolFont, TheTextBoxDrawsTypedCharactersAsSymbolsAndKeepsThemAsTyped)
{
    FormWindow& window = passwordWindow();
    QLineEdit& textBox = *window.textBox(txtPassword);
    ASSERT_TRUE(window.setText(txtPassword, u""));
    showAndWait(window);
    QTest::keyClicks(&textBox, "Mq7vRt2xLw");
    EXPECT_EQ(window.text(txtPassword), std::u16string(u"Mq7vRt2xLw"));
    if (noSymbolFont()) {
        EXPECT_EQ(textBox.echoMode(), QLineEdit::Password);
        GTEST_SKIP() << "no symbol font installed; the text box masks instead";
    }
    // No masking character: only the font makes them symbols.
    EXPECT_EQ(textBox.echoMode(), QLineEdit::Normal);
    const QString family = QFontInfo(textBox.font()).family();
    EXPECT_TRUE(family.startsWith("D050000L")) << family.toStdString();

    // The whole text is drawn in the symbol face, each character with that face's glyph for it.
    const QRawFont symbols = QRawFont::fromFont(textBox.font());
    const std::vector<DrawnGlyph> drawn = glyphsDrawn(textBox.text(), textBox.font());
    ASSERT_EQ(drawn.size(), std::size_t(textBox.text().size()));
    for (qsizetype i = 0; i < textBox.text().size(); ++i) {
        const QString typed = textBox.text().mid(i, 1);
        EXPECT_EQ(drawn[std::size_t(i)].family, symbols.familyName()) << typed.toStdString();
        EXPECT_EQ(drawn[std::size_t(i)].index, symbols.glyphIndexesForString(typed).value(0)) << typed.toStdString();
    }
    textBox.setCursorPosition(0);
    textBox.deselect();
    textBox.grab().save(screenshotPath("textbox-symbols.png"));
}

// Every character a keyboard types without a dead key is drawn with a real glyph (not the
// missing-glyph index 0) of the symbol face, its own, and with no glyph of a face with letters.
TEST_F(SymbolFont, EachTypedCharacterHasTheSymbolFacesOwnGlyph)
{
    const QFont symbolFont = passwordWindow().textBox(txtPassword)->font();
    if (noSymbolFont())
        GTEST_SKIP() << "no symbol font installed";
    const QRawFont symbols = QRawFont::fromFont(symbolFont);
    ASSERT_TRUE(symbols.isValid());
    std::set<quint32> seen;
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        const QString typed(QChar { c });
        const std::vector<DrawnGlyph> drawn = glyphsDrawn(typed, symbolFont);
        ASSERT_EQ(drawn.size(), 1u) << typed.toStdString();
        EXPECT_EQ(drawn[0].family, symbols.familyName()) << typed.toStdString();
        EXPECT_NE(drawn[0].index, 0u) << typed.toStdString();
        EXPECT_EQ(drawn[0].index, symbols.glyphIndexesForString(typed).value(0)) << typed.toStdString();
        EXPECT_TRUE(seen.insert(drawn[0].index).second) << typed.toStdString() << " shares its symbol";
    }
    QImage image(240, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(symbolFont);
    painter.drawText(QPoint(4, 22), QStringLiteral("Mq7vRt2xLw"));
    image.save(screenshotPath("symbols-drawn.png"));
}

// A typed character that the symbol face has no glyph for.
struct Unsupported {
    const char* name;
    std::u16string character;
};

class SymbolFontStandIn : public WindowFixture, public ::testing::WithParamInterface<Unsupported> {
protected:
    // The text box holding `text`, shown, as it looks with and without stand-ins.
    std::pair<QImage, QImage> drawnWithAndWithout(const std::u16string& text)
    {
        FormWindow& window = passwordWindow();
        EXPECT_TRUE(window.setText(txtPassword, text));
        showAndWait(window);
        auto& textBox = dynamic_cast<SymbolTextBox&>(*window.textBox(txtPassword));
        textBox.setCursorPosition(0);
        textBox.deselect();
        textBox.clearFocus(); // no text cursor, whose shape follows the text's direction
        const QImage with = textBox.grab().toImage();
        textBox.setStandIns(false);
        const QImage without = textBox.grab().toImage();
        textBox.setStandIns(true);
        return { with, without };
    }
};

// Every character shows as a mark: one without a glyph in the symbol face is drawn as the
// face's one stand-in symbol, never blank and never as a letter, and the text stays as typed.
TEST_P(SymbolFontStandIn, ACharacterWithoutAGlyphIsDrawnAsTheOneStandIn)
{
    if (noSymbolFont())
        GTEST_SKIP() << "no symbol font installed; the text box masks instead";
    const std::u16string typed = u"Z" + GetParam().character + u"k";
    const auto [with, without] = drawnWithAndWithout(typed);
    EXPECT_EQ(passwordWindow().text(txtPassword), typed);

    const QFont font = passwordWindow().textBox(txtPassword)->font();
    const QRawFont symbols = QRawFont::fromFont(font);
    ASSERT_FALSE(QFontMetrics(font).inFontUcs4(QString::fromStdU16String(GetParam().character).toUcs4().value(0)));
    for (const DrawnGlyph& glyph : glyphsDrawn(QString::fromStdU16String(typed), font))
        EXPECT_EQ(glyph.family, symbols.familyName()) << "drawn with a face of letters";

    EXPECT_NE(with, without) << "drawn blank";
    // The same stand-in for every such character: another such character's drawing.
    const std::u16string other = GetParam().character == u"\uE000" ? u"\u03B1" : u"\uE000";
    const auto [reference, blank] = drawnWithAndWithout(u"Z" + other + u"k");
    EXPECT_EQ(with, reference);
    with.save(screenshotPath(QStringLiteral("stand-in-%1.png").arg(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Scripts, SymbolFontStandIn,
    ::testing::Values(Unsupported { "greek", u"\u03B1" }, Unsupported { "cyrillic", u"\u0416" },
        Unsupported { "arabic", u"\u0628" }, Unsupported { "cjk", u"\u4E2D" }, Unsupported { "emoji", u"\U0001F600" },
        Unsupported { "privateUse", u"\uE000" }),
    [](const ::testing::TestParamInfo<Unsupported>& row) { return std::string(row.param.name); });

} // namespace
} // namespace frt::ui::test
