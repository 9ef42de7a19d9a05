// What Save into a folder and a look at a folder kept in step decide, from
// plain records: what the list wants, what the folder holds and what the
// page wrote there. Each row is a folder as a user leaves it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { keptInStep, lookChanges, planFolder, writtenAfter } from "../../web/folder_plan.js";

const b = (text) => new Uint8Array(Buffer.from(text));
const map = (object) => new Map(Object.entries(object).map(([path, text]) => [path, text === null ? null : b(text)]));
const steps = (plan) => Object.fromEntries(plan.map(({ path, step }) => [path, step]));

test("a Save writes what is missing, leaves what is the same, replaces its own outputs and asks about the user's", () => {
  const cases = [
    // [wanted, held, written, replace, steps]
    [{ "a.s": "A" }, { "a.s": null }, {}, [], { "a.s": "write" }],
    [{ "a.s": "A" }, { "a.s": "A" }, {}, [], { "a.s": "same" }],
    // What the page wrote last, in another syntax: its own, written over.
    [{ "a.s": "A2" }, { "a.s": "A1" }, { "a.s": "A1" }, [], { "a.s": "replace" }],
    // Edited by hand since the page wrote it: the user's.
    [{ "a.s": "A2" }, { "a.s": "mine" }, { "a.s": "A1" }, [], { "a.s": "ask" }],
    [{ "leads/lead.s": "A" }, { "leads/lead.s": "hand-edited" }, {}, [], { "leads/lead.s": "ask" }],
    // Replaced only where the user said so.
    [{ "a.s": "A", "b.s": "B" }, { "a.s": "x", "b.s": "y" }, {}, ["b.s"], { "a.s": "ask", "b.s": "replace" }],
    // A disk that folds case finds the page's "Lead.s" as "lead.s".
    [{ "lead.s": "A2" }, { "lead.s": "A1" }, { "Lead.s": "A1" }, [], { "lead.s": "replace" }],
    // Only the page's output of that very name is its own.
    [{ "c.s": "C" }, { "c.s": "A1" }, { "a.s": "A1" }, [], { "c.s": "ask" }],
    // A Save removes nothing: outputs of another form, notes, stay.
    [{ "a.s": "A" }, { "a.s": null }, { "a.h": "old" }, [], { "a.s": "write" }],
  ];
  for (const [wanted, held, written, replace, expected] of cases) {
    const plan = planFolder({ wanted: map(wanted), held: map(held), written: map(written), replace: new Set(replace) });
    assert.deepEqual(steps(plan), expected, JSON.stringify({ wanted, held, written }));
  }
});

test("a look touches only what the instruments changed, removes only the page's own outputs, and keeps a failing file's last good one", () => {
  const cases = [
    // [previous, wanted, held, written, keep, steps]
    // Nothing changed: nothing is touched, whatever the folder holds.
    [{ "a.s": "A" }, { "a.s": "A" }, {}, { "a.s": "A" }, [], {}],
    [{ "a.s": "A" }, { "a.s": "A2" }, { "a.s": "A" }, { "a.s": "A" }, [], { "a.s": "replace" }],
    // Changed by hand since, and its instrument changed too: asked, not written.
    [{ "a.s": "A" }, { "a.s": "A2" }, { "a.s": "mine" }, { "a.s": "A" }, [], { "a.s": "ask" }],
    [{}, { "new.s": "N" }, { "new.s": null }, {}, [], { "new.s": "write" }],
    // Its instrument gone: removed where it holds what the page wrote.
    [{ "a.s": "A" }, {}, { "a.s": "A" }, { "a.s": "A" }, [], { "a.s": "remove" }],
    [{ "a.s": "A" }, {}, { "a.s": "edited" }, { "a.s": "A" }, [], { "a.s": "leave" }],
    // Never written by the page (the user's file, the same bytes): left.
    [{ "a.s": "A" }, {}, { "a.s": "A" }, {}, [], { "a.s": "leave" }],
    [{ "a.s": "A" }, {}, { "a.s": null }, { "a.s": "A" }, [], { "a.s": "gone" }],
    // Written as "a.s", found as "A.s" on a disk that folds case: the page's own.
    [{ "A.s": "A" }, {}, { "A.s": "A" }, { "a.s": "A" }, [], { "A.s": "remove" }],
    // Its instrument now fails: the last good output stays.
    [{ "a.s": "A" }, {}, { "a.s": "A" }, { "a.s": "A" }, ["a.s"], { "a.s": "keep" }],
    // A name that moves in case on a disk that folds it: the old goes first, the new is written.
    [{ "case/a-2.s": "X", "case/A.s": "Y" }, { "case/A.s": "X" }, { "case/a-2.s": "X", "case/A.s": "Y" }, { "case/a-2.s": "X", "case/A.s": "Y" }, [], { "case/a-2.s": "remove", "case/A.s": "replace" }],
  ];
  for (const [previous, wanted, held, written, keep, expected] of cases) {
    const plan = planFolder({ wanted: map(wanted), held: map(held), written: map(written), previous: map(previous), keep: new Set(keep) });
    assert.deepEqual(steps(plan), expected, JSON.stringify({ previous, wanted, held, written, keep }));
    // Removals come first, so that a new name never meets an old one.
    const firstWrite = plan.findIndex(({ step }) => ["write", "replace", "same", "ask"].includes(step));
    assert.ok(firstWrite === -1 || plan.slice(firstWrite).every(({ step }) => ["write", "replace", "same", "ask"].includes(step)));
  }
});

