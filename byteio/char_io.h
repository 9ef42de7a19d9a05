// One character in or out of a stdio stream, without the stream's lock where
// the C library offers that. The program is single-threaded, and the locked
// getc and putc cost more than the rest of the work on every table byte and
// output character.
#ifndef KELPWYN_BYTEIO_CHAR_IO_H
#define KELPWYN_BYTEIO_CHAR_IO_H

#include <stdio.h>

// Windows' msvcrt has no unlocked variants.
inline int get_char(FILE* stream) {
#ifdef _WIN32
    return getc(stream);
#else
    return getc_unlocked(stream);
#endif
}

inline int put_char(int c, FILE* stream) {
#ifdef _WIN32
    return putc(c, stream);
#else
    return putc_unlocked(c, stream);
#endif
}

#endif
