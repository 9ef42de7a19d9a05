// The page's state, and taking files and folders into it: files picked one
// by one, a folder picked or dropped (walked whole, with every file's path
// inside it), additions to what is shown and picks that replace it. Work on
// many files runs in the scheduler's slices with its progress in the state,
// so that the page keeps answering. The views read the state and are
// told when it changes; nothing here draws.
import { convert, ready, sourceCapacity, unreadableMessage } from "../wasm/api.js";
import { counted } from "./counts.js";
import { insideFolder, outputsAndReasons, sharedFolder } from "./output_names.js";
import { formRow } from "./output_forms.js";
import { inSlices, nextTask } from "./scheduler.js";
import { formKey, partedTake, pathOrder, pickedPath, sortedIn, staleEntries, stoppedTake, stoppedText, takenAgain } from "./take_plan.js";

/**
 * entries   the files shown, in order: { id, path, place, bytes, modified,
 *           size, readAt, updated } (place: the folder of the pick that the
 *           file came in, where all its files were in one, else null; its
 *           output is named from its path inside it; bytes null for a file that could not be
 *           read; modified and size are the file's own (null for a picked
 *           file in a browser that is slow to say them), readAt is when the
 *           page read it, updated when the page last wrote its output)
 * results   id -> convert()'s result in the chosen form
 * leftOut   files of a folder that are not instruments: { path, hidden, open }
 * form, syntax  the chosen output form and assembler
 * folder    { name, handle } while the files shown are one folder's (handle
 *           null until the browser hands the page one that can be read
 *           again), else null
 * work      { doing, done, total } while work is under way, else null
 * note      { folders }: the folders dropped that the browser listed only as far
 *           as it deems names safe, which may lack files, or null
 * stopped   what the work that Stop ended kept, in words, until the page says it; else null
 * untaken   the files that Stop left unread, which the page offers to take (items to take in)
 * readAgain the entries of files that an addition read again in place of
 *           their rows, and renamed: the outputs that it renamed ([from, to]
 *           paths), until the page says them; else empty
 */
export const pageState = {
  entries: [],
  results: new Map(),
  leftOut: [],
  form: "assembler",
  syntax: undefined,
  folder: null,
  work: null,
  note: null,
  stopped: null,
  untaken: [],
  readAgain: [],
  renamed: [],
};

// Reads started at a time: starting one costs a fifth of a millisecond in
// Chromium, so a chunk's start is one short task, and a few chunks ahead
// keep the browser reading while the page converts.
const READ_CHUNK = 75;
const CHUNKS_AHEAD = 3;
// How often a pick's rows are shown again while the rest is read, in milliseconds.
const ROWS_SHOWN_EVERY_MS = 1000;

const stateListeners = new Set();
let nextEntryId = 1;
// Counts picks, drops and clears: only the latest one's work is kept.
let generation = 0;
let takes = Promise.resolve();
let pendingTakes = 0;

/** Calls listener(what) when the state changes: "entries", "results", "entry" (with its id), "work". */
export function watchState(listener) {
  stateListeners.add(listener);
}

/** Tells every listener what changed (and which entry, for "entry"). */
function stateChanged(what, id) {
  for (const listener of stateListeners) listener(what, id);
}

// Stop: asked while work runs, and answered by each loop at its next turn.
// It ends every take under way, a change of form, a zip or a save.
let stopAsked = false;
let stopArrived = () => {};
let stopSignal = new Promise((resolve) => (stopArrived = resolve));

/** Whether Stop was pressed since the work began. */
export function stopWanted() {
  return stopAsked;
}

/** Stop: the work under way ends at its next turn, keeping what it has done. */
export function askStop() {
  if (pageState.work === null || stopAsked) return;
  stopAsked = true;
  stopArrived();
}

/** Sets the work under way (null once it is over, which clears a Stop) and tells the views. */
export function setWork(doing, done, total) {
  pageState.work = doing === null ? null : { doing, done, total };
  if (doing === null && stopAsked) {
    stopAsked = false;
    stopSignal = new Promise((resolve) => (stopArrived = resolve));
  }
  stateChanged("work");
}

const UNREADABLE = Object.freeze({
  status: 1,
  outcome: "unreadable",
  message: unreadableMessage,
  output: null,
  effect: null,
  stop: null,
  leftOut: null,
});

/** The chosen form and assembler as one key, to tell a result in another form. */
function chosenKey() {
  return formKey(pageState.form, pageState.syntax);
}