test("what the page remembers writing: its outputs, not the user's files or what is gone", () => {
  const after = writtenAfter(
    map({ "old.s": "O", "gone.s": "G", "went.s": "W", "mine.s": "M", "theirs.s": "T0", "kept.s": "K", "other.h": "H" }),
    [
      { path: "new.s", step: "write" },
      { path: "old.s", step: "replace" },
      { path: "same.s", step: "same" },
      { path: "gone.s", step: "remove" },
      { path: "went.s", step: "gone" },
      { path: "mine.s", step: "leave" },
      { path: "theirs.s", step: "ask" },
      { path: "kept.s", step: "keep" },
    ],
    map({ "new.s": "N", "old.s": "O2", "same.s": "S", "theirs.s": "T" }),
  );
  assert.deepEqual(after, map({ "old.s": "O2", "kept.s": "K", "other.h": "H", "new.s": "N", "same.s": "S" }));
});

test("only instruments that are not hidden, or files the list shows, are kept in step", () => {
  const shown = new Set(["game/notes.txt"]);
  const cases = [
    ["game/lead.ins", true],
    ["game/LEAD.INS", true],
    ["game/boss/._lead.ins", false],
    ["game/.hidden/lead.ins", false],
    ["game/lead.ins.txt", false],
    ["game/notes.txt", true],
    ["game/readme.txt", false],
  ];
  for (const [path, kept] of cases) assert.equal(keptInStep(path, shown), kept, path);
});

test("a look tells each change once, in its own words", () => {
  const one = (output, bytes, status = 0, message = "") => ({ shown: output.replace(/\.s$/, ".ins"), output, status, message, bytes: b(bytes) });
  const before = new Map([
    ["lead.ins", one("lead.s", "L")],
    ["same.ins", one("same.s", "S")],
    ["gone.ins", one("gone.s", "G")],
    ["lead49.ins", one("lead49.s", "F")],
    ["broken.ins", one("broken.s", "", 1, "bad")],
    ["A.ins", one("A-2.s", "X")],
    ["mine.ins", one("mine.s", "M")],
  ]);
  const after = new Map([
    ["lead.ins", one("lead.s", "L2")],
    ["same.ins", one("same.s", "S")],
    ["lead49.ins", { ...one("lead49.s", ""), shown: "lead49.ins", status: 1, message: "waveform $82 is above $81" }],
    ["broken.ins", one("broken.s", "B")],
    ["A.ins", one("A.s", "X")],
    ["new.ins", one("new.s", "N")],
    ["mine.ins", one("mine.s", "M2")],
  ]);
  const done = [
    { path: "gone.s", step: "remove" },
    { path: "lead49.s", step: "keep" },
    { path: "A-2.s", step: "remove" },
    { path: "lead.s", step: "replace" },
    { path: "broken.s", step: "write" },
    { path: "A.s", step: "write" },
    { path: "new.s", step: "write" },
    { path: "mine.s", step: "ask" },
  ];
  assert.deepEqual(lookChanges(before, after, done), {
    added: ["new.s"],
    changed: ["lead.s"],
    renamed: [["A-2.s", "A.s"]],
    removed: ["gone.s"],
    fails: [["lead49.ins", "waveform $82 is above $81", "lead49.s"]],
    mended: ["broken.s"],
    theirs: ["mine.s"],
    undone: [],
  });
  // A file that stays the same, or keeps failing the same way, is not told.
  const none = { added: [], changed: [], renamed: [], removed: [], fails: [], mended: [], theirs: [], undone: [] };
  assert.deepEqual(lookChanges(after, after, []), none);
  // Failing otherwise is told again; a new file that fails has no output to keep.
  const worse = new Map([["lead49.ins", { ...after.get("lead49.ins"), message: "note $00 is below $01" }]]);
  assert.deepEqual(lookChanges(new Map([["lead49.ins", after.get("lead49.ins")]]), worse, []), { ...none, fails: [["lead49.ins", "note $00 is below $01", null]] });
  assert.deepEqual(lookChanges(new Map(), worse, []), { ...none, fails: [["lead49.ins", "note $00 is below $01", null]] });
  // An output that was not kept (its instrument failed on its first read) is not said to keep its effect.
  assert.deepEqual(lookChanges(new Map([["lead49.ins", one("lead49.s", "F")]]), worse, []).fails, [["lead49.ins", "note $00 is below $01", null]]);
  // A file gone whose output was gone too, or changed by hand; one whose
  // name another file now has (told as that one's).
  const goneBefore = new Map([
    ["went.ins", one("went.s", "W")],
    ["mine.ins", one("mine.s", "M")],
    ["x.ins", one("x.s", "X")],
  ]);
  const goneAfter = new Map([["X.ins", { ...one("x.s", "Y"), shown: "X.ins" }]]);
  const goneSteps = [
    { path: "went.s", step: "gone" },
    { path: "mine.s", step: "leave" },
    { path: "x.s", step: "replace" },
  ];
  assert.deepEqual(lookChanges(goneBefore, goneAfter, goneSteps), { ...none, added: ["x.s"], removed: ["went.s"], theirs: ["mine.s"] });
});

