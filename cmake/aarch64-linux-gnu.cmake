# Cross-compiles for aarch64 Linux (Debian: g++-aarch64-linux-gnu) and runs the
# suite under qemu-aarch64 (Debian: qemu-user):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
