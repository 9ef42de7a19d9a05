# Cross-compiles for one Linux platform of platforms.txt with its Debian
# cross toolchain, and runs the build's own executables under its emulator
# (qemu-user), so that a plain ctest in the build folder runs the whole
# suite under emulation:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#     -DKELPWYN_PLATFORM=armhf
set(KELPWYN_PLATFORM "" CACHE STRING "The platform of platforms.txt to build for")
# CMake reads this file again for each of its checks; they need the name too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELPWYN_PLATFORM)

set(kelpwyn_triple "")
set(kelpwyn_emulator "")
set(kelpwyn_current "")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../platforms.txt kelpwyn_lines)
foreach(kelpwyn_line IN LISTS kelpwyn_lines)
  if(kelpwyn_line MATCHES "^platform (.+)$")
    set(kelpwyn_current ${CMAKE_MATCH_1})
  elseif(kelpwyn_current STREQUAL KELPWYN_PLATFORM AND kelpwyn_line MATCHES "^triple (.+)$")
    set(kelpwyn_triple ${CMAKE_MATCH_1})
  elseif(kelpwyn_current STREQUAL KELPWYN_PLATFORM AND kelpwyn_line MATCHES "^emulator (.+)$")
    set(kelpwyn_emulator ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT kelpwyn_triple MATCHES "-linux-" OR NOT kelpwyn_emulator MATCHES "^qemu-")
  message(FATAL_ERROR "KELPWYN_PLATFORM='${KELPWYN_PLATFORM}' names no Linux platform "
                      "with a qemu emulator in platforms.txt")
endif()

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${kelpwyn_triple})
set(CMAKE_C_COMPILER ${kelpwyn_triple}-gcc)
set(CMAKE_CXX_COMPILER ${kelpwyn_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${kelpwyn_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# There is no binfmt_misc here: every run of a target program, the test
# discovery included, goes through the emulator, with the cross toolchain's
# own C and C++ runtimes as its library root.
set(CMAKE_CROSSCOMPILING_EMULATOR ${kelpwyn_emulator};-L;/usr/${kelpwyn_triple})
