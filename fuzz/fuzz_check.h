// Property checks for the fuzz targets: active in every build, so that the
// corpus replay in the ordinary test run fails on the same inputs.
#ifndef KELPWYN_FUZZ_FUZZ_CHECK_H
#define KELPWYN_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                     \
    ((condition)                                                                                  \
         ? (void)0                                                                                \
         : (std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition), \
            std::abort()))

#endif
