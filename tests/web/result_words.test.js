// The page's words for its results, decided where they are made: the
// summary's heading (a folder with no instruments, the form with its
// assembler) and what a file loses, named alike in its row, the summary and
// its view, every kind in its place.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LOSS_KINDS, lossLine, lossMark, losesSomething, lossesNote, summaryHeading, untakenText } from "../../web/result_words.js";

const NOTHING = { pulseRows: 0, filterRows: 0, endRow: null, rowsAfterEnd: 0, parameters: [] };
const losing = (lost, status = 0) => ({ status, leftOut: { ...NOTHING, ...lost } });

test("a file's losses: its row's mark and its view's line name each kind it loses, one row or parameter enough", () => {
  const cases = [
    [NOTHING, "", null],
    [{ pulseRows: 1 }, "loses pulse", "Loses pulse (1 row after the first)"],
    [{ filterRows: 1 }, "loses filter", "Loses filter (1 row)"],
    [{ endRow: { row: 2, value: 1 } }, "loses loop", "Loses loop (end row $02 → $01)"],
    [{ rowsAfterEnd: 1 }, "loses rows after the end row", "Loses 1 row after the end row"],
    [{ parameters: [9] }, "loses parameters", "Loses parameters (9)"],
    [{ pulseRows: 2, filterRows: 2 }, "loses pulse, filter", "Loses pulse (2 rows after the first), filter (2 rows)"],
    [
      { pulseRows: 2, filterRows: 2, endRow: { row: 2, value: 1 }, rowsAfterEnd: 2, parameters: [3, 5] },
      "loses pulse, filter, loop, rows after the end row, parameters",
      "Loses pulse (2 rows after the first), filter (2 rows), loop (end row $02 → $01), 2 rows after the end row, parameters (3 and 5)",
    ],
  ];
  for (const [lost, mark, line] of cases) {
    const result = losing(lost);
    const label = JSON.stringify(lost);
    assert.equal(lossMark(result), mark, label);
    assert.equal(lossLine(result), line, label);
    assert.equal(losesSomething(result), mark !== "", label);
  }
  // A file that is no instrument loses nothing, and says nothing.
  assert.deepEqual([lossMark({ status: 1, leftOut: null }), lossLine({ status: 1, leftOut: null }), losesSomething({ status: 1, leftOut: null })], ["", null, false]);
  // Nor does an instrument whose conversion failed, whatever it holds: no effect was made to lose it.
  for (const status of [1, 2]) {
    const failed = losing({ pulseRows: 2, filterRows: 1, parameters: [4] }, status);
    assert.deepEqual([lossMark(failed), lossLine(failed), losesSomething(failed)], ["", null, false], `status ${status}`);
  }
});

test("the summary's note on losses counts the files, names every kind, and is there only while a file loses something", () => {
  assert.equal(lossesNote(0), null);
  assert.equal(
    lossesNote(1),
    "1 file loses something in conversion (pulse, filter, loop, rows after the end row or parameters): Losses only lists it.",
  );
  assert.equal(
    lossesNote(1200),
    "1,200 files lose something in conversion (pulse, filter, loop, rows after the end row or parameters): Losses only lists them.",
  );
  // Each kind that a row can name is in the summary's list.
  for (const { name } of LOSS_KINDS) assert.ok(lossesNote(2).includes(name), name);
});

test("the summary's heading: the counts, the folder, the form and its assembler; a folder with no instruments says so once", () => {
  const counts = { files: 5, converted: 3, failed: 2, folder: "tree", formName: "assembler source", syntax: "acme", leftOut: 0, hiddenLeftOut: 0 };
  const cases = [
    [{}, "5 files in tree: 3 converted, 2 failed (assembler source for acme)"],
    [{ formName: "hex list", syntax: null }, "5 files in tree: 3 converted, 2 failed (hex list)"],
    [{ files: 1, converted: 1, failed: 0, folder: null, syntax: "dasm" }, "1 file: 1 converted, 0 failed (assembler source for dasm)"],
    [{ files: 10000, converted: 9667, failed: 333, leftOut: 4 }, "10,000 files in tree: 9,667 converted, 333 failed (assembler source for acme)"],
    [{ files: 0, converted: 0, failed: 0, folder: "only-notes", leftOut: 2 }, "No instruments (.ins) in only-notes; 2 other files were left out."],
    [{ files: 0, converted: 0, failed: 0, folder: "only-notes", leftOut: 3, hiddenLeftOut: 1 }, "No instruments (.ins) in only-notes; 3 other files were left out (1 hidden)."],
    [{ files: 0, converted: 0, failed: 0, folder: "notes", leftOut: 1 }, "No instruments (.ins) in notes; 1 other file was left out."],
    [{ files: 0, converted: 0, failed: 0, folder: "empty" }, "No instruments (.ins) in empty."],
    [{ files: 0, converted: 0, failed: 0, folder: null, leftOut: 2 }, "No instruments (.ins) in the folders; 2 other files were left out."],
    // After Stop: what was taken of how many.
    [{ files: 3900, converted: 3850, failed: 50, folder: "big", untaken: 2100 }, "3,900 of 6,000 files in big: 3,850 converted, 50 failed (assembler source for acme)"],
    [{ files: 1, converted: 1, failed: 0, folder: null, untaken: 1 }, "1 of 2 files: 1 converted, 0 failed (assembler source for acme)"],
  ];
  for (const [changed, heading] of cases) assert.equal(summaryHeading({ ...counts, ...changed }), heading, JSON.stringify(changed));
  assert.equal(untakenText(2100), "The other 2,100 files were not taken.");
  assert.equal(untakenText(1), "The other 1 file was not taken.");
});
