#pragma once

#include "frt/records/RecordLayout.h"
#include "frt/runtime/Runtime.h"
#include "runtime/ProgramImageFixture.h"
#include "support/ExpectedPassword.h"
#include "support/FakeUi.h"
#include "zudezuz/Handlers.h"
#include "zudezuz/contents/DataSection.h"

#include <gtest/gtest.h>

namespace testing_support {

// The program started from its image on a scripted windowing system.
class RuntimeFixture : public ::testing::Test {
public: // open to the steps that table tests script

    static constexpr std::uint8_t cmdOK = 1;       // element index in the password window's stream
    static constexpr std::uint8_t txtPassword = 2;

    // Makes the run time from the program image without starting it.
    void createProgram(std::span<const frt::NativeProcedure> procedures = zudezuz::nativeProcedures(),
        const std::vector<std::uint8_t>& image = programImage())
    {
        runtime.reset();
        ui.windows.clear(); // a run time that is gone took its windows with it
        ui.messageBoxes.clear();
        auto created = frt::Runtime::create(loadOrFail(image), procedures, ui);
        ASSERT_TRUE(created) << created.error().message();
        runtime = std::move(*created);
    }

    void startProgram(std::span<const frt::NativeProcedure> procedures = zudezuz::nativeProcedures(),
        const std::vector<std::uint8_t>& image = programImage())
    {
        createProgram(procedures, image);
        ASSERT_TRUE(runtime);
        runStartUp();
    }

    // Builds the start-up form, delivers its load and shows it.
    void runStartUp()
    {
        runtime->start();
        form1 = runtime->instanceOf(0);
        passwordWindow = ui.window("Form1");
        ASSERT_NE(passwordWindow, nullptr);
    }

    void TearDown() override { runtime.reset(); }

    void type(std::u16string_view text) { passwordWindow->setText(txtPassword, text); }
    void click() { passwordWindow->raise(cmdOK, frt::Event::Click); }
    std::u16string typed() const { return *passwordWindow->text(txtPassword); }
    void typePassword() { type(testing_support::expectedPassword()); }
    // The picture window, once the first match has made it; null before.
    FakeWindow* pictureWindow() const { return ui.window("Form2"); }
    frt::Ref form2Slot() const
    {
        return *runtime->memory().read32(runtime->program().project.dataSection + zudezuz::DataSection::form2Slot);
    }
    frt::Ref textBoxElement() const
    {
        // Holds and releases once, so that no hold is left behind.
        frt::Ref element = runtime->elementOf(form1, "txtPassword");
        runtime->release(element);
        return element;
    }

    FakeUi ui;
    std::unique_ptr<frt::Runtime> runtime;
    frt::Ref form1 = 0;
    FakeWindow* passwordWindow = nullptr;
};

} // namespace testing_support