// Each result is kept with the form it is in, so that a form changed while
// files are being taken never leaves a result in the old form.
const resultForms = new Map();

/** Converts one entry in the chosen form, and keeps its result with the form. */
function convertEntry(entry) {
  const result =
    entry.bytes === null ? UNREADABLE : convert(entry.bytes, pageState.form, { syntax: pageState.syntax });
  pageState.results.set(entry.id, result);
  resultForms.set(entry.id, chosenKey());
}

/** Converts those of the entries whose result is not in the chosen form, in slices; false when overtaken. */
async function convertStale(entries, stillWanted) {
  return inSlices(staleEntries(entries, resultForms, chosenKey()), convertEntry, stillWanted);
}

/** One file to take in: its path, and how to get its File (read only when its turn comes); place as an entry's, where it is known already. */
function fileItem(path, open, fromFolder, fromHandle = false, place = undefined) {
  return { path, open, fromFolder, fromHandle, place };
}

/** Files picked one by one (or dropped without folders): every one is converted. */
export function pickedFiles(fileList) {
  return Array.from(fileList, (file) => fileItem(file.name, () => file, false));
}

/** The files of a folder chosen with <input webkitdirectory>: their paths start with the folder's name. */
export function folderInputFiles(fileList) {
  return Array.from(fileList, (file) => fileItem(pickedPath(file.webkitRelativePath, file.name), () => file, true));
}

/** Walks a folder by its handle: every file inside it, folders inside it too. */
export async function handleFiles(directory, prefix, found, onFound) {
  for await (const [name, child] of directory.entries()) {
    const path = `${prefix}${name}`;
    if (child.kind === "directory") await handleFiles(child, `${path}/`, found, onFound);
    else {
      found.push(fileItem(path, () => child.getFile(), true, true));
      onFound(found.length);
    }
  }
  return found;
}

/** Walks a dropped folder's entry (webkitGetAsEntry) the same way. */
async function entryFiles(entry, found, onFound) {
  if (entry.isFile) {
    const path = entry.fullPath.replace(/^\//, "");
    found.push(fileItem(path, () => new Promise((resolve, reject) => entry.file(resolve, reject)), true));
    onFound(found.length);
    return;
  }
  const reader = entry.createReader();
  // A reader gives a folder's entries a batch at a time, until an empty one.
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const child of batch) await entryFiles(child, found, onFound);
  }
}

/**
 * What a drop holds, taken while its event lasts (its items are gone after):
 * a handle for each item where the browser gives them (a folder's can be
 * read again, to keep it in step), else an entry, else the file itself.
 */
export function droppedItems(dataTransfer) {
  const items = Array.from(dataTransfer.items ?? []).filter((item) => item.kind === "file");
  if (items.length === 0) return Array.from(dataTransfer.files, (file) => ({ handle: null, entry: null, file }));
  return items.map((item) => ({
    handle: typeof item.getAsFileSystemHandle === "function" ? item.getAsFileSystemHandle() : null,
    entry: typeof item.webkitGetAsEntry === "function" ? item.webkitGetAsEntry() : null,
    file: item.getAsFile(),
  }));
}

/**
 * The files of a drop's items, each folder walked; { items, folder }, the
 * folder where the drop was one folder. A folder is walked by its entries,
 * which list every file; where the browser refuses them (Chromium, for a
 * page opened from disk), by its handle, which lists only the names that
 * the browser deems safe. A handle is kept either way, to keep the folder
 * in step.
 */
export async function droppedFiles(dropped, onFound) {
  const found = [];
  let folder = null;
  let note = null;
  for (const { handle, entry, file } of dropped) {
    const resolved = handle === null ? null : await handle.catch(() => null);
    if (entry?.isDirectory || resolved?.kind === "directory") {
      const start = found.length;
      try {
        if (!entry?.isDirectory) throw new Error("no entry");
        await entryFiles(entry, found, onFound);
      } catch (error) {
        if (resolved?.kind !== "directory") throw error;
        found.length = start;
        await handleFiles(resolved, `${resolved.name}/`, found, onFound);
        // The browser says neither which names it kept back nor whether it
        // kept any: the note names the folder.
        note = { folders: [...(note?.folders ?? []), resolved.name] };
      }
      if (dropped.length === 1) folder = { name: entry?.name ?? resolved.name, handle: resolved?.kind === "directory" ? resolved : null };
    } else if (file !== null) {
      found.push(fileItem(file.name, () => file, false));
    } else if (resolved?.kind === "file") {
      found.push(fileItem(resolved.name, () => resolved.getFile(), false, true));
    }
  }
  return { items: found, folder, note };
}

