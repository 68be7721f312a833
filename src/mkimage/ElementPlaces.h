#pragma once

#include "frt/form/FormDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkimage {

// An element as its form's records list it.
struct ElementPlace {
    std::string name;
    frt::ElementKind kind;
    std::uint32_t index; // the element record's index word
};

// The form itself under the name `Form`, then its children, ordered by kind code.
std::vector<ElementPlace> elementPlaces(const frt::FormDescription& description);

// What a procedure `<element>_<event>` handles: its element's place and the event's number.
struct HandledEvent {
    std::size_t place;
    std::uint32_t event;
};
HandledEvent handledEvent(const std::vector<ElementPlace>& places, const std::string& procedure);

} // namespace mkimage
