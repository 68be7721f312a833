#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant of our own code: says where and stops the program, in
// every build. Never for bad input, which is a Result.
#define FRT_ASSERT(condition, message)                                                                      \
    do {                                                                                                    \
        if (!(condition)) {                                                                                 \
            std::fprintf(stderr, "%s:%d: broken invariant: %s (%s)\n", __FILE__, __LINE__, message, #condition); \
            std::abort();                                                                                   \
        }                                                                                                   \
    } while (false)
