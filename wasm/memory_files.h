// The JavaScript API's files: its run's source and destination live in
// memory, under two fixed paths, and open_file (memory_files.cpp) maps those
// paths to memory streams instead of files.
#ifndef KELPWYN_WASM_MEMORY_FILES_H
#define KELPWYN_WASM_MEMORY_FILES_H

#include <stddef.h>

#include "converter/instrument.h"

extern const char kSourcePath[];
extern const char kDestinationPath[];

// The most that the reader ever reads of a source: the magic, the
// parameters, the name and three full tables of the later revisions (the
// first revision reads less). The rest of a longer file cannot change the
// result, so only this much of it needs to reach memory.
constexpr size_t kSourceCapacity = 4 + kParamCount + kNameLength + 3 * (1 + 2 * kTableRows);

// Where the JavaScript side puts the source's first bytes, and how many.
unsigned char* source_buffer();
void set_source_size(size_t size);

// Forgets the last run's destination; true once a run has created one.
void reset_destination();
bool destination_created();
const unsigned char* destination_bytes();
size_t destination_size();

#endif
