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

// Where the element at `place` keeps its event sink in the form instance.
std::uint32_t sinkPosition(std::size_t place);

// A form instance's size: its last sink's end and eight bytes of the run time's own.
std::uint32_t instanceSize(std::size_t elementCount);

// What a procedure `<element>_<event>` handles: its element's place and the event's number.
struct HandledEvent {
    std::size_t place;
    std::uint32_t event;
};
HandledEvent handledEvent(const std::vector<ElementPlace>& places, const std::string& procedure);

} // namespace mkimage
