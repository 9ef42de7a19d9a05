// Saving into a folder, and keeping it in step, where the browser lets a
// page write a folder that the user chose (the File System Access API):
// every converted file is written at its path inside the folder, a file
// that already holds the same bytes is left alone, and nothing else there
// is touched. Kept in step, the instruments' folder is read again every
// second while the page is open, and what changed, came or went is
// converted and written again, or its output taken away.
import { counted, plural } from "./counts.js";
import { handleFiles, markUpdated, outputNames, pageState, readFirstBytes, removeEntries, setWork, shownPath, stopWanted, updateEntry } from "./page_state.js";

/** Whether the browser can hand the page a folder to write. */
export const canWriteFolders = typeof window.showDirectoryPicker === "function";

// How long after one look at the instruments' folder the next starts, in
// milliseconds: a change is written within about twice this.
const LOOK_EVERY_MS = 1000;
const INSTRUMENT_NAME = /\.ins$/i;

let target = null; // the folder written into
// What the page last wrote at each output path: only its own files are
// ever taken away.
const writtenBytes = new Map();
let keeping = null; // { stopped } while kept in step

/** The folder written into, once one is chosen: its name. */
export function targetName() {
  return target?.name ?? null;
}

async function subfolder(root, parts, made) {
  let folder = root;
  for (let i = 0; i < parts.length; i++) {
    const path = parts.slice(0, i + 1).join("/");
    if (!made.has(path)) made.set(path, folder.getDirectoryHandle(parts[i], { create: true }));
    folder = await made.get(path);
  }
  return folder;
}

function sameBytes(a, b) {
  return a !== null && b !== null && a.length === b.length && a.every((byte, i) => byte === b[i]);
}

async function holds(handle, bytes) {
  const file = await handle.getFile();
  if (file.size !== bytes.length) return false;
  const there = new Uint8Array(await file.arrayBuffer());
  return there.every((byte, i) => byte === bytes[i]);
}

/** Writes one output at its path; "new", "replaced" or "same" (left alone). */
async function writeOutput(path, bytes, made) {
  const parts = path.split("/");
  const name = parts.pop();
  const folder = await subfolder(target, parts, made);
  const existing = await folder.getFileHandle(name).catch(() => null);
  writtenBytes.set(path, bytes);
  if (existing !== null && (await holds(existing, bytes))) return "same";
  const handle = existing ?? (await folder.getFileHandle(name, { create: true }));
  const writable = await handle.createWritable();
  await writable.write(bytes);
  await writable.close();
  return existing === null ? "new" : "replaced";
}

/** Takes away an output that the page wrote, unless it was changed since. */
async function removeOutput(path) {
  const bytes = writtenBytes.get(path);
  if (bytes === undefined) return false;
  writtenBytes.delete(path);
  const parts = path.split("/");
  const name = parts.pop();
  try {
    let folder = target;
    for (const part of parts) folder = await folder.getDirectoryHandle(part);
    if (!(await holds(await folder.getFileHandle(name), bytes))) return false;
    await folder.removeEntry(name);
    return true;
  } catch {
    return false;
  }
}

/**
 * Writes every converted file into the folder; resolves to what it did, in
 * words ("Saved into out: 3 new, 2 replaced, 1 left alone (the same bytes);
 * 2 failed and were not written."), and whether Stop ended it: { said, stopped }.
 */
export async function saveIntoFolder(folder) {
  target = folder;
  writtenBytes.clear();
  const names = outputNames();
  const done = { new: 0, replaced: 0, same: 0 };
  let failed = 0;
  const made = new Map();
  const entries = pageState.entries;
  setWork("Saving", 0, entries.length);
  let looked = 0;
  for (const [i, entry] of entries.entries()) {
    // Stopped, what is written stays written.
    if (stopWanted()) break;
    const result = pageState.results.get(entry.id);
    if (result.status !== 0) failed++;
    else done[await writeOutput(names.get(entry.id), result.output, made)]++;
    looked = i + 1;
    if (i % 50 === 49) setWork("Saving", i + 1, entries.length);
  }
  const stopped = looked < entries.length;
  const said =
    `${stopped ? `Stopped after ${counted(looked)} of ${plural(entries.length, "file")}: saved` : "Saved"} into ${folder.name}: ` +
    `${done.new} new, ${done.replaced} replaced, ${done.same} left alone (the same bytes)` +
    (failed === 0 ? "" : `; ${plural(failed, "file")} failed and ${failed === 1 ? "was" : "were"} not written`) +
    (stopped ? "; the rest were not written." : ".");
  setWork(null);
  return { said, stopped };
}

