#include "converter/effect_encoder.h"

namespace {

constexpr unsigned kLowestNote = 0x8C;  // below: relative notes and octave 0
constexpr unsigned kHighestWaveform = 0x81;
// Never a waveform in force, so the first converted row always writes one.
constexpr unsigned kNoWaveformYet = 0xFF;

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

}  // namespace

unsigned swap_nibbles(unsigned b) {
    return ((b & 0x0Fu) << 4u) | ((b & 0xFFu) >> 4u);
}

EncodeStop encode_effect_stop(const Instrument& instrument, OutputWriter& writer) {
    emit_byte(writer, swap_nibbles(instrument.pulse_byte));
    emit_byte(writer, instrument.params[0]);
    emit_byte(writer, instrument.params[1]);
    int count = 3;

    unsigned waveform = 0;
    unsigned last_written = kNoWaveformYet;
    int limit_row = -1;
    for (int i = 0; i < kTableRows; ++i) {
        const TablePair& row = instrument.wave[i];
        if (row.left == kEndWaveform) {
            emit_byte(writer, 0);
            ++count;
            break;
        }
        const EncodeResult checked = check_row(row);
        if (checked != EncodeResult::Ok) {
            return EncodeStop{checked, i, limit_row};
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
        if (limit_row < 0 && count >= kMaxEffectBytes) {
            limit_row = i;
        }
    }
    return EncodeStop{count > kMaxEffectBytes ? EncodeResult::TooLong : EncodeResult::Ok, -1,
                      limit_row};
}

EncodeResult encode_effect(const Instrument& instrument, OutputWriter& writer) {
    return encode_effect_stop(instrument, writer).result;
}
