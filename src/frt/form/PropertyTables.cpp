/*
 * Derives an element kind's class identifier by replacing the first four bytes of the form's
 * identifier.
 */
#include "frt/form/PropertyTables.h"

#include "frt/base/ByteWriter.h"

#include <algorithm>

namespace frt {

Guid elementClassIdentifier(ElementKind kind)
{
    // {33AD4xxx-6699-11CF-B70C-00AA0060D393}
    static const Guid formClass = *Guid::parse("{33AD4F3A-6699-11CF-B70C-00AA0060D393}");
    ByteWriter first(Guid::size);
    // For Form (0x0D) this is 0x33AD4ED2 + 0x68 = 0x33AD4F3A, the form's own first field. Writing
    // it little-endian matches Guid's stored layout.
    first.u32(0x33AD4ED2u + 8u * static_cast<std::uint32_t>(kind));
    Guid guid = formClass;
    std::ranges::copy(first.data(), guid.bytes.begin());
    return guid;
}

} // namespace frt
