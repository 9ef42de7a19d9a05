// Reads an effect stream back into what it holds, for the page's view: the
// header, then one step per converted wave row. It only reads the bytes that
// the converter wrote; it converts nothing.

const NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"];
/** The lowest note that an effect can hold: C of octave 1. */
export const LOWEST_NOTE = 0x8c;
/** The highest waveform that an effect can hold. */
export const HIGHEST_WAVEFORM = 0x81;

/** "$XX", as the messages and the assembler form write a byte. */
export function hexByte(value) {
  return `$${value.toString(16).toUpperCase().padStart(2, "0")}`;
}

/** A note's name, twelve semitones an octave from $8C = C-1: C-1, C#1, ... */
export function noteName(note) {
  const semitones = note - LOWEST_NOTE;
  return `${NOTE_NAMES[semitones % 12]}${Math.floor(semitones / 12) + 1}`;
}

/**
 * Decodes a stream: { header, steps, ended }. header is { pulse, param0,
 * param1 } (null while fewer than 3 bytes were written); each step is
 * { note, waveform }, waveform null where the stream writes none; ended
 * tells whether the end marker was written.
 *
 * Notes are $8C and above and waveforms $81 and below, so a byte after a
 * note is that step's waveform unless it is 0: the waveform in force starts
 * at 0 and only ever takes the non-zero waveforms of later rows, so a 0 is
 * a waveform only as the first step's, which always writes one.
 */
export function decodeEffect(bytes) {
  if (bytes.length < 3) return { header: null, steps: [], ended: false };
  const header = { pulse: bytes[0], param0: bytes[1], param1: bytes[2] };
  const steps = [];
  let ended = false;
  let i = 3;
  while (i < bytes.length) {
    const note = bytes[i++];
    if (note < LOWEST_NOTE) {
      ended = note === 0;
      break;
    }
    let waveform = null;
    const next = bytes[i];
    // Stryker disable next-line ConditionalExpression,EqualityOperator: past the end next is undefined, which is never below LOWEST_NOTE; the bound says so
    if (i < bytes.length && next < LOWEST_NOTE && (next !== 0 || steps.length === 0)) {
      waveform = next;
      i++;
    }
    steps.push({ note, waveform });
  }
  return { header, steps, ended };
}
