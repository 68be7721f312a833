// The password window written directly against Qt: the floor for the
// program's start-up. Same size, widgets, places, colours and fonts as the
// window the run time builds from its description, without the run time,
// the program image or the font substitution; it ends after its first frame,
// as the program's probe does.
#include "EndAfterFirstFrame.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int, char** argv)
{
    int argc = 1;
    char* args[] = { argv[0], nullptr };
    QApplication application(argc, args);
    EndAfterFirstFrame end;
    application.installEventFilter(&end);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Zudezuz"));
    window.setAutoFillBackground(true);
    QPalette back = window.palette();
    back.setColor(QPalette::Window, QColor(0xFF, 0xC0, 0x80));
    window.setPalette(back);
    window.setFixedSize(312, 71);
    window.move(260, 285);

    // What the font substitution settles on here for the stored symbol face.
    QFont symbols(QStringLiteral("D050000L"));
    symbols.setStyleStrategy(QFont::NoFontMerging);
    symbols.setPointSizeF(9.75);
    symbols.setWeight(QFont::Bold);
    auto* textBox = new QLineEdit(&window);
    textBox->setGeometry(16, 8, 281, 19);
    QPalette base = textBox->palette();
    base.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
    textBox->setPalette(base);
    textBox->setFont(symbols);

    QFont caption(QStringLiteral("Comic Sans MS"));
    caption.setPointSizeF(11.25);
    caption.setWeight(QFont::Bold);
    auto* button = new QPushButton(QStringLiteral("check it"), &window);
    button->setGeometry(16, 40, 281, 25);
    button->setAutoDefault(false);
    const QColor face(0xFF, 0xFF, 0xC0);
    QPalette buttonPalette = button->palette();
    buttonPalette.setColor(QPalette::Button, face);
    button->setPalette(buttonPalette);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; border-radius: 2px; }"
                                         "QPushButton:pressed { background-color: %3; }"
                                         "QPushButton:focus { border: 1px solid palette(highlight); }")
                              .arg(face.name(), face.darker(250).name(), face.darker(115).name()));
    button->setFont(caption);

    QWidget::setTabOrder(textBox, button);
    textBox->setFocus(Qt::OtherFocusReason);
    window.show();
    window.raise();
    window.activateWindow();
    return QApplication::exec();
}