// FileReaders done with, for the next reads: ten thousand new ones cost
// Firefox's tab some 25 MiB until it collects them.
const spareReaders = [];

/**
 * A blob's bytes, through a FileReader: Firefox, where picked files are
 * read this way, gives them a tenth to a fifth sooner than to
 * Blob.arrayBuffer() while the page is busy converting.
 */
function readBlob(blob) {
  return new Promise((resolve, reject) => {
    const reader = spareReaders.pop() ?? new FileReader();
    reader.onload = () => {
      const bytes = new Uint8Array(reader.result);
      spareReaders.push(reader);
      resolve(bytes);
    };
    reader.onerror = () => {
      const { error } = reader;
      spareReaders.push(reader);
      reject(error);
    };
    reader.readAsArrayBuffer(blob);
  });
}

/** A file's first bytes (all that can matter), its time and its size. */
export async function readFirstBytes(file) {
  const part = file.size > sourceCapacity ? file.slice(0, sourceCapacity) : file;
  return { bytes: await readBlob(part), modified: file.lastModified, size: file.size };
}

/**
 * A picked file's first bytes, read as a stream and left once there are
 * enough: in Chromium, asking a picked file its size, its time or for a
 * slice waits on the browser for each file, and costs more than the read.
 */
async function streamedFirstBytes(file) {
  const reader = file.stream().getReader();
  const parts = [];
  let length = 0;
  while (length < sourceCapacity) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
  }
  if (length >= sourceCapacity) reader.cancel().catch(() => {});
  // Copied out: a stream's part may be a view of a much larger buffer,
  // which a view of it would keep alive for as long as the page shows it.
  if (parts.length === 1) return { bytes: parts[0].slice(0, sourceCapacity), modified: null, size: null };
  const bytes = new Uint8Array(Math.min(length, sourceCapacity));
  let at = 0;
  for (const part of parts) {
    bytes.set(part.subarray(0, bytes.length - at), at);
    at += Math.min(part.length, bytes.length - at);
  }
  return { bytes, modified: null, size: null };
}

/**
 * Whether the browser answers picked files' sizes at once, as Firefox does,
 * where Chromium waits on its browser process for each: a slice of a file
 * is then the cheaper read, as a stream keeps the page's thread busier.
 */
function sizesAreCheap(files) {
  const start = performance.now();
  let bytes = 0;
  for (const file of files) bytes += file.size;
  // Eight answers in a quarter of a millisecond; Chromium takes ten times that.
  return bytes >= 0 && performance.now() - start < 0.25;
}

/** An item's first bytes, time and size, by a slice or a stream as the browser reads them best. */
async function readItem(item, bySlice) {
  const file = await item.open();
  // A file from a handle knows its size and time already; they tell, when
  // the folder is kept in step, whether it changed.
  return item.fromHandle || bySlice ? readFirstBytes(file) : streamedFirstBytes(file);
}

/** Reads and converts the items, converting each chunk while the next ones are read, progress(entries so far) after each; null when overtaken. */
async function readAndConvert(items, place, stillWanted, progress) {
  const entries = [];
  const chunks = Math.ceil(items.length / READ_CHUNK);
  const reads = [];
  const firstFiles = await Promise.allSettled(
    items
      .filter((item) => !item.fromHandle)
      .slice(0, 8)
      .map(async (item) => item.open()),
  );
  const bySlice = sizesAreCheap(firstFiles.filter((opened) => opened.status === "fulfilled").map((opened) => opened.value));
  const startChunk = (c) => {
    if (c < chunks) reads[c] = Promise.allSettled(items.slice(c * READ_CHUNK, (c + 1) * READ_CHUNK).map((item) => readItem(item, bySlice)));
  };
  for (let c = 0; c < CHUNKS_AHEAD; c++) {
    await nextTask();
    startChunk(c);
  }
  for (let c = 0; c < chunks; c++) {
    // Stop does not wait for reads that the browser is slow to give.
    const read = await Promise.race([reads[c], stopSignal]);
    if (!stillWanted()) return null;
    if (stopAsked) return entries;
    await nextTask();
    startChunk(c + CHUNKS_AHEAD);
    const readAt = Date.now();
    const chunk = read.map((outcome, i) => ({
      id: nextEntryId++,
      path: items[c * READ_CHUNK + i].path,
      place: items[c * READ_CHUNK + i].place ?? place,
      ...(outcome.status === "fulfilled" ? outcome.value : { bytes: null, modified: null, size: null }),
      readAt,
      updated: null,
    }));
    if (!(await inSlices(chunk, convertEntry, stillWanted))) return null;
    entries.push(...chunk);
    progress(entries);
  }
  return entries;
}

