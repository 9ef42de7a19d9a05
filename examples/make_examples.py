#!/usr/bin/env python3
"""Writes the example instruments in this folder.

Every example is made here, field by field; run this script from anywhere to
make them again (usage: make_examples.py [FOLDER], by default this one). Layouts, all values unsigned bytes:

revision 1 ("BRW!"): magic, param0, param1, pulse source (bit 0 is dropped),
    4 unused bytes, wave block length L in bytes, 16-byte name, then the wave
    block of L bytes holding (waveform, note) pairs one after the other.
revisions 2 to 4 ("BRW2", "BRW3", "BRW4"): magic, 9 parameter bytes, 16-byte
    name, then the wave, pulse and filter tables, each as a row count, all the
    rows' left bytes, then all their right bytes.

In a wave row the left byte is the waveform (0 keeps the one in force, 0xFF
ends the effect) and the right byte is the note, 0x8C to 0xFF.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
END_ROW = (0xFF, 0x00)
# The revisions, from revision 1: each its magic and its layout, as the
# reader's table has them (ctest documents holds the two together).
REVISIONS = [(b"BRW!", "interleaved"), (b"BRW2", "columns"), (b"BRW3", "columns"),
             (b"BRW4", "columns")]


def magic_of(layout):
    """The magic of the first revision of the layout."""
    return next(magic for magic, its_layout in REVISIONS if its_layout == layout)


def name_field(name):
    return name.encode("ascii").ljust(16, b"\0")[:16]


def column_table(rows):
    return (bytes([len(rows)]) + bytes(left for left, _ in rows)
            + bytes(right for _, right in rows))


def later_revision(magic, params, name, wave, pulse, filt):
    assert len(params) == 9
    return (magic + bytes(params) + name_field(name) + column_table(wave)
            + column_table(pulse) + column_table(filt))


def revision_1(param0, param1, pulse_source, name, wave):
    block = b"".join(bytes(row) for row in wave)
    return (magic_of("interleaved") + bytes([param0, param1, pulse_source]) + bytes(4)
            + bytes([len(block)]) + name_field(name) + block)


def long_arpeggio_rows():
    """247 rows of a four-note arpeggio, switching waveform twice.

    3 header bytes, 247 notes, 3 waveform bytes and the end marker make 254
    bytes: one below the limit.
    """
    notes = [0xB0, 0xB4, 0xB7, 0xBC]
    rows = []
    for i in range(247):
        waveform = {0: 0x41, 100: 0x21, 200: 0x41}.get(i, 0x00)
        rows.append((waveform, notes[i % 4]))
    return rows + [END_ROW]


EXAMPLES = {
    # Converts cleanly: 08 09 00 DF 81 A0 41 A0 00.
    "lead.ins": later_revision(
        b"BRW2", [0x09, 0x00, 0, 0, 0, 0, 0, 0, 0], "lead",
        wave=[(0x81, 0xDF), (0x41, 0xA0), (0x00, 0xA0), END_ROW],
        pulse=[(0x88, 0x00)], filt=[]),
    # Revision 1; pulse source 0x41 gives pulse byte 0x40, written as 04.
    # Converts to 04 0F 00 C0 81 A4 41 A4 A4 40 00.
    "bass_v1.ins": revision_1(
        0x0F, 0x00, 0x41, "bass",
        wave=[(0x81, 0xC0), (0x41, 0xA4), (0x00, 0xA4), (0x40, 0xA4), END_ROW]),
    # Revision 4, near the 255-byte limit; its pulse rows after the first and
    # its filter table are dropped in conversion.
    "long_arpeggio.ins": later_revision(
        b"BRW4", [0x00, 0xF9, 0x01, 0, 0, 0, 0, 0, 0], "long arpeggio",
        wave=long_arpeggio_rows(),
        pulse=[(0x08, 0x00), (0x20, 0x10), (0xFF, 0x00)],
        filt=[(0x90, 0xF1), (0x00, 0x40)]),
    # Revision 3 whose third row asks for waveform 0x82, which the effect data
    # cannot hold: the waveform error.
    "harsh_noise.ins": later_revision(
        b"BRW3", [0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0], "harsh noise",
        wave=[(0x81, 0xD0), (0x11, 0xC0), (0x82, 0xC0), END_ROW],
        pulse=[(0x08, 0x00)], filt=[]),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    for name, content in EXAMPLES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
