#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: reported and ended at once, so
// that both libFuzzer and the replay driver keep the input that showed it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
