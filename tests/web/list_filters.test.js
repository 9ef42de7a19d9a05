// What the list's filters keep, over plain records: a table of files and
// filters, the name compared without case and with accents however written.
import { test } from "node:test";
import assert from "node:assert/strict";
import { emptiedText, keeps, listedText, nameKey, nameQuery, narrowed, noFilters, OUTCOME_FILTERS } from "../../web/list_filters.js";

const FILES = [
  { path: "Lead.ins", failed: false, loses: true },
  { path: "bad_note.ins", failed: true, loses: false },
  { path: "boss/BAD_wave.ins", failed: true, loses: true },
  { path: "caf\u00e9.ins", failed: false, loses: false },
  { path: "cafe\u0301.ins", failed: false, loses: false },
  { path: "CAFE\u0301 2.ins", failed: false, loses: false },
  { path: "  leading spaces.ins", failed: false, loses: false },
];
const none = noFilters();
const kept = (filters) => FILES.filter((file) => keeps(file, { ...none, ...filters })).map((file) => file.path);

test("each filter narrows the list, and together they keep what all of them keep", () => {
  const cases = [
    [{}, FILES.map((file) => file.path)],
    [{ failuresOnly: true }, ["bad_note.ins", "boss/BAD_wave.ins"]],
    [{ lossesOnly: true }, ["Lead.ins", "boss/BAD_wave.ins"]],
    [{ failuresOnly: true, lossesOnly: true }, ["boss/BAD_wave.ins"]],
    // Without case, either way round.
    [{ name: nameQuery("bad_") }, ["bad_note.ins", "boss/BAD_wave.ins"]],
    [{ name: nameQuery("LEAD") }, ["Lead.ins", "  leading spaces.ins"]],
    [{ name: nameQuery("bad"), lossesOnly: true }, ["boss/BAD_wave.ins"]],
    // The folder is part of what is shown, and so of what is found.
    [{ name: nameQuery("boss/") }, ["boss/BAD_wave.ins"]],
    // Accents composed or written apart, typed either way, find both.
    [{ name: nameQuery("caf\u00e9") }, ["caf\u00e9.ins", "cafe\u0301.ins", "CAFE\u0301 2.ins"]],
    [{ name: nameQuery("CAFE\u0301") }, ["caf\u00e9.ins", "cafe\u0301.ins", "CAFE\u0301 2.ins"]],
    // An unaccented letter is not the accented one.
    [{ name: nameQuery("cafe.") }, []],
    // What was typed is trimmed; a space inside it counts.
    [{ name: nameQuery("  \u00e9 2 ") }, ["CAFE\u0301 2.ins"]],
    [{ name: nameQuery("   ") }, FILES.map((file) => file.path)],
    [{ name: nameQuery("nothing") }, []],
  ];
  for (const [filters, expected] of cases) assert.deepEqual(kept(filters), expected, JSON.stringify(filters));
});

test("a name's key folds case and composes accents; ASCII names are kept as they are, but for case", () => {
  assert.equal(nameKey("Cafe\u0301"), "caf\u00e9");
  assert.equal(nameKey("CAF\u00c9"), "caf\u00e9");
  assert.equal(nameKey("A\u030aNGSTR\u00d6M"), "\u00e5ngstr\u00f6m");
  assert.equal(nameKey("Tab\there.INS"), "tab\there.ins");
  // A name with no ASCII at all is composed too.
  assert.equal(nameKey("\u03b1\u0301"), "\u03ac");
  assert.equal(nameQuery("  Lead "), "lead");
});

test("a filter is on when any of them is, and the list's count says how many of how many are listed", () => {
  assert.equal(narrowed(none), false);
  for (const on of [{ failuresOnly: true }, { lossesOnly: true }, { name: "x" }]) assert.equal(narrowed({ ...none, ...on }), true, JSON.stringify(on));
  const counted = (n) => new Intl.NumberFormat("en").format(n);
  assert.equal(listedText(18, 300, counted), "18 of 300 files listed");
  assert.equal(listedText(0, 10000, counted), "0 of 10,000 files listed");
  assert.equal(listedText(1, 1), "1 of 1 file listed");
  assert.equal(listedText(1, 2), "1 of 2 files listed");
});

test("each filter by outcome keeps what its rule says of convert()'s result, and an empty list says why", () => {
  const NOTHING = { pulseRows: 0, filterRows: 0, endRow: null, rowsAfterEnd: 0, parameters: [] };
  const results = {
    converted: { status: 0, leftOut: NOTHING },
    losing: { status: 0, leftOut: { ...NOTHING, filterRows: 2 } },
    // A failure made no effect, so it loses nothing, whatever its instrument holds.
    "failed, its instrument with filter rows": { status: 1, leftOut: { ...NOTHING, filterRows: 2 } },
    "too long": { status: 2, leftOut: { ...NOTHING, pulseRows: 3 } },
    "no instrument": { status: 1, leftOut: null },
  };
  const keptBy = (key) =>
    Object.keys(results).filter((name) => OUTCOME_FILTERS.find((filter) => filter.key === key).holds(results[name]));
  assert.deepEqual(keptBy("failuresOnly"), ["failed, its instrument with filter rows", "too long", "no instrument"]);
  assert.deepEqual(keptBy("lossesOnly"), ["losing"]);
  // Every filter is in the reset, and in the rule: on alone, it keeps just the files of its field.
  for (const { key, field } of OUTCOME_FILTERS) {
    assert.equal(none[key], false, key);
    const file = { path: "a.ins", ...Object.fromEntries(OUTCOME_FILTERS.map((other) => [other.field, other.field !== field])) };
    assert.equal(keeps(file, { ...none, [key]: true }), false, key);
    assert.equal(keeps({ ...file, [field]: true }, { ...none, [key]: true }), true, key);
    assert.equal(narrowed({ ...none, [key]: true }), true, key);
  }
  assert.equal(emptiedText(none), null);
  assert.equal(emptiedText({ ...none, failuresOnly: true }), "No file failed.");
  assert.equal(emptiedText({ ...none, lossesOnly: true }), "No file loses anything in conversion.");
  assert.equal(emptiedText({ ...none, failuresOnly: true, lossesOnly: true }), "No file both fails and loses something in conversion.");
});
