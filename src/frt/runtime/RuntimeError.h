#pragma once

#include "frt/base/Guid.h"
#include "frt/memory/Status.h"

#include <cstdint>
#include <exception>
#include <string>

namespace frt {

// The run-time error raised for a failed call. It unwinds the handlers
// between the failure and the run time's event dispatch, which reports it.
class RuntimeError : public std::exception {
public:
    RuntimeError(Status status, Ref object, Guid interfaceIdentifier, std::uint32_t slot, std::string detail = {});

    Status status() const { return m_status; }
    Ref object() const { return m_object; }
    const Guid& interfaceIdentifier() const { return m_interface; }
    std::uint32_t slot() const { return m_slot; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    Status m_status;
    Ref m_object;
    Guid m_interface;
    std::uint32_t m_slot;
    std::string m_message;
};

} // namespace frt
