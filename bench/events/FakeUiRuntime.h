#pragma once

#include "image/EmbeddedImage.h"
#include "support/FakeUi.h"

#include "frt/runtime/Runtime.h"

#include <memory>
#include <span>
#include <stdexcept>

namespace bench_support {

// The run time on a scripted windowing system, started from the embedded
// image: the start-up form built, loaded and shown. One run time may exist
// in a process, so a benchmark program makes one and keeps it.
struct FakeUiRuntime {
    explicit FakeUiRuntime(std::span<const frt::NativeProcedure> procedures)
    {
        auto created = frt::Runtime::create(loadedEmbeddedImage(), procedures, ui);
        if (!created)
            throw std::runtime_error("the run time does not start: " + created.error().message());
        runtime = std::move(*created);
        runtime->start();
        form1 = runtime->instanceOf(0);
        if (form1 == 0)
            throw std::runtime_error("the start-up form was not created");
    }

    testing_support::FakeUi ui;
    std::unique_ptr<frt::Runtime> runtime;
    frt::Ref form1 = 0;
};

// Places of the password window's elements in its records, and their events.
inline constexpr std::size_t txtPasswordPlace = 0;
inline constexpr std::size_t cmdOKPlace = 1;
inline constexpr std::uint32_t clickEvent = 0;  // cmdOK's event 0
inline constexpr std::uint32_t changeEvent = 1; // txtPassword's event 1: no handler takes it
inline constexpr std::uint8_t txtPasswordIndex = 2; // in the window's description

} // namespace bench_support
