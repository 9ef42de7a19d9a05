// The JavaScript API's way into the converter (wasm/convert.js): each call
// is one whole run of the command, over the memory files of
// memory_files.cpp, so that the API gives exactly the command's status,
// message and destination bytes.
#include <stddef.h>
#include <stdio.h>

#include "converter/run.h"
#include "wasm/memory_files.h"

extern "C" {

// Where the source's first bytes go, and at most how many.
unsigned char* kelpwyn_source_buffer() {
    return source_buffer();
}
size_t kelpwyn_source_capacity() {
    return kSourceCapacity;
}

// size: how many bytes of the buffer hold the source. form: 0 assembler
// source, 1 hex list, 2 binary. Returns the exit status.
int kelpwyn_convert(size_t size, int form) {
    set_source_size(size);
    reset_destination();
    const char* const options[] = {nullptr, "-c", "-b"};
    const char* const option = form >= 1 && form <= 2 ? options[form] : nullptr;
    const char* const argv[] = {"kelpwyn", kSourcePath, kDestinationPath, option, nullptr};
    const int status = run(option == nullptr ? 3 : 4, argv);
    // The message reaches the JavaScript side line by line, and only once
    // the C library's buffer is flushed.
    fflush(stdout);
    return status;
}

// What the last run left in its destination; null when it created none.
const unsigned char* kelpwyn_destination() {
    return destination_created() ? destination_bytes() : nullptr;
}
size_t kelpwyn_destination_size() {
    return destination_size();
}
}
