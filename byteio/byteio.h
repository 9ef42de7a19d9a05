// Byte-order stream helpers: each call moves one value, the single-byte ones
// with getc or putc and the wider ones with one block transfer, and checks
// neither end of file nor errors.
#ifndef KELPWYN_BYTEIO_BYTEIO_H
#define KELPWYN_BYTEIO_BYTEIO_H

#include <stdio.h>

// Readers return the value zero-extended. Bytes the stream cannot supply
// read as 0, so a cut-short file reads as if it were padded with zeros.
unsigned read_u8(FILE* stream);
unsigned read_u16_le(FILE* stream);
unsigned read_u32_le(FILE* stream);
unsigned read_u16_be(FILE* stream);
unsigned read_u32_be(FILE* stream);

// Reads count bytes into buffer with one block transfer. Bytes the stream
// cannot supply keep what the buffer held (callers zero it first). Returns
// how many were read; the readers above and the instrument reader leave
// that to the stream's error and end-of-file indicators. Inline, so that a
// fortified fread (_FORTIFY_SOURCE) sees each caller's buffer and its size;
// fread's count is returned, not dropped, so that C libraries that mark
// fread warn_unused_result have nothing to warn of.
inline size_t read_bytes(FILE* stream, void* buffer, size_t count) {
    return fread(buffer, 1, count, stream);
}

// Writers store the low 1, 2 or 4 bytes of value, least significant first,
// and return the count of whole values written: 1, or 0 on failure.
int write_u8(FILE* stream, int value);
int write_u16_le(FILE* stream, int value);
int write_u32_le(FILE* stream, int value);

#endif
