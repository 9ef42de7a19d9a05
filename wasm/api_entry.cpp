// The JavaScript API's way into the converter (wasm/convert.js): each call
// is one whole run of the command, over the memory files of
// memory_files.cpp, so that the API gives exactly the command's status,
// message and destination bytes.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "converter/assembler_syntax.h"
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

// The names that --syntax takes, so that the JavaScript side checks its
// syntax option against the command's own list.
int kelpwyn_syntax_count() {
    return kAssemblerSyntaxCount;
}
const char* kelpwyn_syntax_name(int index) {
    return index >= 0 && index < kAssemblerSyntaxCount ? kAssemblerSyntaxes[index].name : nullptr;
}

// size: how many bytes of the buffer hold the source. form: 0 assembler
// source, 1 hex list, 2 binary. syntax: an index into kAssemblerSyntaxes.
// Returns the exit status.
int kelpwyn_convert(size_t size, int form, int syntax) {
    set_source_size(size);
    reset_destination();
    // "--syntax=" and the longest name.
    char syntax_option[32] = "--syntax=";
    const char* const name = kelpwyn_syntax_name(syntax);
    strncat(syntax_option, name == nullptr ? "" : name, sizeof syntax_option - 10);
    const char* const options[] = {nullptr, "-c", "-b"};
    const char* const option = form >= 1 && form <= 2 ? options[form] : syntax_option;
    const char* const argv[] = {"kelpwyn", kSourcePath, kDestinationPath, option, nullptr};
    const int status = run(4, argv);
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