/**
 * Takes files in: gather() resolves to { items, folder } (folder as in the
 * state, or null). A take that replaces starts afresh, and overtakes every
 * take before it; an addition waits for those before it and adds to them.
 * From a folder only instruments (.ins in any case, not hidden) are
 * converted, the rest left out unless everything is asked for. An
 * addition insteadOf a folder's name first takes that folder's files out.
 */
export function takeIn(gather, { adding = false, everything = false, insteadOf = null } = {}) {
  if (!adding) {
    generation++;
    takes = Promise.resolve();
    pendingTakes = 0;
  }
  const mine = generation;
  const stillWanted = () => mine === generation;
  pendingTakes++;
  if (pageState.work === null) setWork("Looking for the files", 0, 0);
  const gathered = gather((found) => {
    // Stop ends the walk through the folders too.
    if (stopAsked) throw new Error("stopped");
    setWork("Looking in the folders", found, 0);
  });
  takes = takes.then(async () => {
    let taken;
    try {
      await ready;
      taken = await gathered;
    } catch {
      taken = { items: [], folder: null };
    }
    if (!stillWanted()) return;
    const { converted, leftOut } = partedTake(taken.items, everything);
    // The pick's own folder, where all its files are in one: its outputs are named inside it.
    const place = taken.folder?.name ?? sharedFolder(taken.items.map((item) => item.path));
    for (const file of leftOut) file.place = file.place ?? place;
    const before = adding ? pageState.entries.length : 0;
    const total = () => before + converted.length;
    setWork("Reading", before, total());
    let rowsShownAt = -Infinity;
    const entries = await readAndConvert(stopAsked ? [] : converted, place, stillWanted, (read) => {
      setWork("Reading", before + read.length, total());
      // A pick's rows show while the rest is read: its first files at once,
      // then more every so often, as each showing draws the list again.
      if (adding || read.length === converted.length || performance.now() - rowsShownAt < ROWS_SHOWN_EVERY_MS) return;
      rowsShownAt = performance.now();
      pageState.entries = read.slice();
      pageState.leftOut = [];
      pageState.folder = null;
      pageState.note = null;
      stateChanged("entries");
    });
    if (entries === null) return;
    // The form may have changed while they were read.
    if (!(await convertStale(entries, stillWanted))) return;
    // The list is drawn in a task of its own, not after the last files' conversion.
    await nextTask();
    if (!stillWanted()) return;
    // Stop pressed once every file was read takes nothing back, but is said.
    const stopped = stoppedTake(stopAsked, entries.length, converted.length);
    if (stopped !== null) {
      // The first take that Stop ended says so; those queued behind it took nothing.
      pageState.stopped ??= stoppedText(entries.length, converted.length, counted);
      // Nothing read: a pick that would have replaced the list leaves it.
      if (stopped === "none") {
        if (--pendingTakes === 0 && stillWanted()) setWork(null);
        return;
      }
    }
    const cut = stopped === "part";
    // What Stop left unread, offered to be taken later, as part of this take's place.
    const rest = cut ? converted.slice(entries.length) : [];
    for (const item of rest) item.place = item.place ?? place;
    const takenNow = new Set(converted);
    if (adding) {
      const namesBefore = new Map(outputNames());
      // A folder added again whole takes the place of what was listed of it;
      // a file taken again at a path shown, of its row.
      const others = insteadOf === null ? pageState.entries : pageState.entries.filter((entry) => !entry.path.startsWith(`${insteadOf}/`));
      const { stays, pairs } = takenAgain(others, entries);
      // What replaces a row keeps its output's name.
      for (const [old, now] of pairs) outputNumbers.set(now.id, outputNumbers.get(old.id));
      keepResultsOf([...stays, ...entries]);
      if (insteadOf !== null) {
        pageState.leftOut = pageState.leftOut.filter((file) => !file.path.startsWith(`${insteadOf}/`));
      }
      const leftAgain = new Set(cut ? [] : leftOut.map((file) => file.path));
      pageState.entries = sortedIn(stays, entries);
      pageState.leftOut = everything ? [] : sortedIn(pageState.leftOut.filter((file) => !leftAgain.has(file.path)), cut ? [] : leftOut);
      pageState.untaken = [...pageState.untaken.filter((item) => !takenNow.has(item)), ...rest];
      pageState.readAgain = pairs.map(([, now]) => now);
      const namesAfter = outputNames();
      const carried = new Map(pairs.map(([old, now]) => [now.id, old.id]));
      pageState.renamed = [];
      for (const entry of pageState.entries) {
        const from = namesBefore.get(carried.get(entry.id) ?? entry.id);
        if (from !== undefined && from !== namesAfter.get(entry.id)) pageState.renamed.push([from, namesAfter.get(entry.id)]);
      }
      // Files added from elsewhere are not the folder's to keep in step.
      if (!everything) pageState.folder = null;
      // A folder taken whole again is no longer one that may lack files.
      const noted = [...(pageState.note?.folders ?? []), ...(taken.note?.folders ?? [])].filter((name) => name !== insteadOf);
      pageState.note = noted.length === 0 ? null : { folders: [...new Set(noted)] };
    } else {
      keepResultsOf(entries);
      pageState.entries = entries;
      // Stopped, the files shown are no longer the whole folder.
      pageState.leftOut = cut ? [] : leftOut;
      pageState.folder = cut ? null : taken.folder;
      pageState.untaken = rest;
      pageState.note = taken.note ?? null;
    }
    stateChanged("entries");
    if (--pendingTakes === 0 && stillWanted()) setWork(null);
  });
}

