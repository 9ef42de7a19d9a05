// Opens a file by a path given as the program received it: UTF-8 on Windows
// (see main.cpp), the bytes as they are elsewhere.
#ifndef KELPWYN_CLI_OPEN_FILE_H
#define KELPWYN_CLI_OPEN_FILE_H

#include <stdio.h>

// `mode` as for fopen. Returns nullptr when the file cannot be opened.
FILE* open_file(const char* path, const char* mode);

#endif
