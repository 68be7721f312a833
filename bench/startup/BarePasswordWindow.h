#pragma once

// The password window written directly against Qt: same size, widgets,
// places, colours and fonts as the window the run time builds from its
// description, without the run time, the program image or the font
// substitution (the font is the one the substitution settles on here for
// the stored symbol face).

#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

struct BarePasswordWindow {
    QWidget window;
    QLineEdit* textBox = nullptr;
    QPushButton* button = nullptr;

    BarePasswordWindow()
    {
        window.setWindowTitle(QStringLiteral("Zudezuz"));
        window.setAutoFillBackground(true);
        QPalette back = window.palette();
        back.setColor(QPalette::Window, QColor(0xFF, 0xC0, 0x80));
        window.setPalette(back);
        window.setFixedSize(312, 71);
        window.move(260, 285);

        QFont symbols(QStringLiteral("D050000L"));
        symbols.setStyleStrategy(QFont::NoFontMerging);
        symbols.setPointSizeF(9.75);
        symbols.setWeight(QFont::Bold);
        textBox = new QLineEdit(&window);
        textBox->setGeometry(16, 8, 281, 19);
        QPalette base = textBox->palette();
        base.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
        textBox->setPalette(base);
        textBox->setFont(symbols);

        QFont caption(QStringLiteral("Comic Sans MS"));
        caption.setPointSizeF(11.25);
        caption.setWeight(QFont::Bold);
        button = new QPushButton(QStringLiteral("check it"), &window);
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
    }

    void show()
    {
        window.show();
        window.raise();
        window.activateWindow();
    }
};
