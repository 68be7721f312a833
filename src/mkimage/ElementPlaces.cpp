/*
 * Flattens a form into a sorted list of elements and resolves procedure names against such a list.
 * The place that handledEvent returns is an index into the vector it was given, so that vector
 * must be in the order the form's records use. A name that cannot be resolved ends in a
 * LayoutError.
 */
#include "mkimage/ElementPlaces.h"

#include "frt/events/EventNumbers.h"
#include "frt/records/RecordLayout.h"
#include "mkimage/LayoutError.h"

#include <algorithm>

namespace mkimage {

using namespace frt::records;

std::vector<ElementPlace> elementPlaces(const frt::FormDescription& description)
{
    std::vector<ElementPlace> places;
    places.push_back({ ElementRecord::formElementName, frt::ElementKind::Form,
        elementIndexWord(frt::ElementKind::Form, description.form.index) });
    for (const frt::Element& child : description.children)
        places.push_back({ child.name, child.kind, elementIndexWord(child.kind, child.index) });
    // The stable sort keeps children of equal kind in the order of the description.
    std::stable_sort(places.begin(), places.end(),
        [](const ElementPlace& a, const ElementPlace& b) { return a.kind < b.kind; });
    return places;
}

HandledEvent handledEvent(const std::vector<ElementPlace>& places, const std::string& procedure)
{
    const std::optional<frt::HandlerName> handled = frt::splitHandlerName(procedure);
    if (!handled)
        throw LayoutError("procedure name is not <element>_<event> of a known event: " + procedure);
    for (std::size_t place = 0; place < places.size(); ++place) {
        if (places[place].name != handled->element)
            continue;
        // The event is looked up under the element's kind, so the first element with a matching
        // name decides whether the event exists.
        auto number = frt::eventNumber(places[place].kind, handled->event);
        if (!number)
            throw LayoutError("element " + places[place].name + " has no event of procedure " + procedure);
        return { place, *number };
    }
    throw LayoutError("procedure " + procedure + " names no element of its form");
}

} // namespace mkimage
