// Past the loader: the real program image with one of its places damaged,
// and, where the loader accepts it, the run time made from it, the password
// window built and loaded on a scripted windowing system, then one wrong and
// one right password. Whatever the loader accepts must run: no run-time
// error at start, the window shown, the box for the wrong text and the
// picture window for the right one.
#include "frt/runtime/Runtime.h"
#include "fuzz/ImageOverlay.h"
#include "fuzz/QuickPasswordCheck.h"
#include "support/FakeUi.h"
#include "zudezuz/Handlers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

using testing_support::FakeUi;
using testing_support::FakeWindow;

[[noreturn]] void misbehaved(const std::string& what, const FakeUi& ui)
{
    std::cerr << "an accepted image misbehaved: " << what << '\n';
    for (const FakeUi::MessageBoxCall& box : ui.messageBoxes)
        std::cerr << "  box: " << std::string(box.prompt.begin(), box.prompt.end()) << '\n';
    std::abort();
}

std::optional<std::uint8_t> elementIndex(const FakeWindow& window, const std::string& name, frt::ElementKind kind)
{
    for (const frt::Element& child : window.description().children)
        if (child.name == name && child.kind == kind)
            return child.index;
    return std::nullopt;
}

// Types `text` into the password window's text box and clicks its button, as
// the elements' names in its description find them.
void enterAndClick(const FakeUi& ui, FakeWindow& window, std::u16string_view text)
{
    std::optional<std::uint8_t> textBox = elementIndex(window, "txtPassword", frt::ElementKind::TextBox);
    std::optional<std::uint8_t> button = elementIndex(window, "cmdOK", frt::ElementKind::Button);
    if (!textBox || !button)
        misbehaved("the password window lacks its text box or its button", ui);
    window.setText(*textBox, text);
    window.raise(*button, frt::Event::Click);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file = fuzzing::realImageOverlay().apply(frt::Bytes(data, size));
    if (file.empty())
        return 0;
    frt::Result<frt::LoadedProgram> program = frt::loadProgram(file);
    if (!program)
        return 0;
    frt::Ref projectHeader = program->entryArgument;
    FakeUi ui;
    auto runtime = frt::Runtime::create(std::move(*program), zudezuz::nativeProcedures(), ui);
    if (!runtime)
        return 0;

    // frtMain's work; the scripted event loop returns at once.
    if ((*runtime)->main(projectHeader) != 0)
        misbehaved("the start ended the program", ui);
    FakeWindow* passwordWindow = ui.window("Form1");
    if (!ui.messageBoxes.empty())
        misbehaved("a run-time error at start", ui);
    if (!passwordWindow || !passwordWindow->isShown())
        misbehaved("the password window is not shown", ui);
    std::optional<std::uint8_t> textBox = elementIndex(*passwordWindow, "txtPassword", frt::ElementKind::TextBox);
    if (textBox && passwordWindow->text(*textBox) != u"")
        misbehaved("the load handler did not empty the text box", ui);

    enterAndClick(ui, *passwordWindow, u"not the password");
    if (ui.messageBoxes.size() != 1 || ui.messageBoxes[0].prompt != u"Incorrect password"
        || ui.messageBoxes[0].code != 16)
        misbehaved("a wrong password did not get the one \"Incorrect password\" box", ui);

    enterAndClick(ui, *passwordWindow, fuzzing::quickPassword);
    FakeWindow* pictureWindow = ui.window("Form2");
    if (ui.messageBoxes.size() != 1 || !pictureWindow || pictureWindow->modalShows != 1)
        misbehaved("the right password did not show the picture window modally", ui);
    return 0;
}
