# Shared by the cross toolchain files: cross-compiles for
# CMAKE_SYSTEM_PROCESSOR Linux with Debian's g++-ARCH-linux-gnu, and runs the
# build's own executables under qemu-user (Debian: qemu-user), so that a
# plain ctest in the build folder runs the whole suite under emulation.
set(CMAKE_SYSTEM_NAME Linux)

set(KELPWYN_CROSS_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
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
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR};-L;/usr/${KELPWYN_CROSS_TRIPLE})
