// Saving into a folder, and keeping it in step, where the browser lets a
// page write a folder that the user chose (the File System Access API).
// What each Save or look does is planned first (folder_plan.js) and then
// carried out here: a file that holds other bytes than the page wrote there
// is the user's, and is replaced only with their word. The page remembers
// what it wrote into each folder, across visits, in the browser's own
// storage beside the folder's handle, never in a file of the folder. Kept
// in step, the instruments' folder is read again every second while the
// page is open, and what changed, came or went is written again, or its
// output taken away.
import { counted, plural } from "./counts.js";
import { handleFiles, markUpdated, outputNames, pageState, readFirstBytes, removeEntries, setWork, stopWanted, updateEntry } from "./page_state.js";
import { insideFolder } from "./output_names.js";
import { keptInStep, lookChanges, planFolder, sameBytes, writtenAfter } from "./folder_plan.js";

/** Whether the browser can hand the page a folder to write. */
export const canWriteFolders = typeof window.showDirectoryPicker === "function";

// How long after one look at the instruments' folder the next starts, in
// milliseconds: a change is written within about twice this.
const LOOK_EVERY_MS = 1000;

let target = null; // the folder written into: the record of what the page wrote there
let keeping = null; // while kept in step: { stopped, source, record, unseen, previous, before, failing }

/** The folder written into, once one is chosen: its name. */
export function targetName() {
  return target?.handle.name ?? null;
}

/** While a folder is kept in step, the two folders' names: { instruments, outputs }; else null. */
export function keptNames() {
  return keeping === null ? null : { instruments: keeping.source.name, outputs: keeping.record.handle.name };
}

// What the page wrote into each folder: this visit's records, each also
// stored in IndexedDB ({ handle, written: [[path, bytes]...] }).
const records = [];
const STORE = "folders";