/** Drops every result but those of the entries given: those replaced, and those of takes overtaken. */
function keepResultsOf(entries) {
  const kept = new Set(entries.map((entry) => entry.id));
  for (const id of [...pageState.results.keys()]) {
    if (!kept.has(id)) {
      pageState.results.delete(id);
      resultForms.delete(id);
    }
  }
}

/** Takes the files that Stop left unread, added to those shown. */
export function takeUntaken() {
  const items = pageState.untaken;
  takeIn(async () => ({ items, folder: null }), { adding: true });
}

/** Converts the left-out files of the folder too. */
export function takeLeftOut() {
  const files = pageState.leftOut;
  takeIn(async () => ({ items: files.map((file) => fileItem(file.path, file.open, true, false, file.place)), folder: null }), {
    adding: true,
    everything: true,
  });
}

/**
 * Empties the page, and drops every take under way. Returns what was shown,
 * for restoreCleared() to bring back.
 */
export function clearAll() {
  const { entries, leftOut, folder, note, untaken } = pageState;
  // The outputs' numbers too: an output named A-2.s before Clear is named so after Undo.
  const cleared = { entries, leftOut, folder, note, untaken, results: new Map(pageState.results), forms: new Map(resultForms), numbers: new Map(outputNumbers) };
  generation++;
  takes = Promise.resolve();
  pendingTakes = 0;
  pageState.entries = [];
  pageState.results.clear();
  resultForms.clear();
  pageState.leftOut = [];
  pageState.untaken = [];
  pageState.folder = null;
  pageState.note = null;
  setWork(null);
  stateChanged("entries");
  return cleared;
}

/** Brings back what clearAll() took away, in the form chosen now. */
export function restoreCleared(cleared) {
  generation++;
  takes = Promise.resolve();
  pendingTakes = 0;
  Object.assign(pageState, { entries: cleared.entries, leftOut: cleared.leftOut, folder: cleared.folder, note: cleared.note, untaken: cleared.untaken });
  for (const [id, number] of cleared.numbers) outputNumbers.set(id, number);
  for (const [id, result] of cleared.results) pageState.results.set(id, result);
  for (const [id, key] of cleared.forms) resultForms.set(id, key);
  stateChanged("entries");
  // Converted again where the form changed since.
  if (staleEntries(cleared.entries, resultForms, chosenKey()).length > 0) chooseOutput(pageState.form, pageState.syntax);
}

/** Takes one file off the list. The files shown are then no longer a folder's to keep in step. */
export function takeOff(id) {
  pageState.entries = pageState.entries.filter((entry) => entry.id !== id);
  pageState.results.delete(id);
  resultForms.delete(id);
  pageState.folder = null;
  stateChanged("entries");
}

let formChanges = 0;

/**
 * Chooses the form and assembler, and converts what is shown again in them.
 * Stopped, the files stay in the form they were in, and so does the choice:
 * resolves to false then, else true.
 */
