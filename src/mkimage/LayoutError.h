#pragma once

#include "frt/base/Error.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace mkimage {

// The one failure of the image writer: a project or a resource that it
// cannot lay out, with what was expected and what was found. mkimage's main
// reports it and writes no image.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const std::string& what)
        : std::runtime_error(what)
    {
    }
};

// The value of `result`; its error, under `what`, is the writer's failure.
template<typename T>
T orThrow(frt::Result<T> result, const std::string& what)
{
    if (!result)
        throw LayoutError(what + ": " + result.error().message());
    return std::move(*result);
}

} // namespace mkimage