function storage() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open("kelpwyn", 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE, { autoIncrement: true });
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function asked(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function sameFolder(a, b) {
  if (a === b) return true;
  try {
    return typeof a.isSameEntry === "function" && (await a.isSameEntry(b));
  } catch {
    return false;
  }
}

/** What the page wrote into the folder, this visit or an earlier one. */
async function recordOf(folder) {
  for (const record of records) if (await sameFolder(record.handle, folder)) return record;
  const record = { handle: folder, key: undefined, written: new Map() };
  try {
    const store = (await storage()).transaction(STORE).objectStore(STORE);
    const [keys, values] = await Promise.all([asked(store.getAllKeys()), asked(store.getAll())]);
    for (const [i, value] of values.entries()) {
      if (await sameFolder(value.handle, folder)) {
        Object.assign(record, { key: keys[i], written: new Map(value.written) });
        break;
      }
    }
  } catch {
    // storage refused: the page remembers for this visit only
  }
  records.push(record);
  return record;
}

async function storeRecord(record) {
  try {
    const store = (await storage()).transaction(STORE, "readwrite").objectStore(STORE);
    record.key = await asked(store.put({ handle: record.handle, written: [...record.written] }, record.key));
  } catch {
    // storage refused, or a handle that it cannot keep: this visit only
  }
}

async function subfolder(root, parts, made, create) {
  let folder = root;
  for (let i = 0; i < parts.length; i++) {
    const path = parts.slice(0, i + 1).join("/");
    if (!made.has(path)) made.set(path, folder.getDirectoryHandle(parts[i], { create }));
    folder = await made.get(path);
  }
  return folder;
}

/**
 * What the folder holds at each path (null: nothing there). A disk that
 * folds case finds "sfx/SFX1.S" at "sfx/sfx1.s": names gets the file's own
 * path there, where it differs.
 */
async function heldAt(root, paths, names = new Map()) {
  const held = new Map();
  const made = new Map();
  for (const path of paths) {
    const parts = path.split("/");
    const name = parts.pop();
    try {
      const handle = await (await subfolder(root, parts, made, false)).getFileHandle(name);
      const file = await handle.getFile();
      held.set(path, new Uint8Array(await file.arrayBuffer()));
      const folders = await Promise.all(parts.map((_, i) => made.get(parts.slice(0, i + 1).join("/"))));
      const there = [...folders.map((folder) => folder.name), handle.name].join("/");
      if (there !== path) names.set(path, there);
    } catch {
      held.set(path, null);
    }
  }
  return held;
}

/**
 * Writes an output; fresh where nothing was there. A write that fails is
 * taken back: the file keeps what it held, and the empty file that a fresh
 * write made is taken away again, so that the next try finds nothing there,
 * not a file that the page did not write and would take for the user's.
 */
async function writeOutput(root, path, bytes, made, fresh = false) {
  const parts = path.split("/");
  const name = parts.pop();
  const folder = await subfolder(root, parts, made, true);
  const handle = await folder.getFileHandle(name, { create: true });
  let writable = null;
  try {
    writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
  } catch (error) {
    await writable?.abort().catch(() => {});
    if (fresh) {
      try {
        if ((await handle.getFile()).size === 0) await folder.removeEntry(name);
      } catch {
        // gone already
      }
    }
    throw error;
  }
}

async function removeOutput(root, path) {
  const parts = path.split("/");
  const name = parts.pop();
  let folder = root;
  for (const part of parts) folder = await folder.getDirectoryHandle(part);
  await folder.removeEntry(name);
}

/**
 * Writes every converted file into the folder. The user's own files there
 * (other bytes than the page wrote) are first put to askUser(paths, names),
 * names their own paths where a disk that folds case gives them otherwise,
 * which resolves to the set of those to replace. Resolves to what it did, in
 * words ("Saved into out: 3 new, 2 replaced, 1 left alone (the same bytes);
 * 2 failed and were not written."), whether Stop ended it and the names of
 * the user's files kept: { said, stopped, kept }. A write that fails ends
 * the Save there, and its line says which file and why ("a.s could not be
 * written (The disk is full.), so the Save ended after 2 of 6 files: saved
 * into out: …"); what was written stays, and the failed file keeps what it
 * held.
 */
export async function saveIntoFolder(folder, askUser) {
  const record = await recordOf(folder);
  target = record;
  const names = outputNames();
  const wanted = new Map();
  let failed = 0;
  const entries = pageState.entries;
  for (const entry of entries) {
    const result = pageState.results.get(entry.id);
    if (result.status === 0) wanted.set(names.get(entry.id), result.output);
    else failed++;
  }
  setWork("Comparing", 0, 0);
  const namesThere = new Map();
  const held = await heldAt(folder, wanted.keys(), namesThere);
  setWork(null);
  const theirs = planFolder({ wanted, held, written: record.written })
    .filter(({ step }) => step === "ask")
    .map(({ path }) => path);
  const replace = theirs.length === 0 ? new Set() : await askUser(theirs, namesThere);
  const steps = planFolder({ wanted, held, written: record.written, replace });
  const done = { write: 0, replace: 0, same: 0, ask: 0 };
  const made = new Map();
  // One total throughout: the files that can be saved.
  setWork("Saving", 0, steps.length);
  let looked = 0;
  let unwritten = null; // the write that failed: { path, why }; the Save ends there
  for (const [i, { path, step }] of steps.entries()) {
    // Stopped, what is written stays written.
    if (stopWanted()) break;
    if (step === "write" || step === "replace") {
      try {
        await writeOutput(folder, path, wanted.get(path), made, step === "write");
      } catch (error) {
        unwritten = { path, why: error?.message || String(error) };
        break;
      }
    }
    done[step]++;
    looked = i + 1;
    if (i % 50 === 49) setWork("Saving", i + 1, steps.length);
  }
  const stopped = looked < steps.length;
  record.written = writtenAfter(record.written, steps.slice(0, looked), wanted);
  await storeRecord(record);
  // The user's files kept, by their own names.
  const kept = steps.filter(({ step }) => step === "ask").map(({ path }) => namesThere.get(path) ?? path);
  // The page's earlier outputs that this Save does not write (another
  // form's, or of files no longer listed) stay: said once of each.
  record.told ??= new Set();
  const stay = [...record.written.keys()].filter((path) => !wanted.has(path) && !record.told.has(path));
  for (const path of stay) record.told.add(path);
  const said =
    // A write that failed is what ended the Save, not Stop: said first.
    (unwritten !== null
      ? `${namesThere.get(unwritten.path) ?? unwritten.path} could not be written (${unwritten.why}), so the Save ended after ${counted(looked)} of ${plural(steps.length, "file")}`
      : stopped
        ? `Stopped after ${counted(looked)} of ${plural(steps.length, "file")}`
        : "Saved") +
    `${stopped ? ": saved" : ""} into ${folder.name}: ` +
    `${done.write} new, ${done.replace} replaced, ${done.same} left alone (the same bytes)` +
    (done.ask === 0 ? "" : `, ${done.ask} of yours kept as ${done.ask === 1 ? "it was" : "they were"}`) +
    (failed === 0 ? "" : `; ${plural(failed, "file")} failed and ${failed === 1 ? "was" : "were"} not written`) +
    (stay.length === 0 ? "" : `; ${plural(stay.length, "earlier output")} of this page ${stay.length === 1 ? "stays as it was" : "stay as they were"}: Save removes nothing`) +
    (stopped ? "; the rest were not written." : ".");
  setWork(null);
  return { said, stopped, kept };
}

/**
 * What the kept folder's instruments want (files added to the list from
 * elsewhere are not its own), each at the output path that the list gives
 * it, as a Save does: by instrument path, { path, shown, output, status,
 * message, bytes }.
 */
function folderState(source) {
  const prefix = `${source.name}/`;
  const names = outputNames();
  const own = pageState.entries.filter((entry) => entry.path.startsWith(prefix) && entry.place === source.name);
  return new Map(
    own.map((entry) => {
      const result = pageState.results.get(entry.id);
      const message = result.status === 0 ? "" : result.message.trim().replace(/^ERROR: /, "");
      const shown = insideFolder(entry.path, source.name);
      return [entry.path, { path: entry.path, shown, output: names.get(entry.id), status: result.status, message, bytes: result.output, entry }];
    }),
  );
}

/** Of outputs renamed ([from, to] paths), those whose earlier name the page wrote into the folder saved into, or kept in step. */
export function renamedThere(renamed) {
  const record = keeping?.record ?? target;
  return record === null ? [] : renamed.filter(([from]) => record.written.has(from));
}

const wantedOf = (state) => new Map([...state.values()].filter((one) => one.status === 0).map((one) => [one.output, one.bytes]));

/**
 * A look's report, counts first, each change told once:
 * { text: "12:04:31: 3 written again, 1 removed", names: [lines] }; of
 * one change, its line: { text: "12:04:31: sfx/new.s added", names: [] }.
 */
function lookReport(when, told, unseen, steps, after, written, namesThere) {
  // Of the user's files: one where a new output would have gone, the
  // page's output changed since it wrote it, and one that it never wrote.
  const stepOf = new Map(steps.map(({ path, step }) => [path, step]));
  const instrumentOf = new Map([...after.values()].map((one) => [one.output, one.shown]));
  const theirs = (path) => {
    const own = namesThere.get(path) ?? path;
    if (stepOf.get(path) === "ask") return `${own} holds bytes that this page did not write: left as it is, and the output of ${instrumentOf.get(path)} was not written`;
    return written.has(path) ? `${own} was changed since this page wrote it: left as it is` : `${own} holds bytes that this page did not write: left as it is`;
  };
  const counts = [
    [told.added.length, "added"],
    [told.changed.length, "written again"],
    [told.mended.length, "mended"],
    [told.renamed.length, "renamed"],
    [told.removed.length, "removed"],
    [told.fails.length, told.fails.length === 1 ? "now fails" : "now fail"],
    [told.theirs.length, told.theirs.length === 1 ? "of yours left as it is" : "of yours left as they are"],
    [told.undone.length, "not done, tried again at the next look"],
  ].filter(([n]) => n > 0);
  const names = [
    ...told.added.map((path) => `${path} added`),
    ...told.changed.map((path) => `${path} written again`),
    ...told.mended.map((path) => `${path} written: its instrument converts again`),
    ...told.renamed.map(([from, to]) => `${from} renamed ${to}`),
    ...told.removed.map((path) => `${path} removed`),
    ...told.fails.map(([path, message, output]) => `${path} now fails: ${message}${output === null ? "" : `; ${output} keeps its last good effect`}`),
    ...told.theirs.map(theirs),
    ...told.undone.map(([path, what, why]) => `${path} could not be ${what} (${why}): tried again at the next look`),
  ];
  const parts = counts.map(([n, words]) => `${counted(n)} ${words}`);
  if (unseen.length > 0) parts.push(`${plural(unseen.length, "file")} not kept in step, as the browser does not let the page read ${unseen.length === 1 ? "it" : "them"} again`);
  names.push(...unseen.map((path) => `${path} not kept in step: the browser does not let the page read it again`));
  if (parts.length === 0) return null;
  const time = when.toLocaleTimeString("en-GB");
  // One change: its line names its file.
  if (names.length === 1) return { text: `${time}: ${names[0]}`, names: [] };
  return { text: `${time}: ${parts.join(", ")}`, names };
}

/**
 * One look at the instruments' folder. Every file is listed and read before
 * anything changes; a file that went away meanwhile is taken as removed.
 * Then what the folder of outputs must become is planned and carried out,
 * and told. The first look reads every file again (a file picked through
 * the file input has no time to compare).
 */
async function lookAgain(mine, report) {
  const source = mine.source;
  const prefix = `${source.name}/`;
  const found = await handleFiles(source, prefix, [], () => {});
  const known = new Map(pageState.entries.filter((entry) => entry.path.startsWith(prefix)).map((entry) => [entry.path, entry]));
  let unseen = [];
  if (mine.unseen === null) {
    const listed = new Set(found.map((item) => item.path));
    mine.unseen = new Set([...known.keys()].filter((path) => !listed.has(path)));
    unseen = [...mine.unseen].map((path) => insideFolder(path, source.name));
  }
  const seen = new Set(mine.unseen);
  const shown = new Set(known.keys());
  const reads = [];
  for (const item of found) {
    // What the page shows of the folder: its instruments, and the other
    // files where they were asked for too.
    if (!keptInStep(item.path, shown)) continue;
    let file;
    try {
      file = await item.open();
    } catch {
      continue; // gone since it was listed: removed
    }
    seen.add(item.path);
    const entry = known.get(item.path);
    if (entry !== undefined && entry.modified === file.lastModified && entry.size === file.size) continue;
    let read;
    try {
      read = await readFirstBytes(file);
    } catch (error) {
      if (error?.name === "NotFoundError") {
        seen.delete(item.path);
        continue;
      }
      read = { bytes: null, modified: file.lastModified, size: file.size };
    }
    reads.push([item.path, entry, read]);
  }
  // Ended while it read (the form changed, a new pick): nothing is changed.
  if (mine.stopped) return;
  for (const [path, entry, read] of reads) {
    // Read again but the same (the first look reads every file): only its
    // time and size are new.
    if (entry !== undefined && sameBytes(entry.bytes, read.bytes)) Object.assign(entry, { modified: read.modified, size: read.size });
    else updateEntry(path, read, source.name);
  }
  const gone = [...known.keys()].filter((path) => !seen.has(path));
  if (gone.length > 0) removeEntries(gone);
  const after = folderState(source);
  const wanted = wantedOf(after);
  const keep = new Set([...after.values()].filter((one) => one.status !== 0).map((one) => one.output));
  const touched = [...new Set([...mine.previous.keys(), ...wanted.keys()])].filter(
    (path) => !(wanted.has(path) && sameBytes(mine.previous.get(path), wanted.get(path))),
  );
  const record = mine.record;
  const namesThere = new Map();
  const held = await heldAt(record.handle, touched, namesThere);
  if (mine.stopped) return;
  const steps = planFolder({ wanted, held, written: record.written, previous: mine.previous, keep });
  const made = new Map();
  const done = [];
  const undone = [];
  const failed = [];
  for (const step of steps) {
    if (mine.stopped) undone.push(step.path);
    else {
      try {
        if (step.step === "remove") await removeOutput(record.handle, step.path);
        else if (step.step === "write" || step.step === "replace") await writeOutput(record.handle, step.path, wanted.get(step.path), made, step.step === "write");
        done.push(step);
      } catch (error) {
        undone.push(step.path);
        failed.push({ path: step.path, step: "failed", failed: step.step, message: error?.message || String(error) });
      }
    }
  }
  const writtenBefore = record.written;
  record.written = writtenAfter(record.written, done, wanted);
  const previous = new Map(wanted);
  // A step not done is tried again at the next look: it is wanted as it was.
  for (const path of [...keep, ...undone]) {
    if (mine.previous.has(path)) previous.set(path, mine.previous.get(path));
    else previous.delete(path);
  }
  mine.previous = previous;
  const when = new Date();
  const told = lookChanges(mine.before, after, [...done, ...failed]);
  // A step that fails again for the same reason was said already.
  told.undone = told.undone.filter(([path, , why]) => mine.failing.get(path) !== why);
  mine.failing = new Map(failed.map(({ path, message }) => [path, message]));
  // What could not be done is told once it is: the next look compares it
  // with what the folder held before.
  const notDone = new Set(failed.map(({ path }) => path));
  const seenBefore = mine.before;
  mine.before = new Map([...after].filter(([, one]) => !notDone.has(one.output)));
  for (const [path, was] of seenBefore) if (notDone.has(was.output)) mine.before.set(path, was);
  const writtenNow = new Set(done.filter(({ step }) => step === "write" || step === "replace").map(({ path }) => path));
  for (const one of after.values()) if (one.status === 0 && writtenNow.has(one.output)) markUpdated(one.entry, when);
  if (done.some(({ step }) => step !== "same")) await storeRecord(record);
  const said = lookReport(when, told, unseen, done, after, writtenBefore, namesThere);
  if (said !== null) report(said);
}

/**
 * Starts keeping the folder of outputs in step with the instruments'
 * folder (source, a handle), or stops; report({ text, names }) is told
 * what each look did.
 */
export function keepInStep(source, report) {
  if (keeping !== null) keeping.stopped = true;
  keeping = null;
  if (source === null || target === null) return;
  // What the last Save wrote: the instruments as they are now.
  const before = folderState(source);
  // failing: the steps that the last look could not do, by path, with why.
  const mine = { stopped: false, source, record: target, unseen: null, previous: wantedOf(before), before, failing: new Map() };
  keeping = mine;
  let failing = false;
  const look = async () => {
    if (mine.stopped) return;
    try {
      await lookAgain(mine, report);
      failing = false;
    } catch (error) {
      // Said once, until a look goes through again; nothing was changed.
      if (!failing) report({ text: `${source.name} could not be read (${error.name === "NotFoundError" ? "it was moved or removed" : error.message}): nothing was changed; the page looks again every second.`, names: [] });
      failing = true;
    }
    if (!mine.stopped) setTimeout(look, LOOK_EVERY_MS);
  };
  look();
}
