// The names the page gives what it writes: a table of the paths that real
// folders hold and what each must become, and over random sets of names,
// that every name is storable on Windows, macOS and Linux, that no two meet
// when compared without case, and that the same paths give the same names.
import { test } from "node:test";
import assert from "node:assert/strict";
import { fileName, insideFolder, numberingReasons, outputPaths, outputsAndReasons, sharedFolder, zipName } from "../../web/output_names.js";

test("each path becomes its output's path, numbered only where two would meet", () => {
  const cases = [
    // Equal names in different folders keep their folders.
    ["h", ["a/lead.ins", "b/lead.ins"], ["a/lead.h", "b/lead.h"]],
    // A number never gives a name that another file has of its own.
    ["h", ["lead.ins", "lead.ins", "lead-2.ins"], ["lead.h", "lead-3.h", "lead-2.h"]],
    ["s", ["Lead.ins", "lead.ins", "LEAD.INS"], ["Lead.s", "lead-2.s", "LEAD-3.s"]],
    ["bin", ["café.ins", "cafe\u0301.ins"], ["café.bin", "cafe\u0301-2.bin"]],
    // Letters that macOS takes for others without case: the Kelvin and ohm
    // signs, the long s, ß.
    ["s", ["\u212a.ins", "k.ins", "\u2126.ins", "\u03c9.ins"], ["\u212a.s", "k-2.s", "\u2126.s", "\u03c9-2.s"]],
    ["s", ["\u017f.ins", "s.ins", "stra\u00dfe.ins", "STRASSE.ins"], ["\u017f.s", "s-2.s", "stra\u00dfe.s", "STRASSE-2.s"]],
    // Two capitals of one small letter: the theta symbol and theta.
    ["s", ["\u03f4.ins", "\u03b8.ins"], ["\u03f4.s", "\u03b8-2.s"]],
    // Windows' device names, its refused characters, trailing dots and spaces.
    ["s", ["con.ins", "NUL.txt.ins", "aux .ins", "com1.ins"], ["con_.s", "NUL_.txt.s", "aux _.s", "com1_.s"]],
    // Windows takes the superscript digits for devices too.
    ["s", ["com\u00b9.ins", "LPT\u00b2.ins", "lpt\u00b3.x.ins"], ["com\u00b9_.s", "LPT\u00b2_.s", "lpt\u00b3_.x.s"]],
    // Only a whole stem is a device's name.
    ["s", ["bacon.x?.ins", "console.ins"], ["bacon.x_.s", "console.s"]],
    // A folder whose name shrinks to nothing is "_".
    ["s", ["\u200b/lead.ins", ".../b.ins"], ["_/lead.s", "_/b.s"]],
    ["s", ["boss: phase 2/lead?.ins", "a<b>c|d*e\"f\\g.ins"], ["boss_ phase 2/lead_.s", "a_b_c_d_e_f_g.s"]],
    ["s", ["CON/lead.ins", "dots./lead.ins", "tail .ins"], ["CON_/lead.s", "dots/lead.s", "tail .s"]],
    // A file never takes a folder's name, however deep the folder.
    ["s", ["x.s/a.ins", "x.ins"], ["x.s/a.s", "x-2.s"]],
    ["s", ["x.s/deeper/a.ins", "x.ins"], ["x.s/deeper/a.s", "x-2.s"]],
    ["s", ["a/b.s/c.ins", "a/b.ins"], ["a/b.s/c.s", "a/b-2.s"]],
    // What cannot be seen is never carried into a name.
    ["s", ["rtl\u202egnp.ins", ".ins", "\u200b.ins"], ["rtlgnp.s", "instrument.s", "instrument-2.s"]],
    ["s", ["notes.txt", "lead.ins.bak"], ["notes.txt.s", "lead.ins.bak.s"]],
  ];
  for (const [extension, paths, expected] of cases) assert.deepEqual(outputPaths(paths, extension), expected, paths.join(", "));
});

