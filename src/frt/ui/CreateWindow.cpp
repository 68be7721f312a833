/*
 * Builds a FormWindow and hands it out as the Window interface, passing a failed build's failure
 * on unchanged.
 */
#include "frt/ui/FormWindow.h"

namespace frt::ui {

Result<std::unique_ptr<Window>> createWindow(const FormDescription& description, EventListener& listener)
{
    Result<std::unique_ptr<FormWindow>> window = FormWindow::create(description, listener);
    if (!window)
        return window.failure();
    return std::unique_ptr<Window>(std::move(*window));
}

} // namespace frt::ui
