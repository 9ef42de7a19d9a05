// Counts in the page's words, for every view and writer: a module of its
// own so that none of them imports another for them.

// Made once: a format made for each number costs more than the rest of a
// row's text.
const numberFormat = new Intl.NumberFormat("en");

/** Counts as the page writes them: 10,000. */
export const counted = (n) => numberFormat.format(n);

/** A count with its noun: "1 file", "2 files" (or the plural given). */
export const plural = (n, one, many = `${one}s`) => `${counted(n)} ${n === 1 ? one : many}`;
