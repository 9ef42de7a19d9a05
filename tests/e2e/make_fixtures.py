#!/usr/bin/env python3
"""Writes the instrument fixtures of the end-to-end cases into fixtures/.

The layouts and helpers are those of examples/make_examples.py. Every fixture
has params 01 02 and pulse byte 0, so its stream starts 00 01 02.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples"))
from make_examples import END_ROW, later_revision  # noqa: E402

PARAMS = [0x01, 0x02, 0, 0, 0, 0, 0, 0, 0]


def fixture(wave):
    return later_revision(b"BRW2", PARAMS, "fixture", wave=wave, pulse=[], filt=[])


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
}


def main():
    os.makedirs(os.path.join(HERE, "fixtures"), exist_ok=True)
    for name, content in FIXTURES.items():
        with open(os.path.join(HERE, "fixtures", name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
