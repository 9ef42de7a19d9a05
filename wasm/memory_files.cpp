#include "wasm/memory_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "converter/open_file.h"

const char kSourcePath[] = "/source.ins";
const char kDestinationPath[] = "/destination";

namespace {

unsigned char g_source[kSourceCapacity];
size_t g_source_size = 0;

// open_memstream's buffer, valid once the run has closed the stream.
char* g_destination = nullptr;
size_t g_destination_size = 0;
bool g_destination_created = false;

}  // namespace

unsigned char* source_buffer() {
    return g_source;
}

void set_source_size(size_t size) {
    g_source_size = size < kSourceCapacity ? size : kSourceCapacity;
}

void reset_destination() {
    free(g_destination);
    g_destination = nullptr;
    g_destination_size = 0;
    g_destination_created = false;
}

bool destination_created() {
    return g_destination_created;
}

const unsigned char* destination_bytes() {
    return reinterpret_cast<const unsigned char*>(g_destination);
}

size_t destination_size() {
    return g_destination_size;
}

// Reads give the source's bytes and then end of file, as a file's would;
// the destination takes whatever is written. Any other path names nothing.
FILE* open_file(const char* path, const char* mode) {
    if (strcmp(path, kSourcePath) == 0 && mode[0] == 'r') {
        return fmemopen(g_source, g_source_size, "rb");
    }
    if (strcmp(path, kDestinationPath) == 0 && mode[0] == 'w') {
        reset_destination();
        FILE* stream = open_memstream(&g_destination, &g_destination_size);
        g_destination_created = stream != nullptr;
        return stream;
    }
    return nullptr;
}
