/*
 * Listener for tests that appends each raised event to a vector, so that a test can count one pair
 * of element and event, or clear the record between steps.
 */
#pragma once

#include "frt/runtime/EventListener.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace frt::ui::test {

// Keeps every event a window raises, in order.
struct RecordingListener final : EventListener {
    std::vector<std::pair<std::uint8_t, Event>> events;

    void raise(std::uint8_t elementIndex, Event event) override { events.emplace_back(elementIndex, event); }

    std::size_t count(std::uint8_t elementIndex, Event event) const
    {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), std::pair { elementIndex, event }));
    }
    void clear() { events.clear(); }
};

} // namespace frt::ui::test
