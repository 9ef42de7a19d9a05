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

// Hands every byte to emit_byte the moment it is produced; a failure leaves
// what was emitted before it in place. The length limit is tested after the
// last byte, so a TooLong stream has been emitted whole.
EncodeResult encode_effect(const Instrument& instrument, OutputWriter& writer);

// The wave-table row, counted from 0, that encode_effect stops at with
// BadNote or BadWaveform: the first row before any end row that fails a
// check. -1 when every row up to the end row (or the last row) passes.
int refused_row(const Instrument& instrument);

#endif
