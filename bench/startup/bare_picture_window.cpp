// The same click written directly against Qt: the password window; on the
// click, the same password check (the program's, the same Argon2id verify),
// then the picture window (699x492 below its menu bar with the one item
// "cool", the picture decoded by Qt from the same BMP bytes and drawn at its
// own size from the top-left corner), shown modally.
#include "BareApplication.h"
#include "BarePasswordWindow.h"
#include "ClickToPictureFrame.h"

#include "picture/Picture.h"
#include "zudezuz/PasswordCheck.h"

#include <QEventLoop>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class PictureArea final : public QWidget {
public:
    explicit PictureArea(QImage picture)
        : m_picture(std::move(picture))
    {
        setAutoFillBackground(true);
        setFixedSize(699, 492);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

int main(int, char** argv)
{
    ClickToPictureFrame measure;
    BareApplication application(argv[0], measure);

    // The picture's bytes are at hand before the click, as the image's are in the program.
    const std::vector<std::uint8_t> bmp = zudezuz::makePictureBmp();
    BarePasswordWindow password;
    QObject::connect(password.button, &QPushButton::clicked, [&] {
        if (!zudezuz::isExpectedPassword(password.textBox->text().toStdU16String()))
            return;
        auto* window = new QWidget;
        window->setWindowTitle(QStringLiteral("Form2"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* menuBar = new QMenuBar(window);
        menuBar->setNativeMenuBar(false);
        menuBar->addAction(QStringLiteral("cool"));
        layout->setMenuBar(menuBar);
        QImage picture = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
        picture.setDevicePixelRatio(1.0);
        layout->addWidget(new PictureArea(std::move(picture)));
        layout->activate();
        window->move(56, 36 - menuBar->height());
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        window->raise();
        window->activateWindow();
        QEventLoop loop;
        loop.exec(QEventLoop::DialogExec);
    });
    password.show();
    return QApplication::exec();
}
