#include "mkimage/ElementPlaces.h"

#include "frt/events/EventNumbers.h"
#include "frt/records/RecordLayout.h"

#include <algorithm>
#include "mkimage/LayoutError.h"

namespace mkimage {

using namespace frt::records;

std::vector<ElementPlace> elementPlaces(const frt::FormDescription& description)
{
    std::vector<ElementPlace> places;
    places.push_back({ ElementRecord::formElementName, frt::ElementKind::Form,
        elementIndexWord(frt::ElementKind::Form, description.form.index) });
    for (const frt::Element& child : description.children)
        places.push_back({ child.name, child.kind, elementIndexWord(child.kind, child.index) });
    std::stable_sort(places.begin(), places.end(),
        [](const ElementPlace& a, const ElementPlace& b) { return a.kind < b.kind; });
    return places;
}

HandledEvent handledEvent(const std::vector<ElementPlace>& places, const std::string& procedure)
{
    std::size_t underscore = procedure.rfind('_');
    if (underscore == std::string::npos)
        throw LayoutError("procedure name is not <element>_<event>: " + procedure);
    std::string element = procedure.substr(0, underscore);
    auto event = frt::eventNamed(std::string_view(procedure).substr(underscore + 1));
    for (std::size_t place = 0; place < places.size(); ++place) {
        if (places[place].name != element)
            continue;
        auto number = event ? frt::eventNumber(places[place].kind, *event) : std::nullopt;
        if (!number)
            throw LayoutError("element " + element + " has no event of procedure " + procedure);
        return { place, *number };
    }
    throw LayoutError("procedure " + procedure + " names no element of its form");
}

} // namespace mkimage
