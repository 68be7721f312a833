#pragma once

#include "frt/form/FormDescription.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace frt {

// The events that the run time raises. Each element kind numbers the events
// it has in its own table; an element's event table holds eventCount(kind)
// slots, more than the numbers that the run time raises.
enum class Event : std::uint8_t {
    Click,
    DoubleClick,
    Change,
    GotFocus,
    LostFocus,
    KeyDown,
    KeyPress,
    KeyUp,
    MouseDown,
    MouseMove,
    MouseUp,
    Load,
    Activate,
    Deactivate,
    Paint,
    Resize,
    QueryUnload,
    Unload,
};

// A handler's name `<element>_<event>` taken apart at its last underscore:
// `cmdOK_Click` handles cmdOK's Click. nullopt when the name has no
// underscore or the part behind it names no event.
struct HandlerName {
    std::string_view element;
    Event event;
};
std::optional<HandlerName> splitHandlerName(std::string_view procedure);

// How many events an element of `kind` has: the slots of its event table.
std::uint32_t eventCount(ElementKind kind);

// The number of `event` in the table of `kind`, or nullopt when that kind has no such event.
std::optional<std::uint32_t> eventNumber(ElementKind kind, Event event);

} // namespace frt
