/** The output forms: assembler source (dc.b lines by default), the hex list, or raw binary. */
// made:output-form-type
export type OutputForm = "assembler" | "hexlist" | "binary";
// end:output-form-type

/**
 * The assembler that the assembler form is written for, by the names that the command's
 * --syntax takes (the package's README says what each writes); "dasm" (dc.b lines) is the
 * default.
 */
// made:syntax-type
export type AssemblerSyntax = "dasm" | "acme" | "ca65" | "64tass" | "xa" | "kickass";
// end:syntax-type

/**
 * The options of a call: a plain object (its prototype Object.prototype, of any realm, or
 * null); a Map, an array or another object is a TypeError. Only its own keys are read, each
 * once, before the source is looked at; a key that is not declared here is a TypeError that
 * names it.
 */
export interface ConvertOptions {
  /** The assembler form's directive; the other forms do not change. Default (or undefined): "dasm". */
  syntax?: AssemblerSyntax | undefined;
}

/**
 * Bytes in a plain ArrayBuffer of their own, as Uint8Array's slice gives them: Uint8Array<ArrayBuffer>
 * where TypeScript's Uint8Array is generic (5.7 and later), so that new Blob([bytes]),
 * new Response(bytes) and crypto.subtle.digest(..., bytes) take them, and Uint8Array before.
 */
export type OwnBytes = ReturnType<Uint8Array["slice"]>;

/**
 * What happened, for code to decide on (the message is for people): "converted"; "unreadable"
 * (the source cannot be read); "not-instrument" (no revision's magic);
 * "unwritable" (the destination did not take every byte); "note", "waveform" or "length" (the
 * effect was refused, as the stop says).
 */
export type ConversionOutcome =
  | "converted"
  | "unreadable"
  | "not-instrument"
  | "unwritable"
  | "note"
  | "waveform"
  | "length";

/** What one conversion gives: what the command would give for the same file. */
export type ConversionResult = ConversionSuccess | ConversionFailure;

/** A conversion that succeeded; status 0 tells it from a ConversionFailure. */
export interface ConversionSuccess {
  /** The command's exit status. */
  status: 0;
  outcome: "converted";
  /** The command prints nothing on success. */
  message: "";
  /** Exactly what the command would leave in its destination (text with "\n" line ends). */
  output: OwnBytes;
  /** The effect stream's own bytes, whatever the form (what -b would write). */
  effect: OwnBytes;
  stop: null;
  /** What the conversion loses of the instrument. */
  leftOut: LeftOut;
}

/** A conversion that failed; status 1 tells it from a ConversionSuccess. */
export interface ConversionFailure {
  /** The command's exit status. */
  status: 1;
  /** What happened, for code to decide on. */
  outcome: Exclude<ConversionOutcome, "converted">;
  /** Exactly what the command would print: the message and its "\n". */
  message: string;
  /**
   * Exactly what the command would leave in its destination, the partial stream after a note,
   * waveform or length error included; null where the command creates no destination (a file
   * that is not an instrument, or cannot be read).
   */
  output: OwnBytes | null;
  /** The effect stream's own bytes as far as they went; null where output is. */
  effect: OwnBytes | null;
  /** Why the effect stopped short: null for a file that is not an instrument or cannot be read. */
  stop: ConversionStop | null;
  /** What the conversion loses of the instrument: null for a file that is not an instrument or cannot be read. */
  leftOut: LeftOut | null;
}

/**
 * What a conversion loses of its instrument (what the effect has no place for), a part for each
 * kind of loss, read from the instrument alone: the conversion, its bytes and its message are
 * the same whatever it says. Each count is 0, endRow null and parameters empty for an
 * instrument that loses nothing.
 */
export interface LeftOut {
  /** Pulse-table rows after the first (only row 0 forms the pulse byte); 0 in revision 1, which has no pulse table. */
  pulseRows: number;
  /** Filter-table rows, none of which reaches the effect; 0 in revision 1. */
  filterRows: number;
  /** The end row (counted from 0) and its right byte, which the end marker drops, where that byte is not 0. */
  endRow: { row: number; value: number } | null;
  /** Wave-table rows that the file holds after the end row. */
  rowsAfterEnd: number;
  /** The parameters, numbered 3 to 9 as the editor numbers them, that are not 0: only 1 and 2 reach the stream. */
  parameters: number[];
}

/**
 * Where a failed conversion stopped. After a note or waveform error, the wave-table row
 * (counted from 0) that was refused and that row's two bytes; after the length error, nulls.
 * limitRow is the first wave-table row after whose step the stream had no room left for its
 * end marker within maxEffectBytes: the effect fits exactly when it ends before that row (its
 * end row at limitRow or earlier). It is null where the stream stopped with room to spare, and
 * always a number after the length error.
 */
export type ConversionStop =
  | { reason: "note" | "waveform"; row: number; waveform: number; note: number; limitRow: number | null }
  | { reason: "length"; row: null; waveform: null; note: null; limitRow: number };

/** Every OutputForm, the default ("assembler") first. */
export const forms: readonly OutputForm[];

/** One output form as the converter's table has it. */
export interface OutputFormRow {
  name: OutputForm;
  /** The command's option for it ("-c"); null for the default, which needs none. */
  option: string | null;
  /** What the page and the documents call it: "hex list". */
  words: string;
  /** Its file's extension, without the dot: "h". */
  extension: string;
  /** Whether it is text (the binary form is not). */
  text: boolean;
}

/** Every form's row, in the order of forms. */
export const outputForms: readonly OutputFormRow[];

/** Every ConversionOutcome, "converted" first. */
export const outcomes: readonly ConversionOutcome[];

/** Every AssemblerSyntax, the default ("dasm") first. */
export const syntaxes: readonly AssemblerSyntax[];

// made:capacity
/** The most of a source's first bytes that the reader reads: 1562. A host that reads files itself need read no more. */
// end:capacity
export const sourceCapacity: number;

/** The longest effect stream that a conversion accepts, in bytes: 255. */
export const maxEffectBytes: number;

/** The command's message for each outcome, with its line end ("" for "converted"): a result's `message`. */
export const messages: Readonly<Record<ConversionOutcome, string>>;

/** The command's message for a source that it cannot read, for hosts that read files themselves: `messages.unreadable`. */
export const unreadableMessage: string;

/**
 * Settles once convert can be called. It has settled already wherever the module compiles at
 * once (node, Deno, Bun and current browsers); code for engines that compile only
 * asynchronously awaits it.
 */
export const ready: Promise<void>;

/**
 * Converts one instrument file's bytes into sound-effect data.
 * @throws TypeError when form is not an OutputForm, options is not a plain object, has an own key
 *   other than syntax, or options.syntax is not an AssemblerSyntax; or, after the options are
 *   read, when source is not a Uint8Array (of any realm), or its buffer is detached or has
 *   shrunk past it (however that came about, a getter of options included).
 * @throws Error when called before ready has settled, on an engine that compiles asynchronously;
 *   after that load failed, its error.
 */
export function convert(
  source: Uint8Array,
  form?: OutputForm,
  options?: ConvertOptions,
): ConversionResult;
