// What the page says of its results in words: the summary's heading, and
// what a file loses in conversion, named alike in its row, the summary, the
// Losses only box and its view. Plain functions over convert()'s records
// and counts, with no page around them, so that node's tests reach them.
import { counted, plural } from "./counts.js";
import { hexByte } from "./effect_view.js";

/** "a", "a and b", "a, b and c", or with "or". */
const wordsList = (items, last = "and") => (items.length < 2 ? items.join("") : `${items.slice(0, -1).join(", ")} ${last} ${items.at(-1)}`);

/**
 * Every kind of loss, in the order the page names them: its name (in a
 * row's mark and the summary's list), whether a leftOut record (the API's)
 * holds it, and the view's words for it.
 */
export const LOSS_KINDS = [
  { name: "pulse", lost: (lost) => lost.pulseRows > 0, words: (lost) => `pulse (${plural(lost.pulseRows, "row")} after the first)` },
  { name: "filter", lost: (lost) => lost.filterRows > 0, words: (lost) => `filter (${plural(lost.filterRows, "row")})` },
  { name: "loop", lost: (lost) => lost.endRow !== null, words: (lost) => `loop (end row ${hexByte(lost.endRow.row)} → ${hexByte(lost.endRow.value)})` },
  { name: "rows after the end row", lost: (lost) => lost.rowsAfterEnd > 0, words: (lost) => `${plural(lost.rowsAfterEnd, "row")} after the end row` },
  { name: "parameters", lost: (lost) => lost.parameters.length > 0, words: (lost) => `parameters (${wordsList(lost.parameters.map(String))})` },
];

/** The kinds that a result's effect loses of its instrument; none for a file that is no instrument, or whose conversion failed: no effect was made. */
function lossesOf(result) {
  const lost = result.leftOut;
  return lost === null || result.status !== 0 ? [] : LOSS_KINDS.filter((kind) => kind.lost(lost));
}

/** Whether the effect loses anything of its instrument (an effect that was made): the summary and Losses only ask of every file. */
export function losesSomething(result) {
  const lost = result.leftOut;
  return lost !== null && result.status === 0 && LOSS_KINDS.some((kind) => kind.lost(lost));
}

/** A row's mark: "loses pulse, filter"; "" for a file that loses nothing. */
export function lossMark(result) {
  const kinds = lossesOf(result);
  return kinds.length === 0 ? "" : `loses ${kinds.map((kind) => kind.name).join(", ")}`;
}

/** The view's line: "Loses pulse (2 rows after the first), filter (2 rows)"; null for a file that loses nothing. */
export function lossLine(result) {
  const kinds = lossesOf(result);
  return kinds.length === 0 ? null : `Loses ${kinds.map((kind) => kind.words(result.leftOut)).join(", ")}`;
}

/** The summary's note on how many files lose something, every kind named; null when none does. */
export function lossesNote(losses) {
  if (losses === 0) return null;
  const kinds = wordsList(LOSS_KINDS.map((kind) => kind.name), "or");
  return `${plural(losses, "file loses", "files lose")} something in conversion (${kinds}): Losses only lists ${losses === 1 ? "it" : "them"}.`;
}

/**
 * The summary's heading. With files: "5 files in tree: 3 converted, 2
 * failed (assembler source for acme)", syntax null for a form without one.
 * With none, what the folder held: "No instruments (.ins) in only-notes; 2
 * other files were left out." After Stop, untaken files not taken:
 * "3,900 of 6,000 files in big: …".
 * @param {{ files: number, converted: number, failed: number, folder: string | null, formName: string,
 *   syntax: string | null, leftOut: number, hiddenLeftOut: number, untaken?: number }} counts
 */
export function summaryHeading({ files, converted, failed, folder, formName, syntax, leftOut, hiddenLeftOut, untaken = 0 }) {
  const where = folder === null ? "" : ` in ${folder}`;
  if (files === 0) {
    const others =
      leftOut === 0
        ? ""
        : `; ${plural(leftOut, "other file was", "other files were")} left out${hiddenLeftOut === 0 ? "" : ` (${counted(hiddenLeftOut)} hidden)`}`;
    return `No instruments (.ins)${folder === null ? " in the folders" : where}${others}.`;
  }
  const form = syntax === null ? formName : `${formName} for ${syntax}`;
  // After Stop, what was taken of how many.
  const taken = untaken === 0 ? plural(files, "file") : `${counted(files)} of ${plural(files + untaken, "file")}`;
  return `${taken}${where}: ${counted(converted)} converted, ${counted(failed)} failed (${form})`;
}

/** What the offer to take the rest says of the files that Stop left untaken. */
export function untakenText(untaken) {
  return `The other ${plural(untaken, "file")} ${untaken === 1 ? "was" : "were"} not taken.`;
}