/**
 * One look at the instruments' folder: converts and writes what changed,
 * came or went, and says what it did. The first look reads every file again
 * (a file picked through the file input has no time to compare), and says
 * which files the browser does not let the page read again (Chromium hides
 * names such as con.ins from a folder's handle): those are left as they are.
 */
async function lookAgain(keeping, report) {
  const source = pageState.folder.handle;
  const found = await handleFiles(source, `${source.name}/`, [], () => {});
  const known = new Map(pageState.entries.map((entry) => [entry.path, entry]));
  const said = [];
  if (keeping.unseen === null) {
    const listed = new Set(found.map((item) => item.path));
    keeping.unseen = new Set([...known.keys()].filter((path) => !listed.has(path)));
    if (keeping.unseen.size > 0) {
      const unseen = pageState.entries.filter((entry) => keeping.unseen.has(entry.path)).map(shownPath);
      said.push(`not kept in step, as the browser does not let the page read them again: ${unseen.join(", ")}`);
    }
  }
  const seen = new Set(keeping.unseen);
  const changed = [];
  for (const item of found) {
    // What the page shows of the folder: its instruments, and the other
    // files where they were asked for too.
    if (!(INSTRUMENT_NAME.test(item.path) && !/\/\./.test(item.path)) && !known.has(item.path)) continue;
    seen.add(item.path);
    const file = await item.open();
    const entry = known.get(item.path);
    if (entry !== undefined && entry.modified === file.lastModified && entry.size === file.size) continue;
    const read = await readFirstBytes(file).catch(() => ({ bytes: null, modified: file.lastModified, size: file.size }));
    // Read again but the same (the first look reads every file): only its
    // time and size are new.
    if (entry !== undefined && sameBytes(entry.bytes, read.bytes)) {
      Object.assign(entry, { modified: read.modified, size: read.size });
      continue;
    }
    changed.push([updateEntry(item.path, read), entry === undefined]);
  }
  const gone = [...known.keys()].filter((path) => !seen.has(path));
  if (gone.length > 0) removeEntries(gone);
  const names = outputNames();
  const made = new Map();
  const when = new Date();
  const changedIds = new Set(changed.map(([entry]) => entry.id));
  // What the folder must hold: the output of every converted file, at the
  // name that the page shows. A file that came or went can change another
  // one's name ("A-2.s" becomes "A.s"): that one moves too.
  const wanted = new Map();
  for (const entry of pageState.entries) {
    const result = pageState.results.get(entry.id);
    if (result.status === 0) wanted.set(names.get(entry.id), { entry, bytes: result.output });
    else if (changedIds.has(entry.id)) said.push(`${shownPath(entry)} failed, and its output was left as it was`);
  }
  // Taken away first, so that on a disk that folds case a new name never
  // meets an old one that differs only in case.
  // A file that fails now keeps its last output, at its name.
  const failedPaths = new Set(pageState.entries.filter((entry) => pageState.results.get(entry.id).status !== 0).map((entry) => names.get(entry.id)));
  for (const path of [...writtenBytes.keys()]) {
    if (wanted.has(path) || failedPaths.has(path)) continue;
    said.push(`${path} ${(await removeOutput(path)) ? "removed" : "left alone, as the page did not write it"}`);
  }
  for (const [path, { entry, bytes }] of wanted) {
    const added = changed.some(([changedEntry, isNew]) => isNew && changedEntry === entry);
    if (!changedIds.has(entry.id) && sameBytes(writtenBytes.get(path) ?? null, bytes)) continue;
    const wrote = await writeOutput(path, bytes, made);
    if (wrote === "same" && !added) continue;
    markUpdated(entry, when);
    said.push(`${path} ${added ? "added" : changedIds.has(entry.id) ? "written again" : "written under its new name"}`);
  }
  if (said.length > 0) report(`${when.toLocaleTimeString("en-GB")}: ${said.join("; ")}.`);
}

/** Starts or stops keeping the folder in step; report(text) is told what each look did. */
export function keepInStep(on, report) {
  if (keeping !== null) keeping.stopped = true;
  keeping = null;
  if (!on || target === null || pageState.folder === null) return;
  const mine = { stopped: false, unseen: null };
  keeping = mine;
  const look = async () => {
    // A new pick or a clear ends it.
    if (pageState.folder?.handle == null) mine.stopped = true;
    if (mine.stopped) return;
    try {
      await lookAgain(mine, report);
    } catch (error) {
      report(`The folder could not be read: ${error.message}`);
    }
    if (!mine.stopped) setTimeout(look, LOOK_EVERY_MS);
  };
  look();
}
