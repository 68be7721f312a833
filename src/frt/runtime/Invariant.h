#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant of the run time's own code, or of a handler that calls
// it wrongly: a programming error. It stops the program on the spot, in
// every build, and is never reported as a run-time error.
#define FRT_INVARIANT(condition, message)                                                              \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, message);       \
            std::abort();                                                                              \
        }                                                                                              \
    } while (false)
