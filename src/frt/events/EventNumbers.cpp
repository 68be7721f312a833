/*
 * Translates a handler's name into an event, and an event into its slot number for a given element
 * kind. splitHandlerName yields the element's name and the event; once the element's kind is
 * known, eventNumber searches that kind's list. eventCount gives the length of the kind's event
 * table from constants of its own, not from the lists. Everything rests on constant tables, so the
 * calls share no changing state.
 */
#include "frt/events/EventNumbers.h"

#include <array>
#include <utility>

namespace frt {

namespace {

using Numbering = std::pair<Event, std::uint32_t>;

// Numbers not listed are events that the run time never raises; their
// slots exist in every event table all the same.
constexpr Numbering formEvents[] = {
    { Event::Click, 0 },
    { Event::DoubleClick, 1 },
    { Event::KeyDown, 2 },
    { Event::KeyPress, 3 },
    { Event::KeyUp, 4 },
    { Event::MouseDown, 5 },
    { Event::Load, 6 },
    { Event::MouseMove, 7 },
    { Event::MouseUp, 8 },
    { Event::Paint, 9 },
    { Event::Resize, 10 },
    { Event::QueryUnload, 11 },
    { Event::Unload, 12 },
    { Event::Activate, 13 },
    { Event::Deactivate, 14 },
    { Event::GotFocus, 15 },
    { Event::LostFocus, 16 },
};

// Numbers hold only within one kind: GotFocus is 1 here, but 15 for a form and 3 for a text box.
// An event not listed, such as DoubleClick, gives nullopt for a button.
constexpr Numbering buttonEvents[] = {
    { Event::Click, 0 },
    { Event::GotFocus, 1 },
    { Event::LostFocus, 2 },
    { Event::KeyDown, 3 },
    { Event::KeyPress, 4 },
    { Event::KeyUp, 5 },
    { Event::MouseDown, 6 },
    { Event::MouseMove, 7 },
    { Event::MouseUp, 8 },
};

constexpr Numbering textBoxEvents[] = {
    { Event::Click, 0 },
    { Event::Change, 1 },
    { Event::DoubleClick, 2 },
    { Event::GotFocus, 3 },
    { Event::LostFocus, 4 },
    { Event::KeyDown, 5 },
    { Event::KeyPress, 6 },
    { Event::KeyUp, 7 },
    { Event::MouseDown, 8 },
    { Event::MouseMove, 9 },
    { Event::MouseUp, 10 },
};

constexpr Numbering menuItemEvents[] = {
    { Event::Click, 0 },
};

// Taking the array by reference keeps its length in N, so one linear search serves lists of
// different lengths.
template<std::size_t N>
std::optional<std::uint32_t> lookUp(const Numbering (&table)[N], Event event)
{
    for (const Numbering& entry : table)
        if (entry.first == event)
            return entry.second;
    return std::nullopt;
}

// These are the spellings used in handler names, matched exactly and with case: DoubleClick is
// written "DblClick".
constexpr std::pair<std::string_view, Event> eventNames[] = {
    { "Click", Event::Click },
    { "DblClick", Event::DoubleClick },
    { "Change", Event::Change },
    { "GotFocus", Event::GotFocus },
    { "LostFocus", Event::LostFocus },
    { "KeyDown", Event::KeyDown },
    { "KeyPress", Event::KeyPress },
    { "KeyUp", Event::KeyUp },
    { "MouseDown", Event::MouseDown },
    { "MouseMove", Event::MouseMove },
    { "MouseUp", Event::MouseUp },
    { "Load", Event::Load },
    { "Activate", Event::Activate },
    { "Deactivate", Event::Deactivate },
    { "Paint", Event::Paint },
    { "Resize", Event::Resize },
    { "QueryUnload", Event::QueryUnload },
    { "Unload", Event::Unload },
};

} // namespace

// The returned element is a view into `procedure`, so the caller's text must outlive it. Splitting
// at the last underscore lets element names hold underscores: `my_box_Change` gives `my_box` and
// Change. `_Click` is accepted with an empty element.
std::optional<HandlerName> splitHandlerName(std::string_view procedure)
{
    const std::size_t underscore = procedure.rfind('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    for (const auto& [text, event] : eventNames)
        if (text == procedure.substr(underscore + 1))
            return HandlerName { procedure.substr(0, underscore), event };
    return std::nullopt;
}

// These counts must stay above the highest number in the matching list: a button's numbers end at
// 8, yet its table has 17 slots.
std::uint32_t eventCount(ElementKind kind)
{
    switch (kind) {
    case ElementKind::TextBox:
        return 23;
    case ElementKind::Button:
        return 17;
    case ElementKind::Form:
        return 31;
    case ElementKind::MenuItem:
        return 1;
    }
    // Reached only when `kind` holds a value that is none of the enumerators, as a cast from a raw
    // code can produce.
    return 0;
}

std::optional<std::uint32_t> eventNumber(ElementKind kind, Event event)
{
    switch (kind) {
    case ElementKind::Form:
        return lookUp(formEvents, event);
    case ElementKind::Button:
        return lookUp(buttonEvents, event);
    case ElementKind::TextBox:
        return lookUp(textBoxEvents, event);
    case ElementKind::MenuItem:
        return lookUp(menuItemEvents, event);
    }
    return std::nullopt;
}

} // namespace frt
