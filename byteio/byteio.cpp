#include "byteio/byteio.h"

#include "byteio/char_io.h"

namespace {

// The buffer starts zeroed and a short read leaves the rest of it alone,
// which is what makes missing bytes read as 0.
template <int N>
struct ByteBlock {
    unsigned char b[N] = {};
};

template <int N>
ByteBlock<N> read_block(FILE* stream) {
    ByteBlock<N> bytes;
    read_bytes(stream, bytes.b, N);
    return bytes;
}

template <int N>
int write_le(FILE* stream, int value) {
    unsigned bits = static_cast<unsigned>(value);
    unsigned char b[N];
    for (int i = 0; i < N; ++i) {
        b[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    return static_cast<int>(fwrite(b, N, 1, stream));
}

}  // namespace

// getc costs a fraction of a one-byte fread. End of file and read errors
// yield 0, as the zeroed buffer of a short block read does for the wider
// readers.
unsigned read_u8(FILE* stream) {
    const int c = get_char(stream);
    return c == EOF ? 0u : static_cast<unsigned>(c);
}

unsigned read_u16_le(FILE* stream) {
    const ByteBlock<2> v = read_block<2>(stream);
    return v.b[0] | (v.b[1] << 8u);
}

unsigned read_u32_le(FILE* stream) {
    const ByteBlock<4> v = read_block<4>(stream);
    return v.b[0] | (v.b[1] << 8u) | (v.b[2] << 16u) | (static_cast<unsigned>(v.b[3]) << 24u);
}

unsigned read_u16_be(FILE* stream) {
    const ByteBlock<2> v = read_block<2>(stream);
    return (v.b[0] << 8u) | v.b[1];
}

unsigned read_u32_be(FILE* stream) {
    const ByteBlock<4> v = read_block<4>(stream);
    return (static_cast<unsigned>(v.b[0]) << 24u) | (v.b[1] << 16u) | (v.b[2] << 8u) | v.b[3];
}

// putc for the same reason as getc above: every byte of the binary form
// comes here.
int write_u8(FILE* stream, int value) {
    return put_char(value & 0xFF, stream) == EOF ? 0 : 1;
}

int write_u16_le(FILE* stream, int value) {
    return write_le<2>(stream, value);
}

int write_u32_le(FILE* stream, int value) {
    return write_le<4>(stream, value);
}
