#include "frt/ui/FormWindow.h"

#include "frt/base/Assert.h"
#include "frt/form/PropertyTables.h"
#include "frt/ui/BmpDecoder.h"
#include "frt/ui/ClientArea.h"
#include "frt/ui/ElementEvents.h"
#include "frt/ui/FontChoice.h"
#include "frt/ui/SymbolTextBox.h"
#include "frt/ui/Twips.h"
#include "frt/ui/WindowIcon.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace frt::ui {

namespace {

constexpr std::uint8_t formIndex = 0;

QString latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QColor toQColor(Colour colour) { return QColor(colour.red(), colour.green(), colour.blue()); }

QRect toPixels(const Rect16& place)
{
    return QRect(twipsToPixels(place.left), twipsToPixels(place.top), twipsToPixels(place.width),
        twipsToPixels(place.height));
}

void setColour(QWidget& widget, QPalette::ColorRole role, Colour colour)
{
    QPalette palette = widget.palette();
    palette.setColor(role, toQColor(colour));
    widget.setPalette(palette);
}

// The style would shade a button's face away from its colour; a style sheet paints the face in
// exactly the back colour, with a frame, a darker face while pressed and a marked frame with the focus.
void showFaceColour(QWidget& button, Colour colour)
{
    const QColor face = toQColor(colour);
    setColour(button, QPalette::Button, colour);
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; border-radius: 2px; }"
                                        "QPushButton:pressed { background-color: %3; }"
                                        "QPushButton:focus { border: 1px solid palette(highlight); }")
                             .arg(face.name(), face.darker(250).name(), face.darker(115).name()));
}

void showBaseColour(QWidget& textBox, Colour colour) { setColour(textBox, QPalette::Base, colour); }

} // namespace

Result<std::unique_ptr<FormWindow>> FormWindow::create(const FormDescription& description, EventListener& listener)
{
    std::unique_ptr<FormWindow> window(new FormWindow(listener));
    if (Result<void> built = window->build(description); !built)
        return built.failure();
    return window;
}

FormWindow::FormWindow(EventListener& listener)
    : QWidget(nullptr)
    , m_listener(listener)
{
}

FormWindow::~FormWindow()
{
    if (m_modalLoop)
        m_modalLoop->quit();
}

Result<void> FormWindow::build(const FormDescription& description)
{
    const Element& form = description.form;
    setObjectName(latin1(form.name));
    if (const std::string* caption = form.get<std::string>(FormProperty::Caption))
        setWindowTitle(latin1(*caption));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The client area's size is the description's; the window does not resize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_clientArea = new ClientArea(m_listener, this);
    layout->addWidget(m_clientArea);
    const Rect32 area = form.get<Rect32>(FormProperty::ClientArea) ? *form.get<Rect32>(FormProperty::ClientArea)
                                                                     : Rect32 {};
    m_clientArea->setFixedSize(twipsToPixels(area.width), twipsToPixels(area.height));

    if (const Colour* back = form.get<Colour>(FormProperty::BackColour))
        setColour(*m_clientArea, QPalette::Window, *back);
    if (const PictureView* picture = form.get<PictureView>(FormProperty::Picture)) {
        Result<QImage> image = decodeBmp(picture->file);
        if (!image)
            return image.failure();
        m_clientArea->setPicture(std::move(*image));
    }

    std::vector<Focusable> focusables;
    for (const Element& element : description.children) {
        switch (element.kind) {
        case ElementKind::Button:
            addButton(element, focusables);
            break;
        case ElementKind::TextBox:
            addTextBox(element, focusables);
            break;
        case ElementKind::MenuItem:
            addMenuItem(element);
            break;
        default:
            FRT_ASSERT(false, "the stream reader gives a form no form as a child");
        }
    }
    arrangeTabOrder(std::move(focusables));

    // The client area's top-left corner, not the frame's, is the description's left and top.
    layout->activate();
    setGeometry(QRect(QPoint(twipsToPixels(area.left), twipsToPixels(area.top)) - m_clientArea->pos(), size()));
    return {};
}

