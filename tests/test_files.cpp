/*
 * Builds instrument files as byte strings and passes them through the converter's reader, encoder
 * and output writer by way of temporary streams. The layout functions produce the bytes,
 * instrument_from parses them, and encode and render collect what a writer puts out. Each stream
 * is closed before the call that opened it for a test returns, so tests share no state.
 */
#include "tests/test_files.h"

#include <cstdio>

#include "converter/instrument_reader.h"

const TablePair kEndRow = {0xFF, 0x00};

namespace {

void append_column_table(Bytes& out, const Rows& rows) {
    // The count is one byte, so 256 rows would wrap to 0. An empty table still writes its zero
    // count, which keeps the next table findable.
    out += static_cast<char>(rows.size());
    for (const TablePair& row : rows) out += static_cast<char>(row.left);
    for (const TablePair& row : rows) out += static_cast<char>(row.right);
}

Bytes name_field() {
    // Exactly 16 characters: the field has no length of its own, so another size would shift what
    // follows.
    return Bytes("test instrument!", 16);
}

// Everything written to a scratch stream, read back from the start.
Bytes contents(std::FILE* stream) {
    // Flushes pending output too; a stream must be repositioned between writing and reading.
    std::rewind(stream);
    Bytes out;
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = std::fgetc(stream)) != EOF) out += static_cast<char>(c);
    return out;
}

std::FILE* scratch_stream(const Bytes& content) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), stream);
    std::rewind(stream);
    return stream;
}

}  // namespace

Bytes magic_of(Layout layout) {
    for (const Revision& revision : kRevisions) {
        if (revision.layout == layout) return revision.magic;
    }
    return Bytes();
}

std::vector<Bytes> unknown_magics() {
    std::vector<Bytes> magics;
    for (const Revision& revision : kRevisions) {
        Bytes magic = revision.magic;
        magic[kMagicLength - 1] = static_cast<char>(magic[kMagicLength - 1] ^ 0x20);
        magics.push_back(magic);
        magic = revision.magic;
        magic[0] = static_cast<char>(magic[0] + 1);
        magics.push_back(magic);
        magics.push_back("X" + Bytes(revision.magic, kMagicLength - 1));
    }
    std::vector<Bytes> unknown;
    for (const Bytes& magic : magics) {
        bool taken = false;
        for (const Revision& revision : kRevisions) {
            taken = taken || magic == revision.magic;
        }
        // Changing a byte of one revision's magic may yield another's, which would be recognised.
        if (!taken) unknown.push_back(magic);
    }
    return unknown;
}

Bytes layout(const LaterRevisionFile& file) {
    Bytes out = file.magic;
    Bytes params = file.params;
    // Cuts longer parameters as well, so the name starts at a fixed offset.
    params.resize(kParamCount, '\0');
    out += params;
    out += name_field();
    append_column_table(out, file.wave);
    append_column_table(out, file.pulse);
    append_column_table(out, file.filter);
    return out;
}

Bytes revision_1_file(unsigned char param0, unsigned char param1, unsigned char pulse_source,
                      const Bytes& wave_block) {
    Bytes out = magic_of(Layout::Interleaved);
    out += static_cast<char>(param0);
    out += static_cast<char>(param1);
    out += static_cast<char>(pulse_source);
    out += Bytes("\x11\x22\x33\x44", 4);
    // Counts bytes, not rows, so an odd block can end in half a row.
    out += static_cast<char>(wave_block.size());
    out += name_field();
    out += wave_block;
    return out;
}

// The end row comes on top of count: 120 gives 121 rows.
Rows steady_rows(int count, unsigned char waveform, unsigned char note) {
    Rows rows(static_cast<std::size_t>(count), TablePair{waveform, note});
    rows.push_back(kEndRow);
    return rows;
}

Bytes worked_example_file() {
    LaterRevisionFile file;
    file.params = Bytes("\x09\x00", 2);
    file.wave = {{0x81, 0xDF}, {0x41, 0xA0}, {0x00, 0xA0}, kEndRow};
    file.pulse = {{0x88, 0x00}};
    return layout(file);
}

Instrument instrument_from(const Bytes& file_bytes) {
    std::FILE* stream = scratch_stream(file_bytes);
    Instrument instrument;
    read_instrument(stream, instrument);
    std::fclose(stream);
    return instrument;
}

Encoded encode(const Instrument& instrument) {
    std::FILE* stream = std::tmpfile();
    OutputWriter writer = make_output_writer(stream, {OutputForm::Binary});
    const EncodeResult result = encode_effect(instrument, writer);
    // Reads before the close, which deletes the temporary file. Bytes emitted before a refusal are
    // kept beside the result.
    Encoded encoded{result, contents(stream)};
    std::fclose(stream);
    return encoded;
}

Bytes written_by(void (*write)(std::FILE*)) {
    std::FILE* stream = std::tmpfile();
    write(stream);
    Bytes out = contents(stream);
    std::fclose(stream);
    return out;
}

Bytes render(OutputForm form, const Bytes& values, ByteDirective directive) {
    std::FILE* stream = std::tmpfile();
    OutputWriter writer = make_output_writer(stream, {form, directive});
    // Plain char may be signed; the cast passes 0xFF as 255, not -1.
    for (char value : values) emit_byte(writer, static_cast<unsigned char>(value));
    Bytes out = contents(stream);
    std::fclose(stream);
    return out;
}