test("the zip is named after the one folder, else after the page, and after the form", () => {
  assert.equal(sharedFolder(["instruments/a.ins", "instruments/boss/b.ins"]), "instruments");
  assert.equal(sharedFolder(["instruments/a.ins", "b.ins"]), null);
  assert.equal(sharedFolder(["a.ins"]), null);
  assert.equal(sharedFolder([]), null);
  assert.equal(insideFolder("instruments/boss/b.ins", "instruments"), "boss/b.ins");
  assert.equal(insideFolder("boss/b.ins", null), "boss/b.ins");
  assert.equal(fileName("boss/b.s"), "b.s");
  assert.equal(fileName("b.s"), "b.s");
  assert.equal(zipName("instruments", "assembler", "acme"), "instruments-acme.zip");
  assert.equal(zipName(null, "hexlist", "dasm"), "kelpwyn-hexlist.zip");
  assert.equal(zipName("aux", "binary", "dasm"), "aux_-binary.zip");
});

// Independent of the module: what Windows refuses in a path's part.
function storable(part) {
  return !/[<>:"\\|?*\u0000-\u001f]/.test(part) && !/[. ]$/.test(part) && !/^(con|prn|aux|nul|com\d|lpt\d) *(\.|$)/i.test(part);
}

test("over random sets, every name is storable, none meets another, and the same paths give the same names", () => {
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const pieces = ["lead", "Lead", "con", "nul", "a.", "b ", "x?", "boss", "BOSS", "lead-2", "é", "e\u0301", ".hidden", "sfx 10"];
  for (let round = 0; round < 300; round++) {
    const paths = Array.from({ length: 1 + random(12) }, () => {
      const depth = random(3);
      const folders = Array.from({ length: depth }, () => pieces[random(pieces.length)]);
      return [...folders, `${pieces[random(pieces.length)]}${random(2) ? ".ins" : ".INS"}`].join("/");
    });
    const names = outputPaths(paths, "s");
    assert.deepEqual(outputPaths(paths, "s"), names);
    const keys = names.map((name) => name.normalize("NFC").toLowerCase());
    assert.equal(new Set(keys).size, keys.length, `${paths.join(", ")} -> ${names.join(", ")}`);
    for (const name of names) {
      assert.ok(name.split("/").every(storable), `${name} cannot be stored everywhere`);
      const folders = name.split("/").slice(0, -1);
      for (let i = 1; i <= folders.length; i++) {
        const folder = folders.slice(0, i).join("/").normalize("NFC").toLowerCase();
        assert.ok(!keys.includes(folder), `${name}: a file has the name of the folder ${folder}`);
      }
    }
  }
});

test("an output numbered so that no two names meet says the name it met; one with its own name says nothing", () => {
  const cases = [
    ["s", ["leads/lead.ins", "leads/Lead.ins"], [null, { own: "leads/Lead.s", met: "leads/lead.s", folder: false }]],
    ["h", ["lead.ins", "lead.ins", "lead-2.ins"], [null, { own: "lead.h", met: "lead.h", folder: false }, null]],
    // A name made storable says the name that could not be stored; its folder's is the folder's own.
    ["s", ["con.ins", "a?.ins", "back\\slash.ins", "a:b/lead.ins"], [
      { own: "con.s", met: null, folder: false, storable: true },
      { own: "a?.s", met: null, folder: false, storable: true },
      { own: "back\\slash.s", met: null, folder: false, storable: true },
      null,
    ]],
    ["s", ["rtl\u202egnp.ins", ".ins"], [{ own: "rtl\u202egnp.s", met: null, folder: false, storable: true }, null]],
    ["s", ["x.s/a.ins", "x.ins"], [null, { own: "x.s", met: "x.s", folder: true }]],
    ["bin", ["café.ins", "cafe\u0301.ins"], [null, { own: "cafe\u0301.bin", met: "café.bin", folder: false }]],
  ];
  for (const [extension, paths, reasons] of cases) {
    assert.deepEqual(numberingReasons(paths, outputPaths(paths, extension), extension), reasons, paths.join(" "));
  }
});

// A list that changes, as the page's does: each step the files listed (a
// key for each file, and its path in its own pick), each file's numbers
// carried from the step before, as the page carries them.
function namesThrough(steps, extension = "s") {
  let numbers = new Map();
  return steps.map((files) => {
    const { outputs, reasons, numbers: given } = outputsAndReasons(
      files.map(([, path]) => path),
      extension,
      files.map(([key]) => numbers.get(key)),
    );
    numbers = new Map(files.map(([key], i) => [key, given[i]]));
    return { outputs: Object.fromEntries(files.map(([key], i) => [key, outputs[i]])), reasons };
  });
}

test("an output keeps its name whatever comes, goes or is read again beside it", () => {
  const cases = [
    // Twins, then the one with its own name taken off: the other keeps its number.
    ["a twin taken off", [[["a", "lead.ins"], ["b", "Lead.ins"]], [["b", "Lead.ins"]]], { b: "Lead-2.s" }],
    // A file added that sorts before an output's twin: the earlier ones stay.
    ["a twin added before", [[["b", "lead.ins"]], [["a", "Lead.ins"], ["b", "lead.ins"]]], { a: "Lead-2.s", b: "lead.s" }],
    ["a file of the same name added", [[["a", "sfx/sfx1.ins"], ["b", "sfx/sfx2.ins"]], [["a", "sfx/sfx1.ins"], ["b", "sfx/sfx2.ins"], ["c", "sfx/sfx1.ins"]]],
      { a: "sfx/sfx1.s", b: "sfx/sfx2.s", c: "sfx/sfx1-2.s" }],
    // A loose file beside a folder's own: each named in its own pick.
    ["a loose file of the same name", [[["a", "sfx1.ins"]], [["a", "sfx1.ins"], ["x", "extra.ins"], ["y", "sfx1.ins"]]], { a: "sfx1.s", x: "extra.s", y: "sfx1-2.s" }],
    // Twins numbered as before where nothing was numbered yet.
    ["twins picked together", [[["a", "Lead.ins"], ["b", "lead.ins"], ["c", "LEAD.INS"]]], { a: "Lead.s", b: "lead-2.s", c: "LEAD-3.s" }],
  ];
  for (const [label, steps, expected] of cases) assert.deepEqual(namesThrough(steps).at(-1).outputs, expected, label);
});

test("an addition renames an output only where a new file has that name of its own, or a folder has it", () => {
  const cases = [
    // Lead.ins was numbered lead-2.s; a file lead-2.ins comes, whose own name that is.
    [[[["a", "lead.ins"], ["b", "Lead.ins"]], [["a", "lead.ins"], ["b", "Lead.ins"], ["c", "lead-2.ins"]]], { a: "lead.s", b: "Lead-3.s", c: "lead-2.s" }],
    // A folder x.s comes where an output x.s was.
    [[[["a", "x.ins"]], [["a", "x.ins"], ["b", "x.s/a.ins"]]], { a: "x-2.s", b: "x.s/a.s" }],
  ];
  for (const [steps, expected] of cases) assert.deepEqual(namesThrough(steps).at(-1).outputs, expected, JSON.stringify(steps.at(-1)));
});

test("an output that keeps its number after its twin went says so; numbered anew where its twin is listed", () => {
  const [, after] = namesThrough([[["a", "lead.ins"], ["b", "Lead.ins"]], [["b", "Lead.ins"]]]);
  assert.deepEqual(after.reasons, [{ own: "Lead.s", met: null, folder: false }]);
  // Without numbers from before, the same list has its own names.
  assert.deepEqual(outputsAndReasons(["Lead.ins"], "s"), { outputs: ["Lead.s"], reasons: [null], numbers: [1] });
});
