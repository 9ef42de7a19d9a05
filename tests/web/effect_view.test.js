// The page's view of an effect against the converter: decoding the bytes
// that convert() wrote gives back exactly those bytes, for every example,
// every fixture and random instruments, and holds what the stream can hold.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { decodeEffect, noteName, hexByte } from "../../web/effect_view.js";
import { instrumentFile, instrumentFiles, randomInstrument, required } from "../wasm/conversions.js";

const { convert } = await import(join(required("KELPWYN_PACKAGE"), "index.js"));

/** The stream that the decoded effect stands for, byte for byte. */
function encodeDecoded({ header, steps, ended }) {
  if (header === null) return new Uint8Array();
  const bytes = [header.pulse, header.param0, header.param1];
  for (const { note, waveform } of steps) {
    bytes.push(note);
    if (waveform !== null) bytes.push(waveform);
  }
  if (ended) bytes.push(0);
  return new Uint8Array(bytes);
}

// A revision-2 instrument with params 01 02, no pulse rows and these wave rows.
const instrument = (wave) => instrumentFile({ params: [0x01, 0x02], wave });

function checkDecoding(bytes, label) {
  const result = convert(bytes, "binary");
  if (result.output === null) return null;
  const decoded = decodeEffect(result.output);
  assert.deepEqual(encodeDecoded(decoded), result.output, `${label}: decodes to its own bytes`);
  if (result.status === 0) assert.ok(decoded.ended, `${label}: a good stream ends with its marker`);
  let last = null;
  decoded.steps.forEach(({ note, waveform }, i) => {
    assert.ok(note >= 0x8c, `${label}: step ${i + 1} holds a note`);
    if (i === 0) assert.notEqual(waveform, null, `${label}: the first step writes its waveform`);
    if (waveform !== null) {
      assert.ok(waveform <= 0x81, `${label}: step ${i + 1}'s waveform`);
      assert.notEqual(waveform, last, `${label}: a waveform is written only when it changes`);
      last = waveform;
    }
  });
  return decoded;
}

test("decoding gives back the converter's bytes: examples, fixtures, random instruments", () => {
  for (const [name, bytes] of instrumentFiles()) checkDecoding(bytes, name);
  for (let seed = 1; seed <= 400; seed++) checkDecoding(randomInstrument(seed), `seed ${seed}`);
});

test("the steps are the wave rows as the converter wrote them", () => {
  const lead = Object.fromEntries(instrumentFiles())["lead.ins"];
  assert.deepEqual(checkDecoding(lead, "lead.ins"), {
    header: { pulse: 0x08, param0: 0x09, param1: 0x00 },
    steps: [{ note: 0xdf, waveform: 0x81 }, { note: 0xa0, waveform: 0x41 }, { note: 0xa0, waveform: null }],
    ended: true,
  });
  // Waveform 0 is written once, after the first note; the next 0 ends the stream.
  assert.deepEqual(checkDecoding(instrument([[0x00, 0x90], [0x00, 0x91], [0xff, 0]]), "waveform 0"), {
    header: { pulse: 0, param0: 1, param1: 2 },
    steps: [{ note: 0x90, waveform: 0 }, { note: 0x91, waveform: null }],
    ended: true,
  });
  // A waveform that comes back after another is written again.
  const back = checkDecoding(instrument([[0x11, 0x90], [0x21, 0x91], [0x11, 0x92], [0xff, 0]]), "back");
  assert.deepEqual(back.steps.map((s) => s.waveform), [0x11, 0x21, 0x11]);
  // A bad row: the steps before it, and no end marker.
  const bad = checkDecoding(instrument([[0x41, 0xa0], [0x41, 0x20], [0xff, 0]]), "bad note");
  assert.deepEqual(bad, { header: { pulse: 0, param0: 1, param1: 2 }, steps: [{ note: 0xa0, waveform: 0x41 }], ended: false });
  const first = checkDecoding(instrument([[0x41, 0x10]]), "bad first row");
  assert.deepEqual(first.steps, []);
});

test("a stream too short for its header, or cut at a byte that is no note, holds no more", () => {
  for (const bytes of [[], [0x08, 0x09]]) assert.deepEqual(decodeEffect(new Uint8Array(bytes)), { header: null, steps: [], ended: false });
  // Only a 0 where a note would be is the end marker.
  assert.equal(decodeEffect(new Uint8Array([0, 1, 2, 0x90, 0x41, 0x20])).ended, false);
});

test("notes are named from $8C = C-1, twelve semitones an octave", () => {
  const octave = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"];
  octave.forEach((name, semitone) => assert.equal(noteName(0x8c + semitone), `${name}1`, hexByte(0x8c + semitone)));
  const names = [[0x98, "C-2"], [0xa0, "G#2"], [0xdf, "B-7"], [0xff, "G-10"]];
  for (const [note, name] of names) assert.equal(noteName(note), name, hexByte(note));
  assert.equal(hexByte(0x0a), "$0A");
});
