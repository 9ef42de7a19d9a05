/** The output forms: assembler source (dc.b lines), the hex list, or raw binary. */
export type OutputForm = "assembler" | "hexlist" | "binary";

/** What one conversion gives: what the command would give for the same file. */
export interface ConversionResult {
  /** The command's exit status: 0 on success, 1 on any failure. */
  status: 0 | 1;
  /** Exactly what the command would print: "" on success, else the message and its "\n". */
  message: string;
  /**
   * Exactly what the command would leave in its destination (text with "\n" line ends),
   * including the partial stream after a note, waveform or length error; null where the
   * command creates no destination (a file that is not an instrument).
   */
  output: Uint8Array | null;
}

/**
 * Converts one instrument file's bytes into sound-effect data.
 * @throws TypeError when source is not a Uint8Array or form is not an OutputForm.
 */
export function convert(source: Uint8Array, form?: OutputForm): ConversionResult;
