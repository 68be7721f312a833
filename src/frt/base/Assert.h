#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace frt::detail {
[[noreturn]] inline void brokenInvariant(const char* file, int line, std::string_view message, const char* condition)
{
    std::fprintf(stderr, "%s:%d: broken invariant: %.*s (%s)\n", file, line, static_cast<int>(message.size()),
        message.data(), condition);
    std::abort();
}
} // namespace frt::detail

// A broken invariant of our own code: says where and stops the program, in
// every build. Never for bad input, which is a Result. `message` is any text
// (made only when the invariant is broken).
#define FRT_ASSERT(condition, message)                                                \
    do {                                                                              \
        if (!(condition))                                                             \
            ::frt::detail::brokenInvariant(__FILE__, __LINE__, (message), #condition); \
    } while (false)
