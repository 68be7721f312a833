#pragma once

#include "frt/base/Error.h"
#include "frt/form/FormDescription.h"
#include "frt/runtime/EventListener.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace frt::ui {

// A window built from a form description, as the run time sees it: no Qt
// type appears here, so the run time's core stays free of Qt.
class Window {
public:
    virtual ~Window() = default;

    virtual void showModeless() = 0;
    // Shows the window application-modal, with no owner, and returns once it is closed.
    virtual void showModal() = 0;
    virtual bool isShown() const = 0;

    // The whole text of the text box with this element index; nullopt when there is no such text box.
    virtual std::optional<std::u16string> text(std::uint8_t elementIndex) const = 0;
    // Replaces the whole text; false when there is no such text box.
    virtual bool setText(std::uint8_t elementIndex, std::u16string_view text) = 0;

    // Adds one image, 32-bit ARGB pixels row by row from the top, to the window
    // icon; false when the buffer does not hold width x height pixels.
    virtual bool setIcon(std::span<const std::uint32_t> argb, int width, int height) = 0;
};

// Builds the window and its elements from the description alone. Fails when
// the description holds something the window cannot show (a broken picture).
// Needs the GUI application to exist; the listener must outlive the window.
Result<std::unique_ptr<Window>> createWindow(const FormDescription& description, EventListener& listener);

} // namespace frt::ui