test("an instrument that fails and is then taken away: its kept output goes, and the look says so", () => {
  const one = (output, bytes, status = 0, message = "") => ({ shown: output.replace(/\.s$/, ".ins"), output, status, message, bytes: b(bytes) });
  const failing = new Map([["lead.ins", one("lead.s", "", 1, "waveform $82 is above $81")]]);
  // lead.s was written when lead.ins converted; lead.ins then failed, and
  // lead.s was kept as its last good effect, still wanted as it was.
  const written = new Map([["lead.s", b("L")]]);
  const previous = new Map([["lead.s", b("L")]]);
  const cases = [
    // [what the folder holds at lead.s, its step, what the look tells]
    ["L", "remove", { removed: ["lead.s"] }],
    [null, "gone", { removed: ["lead.s"] }],
    // Edited by hand since: the user's, left and said.
    ["edited", "leave", { theirs: ["lead.s"] }],
  ];
  const none = { added: [], changed: [], renamed: [], removed: [], fails: [], mended: [], theirs: [], undone: [] };
  for (const [there, step, told] of cases) {
    const held = new Map([["lead.s", there === null ? null : b(there)]]);
    const steps = planFolder({ wanted: new Map(), held, written, previous });
    assert.deepEqual(steps, [{ path: "lead.s", step }], String(there));
    assert.deepEqual(lookChanges(failing, new Map(), steps), { ...none, ...told }, String(there));
  }
  // One that failed from its first read had no output: nothing to take away or tell.
  assert.deepEqual(planFolder({ wanted: new Map(), held: new Map(), written: new Map(), previous: new Map() }), []);
  assert.deepEqual(lookChanges(failing, new Map(), []), none);
});

test("a step that could not be done is told with why, and not as done", () => {
  const one = (output, bytes) => ({ shown: output.replace(/\.s$/, ".ins"), output, status: 0, message: "", bytes: b(bytes) });
  const before = new Map([["gone.ins", one("gone.s", "G")], ["lead.ins", one("lead.s", "L")]]);
  const after = new Map([["lead.ins", one("lead.s", "L2")], ["new.ins", one("new.s", "N")]]);
  const steps = [
    { path: "gone.s", step: "failed", failed: "remove", message: "the folder is read-only" },
    { path: "lead.s", step: "failed", failed: "replace", message: "the disk is full" },
    { path: "new.s", step: "failed", failed: "write", message: "the disk is full" },
  ];
  assert.deepEqual(lookChanges(before, after, steps), {
    added: [],
    changed: [],
    renamed: [],
    removed: [],
    fails: [],
    mended: [],
    theirs: [],
    undone: [
      ["gone.s", "removed", "the folder is read-only"],
      ["lead.s", "written", "the disk is full"],
      ["new.s", "written", "the disk is full"],
    ],
  });
});
