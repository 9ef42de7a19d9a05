// Byte stream helpers for the instrument reader and the binary form: each
// call moves one byte with getc or putc, or one block with fread, and
// checks neither end of file nor errors.
#ifndef KELPWYN_BYTEIO_BYTEIO_H
#define KELPWYN_BYTEIO_BYTEIO_H

#include <stdio.h>

// The next byte, or 0 where the stream cannot supply one, so that a
// cut-short file reads as if it were padded with zeros.
unsigned read_u8(FILE* stream);

// Reads count bytes into buffer with one block transfer. Bytes the stream
// cannot supply keep what the buffer held (callers zero it first). Returns
// how many were read; the instrument reader leaves that to the stream's
// error and end-of-file indicators. Inline, so that a fortified fread
// (_FORTIFY_SOURCE) sees each caller's buffer and its size; fread's count
// is returned, not dropped, so that C libraries that mark fread
// warn_unused_result have nothing to warn of.
inline size_t read_bytes(FILE* stream, void* buffer, size_t count) {
    return fread(buffer, 1, count, stream);
}

// Writes the low byte of value; returns 1, or 0 on failure.
int write_u8(FILE* stream, int value);

#endif
