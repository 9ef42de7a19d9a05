// What the list's filters keep, over plain records: a file's path as shown,
// whether it failed and whether it loses something. No page here, so that
// node's tests reach every rule.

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
 * @param {{ path: string, failed: boolean, loses: boolean }} file
 * @param {{ failuresOnly: boolean, lossesOnly: boolean, name: string }} filters name as nameQuery gives it
 */
export function keeps(file, { failuresOnly, lossesOnly, name }) {
  return (!failuresOnly || file.failed) && (!lossesOnly || file.loses) && (name === "" || nameKey(file.path).includes(name));
}

/** Whether any filter is on. */
export function narrowed({ failuresOnly, lossesOnly, name }) {
  return failuresOnly || lossesOnly || name !== "";
}

/** What the list says of its length while a filter is on: "18 of 300 files listed". */
export function listedText(listed, total, counted = String) {
  return `${counted(listed)} of ${counted(total)} ${total === 1 ? "file" : "files"} listed`;
}
