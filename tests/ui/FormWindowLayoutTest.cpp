#include "WindowFixture.h"

#include "frt/ui/ClientArea.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace frt::ui::test {
namespace {

using FormWindowLayout = WindowFixture;

QColor pixelAt(QWidget& widget, QPoint at) { return widget.grab().toImage().pixelColor(at); }

TEST_F(FormWindowLayout, PasswordWindowHasItsTitleClientAreaAndElementPlaces)
{
    FormWindow& window = passwordWindow();
    showAndWait(window);
    EXPECT_EQ(window.windowTitle(), "Zudezuz");
    EXPECT_EQ(window.clientArea()->size(), QSize(312, 71));
    EXPECT_EQ(window.clientArea()->mapToGlobal(QPoint(0, 0)), QPoint(260, 285));
    EXPECT_EQ(window.menuBar(), nullptr);
    ASSERT_NE(window.textBox(txtPassword), nullptr);
    ASSERT_NE(window.button(cmdOK), nullptr);
    EXPECT_EQ(window.textBox(txtPassword)->geometry(), QRect(16, 8, 281, 19));
    EXPECT_EQ(window.button(cmdOK)->geometry(), QRect(16, 40, 281, 25));
    EXPECT_EQ(window.button(cmdOK)->text(), "check it");
    // The window keeps its size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    window.grab().save(screenshotPath("password-window.png"));
}

TEST_F(FormWindowLayout, PictureWindowsClientAreaLiesBelowItsMenuBar)
{
    FormWindow& window = pictureWindow();
    showAndWait(window);
    EXPECT_EQ(window.windowTitle(), "Form2");
    EXPECT_EQ(window.clientArea()->size(), QSize(699, 492));
    EXPECT_EQ(window.clientArea()->mapToGlobal(QPoint(0, 0)), QPoint(56, 36));
    ASSERT_NE(window.menuBar(), nullptr);
    EXPECT_GT(window.clientArea()->y(), 0);
    EXPECT_EQ(window.clientArea()->y(), window.menuBar()->geometry().bottom() + 1);
    // "cool" alone, directly on the bar: no menu under it.
    ASSERT_EQ(window.menuBar()->actions().size(), 1);
    EXPECT_EQ(window.menuBar()->actions().front()->text(), "cool");
    EXPECT_EQ(window.menuBar()->actions().front()->menu(), nullptr);
    EXPECT_EQ(window.height(), window.menuBar()->height() + 492);
    window.grab().save(screenshotPath("picture-window.png"));
}

TEST_F(FormWindowLayout, BackColoursAreThePaintedColours)
{
    FormWindow& window = passwordWindow();
    showAndWait(window);
    // A corner of the client area that no element covers: the form's back colour.
    EXPECT_EQ(pixelAt(*window.clientArea(), QPoint(2, 2)), QColor(255, 192, 128));
    EXPECT_EQ(pixelAt(*window.clientArea(), QPoint(305, 68)), QColor(255, 192, 128));
    // Inside the text box's frame, away from any text: its back colour.
    QLineEdit& textBox = *window.textBox(txtPassword);
    EXPECT_EQ(pixelAt(textBox, QPoint(textBox.width() - 5, textBox.height() / 2)), QColor(192, 255, 192));

    // The button's face, away from its caption.
    QPushButton& button = *window.button(cmdOK);
    EXPECT_EQ(pixelAt(button, QPoint(6, button.height() / 2)), QColor(255, 255, 192));
    EXPECT_EQ(pixelAt(button, QPoint(button.width() - 6, 5)), QColor(255, 255, 192));
}

TEST_F(FormWindowLayout, PictureWindowWithoutBackColourKeepsTheDefaultPalette)
{
    FormWindow& window = pictureWindow();
    EXPECT_EQ(window.clientArea()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST_F(FormWindowLayout, PictureIsDrawnAtItsOwnSizeFromTheTopLeftAndCutAtTheEdges)
{
    FormWindow& window = pictureWindow();
    showAndWait(window);
    const QImage drawn = window.clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), QSize(699, 492));

    // The picture's top-left pixel is the first pixel of the last row stored (rows are stored bottom-up).
    const std::vector<std::uint8_t>& bmp = pictureBmp();
    auto filePixel = [&](int x, int y) {
        const std::size_t at = 54 + static_cast<std::size_t>(492 - y) * 2100 + static_cast<std::size_t>(x) * 3;
        return qRgb(bmp[at + 2], bmp[at + 1], bmp[at]);
    };
    for (QPoint at : { QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(350, 246), QPoint(698, 491) })
        EXPECT_EQ(drawn.pixel(at), filePixel(at.x(), at.y())) << at.x() << "," << at.y();

    // Every pixel of the client area is the picture's own, one to one: nothing is scaled, and the
    // picture's last column (699) and last row (492) fall outside.
    const QImage& picture = window.clientArea()->picture();
    ASSERT_EQ(picture.size(), QSize(700, 493));
    EXPECT_EQ(drawn, picture.copy(0, 0, 699, 492));
}

} // namespace
} // namespace frt::ui::test
