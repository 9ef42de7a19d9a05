#include "byteio/byteio.h"

#include "byteio/char_io.h"

// getc costs a fraction of a one-byte fread. End of file and read errors
// yield 0.
unsigned read_u8(FILE* stream) {
    const int c = get_char(stream);
    return c == EOF ? 0u : static_cast<unsigned>(c);
}

// putc for the same reason: every byte of the binary form comes here.
int write_u8(FILE* stream, int value) {
    return put_char(value & 0xFF, stream) == EOF ? 0 : 1;
}
