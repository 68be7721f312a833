#pragma once

#include "frt/base/Error.h"
#include "frt/form/FormDescription.h"
#include "frt/runtime/EventListener.h"
#include "frt/runtime/Window.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace frt {

// The windowing system as the run time uses it: windows built from form
// descriptions, message boxes and the event loop. The Qt layer implements it
// for the program; tests may put a scripted one in its place.
class Ui {
public:
    virtual ~Ui() = default;
    virtual Result<std::unique_ptr<ui::Window>> createWindow(const FormDescription& description, ui::EventListener& listener) = 0;
    // A modal message box; returns the number of the button pressed.
    virtual std::int32_t messageBox(std::u16string_view prompt, std::int32_t buttonsAndIcon, std::u16string_view title) = 0;
    // Runs the event loop until no window is shown; returns the exit code.
    virtual int run() = 0;
};

} // namespace frt
