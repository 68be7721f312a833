#pragma once

#include "frt/runtime/Window.h"
#include "frt/ui/FontChoice.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QEventLoop;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace frt::ui {

class ClientArea;

// A top-level window built from a form description alone: the title, the
// client area's place and size, the back colour and picture, and the
// children (buttons, text boxes, top-level menu items) in stored order.
// Closing it through the title bar hides it; the object and its contents
// stay, and a later show shows the same window again.
class FormWindow : public QWidget, public Window {
    Q_OBJECT
public:
    static Result<std::unique_ptr<FormWindow>> create(const FormDescription& description, EventListener& listener);
    ~FormWindow() override;

    void showModeless() override;
    void showModal() override;
    bool isShown() const override;

    std::optional<std::u16string> text(std::uint8_t elementIndex) const override;
    bool setText(std::uint8_t elementIndex, std::u16string_view text) override;

    bool setIcon(std::span<const std::uint32_t> argb, int width, int height) override;

    // The widgets, for those who draw or drive the window.
    ClientArea* clientArea() const { return m_clientArea; }
    QMenuBar* menuBar() const { return m_menuBar; } // null when the form has no menu item
    QLineEdit* textBox(std::uint8_t elementIndex) const;
    QPushButton* button(std::uint8_t elementIndex) const;
    QAction* menuItem(std::uint8_t elementIndex) const;

signals:
    // The user (or close()) closed the window; it is hidden by now.
    void closed();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Child {
        std::uint8_t index;
        ElementKind kind;
        QWidget* widget; // button or text box
        QAction* action; // menu item
        // A text box's text while its widget has not been needed yet.
        mutable std::optional<QString> pendingText;
    };
    // The codes of the properties that buttons and text boxes share, and how each shows its back colour.
    struct ControlProperties {
        std::uint8_t backColour;
        std::uint8_t place;
        std::uint8_t font;
        std::uint8_t tabIndex;
        void (*showBackColour)(QWidget&, Colour);
    };
    struct Focusable {
        std::uint16_t tabIndex;
        QWidget* widget;
    };

    explicit FormWindow(EventListener& listener);
    Result<void> build(const FormDescription& description);
    // Gives `widget` what every control shares: name, back colour, place, font, the events
    // of its own and its place in the tab order; returns the font chosen.
    FontChoice addControl(const Element& element, QWidget& widget, const ControlProperties& codes,
        std::vector<Focusable>& focusables);
    void addButton(const Element& element, std::vector<Focusable>& focusables);
    void addTextBox(const Element& element, std::vector<Focusable>& focusables);
    void addMenuItem(const Element& element);
    void arrangeTabOrder(std::vector<Focusable> focusables);
    const Child* child(std::uint8_t index, ElementKind kind) const;
    // A text box's widget takes its text once it is shown or handed out.
    void giveWidgetItsText(const Child& textBox) const;

    EventListener& m_listener;
    ClientArea* m_clientArea = nullptr;
    QMenuBar* m_menuBar = nullptr;
    std::vector<Child> m_children;
    QEventLoop* m_modalLoop = nullptr;
    bool m_closing = false;
    QIcon m_icon; // every image added so far, one per size
};

} // namespace frt::ui
