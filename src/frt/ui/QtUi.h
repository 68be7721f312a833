#pragma once

#include "frt/runtime/Ui.h"

#include <memory>
#include <string>

class QApplication;

namespace frt::ui {

// The run time's windowing system on Qt: owns the application object. The
// event loop ends when the last shown window has been closed.
class QtUi final : public Ui {
public:
    // `programName` is all the application object is told: no command line reaches it.
    explicit QtUi(std::string programName);
    ~QtUi() override;

    Result<std::unique_ptr<Window>> createWindow(const FormDescription& description, EventListener& listener) override;
    std::int32_t messageBox(std::u16string_view prompt, std::int32_t buttonsAndIcon, std::u16string_view title) override;
    int run() override;

    // Reports a failure that stops the program before it could start.
    void fatal(const std::string& message);

private:
    std::string m_programName;
    int m_argc = 1;
    char* m_argv[2];
    std::unique_ptr<QApplication> m_application;
};

} // namespace frt::ui
