#pragma once

#include "frt/events/EventNumbers.h"

#include <cstdint>

namespace frt::ui {

// Where a window sends what happens in it. The window raises every event it
// sees; the run time decides which of them run program code, so an
// implementation must be cheap for the events it ignores.
struct EventListener {
    // Element index 0 is the form itself, else the child's index in the form description.
    virtual void raise(std::uint8_t elementIndex, Event event) = 0;

protected:
    ~EventListener() = default;
};

} // namespace frt::ui
