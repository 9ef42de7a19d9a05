#!/usr/bin/env python3
"""Writes the instrument fixtures of the end-to-end cases into fixtures/.

usage: make_fixtures.py [FOLDER]   (default: fixtures/ beside this script)

The layouts and helpers are those of examples/make_examples.py, which builds
every revision. Every fixture has params 01 02 and, but for full_tables.ins,
pulse byte 0, so its stream starts 00 01 02. Every fixture also feeds the WebAssembly, effect-view
and page tests, which convert every file here.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples"))
from make_examples import END_ROW, later_revision, magic_of, revision_1  # noqa: E402

PARAMS = [0x01, 0x02, 0, 0, 0, 0, 0, 0, 0]


def fixture(wave, magic=magic_of("columns"), pulse=()):
    """An instrument of any revision: the interleaved layout's wave rows may
    be cut short by giving a row of one byte."""
    if magic == magic_of("interleaved"):
        return revision_1(PARAMS[0], PARAMS[1], 0, "fixture", wave=wave)
    return later_revision(magic, PARAMS, "fixture", wave=wave, pulse=list(pulse), filt=[])


FIXTURES = {
    # The second row's note $20 is a relative note: the header and the first
    # row's note and waveform are written before the error.
    "bad_note.ins": fixture([(0x41, 0xA0), (0x41, 0x20), END_ROW]),
    # The second row asks for waveform $90.
    "bad_waveform.ins": fixture([(0x41, 0xA0), (0x90, 0xA0), END_ROW]),
    # 3 header bytes, 250 notes, one waveform byte and the end marker: 255
    # bytes, the longest stream accepted.
    "longest.ins": fixture([(0x41, 0x90)] * 250 + [END_ROW]),
    # One row more: 256 bytes, written whole and then refused.
    "too_long.ins": fixture([(0x41, 0x90)] * 251 + [END_ROW]),
    # Revision 1 with an odd wave block of 3 bytes: row 1 gets its waveform
    # and no note, so it fails as a bad note after row 0's A0 41.
    "odd_block_v1.ins": fixture([(0x41, 0xA0), (0x41,)], magic=magic_of("interleaved")),
    # A wave table and a pulse table of 255 rows each, so that the last byte
    # that can change a result comes as late as it can: pulse row 0's right
    # byte, at offset 31 + 2 * 255 + 255 = 796. Its $50 makes the pulse byte
    # $85, the stream's first byte $58: 58 01 02 A0 41 A2 00.
    "full_tables.ins": fixture(
        [(0x41, 0xA0), (0x41, 0xA2), END_ROW] + [(0x41, 0xA0)] * 252,
        pulse=[(0x08, 0x50)] + [(0x00, 0x00)] * 254,
    ),
    # Everything that the effect cannot carry, once each: 2 pulse rows after
    # the first, 2 filter rows, an end row (row 2) whose right byte $01
    # points back to row 1, 2 wave rows after it and parameter 5. The stream
    # is 00 01 02 A0 41 A2 00 all the same.
    "loses_all.ins": later_revision(
        b"BRW2", PARAMS[:4] + [0x30] + PARAMS[5:], "fixture",
        wave=[(0x41, 0xA0), (0x41, 0xA2), (0xFF, 0x01), (0x41, 0xA4), (0x11, 0xA6)],
        pulse=[(0x00, 0x00), (0x08, 0x10), (0x20, 0x30)],
        filt=[(0x90, 0xF1), (0x00, 0x40)]),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    os.makedirs(folder, exist_ok=True)
    for name, content in FIXTURES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
