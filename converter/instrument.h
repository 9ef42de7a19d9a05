// The in-memory instrument, one shape for every revision of the file format.
#ifndef KELPWYN_CONVERTER_INSTRUMENT_H
#define KELPWYN_CONVERTER_INSTRUMENT_H

// Every table holds this many rows; a one-byte count can never exceed it.
constexpr int kTableRows = 255;
constexpr int kParamCount = 9;
constexpr int kNameLength = 16;
// A wave row whose left byte is this ends the effect.
constexpr unsigned kEndWaveform = 0xFF;

// One table row. In the wave table `left` is the waveform, `right` the note.
struct TablePair {
    unsigned char left;
    unsigned char right;
};

struct Instrument {
    unsigned char params[kParamCount];  // only params[0] and params[1] are encoded
    unsigned char name[kNameLength];    // as stored, not necessarily terminated
    unsigned char pulse_byte;
    TablePair wave[kTableRows];
    TablePair pulse[kTableRows];   // only row 0 is used, to form pulse_byte
    TablePair filter[kTableRows];  // read and not used
    // Counts as read from the file; the interleaved layout sets only
    // wave_length, in bytes.
    int wave_length;
    int pulse_rows;
    int filter_rows;
    int revision;  // its row of kRevisions from 1, by the magic; 0 when not recognised
    bool recognised;
};

#endif
