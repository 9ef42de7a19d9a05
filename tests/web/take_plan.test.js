// What a take of files decides, over plain records: each file's path, what
// is converted and what left out, the list's order once files are added,
// and the words of its progress and of Stop.
import { test } from "node:test";
import assert from "node:assert/strict";
import { formKey, isHidden, partedTake, pickedPath, sortedIn, staleEntries, stoppedTake, stoppedText, takenAgain, workText } from "../../web/take_plan.js";

const counted = (n) => new Intl.NumberFormat("en").format(n);
const paths = (items) => items.map((item) => item.path);

test("a picked folder's file keeps its own name as its path's last part", () => {
  const cases = [
    // Chromium parts a Linux name that holds a backslash into folders.
    ["songs/back/slash.ins", "back\\slash.ins", "songs/back\\slash.ins"],
    ["songs/deep/a/b/c.ins", "a\\b\\c.ins", "songs/deep/a\\b\\c.ins"],
    ["songs/sub/lead.ins", "lead.ins", "songs/sub/lead.ins"],
    // A browser that keeps the name whole in the path.
    ["songs/back\\slash.ins", "back\\slash.ins", "songs/back\\slash.ins"],
    // Files picked one by one have no relative path.
    ["", "lead.ins", "lead.ins"],
    ["", "back\\slash.ins", "back\\slash.ins"],
    // A path that does not end in the name is the browser's: kept.
    ["songs/other.ins", "x\\y.ins", "songs/other.ins"],
  ];
  for (const [relative, name, expected] of cases) assert.equal(pickedPath(relative, name), expected, `${relative} + ${name}`);
});

test("from a folder only instruments that are not hidden are converted, each part in path order", () => {
  const open = () => null;
  const item = (path, fromFolder = true) => ({ path, fromFolder, open });
  const items = [
    item("tree/sfx10.ins"),
    item("tree/notes.txt"),
    item("tree/sfx2.ins"),
    item("tree/LEAD.INS"),
    item("tree/._lead.ins"),
    item("tree/.git/x.ins"),
    item("tree/a/.hidden/b.ins"),
    item("tree/Lead.ins"),
    item("tree/lead.ins"),
    item("tree/readme"),
  ];
  const { converted, leftOut } = partedTake(items);
  // Numbers by their value; names equal but for case, lower case first.
  assert.deepEqual(paths(converted), ["tree/lead.ins", "tree/Lead.ins", "tree/LEAD.INS", "tree/sfx2.ins", "tree/sfx10.ins"]);
  assert.deepEqual(
    leftOut.map(({ path, hidden }) => [path, hidden]),
    [
      ["tree/._lead.ins", true],
      ["tree/.git/x.ins", true],
      ["tree/a/.hidden/b.ins", true],
      ["tree/notes.txt", false],
      ["tree/readme", false],
    ],
  );
  assert.ok(leftOut.every((file) => file.open === open), "a left-out file can still be read");
  // Names that the collator holds equal ("sfx01", "sfx1"; an accent composed or
  // not) take one order, whichever came first; one path twice keeps its order.
  const twins = [item("t/sfx1.ins"), item("t/sfx01.ins"), item("t/cafe\u0301.ins"), item("t/caf\u00e9.ins")];
  for (const given of [twins, [...twins].reverse()]) {
    assert.deepEqual(paths(partedTake(given).converted), ["t/cafe\u0301.ins", "t/caf\u00e9.ins", "t/sfx01.ins", "t/sfx1.ins"]);
  }
  const first = { path: "t/x.ins", fromFolder: true, open: () => 1 };
  const second = { path: "t/x.ins", fromFolder: true, open: () => 2 };
  assert.deepEqual(partedTake([first, second]).converted, [first, second]);
  // Only a name that ends in .ins is an instrument.
  assert.deepEqual(paths(partedTake([item("t/lead.ins.bak"), item("t/lead.INS")]).leftOut), ["t/lead.ins.bak"]);
  // Asked for, everything is converted; files picked one by one always are.
  assert.equal(partedTake(items, true).converted.length, items.length);
  assert.deepEqual(paths(partedTake([item("notes.txt", false), item(".x.ins", false)]).converted), [".x.ins", "notes.txt"]);
  // Only the folder's first part may start with a dot.
  assert.deepEqual([".tree/a.ins", "tree/a.ins", "tree/b/.c", "tree/b.c/d"].map(isHidden), [false, false, true, false]);
});

test("files added are sorted in with those shown; of equal paths, the one shown comes first", () => {
  const entry = (path, id) => ({ path, id });
  const shown = [entry("a.ins", 1), entry("lead.ins", 2), entry("sfx2.ins", 3), entry("sfx10.ins", 4)];
  const added = [entry("bass.ins", 5), entry("lead.ins", 6), entry("sfx9.ins", 7), entry("zap.ins", 8)];
  assert.deepEqual(
    sortedIn(shown, added).map((e) => e.id),
    [1, 5, 2, 6, 3, 7, 4, 8],
  );
  assert.deepEqual(sortedIn([], added), added);
  assert.deepEqual(sortedIn(shown, []), shown);
  assert.deepEqual(sortedIn([entry("b", 1)], [entry("a", 2)]).map((e) => e.id), [2, 1]);
  // In a folder, as the list shows them.
  const folder = sortedIn([entry("tree/b/x.ins", 1), entry("tree/c.ins", 2)], [entry("tree/a.ins", 3), entry("tree/b/y.ins", 4)]);
  assert.deepEqual(folder.map((e) => e.id), [3, 1, 4, 2]);
});

