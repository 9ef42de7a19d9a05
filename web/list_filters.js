// What the list's filters keep, over plain records: a file's path as shown,
// and for each filter by outcome whether the file has it. The filters by
// outcome are one table, which the list follows for its state, its boxes,
// their showing and listening, the reset and the rule. No page here, so
// that node's tests reach every rule.
import { losesSomething } from "./result_words.js";

/**
 * The filters by outcome, in the order the bar shows them: the key of the
 * filter's state, the id of its box (its label's is box-choice), its
 * label, the field of a file's record that it keeps (what holds(result)
 * says of convert()'s result), and what a list that it empties says, alone
 * and with others ("No file both fails and loses something in conversion.").
 */
export const OUTCOME_FILTERS = [
  { key: "failuresOnly", box: "failures-only", label: "Failures only", field: "failed", holds: (result) => result.status !== 0, none: "No file failed.", with: "fails" },
  {
    key: "lossesOnly",
    box: "losses-only",
    label: "Losses only",
    field: "loses",
    holds: losesSomething,
    none: "No file loses anything in conversion.",
    with: "loses something in conversion",
  },
];

/** The filters with none on: every file listed. */
export function noFilters() {
  return { ...Object.fromEntries(OUTCOME_FILTERS.map(({ key }) => [key, false])), name: "" };
}

const ASCII = /^[\x00-\x7f]*$/;

/** A name with its accents composed, however they were stored: "cafe\u0301" is "caf\u00e9". */
export function composed(text) {
  // A name all in ASCII is written one way only: most names, not normalized.
  return ASCII.test(text) ? text : text.normalize("NFC");
}

/**
 * A name as the filter compares it: without case, and with its accents
 * composed, so that "café" typed finds a name whose accent is stored apart
 * (as macOS gives it), as the page tells twins apart.
 */
export function nameKey(text) {
  return composed(text).toLowerCase();
}

/** What a name must hold, from what was typed in the box: "" for any. */
export function nameQuery(typed) {
  return nameKey(typed.trim());
}

/**
 * Whether the list shows a file: each filter that is on narrows it.
 * @param {{ path: string, failed: boolean, loses: boolean }} file a field of each filter by outcome
 * @param {{ failuresOnly: boolean, lossesOnly: boolean, name: string }} filters as noFilters gives them; name as nameQuery gives it
 */
export function keeps(file, filters) {
  return OUTCOME_FILTERS.every(({ key, field }) => !filters[key] || file[field]) && (filters.name === "" || nameKey(file.path).includes(filters.name));
}

/** Whether any filter is on. */
export function narrowed(filters) {
  return OUTCOME_FILTERS.some(({ key }) => filters[key]) || filters.name !== "";
}

/** What a list that the filters by outcome empty says; null while none is on. */
export function emptiedText(filters) {
  const on = OUTCOME_FILTERS.filter(({ key }) => filters[key]);
  if (on.length === 0) return null;
  return on.length === 1 ? on[0].none : `No file both ${on.map((filter) => filter.with).join(" and ")}.`;
}

/** What the list says of its length while a filter is on: "18 of 300 files listed". */
export function listedText(listed, total, counted = String) {
  return `${counted(listed)} of ${counted(total)} ${total === 1 ? "file" : "files"} listed`;
}
