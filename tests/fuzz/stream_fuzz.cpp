// Form description streams: any bytes, read as a stream of their own size.
// The reader must fail cleanly or succeed; what it accepts, the writer must
// write back to the very same bytes, and the picture must be a view into them.
#include "frt/stream/FormStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        return 0;
    frt::Bytes input(data, size);
    frt::Result<frt::DecodedStream> decoded = frt::readFormStream(input, static_cast<std::uint32_t>(size));
    if (!decoded)
        return 0;

    for (const frt::Property& property : decoded->description.form.properties) {
        if (const auto* picture = std::get_if<frt::PictureView>(&property.value)) {
            if (picture->file.data() < data || picture->file.data() + picture->file.size() > data + size)
                std::abort();
        }
    }
    frt::Result<std::vector<std::uint8_t>> written = frt::writeFormStream(decoded->description,
        decoded->header.typeIdentifier, decoded->header.interfaceIdentifier);
    if (!written || !std::equal(written->begin(), written->end(), input.begin(), input.end()))
        std::abort();
    return 0;
}
