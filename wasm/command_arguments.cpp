// The package command's argument vector (wasm/command.cjs), kept off the
// stack. The C library's own entry copies the arguments onto the stack,
// whose 64 KiB a long argument list overruns; here they go to the heap,
// which grows to hold any list that the system passes (a few MiB at most).
#include <stdint.h>
#include <stdlib.h>
#include <wasi/api.h>

extern "C" int __main_argc_argv(int argc, char** argv);

// Takes the place of the C library's weak definition, which _start calls.
extern "C" int __main_void() {
    size_t argc = 0;
    size_t buffer_size = 0;
    if (__wasi_args_sizes_get(&argc, &buffer_size) != __WASI_ERRNO_SUCCESS) {
        __builtin_trap();
    }
    char** argv = static_cast<char**>(malloc(sizeof(char*) * (argc + 1)));
    uint8_t* buffer = static_cast<uint8_t*>(malloc(buffer_size + 1));
    // A trap, which the host reports as the run's failure in one line.
    if (argv == nullptr || buffer == nullptr ||
        __wasi_args_get(reinterpret_cast<uint8_t**>(argv), buffer) != __WASI_ERRNO_SUCCESS) {
        __builtin_trap();
    }
    argv[argc] = nullptr;
    return __main_argc_argv(static_cast<int>(argc), argv);
}
