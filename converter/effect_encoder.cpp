#include "converter/effect_encoder.h"

namespace {

constexpr unsigned kLowestNote = 0x8C;  // below: relative notes and octave 0
constexpr unsigned kHighestWaveform = 0x81;
// Never a waveform in force, so the first converted row always writes one.
constexpr unsigned kNoWaveformYet = 0xFF;
// The pulse byte and the two parameters, before the first step.
constexpr int kHeaderBytes = 3;

// What the effect data cannot hold in one row, the note first.
EncodeResult check_row(const TablePair& row) {
    if (row.right < kLowestNote) {
        return EncodeResult::BadNote;
    }
    if (row.left > kHighestWaveform) {
        return EncodeResult::BadWaveform;
    }
    return EncodeResult::Ok;
}

// The first row whose step leaves the stream at kMaxEffectBytes or more, or
// -1, for a stream of `count` bytes so far. Since the count only grows, that
// row lies before wherever the encoding stopped. Counted here, apart, and only
// for a stream that has passed the limit: tracked in the encoding loop, it
// cost that loop a register and about nine instructions a row.
int limit_row_of(const Instrument& instrument, int count) {
    if (count < kMaxEffectBytes) {
        return -1;
    }
    int bytes = kHeaderBytes;
    unsigned waveform = 0;
    unsigned last_written = kNoWaveformYet;
    for (int i = 0; i < kTableRows && instrument.wave[i].left != kEndWaveform; ++i) {
        if (instrument.wave[i].left != 0) {
            waveform = instrument.wave[i].left;
        }
        bytes += waveform != last_written ? 2 : 1;
        last_written = waveform;
        if (bytes >= kMaxEffectBytes) {
            return i;
        }
    }
    return -1;
}

}  // namespace

unsigned swap_nibbles(unsigned b) {
    // 0x2A becomes 0xA2; bits above the low byte are dropped.
    return ((b & 0x0Fu) << 4u) | ((b & 0xFFu) >> 4u);
}

EncodeStop encode_effect_stop(const Instrument& instrument, OutputWriter& writer) {
    emit_byte(writer, swap_nibbles(instrument.pulse_byte));
    emit_byte(writer, instrument.params[0]);
    emit_byte(writer, instrument.params[1]);
    int count = kHeaderBytes;

    unsigned waveform = 0;
    unsigned last_written = kNoWaveformYet;
    for (int i = 0; i < kTableRows; ++i) {
        const TablePair& row = instrument.wave[i];
        if (row.left == kEndWaveform) {
            emit_byte(writer, 0);
            ++count;
            break;
        }
        const EncodeResult checked = check_row(row);
        if (checked != EncodeResult::Ok) {
            return EncodeStop{checked, i, limit_row_of(instrument, count)};
        }
        if (row.left != 0) {
            waveform = row.left;
        }
        emit_byte(writer, row.right);
        ++count;
        if (waveform != last_written) {
            emit_byte(writer, waveform);
            ++count;
            last_written = waveform;
        }
    }
    return EncodeStop{count > kMaxEffectBytes ? EncodeResult::TooLong : EncodeResult::Ok, -1,
                      limit_row_of(instrument, count)};
}

EncodeResult encode_effect(const Instrument& instrument, OutputWriter& writer) {
    return encode_effect_stop(instrument, writer).result;
}
