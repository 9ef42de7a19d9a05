// What a take of files decides, over plain records: each file's path, which
// files are converted and which left out, the order that the list shows
// them in, and what its progress and Stop say. No page here, so that node's
// tests reach every rule.

const INSTRUMENT = /\.ins$/i;
/** Paths in the list's order: numbers by their value ("sfx2" before "sfx10"). */
export const pathOrder = new Intl.Collator("en", { numeric: true }).compare;
// Names that the collator holds equal ("a.ins", "A.ins") keep one order.
const byPath = (a, b) => pathOrder(a.path, b.path) || (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

/**
 * The path of a file of a picked folder. Chromium parts a Linux name that
 * holds a backslash into folders in webkitRelativePath ("songs/back/slash.ins"
 * for "back\slash.ins"): the path's last part is the file's own name.
 */
export function pickedPath(relativePath, name) {
  if (!relativePath) return name;
  const parted = name.replaceAll("\\", "/");
  if (parted !== name && relativePath.endsWith(`/${parted}`)) return `${relativePath.slice(0, -parted.length)}${name}`;
  return relativePath;
}

/** Whether a path inside a picked folder (its first part) names a hidden file, or one in a hidden folder inside it. */
export function isHidden(path) {
  return path.split("/").slice(1).some((part) => part.startsWith("."));
}

/**
 * The items of a take ({ path, fromFolder, ... }) parted into those
 * converted and those left out, each in path order. From a folder only
 * instruments (.ins in any case) that are not hidden are converted, unless
 * everything is asked for; a left-out one is { path, hidden, open }.
 */
export function partedTake(items, everything = false) {
  const converted = [];
  const leftOut = [];
  for (const item of items) {
    // Hidden files are left out too: "._lead.ins" is a copy's resource
    // fork, not an instrument.
    if (item.fromFolder && !everything && (!INSTRUMENT.test(item.path) || isHidden(item.path))) {
      leftOut.push({ path: item.path, hidden: isHidden(item.path), open: item.open });
    } else converted.push(item);
  }
  converted.sort(byPath);
  leftOut.sort(byPath);
  return { converted, leftOut };
}

/**
 * The list with files added, each sorted in by its path; of equal paths,
 * those shown first. Both lists in path order: they are merged, as ten
 * thousand files sorted again would cost the page a tenth of a second.
 */
export function sortedIn(shown, added) {
  const merged = [];
  let i = 0;
  let j = 0;
  while (i < shown.length && j < added.length) merged.push(byPath(added[j], shown[i]) < 0 ? added[j++] : shown[i++]);
  while (i < shown.length) merged.push(shown[i++]);
  while (j < added.length) merged.push(added[j++]);
  return merged;
}

/**
 * What Stop leaves of a take that read `read` of its `wanted` files: "none"
 * (nothing read: the list is as it was, even where the take would have
 * replaced it), "part" (those read are listed, the rest can be taken
 * later), "all" (Stop came once every file was read: it takes nothing
 * back, but is said), or null where Stop was not pressed.
 */
export function stoppedTake(stopAsked, read, wanted) {
  if (!stopAsked) return null;
  if (read === 0) return "none";
  return read < wanted ? "part" : "all";
}

/** The form and assembler chosen, as one key: a result kept under another key is in another form. */
export function formKey(form, syntax) {
  return form === "assembler" ? `assembler/${syntax}` : form;
}

/**
 * The entries whose results are not in the form keyed (formOf: id -> the
 * key of its result's form, none for a file not yet converted). They are
 * converted again before the list shows them, and before a download, a zip
 * or a Save takes them: a form changed while files are read, or while the
 * list was cleared, must leave no result in the old one.
 */
export function staleEntries(entries, formOf, key) {
  return entries.filter((entry) => formOf.get(entry.id) !== key);
}

/**
 * What an addition takes the place of: each file added at a path that the
 * list shows takes the place of the first row at that path not yet taken,
 * so a file added again after it changed is shown once, as it is now; two
 * files of one path in the addition itself stay two. { stays, pairs }: the
 * rows that stay, in their order, and [row, file] for each row replaced.
 */
export function takenAgain(shown, added) {
  const atPath = new Map();
  for (const entry of shown) {
    const same = atPath.get(entry.path);
    if (same === undefined) atPath.set(entry.path, [entry]);
    else same.push(entry);
  }
  const pairs = [];
  const gone = new Set();
  for (const entry of added) {
    const old = atPath.get(entry.path)?.shift();
    if (old === undefined) continue;
    pairs.push([old, entry]);
    gone.add(old);
  }
  return { stays: gone.size === 0 ? shown : shown.filter((entry) => !gone.has(entry)), pairs };
}

/** What the line says of a take that Stop ended, with read of wanted files read; counted writes a number. */
export function stoppedText(read, wanted, counted = String) {
  if (read === 0) return "Stopped before a file was read: the list is as it was.";
  if (read === wanted) return `Stopped once every file was read: ${read === 1 ? "it is" : `all ${counted(read)} are`} listed.`;
  // The rest are offered beside the summary, which says how many: not said twice.
  return `Stopped: ${counted(read)} of ${counted(wanted)} files were read and are listed.`;
}

/** What the progress says of work ({ doing, done, total }). */
export function workText({ doing, done, total }, counted = String) {
  if (total > 0) return `${doing} ${counted(done)} of ${counted(total)} files`;
  if (doing === "Looking in the folders") return `Looking in the folders: ${counted(done)} files found`;
  return `${doing}…`;
}
