#pragma once

#include "frt/form/PropertyTables.h"
#include "frt/runtime/Ui.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A window without a screen: it keeps its text boxes' texts and whether it
// is shown, and lets a test act while a modal show is open.
class FakeWindow final : public frt::ui::Window {
public:
    FakeWindow(const frt::FormDescription& description, frt::ui::EventListener& listener,
        std::function<void(FakeWindow&)>& onModalShow)
        : m_description(description)
        , m_listener(listener)
        , m_onModalShow(onModalShow)
    {
        for (const frt::Element& child : description.children)
            if (child.kind == frt::ElementKind::TextBox) {
                // Stored texts are 8-bit, each byte one character, as the real windows show them.
                std::u16string& shown = m_texts[child.index];
                if (const std::string* text = child.get<std::string>(frt::TextBoxProperty::Text))
                    for (unsigned char byte : *text)
                        shown.push_back(byte);
            }
    }

    void showModeless() override { m_shown = true; }
    void showModal() override
    {
        m_shown = true;
        ++modalShows;
        if (m_onModalShow)
            m_onModalShow(*this);
        m_shown = false; // the user closed it
    }
    bool isShown() const override { return m_shown; }
    std::optional<std::u16string> text(std::uint8_t elementIndex) const override
    {
        auto found = m_texts.find(elementIndex);
        return found == m_texts.end() ? std::nullopt : std::optional(found->second);
    }
    bool setText(std::uint8_t elementIndex, std::u16string_view text) override
    {
        auto found = m_texts.find(elementIndex);
        if (found == m_texts.end())
            return false;
        found->second = std::u16string(text);
        return true;
    }
    bool setIcon(std::span<const std::uint32_t> argb, int width, int height) override
    {
        icons.push_back({ width, height });
        return argb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }

    // As if the user did something in the window.
    void raise(std::uint8_t elementIndex, frt::Event event) { m_listener.raise(elementIndex, event); }
    const frt::FormDescription& description() const { return m_description; }

    int modalShows = 0;
    std::vector<std::pair<int, int>> icons;

private:
    const frt::FormDescription& m_description;
    frt::ui::EventListener& m_listener;
    std::function<void(FakeWindow&)>& m_onModalShow;
    std::map<std::uint8_t, std::u16string> m_texts;
    bool m_shown = false;
};

// A scripted windowing system: records every window and message box.
class FakeUi final : public frt::Ui {
public:
    struct MessageBoxCall {
        std::u16string prompt;
        std::int32_t code;
        std::u16string title;
    };

    frt::Result<std::unique_ptr<frt::ui::Window>> createWindow(
        const frt::FormDescription& description, frt::ui::EventListener& listener) override
    {
        if (refusedWindow == description.form.name)
            return frt::fail("the window " + refusedWindow + " cannot be shown", 0);
        auto window = std::make_unique<FakeWindow>(description, listener, onModalShow);
        windows.push_back(window.get());
        return std::unique_ptr<frt::ui::Window>(std::move(window));
    }
    std::int32_t messageBox(std::u16string_view prompt, std::int32_t code, std::u16string_view title) override
    {
        messageBoxes.push_back({ std::u16string(prompt), code, std::u16string(title) });
        if (onMessageBox)
            onMessageBox();
        return answer;
    }
    int run() override { return 0; }

    FakeWindow* window(const std::string& formName) const
    {
        for (FakeWindow* window : windows)
            if (window->description().form.name == formName)
                return window;
        return nullptr;
    }

    std::vector<FakeWindow*> windows;
    std::vector<MessageBoxCall> messageBoxes;
    std::int32_t answer = 1;
    std::function<void(FakeWindow&)> onModalShow;
    std::function<void()> onMessageBox; // runs while the box is open
    std::string refusedWindow; // a form whose window cannot be built, as with a picture the windows cannot decode
};

} // namespace testing_support
