/*
 * Owns the QApplication and forwards window and message box requests to this namespace's free
 * functions.
 */
#include "frt/ui/QtUi.h"

#include "frt/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <utility>

namespace frt::ui {

// QApplication keeps referring to argc and argv, so both are members declared before it and
// outlive it.
QtUi::QtUi(std::string programName)
    : m_programName(std::move(programName))
    , m_argv { m_programName.data(), nullptr }
    , m_application(std::make_unique<QApplication>(m_argc, m_argv))
{
    QApplication::setQuitOnLastWindowClosed(true);
}

QtUi::~QtUi() = default;

Result<std::unique_ptr<Window>> QtUi::createWindow(const FormDescription& description, EventListener& listener)
{
    // Without `ui::` the name would find this member function, which would call itself.
    return ui::createWindow(description, listener);
}

std::int32_t QtUi::messageBox(std::u16string_view prompt, std::int32_t buttonsAndIcon, std::u16string_view title)
{
    return showMessageBox(std::u16string(prompt), buttonsAndIcon, std::u16string(title));
}

int QtUi::run()
{
    return QApplication::exec();
}

void QtUi::fatal(const std::string& message)
{
    // Written first, because the dialog blocks until it is dismissed.
    std::fprintf(stderr, "%s\n", message.c_str());
    QMessageBox::critical(nullptr, QString::fromStdString(m_programName), QString::fromStdString(message));
}

} // namespace frt::ui
