// Turns an instrument into the sound-effect byte stream.
#ifndef KELPWYN_CONVERTER_EFFECT_ENCODER_H
#define KELPWYN_CONVERTER_EFFECT_ENCODER_H

#include "converter/instrument.h"
#include "converter/output_writer.h"

// The longest effect stream, header and end marker included: 255 bytes are
// accepted, 256 refused.
constexpr int kMaxEffectBytes = 255;

enum class EncodeResult { Ok, BadNote, BadWaveform, TooLong };

unsigned swap_nibbles(unsigned b);

// What one encoding gave, and where it stopped: `refused_row` is the
// wave-table row, counted from 0, that BadNote or BadWaveform was found in,
// and -1 for Ok and TooLong. `limit_row` is the first row whose step left
// the stream no room for its end marker within kMaxEffectBytes: the effect
// fits exactly when it ends before that row. -1 while the stream had room.
struct EncodeStop {
    EncodeResult result;
    int refused_row;
    int limit_row;
};

// Hands every byte to emit_byte the moment it is produced; a failure leaves
// what was emitted before it in place. The length limit is tested after the
// last byte, so a TooLong stream has been emitted whole.
EncodeStop encode_effect_stop(const Instrument& instrument, OutputWriter& writer);

// encode_effect_stop's result alone.
EncodeResult encode_effect(const Instrument& instrument, OutputWriter& writer);

#endif
