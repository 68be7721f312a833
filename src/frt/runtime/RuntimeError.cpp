/*
 * Composes the error's text once, in the constructor, from the status in hexadecimal and any
 * detail, so that what() merely returns it.
 */
#include "frt/runtime/RuntimeError.h"

#include "frt/base/Error.h"

namespace frt {

RuntimeError::RuntimeError(Status status, Ref object, Guid interfaceIdentifier, std::uint32_t slot, std::string detail)
    : m_status(status)
    , m_object(object)
    , m_interface(interfaceIdentifier)
    , m_slot(slot)
{
    m_message = "Run-time error " + hex(static_cast<std::uint32_t>(status), 8);
    if (!detail.empty())
        m_message += ": " + detail;
}

} // namespace frt
