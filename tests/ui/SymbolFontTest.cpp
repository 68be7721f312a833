#include "WindowFixture.h"

#include "frt/ui/FontChoice.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>

namespace frt::ui::test {
namespace {

using SymbolFont = WindowFixture;

// One line of text drawn black on white in `font`.
QImage drawn(const QString& text, const QFont& font)
{
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, 22), text);
    return image;
}

QFont ordinaryFont(const QFont& like)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(like.pointSizeF());
    font.setBold(true);
    return font;
}

TEST_F(SymbolFont, TheSymbolFaceIsReplacedByAnInstalledDingbatFontWithoutMerging)
{
    FontDescription wingdings { .characterSet = FontDescription::symbolCharacterSet, .weight = 700, .size = 97500,
        .face = "Wingdings 2" };
    const FontChoice choice = chooseFont(wingdings);
    if (symbolSubstitute(QStringLiteral("Wingdings 2")).isEmpty())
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
    const FontDescription wingdings { .characterSet = FontDescription::symbolCharacterSet, .weight = 700,
        .size = 97500, .face = "Wingdings 2" };
    // Neither a missing font nor one that Qt would replace by another counts.
    const char* const none[] = { "No Such Symbol Font", "DejaVu Sans Mono Nonexistent" };
    EXPECT_TRUE(symbolSubstitute(QStringLiteral("Wingdings 2"), none).isEmpty());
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
    QTest::keyClicks(&textBox, "Zk0zJo6pUi");
    EXPECT_EQ(window.text(txtPassword), std::u16string(u"Zk0zJo6pUi"));
    if (symbolSubstitute(QStringLiteral("Wingdings 2")).isEmpty()) {
        EXPECT_EQ(textBox.echoMode(), QLineEdit::Password);
        GTEST_SKIP() << "no symbol font installed; the text box masks instead";
    }
    // No masking character: only the font makes them symbols.
    EXPECT_EQ(textBox.echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(QFontInfo(textBox.font()).family().startsWith("D050000L"));

    textBox.setCursorPosition(0);
    textBox.deselect();
    const QImage symbols = textBox.grab().toImage();
    symbols.save(screenshotPath("textbox-symbols.png"));

    // The same text box with the same text in an ordinary font draws something else.
    QLineEdit plain;
    plain.setPalette(textBox.palette());
    plain.setFont(ordinaryFont(textBox.font()));
    plain.setText(textBox.text());
    plain.resize(textBox.size());
    plain.setCursorPosition(0);
    const QImage letters = plain.grab().toImage();
    letters.save(screenshotPath("textbox-letters.png"));
    EXPECT_NE(symbols, letters);
}

TEST_F(SymbolFont, EachLetterHasItsOwnSymbolGlyphUnlikeTheLetter)
{
    FormWindow& window = passwordWindow();
    const QFont symbolFont = window.textBox(txtPassword)->font();
    if (symbolSubstitute(QStringLiteral("Wingdings 2")).isEmpty())
        GTEST_SKIP() << "no symbol font installed";
    const QFont letterFont = ordinaryFont(symbolFont);
    const QRawFont raw = QRawFont::fromFont(symbolFont);
    ASSERT_TRUE(raw.isValid());

    for (QString letter : { QStringLiteral("Z"), QStringLiteral("k"), QStringLiteral("0"), QStringLiteral("p") }) {
        // A real glyph (not the missing-glyph box, index 0) ...
        const QList<quint32> glyphs = raw.glyphIndexesForString(letter);
        ASSERT_EQ(glyphs.size(), 1);
        EXPECT_NE(glyphs.front(), 0u) << letter.toStdString();
        // ... that does not look like the letter.
        EXPECT_NE(drawn(letter, symbolFont), drawn(letter, letterFont)) << letter.toStdString();
    }
    // Two different letters draw two different symbols.
    EXPECT_NE(drawn(QStringLiteral("Z"), symbolFont), drawn(QStringLiteral("k"), symbolFont));
    EXPECT_NE(raw.glyphIndexesForString(QStringLiteral("Z")), raw.glyphIndexesForString(QStringLiteral("k")));
    drawn(QStringLiteral("Zk0zJo6pUi"), symbolFont).save(screenshotPath("symbols-drawn.png"));
}

} // namespace
} // namespace frt::ui::test
