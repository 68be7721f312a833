/*
 * Encodes the two window descriptions into byte streams, pairing each with its type and interface
 * identifiers through one shared helper that asserts success.
 */
#include "zudezuz/contents/FormStreams.h"

#include "frt/stream/FormStream.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/Identifiers.h"

#include "frt/base/Assert.h"

namespace zudezuz {

namespace {

// The program's own descriptions always fit the format; a failure is a fault of them.
std::vector<std::uint8_t> written(const frt::FormDescription& description, const frt::Guid& type,
    const frt::Guid& interface)
{
    frt::Result<std::vector<std::uint8_t>> stream = frt::writeFormStream(description, type, interface);
    FRT_ASSERT(stream, "the stream of " + description.form.name + " cannot be written: " + stream.error().message());
    return std::move(*stream);
}

} // namespace

std::vector<std::uint8_t> passwordWindowStream()
{
    return written(passwordWindowDescription(), ids::form1Type, ids::form1Interface);
}

std::vector<std::uint8_t> pictureWindowStream(frt::Bytes pictureBmp)
{
    // The description is a temporary and the returned vector owns its bytes, so pictureBmp has to
    // stay valid only during this call.
    return written(pictureWindowDescription(pictureBmp), ids::form2Type, ids::form2Interface);
}

} // namespace zudezuz
