/*
 * Shows an application-modal QMessageBox described by one packed integer and turns the pressed
 * button back into a numeric answer. Masks split the integer: one part picks a ButtonSet, another
 * the icon, and bits 8 to 11 the default button. The ButtonSet that fills the box is searched
 * again afterwards, so each button keeps the answer it was paired with.
 */
#include "frt/ui/MessageBox.h"

#include "frt/runtime/MessageBoxCode.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace frt::ui {

namespace {

using Answer = std::pair<QMessageBox::StandardButton, std::int32_t>;

constexpr Answer ok { QMessageBox::Ok, MessageBoxAnswer::Ok };
constexpr Answer cancel { QMessageBox::Cancel, MessageBoxAnswer::Cancel };
constexpr Answer abort { QMessageBox::Abort, MessageBoxAnswer::Abort };
constexpr Answer retry { QMessageBox::Retry, MessageBoxAnswer::Retry };
constexpr Answer ignore { QMessageBox::Ignore, MessageBoxAnswer::Ignore };
constexpr Answer yes { QMessageBox::Yes, MessageBoxAnswer::Yes };
constexpr Answer no { QMessageBox::No, MessageBoxAnswer::No };

// The buttons in the order they are shown, and the one that Escape and the close box press.
struct ButtonSet {
    // The order matters beyond looks: the default button is chosen by its index here.
    std::vector<Answer> buttons;
    // Must also be in `buttons`, since the box looks it up among the buttons it was given.
    Answer escape;
};

ButtonSet buttonSet(std::int32_t code)
{
    switch (code & MessageBoxCode::buttonsMask) {
    case 1:
        return { { ok, cancel }, cancel };
    case 2:
        return { { abort, retry, ignore }, abort };
    case 3:
        return { { yes, no, cancel }, cancel };
    case 4:
        return { { yes, no }, no };
    case 5:
        return { { retry, cancel }, cancel };
    default:
        return { { ok }, ok };
    }
}

QMessageBox::Icon icon(std::int32_t code)
{
    switch (code & MessageBoxCode::iconMask) {
    case MessageBoxCode::critical:
        return QMessageBox::Critical;
    case MessageBoxCode::question:
        return QMessageBox::Question;
    case MessageBoxCode::exclamation:
        return QMessageBox::Warning;
    case MessageBoxCode::information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The length comes from the string, so a zero unit inside the text does not end it.
QString fromUtf16Units(const std::u16string& text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

} // namespace

std::int32_t showMessageBox(const std::u16string& prompt, std::int32_t buttonsAndIcon, const std::u16string& title)
{
    QMessageBox box(icon(buttonsAndIcon), fromUtf16Units(title), fromUtf16Units(prompt), QMessageBox::NoButton);
    box.setWindowModality(Qt::ApplicationModal);

    const ButtonSet set = buttonSet(buttonsAndIcon);
    std::vector<QPushButton*> pushButtons;
    for (const Answer& answer : set.buttons)
        pushButtons.push_back(box.addButton(answer.first));
    box.setEscapeButton(box.button(set.escape.first));
    // Counts from zero: 0x100 gives 1, the second button. An index past the end falls back to the
    // first, so 0x200 with OK and Cancel makes OK the default.
    const std::size_t defaultButton = static_cast<std::size_t>((buttonsAndIcon >> 8) & 0x0F);
    box.setDefaultButton(pushButtons[defaultButton < pushButtons.size() ? defaultButton : 0]);

    box.exec();
    const QAbstractButton* pressed = box.clickedButton();
    for (const Answer& answer : set.buttons)
        if (pressed == box.button(answer.first))
            return answer.second;
    // Reached when the box ended with none of its buttons recorded as pressed; that counts as
    // Escape.
    return set.escape.second;
}

} // namespace frt::ui
