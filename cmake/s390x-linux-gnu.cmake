# Cross-compiles for s390x Linux (Debian: g++-s390x-linux-gnu) and runs the
# suite under qemu-s390x (Debian: qemu-user):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
