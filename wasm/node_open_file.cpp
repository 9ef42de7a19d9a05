// open_file for the package's command (wasm/command.cjs): a stream over a
// file descriptor of the JavaScript host (node, Deno or Bun), through the
// host's own open, read, write and close, imported by the module. Errors
// come back as -1, so that the stream's error indicator is set as a C
// library's own stream would set it.
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include "cli/open_file.h"

extern "C" {
// path: UTF-8. writing: create or truncate for writing, else open for
// reading. Returns a descriptor, or -1.
__attribute__((import_module("kelpwyn"), import_name("open"))) int host_open(const char* path,
                                                                             int writing);
// Return the count moved, or -1.
__attribute__((import_module("kelpwyn"), import_name("read"))) int host_read(int descriptor,
                                                                             char* buffer,
                                                                             int size);
__attribute__((import_module("kelpwyn"), import_name("write"))) int host_write(int descriptor,
                                                                               const char* buffer,
                                                                               int size);
// Returns 0, or -1.
__attribute__((import_module("kelpwyn"), import_name("close"))) int host_close(int descriptor);
}

namespace {

int descriptor_of(void* cookie) {
    return static_cast<int>(reinterpret_cast<intptr_t>(cookie));
}

ssize_t read_host(void* cookie, char* buffer, size_t size) {
    return host_read(descriptor_of(cookie), buffer, static_cast<int>(size));
}

// The host may write part of a buffer (node's writeSync under a file-size
// limit, or on a share that fails part way) and throw only on the next call;
// handed up, a short count would pass for success, since the C library sets
// no error for it. So the rest is written until it is all out, and a call
// that moves nothing fails the stream.
ssize_t write_host(void* cookie, const char* buffer, size_t size) {
    size_t written = 0;
    while (written < size) {
        const int moved =
            host_write(descriptor_of(cookie), buffer + written, static_cast<int>(size - written));
        if (moved <= 0) {
            return -1;
        }
        written += static_cast<size_t>(moved);
    }
    return static_cast<ssize_t>(written);
}

int close_host(void* cookie) {
    return host_close(descriptor_of(cookie));
}

}  // namespace

FILE* open_file(const char* path, const char* mode) {
    const int descriptor = host_open(path, mode[0] == 'w' ? 1 : 0);
    if (descriptor < 0) {
        return nullptr;
    }
    const cookie_io_functions_t functions = {read_host, write_host, nullptr, close_host};
    FILE* stream =
        fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)), mode, functions);
    if (stream == nullptr) {
        host_close(descriptor);
    }
    return stream;
}