FontChoice FormWindow::addControl(
    const Element& element, QWidget& widget, const ControlProperties& codes, std::vector<Focusable>& focusables)
{
    widget.setObjectName(latin1(element.name));
    if (const Colour* back = element.get<Colour>(codes.backColour))
        codes.showBackColour(widget, *back);
    if (const Rect16* place = element.get<Rect16>(codes.place))
        widget.setGeometry(toPixels(*place));
    FontChoice font { widget.font(), false, false };
    if (const FontDescription* description = element.get<FontDescription>(codes.font)) {
        font = chooseFont(*description);
        widget.setFont(font.font);
    }
    new ElementEvents(element.index, m_listener, &widget);
    const std::uint16_t* tabIndex = element.get<std::uint16_t>(codes.tabIndex);
    focusables.push_back({ tabIndex ? *tabIndex : std::numeric_limits<std::uint16_t>::max(), &widget });
    return font;
}

void FormWindow::addButton(const Element& element, std::vector<Focusable>& focusables)
{
    const std::string* caption = element.get<std::string>(ButtonProperty::Caption);
    auto* button = new QPushButton(caption ? latin1(*caption) : QString(), m_clientArea);
    // Neither the default nor the cancel button: Enter and Escape elsewhere never click it.
    button->setAutoDefault(false);
    button->setDefault(false);
    static constexpr ControlProperties codes { ButtonProperty::BackColour, ButtonProperty::Place, ButtonProperty::Font,
        ButtonProperty::TabIndex, showFaceColour };
    addControl(element, *button, codes, focusables);

    const std::uint8_t index = element.index;
    connect(button, &QPushButton::clicked, this, [this, index] { m_listener.raise(index, Event::Click); });
    m_children.push_back({ index, ElementKind::Button, button, nullptr, std::nullopt });
}

void FormWindow::addTextBox(const Element& element, std::vector<Focusable>& focusables)
{
    auto* textBox = new SymbolTextBox(m_clientArea);
    textBox->setMaxLength(std::numeric_limits<int>::max()); // the description sets no limit
    textBox->setEchoMode(QLineEdit::Normal);
    static constexpr ControlProperties codes { TextBoxProperty::BackColour, TextBoxProperty::Place,
        TextBoxProperty::Font, TextBoxProperty::TabIndex, showBaseColour };
    const FontChoice font = addControl(element, *textBox, codes, focusables);
    // Without a font that draws symbols, typed characters must not show as letters.
    if (font.maskInstead)
        textBox->setEchoMode(QLineEdit::Password);
    textBox->setStandIns(font.symbols);

    const std::uint8_t index = element.index;
    connect(textBox, &QLineEdit::textChanged, this, [this, index] { m_listener.raise(index, Event::Change); });
    // The stored text is the box's text from now on, but the widget takes it only once
    // someone can see it: the load event usually writes another text first.
    std::optional<QString> text;
    if (const std::string* stored = element.get<std::string>(TextBoxProperty::Text))
        text = latin1(*stored);
    m_children.push_back({ index, ElementKind::TextBox, textBox, nullptr, std::move(text) });
}

void FormWindow::addMenuItem(const Element& element)
{
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setNativeMenuBar(false); // the item belongs to this window's own bar
        layout()->setMenuBar(m_menuBar);
    }
    const std::string* caption = element.get<std::string>(MenuItemProperty::Caption);
    // A direct child of the form: an item on the bar itself, with no menu under it.
    QAction* action = m_menuBar->addAction(caption ? latin1(*caption) : QString());
    action->setObjectName(latin1(element.name));
    const std::uint8_t index = element.index;
    connect(action, &QAction::triggered, this, [this, index] { m_listener.raise(index, Event::Click); });
    m_children.push_back({ index, ElementKind::MenuItem, nullptr, action, std::nullopt });
}

void FormWindow::arrangeTabOrder(std::vector<Focusable> focusables)
{
    // By tab index; equal indexes (and elements without one) keep their stored order.
    std::stable_sort(focusables.begin(), focusables.end(),
        [](const Focusable& a, const Focusable& b) { return a.tabIndex < b.tabIndex; });
    for (std::size_t i = 1; i < focusables.size(); ++i)
        setTabOrder(focusables[i - 1].widget, focusables[i].widget);
    // The focus starts in the first element of the tab order.
    if (!focusables.empty())
        focusables.front().widget->setFocus(Qt::OtherFocusReason);
}

