// The names that the page gives what it writes: a file's own download, a
// zip member and a file saved into a folder are one name, made from the
// instrument's path inside the picked folder. Every name can be stored on
// Windows, macOS and Linux alike, and no two of a set are the same when
// compared without case, the same way every time for the same paths.

// Characters that a name may hold but that a reader cannot see, or that
// reorder what comes after them: controls, bidirectional marks, embeddings,
// overrides and isolates, and zero-width characters.
export const HIDDEN_CHARACTERS = /[\u0000-\u001f\u007f-\u009f\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]/g;
// What Windows refuses in a name; "/" never reaches here (it parts folders).
const UNSTORABLE = /[<>:"\\|?*]/g;
// Device names, which Windows takes for the device whatever follows a dot.
const RESERVED = /^(con|prn|aux|nul|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3])$/i;

// What may need a change, tested first: most names need none.
// Stryker disable next-line Regex: a name that it lets through needlessly leaves storableName as it came
const MAY_CHANGE = /[\u0000-\u001f\u007f-\u009f\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff<>:"\\|?*]|[. ]$|^(con|prn|aux|nul|com|lpt)/i;

/** One part of a path (a folder's or a file's name), made storable everywhere. */
function storableName(part) {
  // Stryker disable next-line ConditionalExpression: only a shortcut; the rest leaves such a name as it is
  if (!MAY_CHANGE.test(part)) return part;
  // A trailing dot or space is dropped by Windows, so two names could meet.
  let name = part.replace(HIDDEN_CHARACTERS, "").replace(UNSTORABLE, "_").replace(/[. ]+$/, "");
  if (name === "") return "_";
  const stem = name.split(".")[0];
  if (RESERVED.test(stem.trimEnd())) name = `${stem}_${name.slice(stem.length)}`;
  return name;
}

/** The folder that every path starts in, when they all start in one: "tree" of "tree/a.ins" and "tree/b/c.ins". */
export function sharedFolder(paths) {
  if (paths.length === 0) return null;
  const first = paths[0].split("/")[0];
  if (!paths.every((path) => path.startsWith(`${first}/`))) return null;
  return first;
}

/** A path inside the shared folder, if there is one. */
export function insideFolder(path, folder) {
  return folder === null ? path : path.slice(folder.length + 1);
}

// Compared as Windows and macOS compare names: without case, and with
// characters composed the same way. Beyond ASCII, a letter's case is folded
// through both cases, as macOS folds it: the long s is s, ß is ss.
// Stryker disable next-line Regex: a key that is compared is a file's path, whose extension is ASCII, so a path without ASCII is never one that decides
const collationKey = (path) => (/[^\x00-\x7f]/.test(path) ? path.normalize("NFC").toUpperCase() : path).toLowerCase();

/**
 * Each path's folders (made storable, and as the start of an output path:
 * "boss/") and the stem of its own name. Files share few folders: each is
 * made storable once, and its parts are one array for all its files.
 */
function wantedNames(paths) {
  const foldersOf = new Map();
  return paths.map((path) => {
    const cut = path.lastIndexOf("/");
    // null: in no folder, as "" is the folder of "/lead.ins".
    const folder = cut < 0 ? null : path.slice(0, cut);
    let folders = foldersOf.get(folder);
    if (folders === undefined) {
      const parts = folder === null ? [] : folder.split("/").map(storableName);
      folders = { parts, start: parts.map((part) => `${part}/`).join("") };
      foldersOf.set(folder, folders);
    }
    const base = path.slice(cut + 1).replace(/\.ins$/i, "");
    return { folders, base: base.replace(HIDDEN_CHARACTERS, "") === "" ? "instrument" : base };
  });
}

/** The output path of a wanted name with a number (1: its own name), with the form's extension. */
function numberedPath(extension) {
  return ({ folders, base }, number) => `${folders.start}${storableName(`${base}${number === 1 ? "" : `-${number}`}.${extension}`)}`;
}

/** Each path's wanted name and its own output path, which numbering may change. */
function ownOutputs(paths, extension) {
  const wanted = wantedNames(paths);
  const pathOf = numberedPath(extension);
  return { wanted, pathOf, own: wanted.map((name) => pathOf(name, 1)), extension };
}

/**
 * Why each output was numbered (numberingReasons), from its own output
 * path: the output that has its own name, else the folder of that name,
 * else (an output that keeps the number it was given before) met null;
 * for an output with its own name, whether it was made storable.
 */
function reasonsFrom({ wanted, own, extension }, outputs, folders) {
  // Most sets number nothing: the outputs' keys only for one that does.
  let byKey = null;
  return outputs.map((path, i) => {
    if (path === own[i]) {
      // Its own name, made storable: the name that it would have had.
      const whole = `${wanted[i].folders.start}${wanted[i].base}.${extension}`;
      return own[i] === whole ? null : { own: whole, met: null, folder: false, storable: true };
    }
    // Stryker disable next-line LogicalOperator,AssignmentOperator: only a shortcut; the keys made again are the same
    byKey ??= new Map(outputs.map((output, k) => [collationKey(output), k]));
    const key = collationKey(own[i]);
    const other = byKey.get(key);
    if (other !== undefined) return { own: own[i], met: outputs[other], folder: false };
    return folders.has(key) ? { own: own[i], met: own[i], folder: true } : { own: own[i], met: null, folder: false };
  });
}

/** Every folder of the wanted names, as its key (each start of each path's folders). */
function folderKeys(wanted) {
  const folders = new Set();
  const seen = new Set();
  for (const { folders: folder } of wanted) {
    if (seen.has(folder)) continue;
    seen.add(folder);
    const { parts } = folder;
    for (let i = 1; i <= parts.length; i++) folders.add(collationKey(parts.slice(0, i).join("/")));
  }
  return folders;
}

/**
 * The outputs (outputPaths) of wanted names with their own output paths,
 * and each one's number (1: its own name). An output given a number before
 * (numbers[i]) keeps it while that name is free, whatever came or went
 * since; the others are numbered after them, in the order of the paths.
 */
function numberedOutputs({ wanted, pathOf, own: ownPaths }, folders, before = []) {
  // A file may take neither a name that a folder has, nor one that another
  // file has of its own.
  const ownKeys = ownPaths.map(collationKey);
  const own = new Set(ownKeys);
  // Most sets: no two names meet, none is a folder's, and none was numbered before.
  // Stryker disable next-line ConditionalExpression,LogicalOperator,MethodExpression: only a shortcut; the numbering below gives the same outputs
  if (own.size === ownKeys.length && !ownKeys.some((key) => folders.has(key)) && !before.some((number) => number > 1)) {
    return { outputs: ownPaths.slice(), numbers: ownPaths.map(() => 1) };
  }
  const given = new Set();
  const outputs = new Array(wanted.length);
  const numbers = new Array(wanted.length);
  const free = (key, number) => !given.has(key) && !folders.has(key) && (number === 1 || !own.has(key));
  wanted.forEach((name, i) => {
    const number = before[i];
    if (number === undefined) return;
    const path = number === 1 ? ownPaths[i] : pathOf(name, number);
    const key = collationKey(path);
    if (!free(key, number)) return;
    given.add(key);
    outputs[i] = path;
    numbers[i] = number;
  });
  wanted.forEach((name, i) => {
    if (outputs[i] !== undefined) return;
    let path = ownPaths[i];
    let key = ownKeys[i];
    let number = 1;
    // A number never gives a name that a file of the set has of its own.
    while (!free(key, number)) {
      number = number === 1 ? 2 : number + 1;
      path = pathOf(name, number);
      key = collationKey(path);
    }
    given.add(key);
    outputs[i] = path;
    numbers[i] = number;
  });
  return { outputs, numbers };
}

/**
 * Why each output was numbered or made storable, in the order of the
 * paths: for an output that does not have its own name, { own, met,
 * folder }: the name that it would have had, and the other output (or,
 * folder true, the folder) that has that name without case; for one whose
 * name was made storable ("back\\slash" as "back_slash"), { own, met: null,
 * folder: false, storable: true }, own the name that could not be stored;
 * null for an output with its own name as it is.
 * @param {string[]} paths the instrument paths, as outputPaths takes them
 * @param {string[]} outputs their outputPaths
 * @param {string} extension the form's, as outputPaths takes it
 */
export function numberingReasons(paths, outputs, extension) {
  const owned = ownOutputs(paths, extension);
  return reasonsFrom(owned, outputs, folderKeys(owned.wanted));
}

/**
 * The output path of each instrument path ("boss/lead.ins" -> "boss/lead.s"),
 * in the same order. A name that another would still meet is numbered
 * ("lead-2.s"), skipping every number that gives a name that some file of
 * the set has of its own, so that a name never says another file.
 * @param {string[]} paths paths inside the picked folder, parted by "/"
 * @param {string} extension the form's, without the dot: "s"
 */
export function outputPaths(paths, extension) {
  const owned = ownOutputs(paths, extension);
  return numberedOutputs(owned, folderKeys(owned.wanted)).outputs;
}

/**
 * outputPaths and numberingReasons at once, each name made once, for
 * outputs that stay named as they were: an output numbered before (before[i],
 * 1 for its own name, undefined for a new one) keeps its number while no
 * folder and no other output has that name, and no other file has it of its
 * own; only the new ones are numbered anew. { outputs, reasons, numbers }:
 * numbers to give as before next time. The reason of an output that keeps its
 * number though its own name is free again has met null.
 * @param {string[]} paths as outputPaths takes them
 * @param {string} extension as outputPaths takes it
 * @param {(number | undefined)[]} [before] each path's number the last time
 */
export function outputsAndReasons(paths, extension, before = []) {
  const owned = ownOutputs(paths, extension);
  const folders = folderKeys(owned.wanted);
  const { outputs, numbers } = numberedOutputs(owned, folders, before);
  return { outputs, reasons: reasonsFrom(owned, outputs, folders), numbers };
}

/** The last part of an output path: the name of a file's own download. */
export function fileName(path) {
  return path.slice(path.lastIndexOf("/") + 1);
}

/** The zip's name: the folder's where there is one, and the form's ("instruments-acme.zip", "kelpwyn-hexlist.zip"). */
export function zipName(folder, form, syntax) {
  return `${folder === null ? "kelpwyn" : storableName(folder)}-${form === "assembler" ? syntax : form}.zip`;
}
