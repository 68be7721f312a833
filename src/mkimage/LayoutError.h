#pragma once

#include <stdexcept>
#include <string>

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

} // namespace mkimage
