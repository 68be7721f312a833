#include "frt/form/PropertyTables.h"

namespace frt {

Guid elementClassIdentifier(ElementKind kind)
{
    // {33AD4xxx-6699-11CF-B70C-00AA0060D393}
    static const Guid formClass = *Guid::parse("{33AD4F3A-6699-11CF-B70C-00AA0060D393}");
    Guid guid = formClass;
    std::uint32_t first = 0x33AD4ED2u + 8u * static_cast<std::uint32_t>(kind);
    for (int i = 0; i < 4; ++i)
        guid.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
    return guid;
}

} // namespace frt