test("progress and Stop say how many of how many", () => {
  assert.equal(stoppedText(0, 80, counted), "Stopped before a file was read: the list is as it was.");
  assert.equal(stoppedText(75, 10000, counted), "Stopped: 75 of 10,000 files were read and are listed.");
  assert.equal(stoppedText(1, 2), "Stopped: 1 of 2 files were read and are listed.");
  assert.equal(stoppedText(3000, 3000, counted), "Stopped once every file was read: all 3,000 are listed.");
  assert.equal(stoppedText(1, 1), "Stopped once every file was read: it is listed.");
  const cases = [
    [{ doing: "Reading", done: 1500, total: 10000 }, "Reading 1,500 of 10,000 files"],
    [{ doing: "Converting", done: 0, total: 3 }, "Converting 0 of 3 files"],
    [{ doing: "Looking in the folders", done: 1200, total: 0 }, "Looking in the folders: 1,200 files found"],
    [{ doing: "Looking for the files", done: 0, total: 0 }, "Looking for the files…"],
    [{ doing: "Writing the zip", done: 0, total: 0 }, "Writing the zip…"],
  ];
  for (const [work, expected] of cases) assert.equal(workText(work, counted), expected);
});

test("Stop leaves a take's files as it read them: none read, the list is as it was", () => {
  const cases = [
    // [Stop pressed, read, wanted, what is left]
    [true, 0, 2, "none"],
    [true, 0, 0, "none"],
    [true, 1, 2, "part"],
    [true, 75, 10000, "part"],
    // Stop once every file was read takes nothing back, and is said.
    [true, 2, 2, "all"],
    [true, 1, 1, "all"],
    [false, 0, 2, null],
    [false, 1, 2, null],
  ];
  for (const [asked, read, wanted, left] of cases) assert.equal(stoppedTake(asked, read, wanted), left, `${asked} ${read} of ${wanted}`);
});

test("a result in another form than the one chosen is converted again: form, assembler, or none yet", () => {
  assert.equal(formKey("assembler", "dasm"), "assembler/dasm");
  // Only the assembler form uses the assembler.
  assert.equal(formKey("binary", "dasm"), formKey("binary", "acme"));
  assert.equal(formKey("hexlist", undefined), formKey("hexlist", "dasm"));
  const keys = [formKey("assembler", "dasm"), formKey("assembler", "acme"), formKey("hexlist", "dasm"), formKey("binary", "dasm")];
  assert.equal(new Set(keys).size, keys.length, "each form and assembler its own key");
  const entries = [1, 2, 3, 4].map((id) => ({ id, path: `sfx${id}.ins` }));
  const cases = [
    // [each entry's key (undefined: not converted yet), the key chosen, the ids converted again]
    [[keys[0], keys[0], keys[0], keys[0]], keys[0], []],
    // Read before the form changed, read after it.
    [[keys[0], keys[0], keys[3], keys[3]], keys[3], [1, 2]],
    // The assembler changed.
    [[keys[0], keys[1], keys[0], keys[1]], keys[1], [1, 3]],
    // Not converted yet.
    [[undefined, keys[2], undefined, keys[2]], keys[2], [1, 3]],
    [[keys[0], keys[1], keys[2], keys[3]], keys[2], [1, 2, 4]],
  ];
  for (const [held, chosen, stale] of cases) {
    const formOf = new Map(entries.flatMap((entry, i) => (held[i] === undefined ? [] : [[entry.id, held[i]]])));
    assert.deepEqual(staleEntries(entries, formOf, chosen), entries.filter((entry) => stale.includes(entry.id)), `${held} -> ${chosen}`);
  }
  assert.deepEqual(staleEntries([], new Map(), keys[0]), []);
});

test("a file added at a path that the list shows takes the place of its row; two of one path added together stay two", () => {
  const row = (id, path) => ({ id, path });
  const cases = [
    // edited.ins added again after it changed: one row, the new read.
    [["edited.ins", "second.ins"], ["edited.ins"], ["second.ins"], [["edited.ins", 1, 3]]],
    // Two files of one name picked together, to an empty list: twins.
    [[], ["edited.ins", "edited.ins"], [], []],
    // Twins shown, one added again: the first twin's row is replaced, the other stays.
    [["lead.ins", "lead.ins"], ["lead.ins"], ["lead.ins"], [["lead.ins", 1, 3]]],
    // Twins added again, both: each takes one row.
    [["lead.ins", "lead.ins"], ["lead.ins", "lead.ins"], [], [["lead.ins", 1, 3], ["lead.ins", 2, 4]]],
    // A folder added again: each of its files in place of its row; the loose file of the same name is another path.
    [["game/sfx/a.ins", "a.ins"], ["game/sfx/a.ins", "game/sfx/b.ins"], ["a.ins"], [["game/sfx/a.ins", 1, 3]]],
    // The path is the whole path, case and all.
    [["Lead.ins"], ["lead.ins"], ["Lead.ins"], []],
  ];
  for (const [shown, added, stays, pairs] of cases) {
    const rows = shown.map((path, i) => row(i + 1, path));
    const files = added.map((path, i) => row(shown.length + i + 1, path));
    const taken = takenAgain(rows, files);
    const label = `${shown} + ${added}`;
    assert.deepEqual(paths(taken.stays), stays, label);
    assert.deepEqual(taken.pairs.map(([old, now]) => [old.path, old.id, now.id]), pairs, label);
  }
});
