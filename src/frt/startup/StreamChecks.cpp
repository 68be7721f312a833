/*
 * Compares a form's element records with the children decoded from that form's stream, and checks
 * the picture that the stream holds. Both checks take an already decoded stream and change
 * nothing. Each stops at the first mismatch and returns a failure placed at an image address, made
 * by adding the field's offset to the address of its record or of the stream.
 */
#include "frt/startup/StreamChecks.h"

#include "frt/form/PropertyTables.h"
#include "frt/records/RecordLayout.h"
#include "frt/resources/BitmapFile.h"

#include <algorithm>

namespace frt::checks {

using namespace records;

Result<void> checkElementsAgainstStream(const FormInfo& form, const DecodedStream& stream)
{
    const std::vector<Element>& children = stream.description.children;
    const std::size_t expected = children.size() + 1;
    if (form.elements.size() != expected)
        return fail("optional part of " + form.name + ": element count is " + std::to_string(form.elements.size())
                + ", expected " + std::to_string(expected) + " (the form and the " + std::to_string(children.size())
                + " elements of its stream)",
            atAddress(form.objectRecord + ObjectRecord::size + OptionalPart::elementCount));
    // Marked by place in `children`, not by stream index, so that a second record for the same
    // child is caught.
    std::vector<bool> named(children.size(), false);
    for (std::size_t place = 0; place < form.elements.size(); ++place) {
        const ElementInfo& element = form.elements[place];
        if (element.isForm())
            continue;
        const std::string what = "element record " + std::to_string(place) + " of " + form.name;
        const std::uint8_t index = element.streamIndex();
        // The child is found by its stored index, so the records need not stand in the order of
        // the stream.
        auto child = std::ranges::find(children, index, &Element::index);
        if (child == children.end())
            return fail(what + ": index " + hex(element.index) + " names stream element " + std::to_string(index)
                    + ", expected one of the stream's 1 to " + std::to_string(children.size()),
                atAddress(element.record + ElementRecord::index));
        const auto at = static_cast<std::size_t>(child - children.begin());
        if (named[at])
            return fail(what + ": stream element " + std::to_string(index) + " (" + child->name
                    + ") has a record already, expected one record each",
                atAddress(element.record + ElementRecord::index));
        named[at] = true;
        if (child->name != element.name)
            return fail(what + ": name is \"" + element.name + "\", expected \"" + child->name + "\" (stream element "
                    + std::to_string(index) + "'s)",
                atAddress(element.record + ElementRecord::name));
        if (child->kind != element.kind)
            return fail(what + ": class identifier is the one of kind " + hex(static_cast<std::uint8_t>(element.kind), 2)
                    + ", expected kind " + hex(static_cast<std::uint8_t>(child->kind), 2) + " (stream element "
                    + std::to_string(index) + ", " + child->name + ")",
                atAddress(element.record + ElementRecord::classIdentifier));
    }
    return {};
}

Result<void> checkPictures(const FormInfo& form, const DecodedStream& stream, Bytes streamBytes)
{
    const PictureView* picture = stream.description.form.get<PictureView>(FormProperty::Picture);
    if (!picture)
        return {};
    // The picture is a view into the stream's bytes, so the pointer difference is its offset
    // there. This holds only if `streamBytes` is the buffer that `stream` was decoded from.
    const auto pictureOffset = static_cast<std::uint32_t>(picture->file.data() - streamBytes.data());
    Result<BitmapFileLayout> layout = checkBitmapFile(picture->file);
    // The layout's error offset counts from the start of the picture file, so two bases are added:
    // a stream at 0x1000, its picture at 0x40 and an error at 2 give 0x1042.
    if (!layout)
        return fail("stream of " + form.name + ": " + layout.error().what,
            atAddress(form.stream + pictureOffset + static_cast<std::uint32_t>(layout.error().offset)));
    return {};
}

} // namespace frt::checks