export async function chooseOutput(form, syntax) {
  const was = { form: pageState.form, syntax: pageState.syntax };
  pageState.form = form;
  pageState.syntax = syntax;
  const mine = ++formChanges;
  const entries = pageState.entries;
  const working = pageState.work !== null;
  // A change of form while files are taken in is part of the take: Stop ends the take.
  const before = working ? null : new Map(entries.map((entry) => [entry.id, [pageState.results.get(entry.id), resultForms.get(entry.id)]]));
  if (!working) setWork("Converting", 0, entries.length);
  let done = 0;
  let shown = performance.now();
  const finished = await inSlices(
    staleEntries(entries, resultForms, chosenKey()),
    (entry) => {
      convertEntry(entry);
      done++;
      if (!working && performance.now() - shown > 100) {
        setWork("Converting", done, entries.length);
        shown = performance.now();
      }
    },
    () => mine === formChanges && (working || !stopAsked),
  );
  // Stop pressed before the change was through, in its last slice too.
  if (before !== null && stopAsked && mine === formChanges) {
    for (const [id, [result, key]] of before) {
      pageState.results.set(id, result);
      resultForms.set(id, key);
    }
    Object.assign(pageState, was);
    pageState.stopped = "Stopped: every file stays in the form it was in.";
    setWork(null);
    stateChanged("results");
    return false;
  }
  if (!finished) return true;
  if (!working) setWork(null);
  stateChanged("results");
  return true;
}

/** Puts a file read again ({ bytes, modified, size }, kept in step in the folder place) in place of its entry, or adds it; returns the entry. */
export function updateEntry(path, read, place) {
  let entry = pageState.entries.find((candidate) => candidate.path === path);
  if (entry === undefined) {
    entry = { id: nextEntryId++, path, place, ...read, readAt: Date.now(), updated: null };
    pageState.entries = [...pageState.entries, entry].sort((a, b) => pathOrder(a.path, b.path));
    convertEntry(entry);
    stateChanged("entries");
  } else {
    Object.assign(entry, read, { readAt: Date.now() });
    convertEntry(entry);
    stateChanged("entry", entry.id);
  }
  return entry;
}

/** Takes away the entries of files that are gone. */
export function removeEntries(paths) {
  const gone = new Set(paths);
  pageState.entries = pageState.entries.filter((entry) => !gone.has(entry.path));
  stateChanged("entries");
}

/** Marks when the page last wrote an entry's output. */
export function markUpdated(entry, when) {
  entry.updated = when;
  stateChanged("entry", entry.id);
}

let folderOf = { entries: null, folder: null };
let namesOf = { entries: null, form: null, paths: null, renamed: null };
// Each output's number (1: its own name) by entry id, as last given: an
// output keeps its name while no other file or folder needs it.
const outputNumbers = new Map();

/** The folder that every file shown is in, when they are all in one (its name, as picked). */
export function sharedFolderName() {
  if (folderOf.entries !== pageState.entries) {
    folderOf = { entries: pageState.entries, folder: sharedFolder(pageState.entries.map((entry) => entry.path)) };
  }
  return folderOf.folder;
}

/** A file's path as the page shows it: inside the folder that they all share. */
export function shownPath(entry) {
  return insideFolder(entry.path, sharedFolderName());
}

/** Each file's output path in the chosen form, by id: one name for its download, its zip member and its file in a folder. */
export function outputNames() {
  if (namesOf.entries !== pageState.entries || namesOf.form !== pageState.form) {
    const inPlace = pageState.entries.map((entry) => insideFolder(entry.path, entry.place ?? null));
    const { extension } = formRow(pageState.form);
    const before = pageState.entries.map((entry) => outputNumbers.get(entry.id));
    const { outputs: paths, reasons, numbers } = outputsAndReasons(inPlace, extension, before);
    outputNumbers.clear();
    pageState.entries.forEach((entry, i) => outputNumbers.set(entry.id, numbers[i]));
    namesOf = {
      entries: pageState.entries,
      form: pageState.form,
      paths: new Map(pageState.entries.map((entry, i) => [entry.id, paths[i]])),
      renamed: new Map(pageState.entries.flatMap((entry, i) => (reasons[i] === null ? [] : [[entry.id, reasons[i]]]))),
    };
  }
  return namesOf.paths;
}

/** The outputs numbered so that no two names meet, by id: { own, met, folder } (numberingReasons). */
export function renamedNames() {
  outputNames();
  return namesOf.renamed;
}
