// What a Save into a folder, or one look at a folder kept in step, will do
// to each file there, decided before anything is written, from plain
// records: what the list wants at each output path, what the folder holds
// there, and what the page itself last wrote there. The folder writer only
// carries the plan out. A file whose bytes are neither the page's next
// output nor its last one is the user's: it is never replaced without their
// word, nor removed at all.

const INSTRUMENT_NAME = /\.ins$/i;

/**
 * Whether a file found in the kept folder is one that the page keeps in
 * step: an instrument that is not hidden ("._lead.ins" is a copy's resource
 * fork), or a file that the list already shows (asked for by the user).
 * @param {string} path the file's path, its folder's name first
 * @param {Set<string>} shown the paths that the list shows
 */
export function keptInStep(path, shown) {
  return (INSTRUMENT_NAME.test(path) && !/\/\./.test(path)) || shown.has(path);
}

// Names compared as Windows' and macOS's disks compare them: without case,
// with characters composed the same way.
const folded = (path) => path.normalize("NFC").toLowerCase();

/** Whether two byte arrays (either may be null) hold the same bytes. */
export function sameBytes(a, b) {
  return a != null && b != null && a.length === b.length && a.every((byte, i) => byte === b[i]);
}

/**
 * The steps of a Save or a look, one for each output path that it touches,
 * removals first (on a disk that folds case, a new name then never meets an
 * old one that differs from it only in case):
 * - "write": nothing is there, the output is written;
 * - "same": the output is there already, left alone;
 * - "replace": what is there is the page's own earlier output, written over;
 * - "ask": what is there is the user's; written over only with their word
 *   (paths in `replace`), else left as it is;
 * - "remove": an output no longer wanted that still holds the page's bytes;
 * - "leave": an output no longer wanted that was changed since: the user's;
 * - "keep": the output of a file that now fails, kept as its last good one;
 * - "gone": an output no longer wanted that is not there any more.
 * A Save (previous null) writes every wanted output and removes nothing. A
 * look (previous: what the last Save or look wanted) touches only the paths
 * whose wanted bytes changed since, so nothing changes in the folder unless
 * the instruments did.
 * @param {object} records
 * @param {Map<string, Uint8Array>} records.wanted the output at each path, as the list wants it now
 * @param {Map<string, Uint8Array | null>} records.held what the folder holds at each path touched (null: nothing)
 * @param {Map<string, Uint8Array>} records.written what the page last wrote at each path of the folder
 * @param {Map<string, Uint8Array> | null} [records.previous] a look's: what the list wanted at its last look
 * @param {Set<string>} [records.keep] a look's: the paths of the outputs of files that now fail
 * @param {Set<string>} [records.replace] the user's files that the user said to replace
 * @returns {{ path: string, step: string }[]}
 */
export function planFolder({ wanted, held, written, previous = null, keep = new Set(), replace = new Set() }) {
  // A disk that folds case finds "a.s" where the page wrote "A.s".
  const writtenByName = new Map([...written].map(([path, bytes]) => [folded(path), bytes]));
  const removals = [];
  const writes = [];
  if (previous !== null) {
    for (const path of previous.keys()) {
      if (wanted.has(path)) continue;
      const there = held.get(path) ?? null;
      if (keep.has(path)) removals.push({ path, step: "keep" });
      else if (there === null) removals.push({ path, step: "gone" });
      else if (sameBytes(there, written.get(path) ?? writtenByName.get(folded(path)))) removals.push({ path, step: "remove" });
      else removals.push({ path, step: "leave" });
    }
  }
  for (const [path, bytes] of wanted) {
    if (previous !== null && sameBytes(previous.get(path), bytes)) continue;
    const there = held.get(path) ?? null;
    const mine = written.get(path) ?? writtenByName.get(folded(path));
    let step;
    if (there === null) step = "write";
    else if (sameBytes(there, bytes)) step = "same";
    else if (sameBytes(there, mine)) step = "replace";
    else step = replace.has(path) ? "replace" : "ask";
    writes.push({ path, step });
  }
  return [...removals, ...writes];
}

/**
 * What the page remembers having written into the folder once the steps are
 * done: the outputs written, replaced or found the same, and those kept
 * from before; no longer those removed or gone, nor a user's file left.
 * @param {Map<string, Uint8Array>} written what it remembered before
 * @param {{ path: string, step: string }[]} steps the steps carried out
 * @param {Map<string, Uint8Array>} wanted the outputs wanted
 */
export function writtenAfter(written, steps, wanted) {
  const after = new Map(written);
  for (const { path, step } of steps) {
    if (step === "write" || step === "replace" || step === "same") after.set(path, wanted.get(path));
    else if (step === "remove" || step === "gone" || step === "leave" || step === "ask") after.delete(path);
  }
  return after;
}

/**
 * What a look tells, each change once, in the order the user reads them:
 * { added, changed, renamed, removed, fails, mended, theirs, undone } lists
 * of names (a rename as [from, to], a failure as [instrument, its message,
 * the output kept], a step that could not be done as [output, "written" or
 * "removed", the browser's reason]). Each instrument is { path, shown,
 * output, status, message, bytes } as the list had it at the last look
 * (before) and has it now (after), by the instrument's path; output is the
 * output's path, bytes what it holds. An output that the page removes is
 * always told, its instrument's last conversion failed or not: the folder
 * is the user's, and nothing goes from it unsaid.
 * @param {Map<string, object>} before
 * @param {Map<string, object>} after
 * @param {{ path: string, step: string, message?: string }[]} steps the look's steps done, and those
 *   that could not be ("failed", with the step it was in `failed` and why in `message`)
 */
export function lookChanges(before, after, steps) {
  const stepOf = new Map(steps.map(({ path, step }) => [path, step]));
  const told = { added: [], changed: [], renamed: [], removed: [], fails: [], mended: [], theirs: [], undone: [] };
  for (const { path, step, failed, message } of steps) {
    if (step === "failed") told.undone.push([path, failed === "remove" ? "removed" : "written", message]);
  }
  for (const [path, now] of after) {
    const was = before.get(path);
    if (now.status !== 0) {
      if (was === undefined || was.status === 0 || was.message !== now.message) {
        told.fails.push([now.shown, now.message, was?.status === 0 && stepOf.get(was.output) === "keep" ? was.output : null]);
      }
      continue;
    }
    if (stepOf.get(now.output) === "ask") {
      told.theirs.push(now.output);
      continue;
    }
    // Not written: told once it is, at a later look.
    if (stepOf.get(now.output) === "failed") continue;
    if (was === undefined) told.added.push(now.output);
    else if (was.status !== 0) told.mended.push(now.output);
    else if (was.output !== now.output) told.renamed.push([was.output, now.output]);
    else if (!sameBytes(was.bytes, now.bytes)) told.changed.push(now.output);
  }
  for (const [path, was] of before) {
    if (after.has(path)) continue;
    const step = stepOf.get(was.output);
    if (step === "remove" || step === "gone") told.removed.push(was.output);
    else if (step === "leave") told.theirs.push(was.output);
  }
  return told;
}
