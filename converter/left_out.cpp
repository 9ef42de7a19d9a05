/*
 * Compares the record's counts and bytes with what the encoder consumes, stopping at the first end
 * row as the encoder does, and reports the remainder in a LeftOut.
 */
#include "converter/left_out.h"

namespace {

// The wave rows that the file holds.
int wave_rows(const Instrument& instrument) {
    // Revision 1 counts bytes: 5 bytes are two full rows and a half one, so 3.
    return instrument.revision == 1 ? (instrument.wave_length + 1) / 2 : instrument.wave_length;
}

}  // namespace

LeftOut find_left_out(const Instrument& instrument) {
    LeftOut left_out{0, 0, -1, 0, 0, 0};
    if (instrument.revision != 1) {
        left_out.pulse_rows = instrument.pulse_rows > 1 ? instrument.pulse_rows - 1 : 0;
        left_out.filter_rows = instrument.filter_rows;
    }
    const int rows = wave_rows(instrument);
    for (int row = 0; row < rows; ++row) {
        if (instrument.wave[row].left == kEndWaveform) {
            if (instrument.wave[row].right != 0) {
                left_out.end_row = row;
                left_out.end_value = instrument.wave[row].right;
            }
            // With 10 rows and the end in row 6, 3 follow.
            left_out.rows_after_end = rows - row - 1;
            break;
        }
    }
    for (int number = kFirstDroppedParameter; number <= kParamCount; ++number) {
        if (instrument.params[number - 1] != 0) {
            // Parameter 3 is params[2] and sets bit 3, value 8.
            left_out.parameters |= 1u << number;
        }
    }
    return left_out;
}
