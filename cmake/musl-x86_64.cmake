# A fully static x86_64 executable against musl (Debian: musl-tools), for
# the release archive: no program interpreter, no shared library.
#   cmake -S . -B build-musl -DCMAKE_TOOLCHAIN_FILE=cmake/musl-x86_64.cmake
#
# musl-gcc is the C driver with musl's headers in place of glibc's. It
# compiles the .cpp files as C++, but puts none of libstdc++'s headers on
# the path and links no C++ runtime: g++'s own headers are configured for
# glibc and cannot be used with musl. The program's sources therefore
# include only C headers (<stdio.h>, never <cstdio>) and use nothing of the
# C++ runtime, with exceptions and RTTI off; a C++ header there fails this
# build at once. The tests, which use the C++ library, are not built here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER musl-gcc)
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(KELPWYN_BUILD_TESTS OFF CACHE BOOL "The tests need the C++ library" FORCE)
set(KELPWYN_BUILD_BENCHMARKS OFF CACHE BOOL "Google Benchmark needs the C++ library" FORCE)
