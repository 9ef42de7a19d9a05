// What a recognised instrument holds that its effect cannot carry: the
// pulse and filter tables beyond the pulse byte, the end row's loop target
// and the wave rows after it, and the parameters past the first two. It
// reads only the record, and changes nothing of the conversion.
#ifndef KELPWYN_CONVERTER_LEFT_OUT_H
#define KELPWYN_CONVERTER_LEFT_OUT_H

#include "converter/instrument.h"

// The parameters are numbered from 1 as the editor shows them: only 1 and
// 2 reach the stream.
constexpr int kFirstDroppedParameter = 3;

struct LeftOut {
    int pulse_rows;       // pulse-table rows after the first, which alone forms the pulse byte
    int filter_rows;      // the filter table's rows, none of which reaches the effect
    int end_row;          // the end row, counted from 0, when its right byte is not 0; else -1
    unsigned end_value;   // that right byte, which the end marker drops; 0 when end_row is -1
    int rows_after_end;   // wave rows that the file holds after the end row
    unsigned parameters;  // bit N set for each parameter N, 3 to 9, that is not 0
};

// All zeros, and end_row -1, for an instrument that loses nothing.
// Revision 1 has no pulse or filter table (zero rows), and its wave block's
// length in bytes is counted in rows, a last half row included.
LeftOut find_left_out(const Instrument& instrument);

#endif