const FormWindow::Child* FormWindow::child(std::uint8_t index, ElementKind kind) const
{
    for (const Child& candidate : m_children)
        if (candidate.index == index && candidate.kind == kind)
            return &candidate;
    return nullptr;
}

QLineEdit* FormWindow::textBox(std::uint8_t elementIndex) const
{
    const Child* found = child(elementIndex, ElementKind::TextBox);
    if (!found)
        return nullptr;
    giveWidgetItsText(*found);
    return static_cast<QLineEdit*>(found->widget);
}

void FormWindow::giveWidgetItsText(const Child& textBox) const
{
    if (!textBox.pendingText)
        return;
    // The text is the box's already; the widget only catches up, so no change is raised.
    const QSignalBlocker quiet(textBox.widget);
    static_cast<QLineEdit*>(textBox.widget)->setText(*textBox.pendingText);
    textBox.pendingText.reset();
}

QPushButton* FormWindow::button(std::uint8_t elementIndex) const
{
    const Child* found = child(elementIndex, ElementKind::Button);
    return found ? static_cast<QPushButton*>(found->widget) : nullptr;
}

QAction* FormWindow::menuItem(std::uint8_t elementIndex) const
{
    const Child* found = child(elementIndex, ElementKind::MenuItem);
    return found ? found->action : nullptr;
}

std::optional<std::u16string> FormWindow::text(std::uint8_t elementIndex) const
{
    const Child* found = child(elementIndex, ElementKind::TextBox);
    if (!found)
        return std::nullopt;
    if (found->pendingText)
        return found->pendingText->toStdU16String();
    return static_cast<const QLineEdit*>(found->widget)->text().toStdU16String();
}

bool FormWindow::setText(std::uint8_t elementIndex, std::u16string_view text)
{
    const Child* found = child(elementIndex, ElementKind::TextBox);
    if (!found)
        return false;
    // Code unit for code unit: no decoding, so nothing (not even a byte order mark) is dropped.
    QString written = QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
    if (!found->pendingText) {
        static_cast<QLineEdit*>(found->widget)->setText(written); // raises the change itself
        return true;
    }
    // Not yet seen: the text changes, and raises its change, without the widget.
    if (*found->pendingText != written) {
        found->pendingText = std::move(written);
        m_listener.raise(elementIndex, Event::Change);
    }
    return true;
}

bool FormWindow::setIcon(std::span<const std::uint32_t> argb, int width, int height)
{
    QPixmap image = iconImageFromArgb(argb, width, height);
    if (image.isNull())
        return false;
    m_icon.addPixmap(image);
    setWindowIcon(m_icon);
    return true;
}

void FormWindow::showModeless()
{
    for (const Child& each : m_children)
        giveWidgetItsText(each);
    show();
    raise();
    activateWindow();
}

void FormWindow::showModal()
{
    if (m_modalLoop)
        return; // already inside its own modal show
    // Modality is set while the window is hidden; Qt takes it up when the window is shown.
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    showModeless();

    QEventLoop loop;
    m_modalLoop = &loop;
    QPointer<FormWindow> alive(this);
    loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return;
    m_modalLoop = nullptr;
    setWindowModality(Qt::NonModal);
}

bool FormWindow::isShown() const { return isVisible(); }

bool FormWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_listener.raise(formIndex, Event::Activate);
    else if (event->type() == QEvent::WindowDeactivate)
        m_listener.raise(formIndex, Event::Deactivate);
    return QWidget::event(event);
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_listener.raise(formIndex, Event::Resize);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    m_listener.raise(formIndex, Event::QueryUnload);
    m_listener.raise(formIndex, Event::Unload);
    m_closing = true;
    event->accept(); // hides the window; the object stays
}

void FormWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return; // minimised: still shown
    if (m_modalLoop)
        m_modalLoop->quit();
    if (m_closing) {
        m_closing = false;
        emit closed();
    }
}

} // namespace frt::ui
