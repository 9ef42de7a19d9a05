# Cross-compiles for aarch64 Linux with Debian's g++-aarch64-linux-gnu, and runs
# the build's own executables under qemu-user (Debian: qemu-user), so that a
# plain ctest in the build folder runs the whole suite under emulation:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KELPWYN_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KELPWYN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELPWYN_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KELPWYN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# There is no binfmt_misc here: every run of a target program, the test
# discovery included, goes through the emulator, with the cross toolchain's
# own C and C++ runtimes as its library root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/${KELPWYN_CROSS_TRIPLE})
