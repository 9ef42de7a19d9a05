// The package's API against the native program, runnable by node, Deno and
// Bun alike (no test framework of one runtime): every example and fixture in
// every form and syntax, random instruments, the effect and the stop, the
// errors, copies of their own, long sources, many calls on one instance,
// and the CommonJS entry beside the ES module.
//
// usage: KELPWYN_PACKAGE=DIR KELPWYN_NATIVE=EXE node tests/wasm/api.mjs
//        (deno run -A, bun run: the same)
// Closes with "api: N passed, N failed" and exits 1 on any failure.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { join } from "node:path";
import process from "node:process";
import { pathToFileURL } from "node:url";
import { readFileSync, readdirSync } from "node:fs";
import vm from "node:vm";
import { Buffer } from "node:buffer";
import {
  FORM_OPTIONS,
  REVISIONS,
  SOURCE_CAPACITY,
  commandSyntaxes,
  declaredKeys,
  declaredUnion,
  instrumentFile,
  expectedLeftOut,
  instrumentFiles,
  nativeConversion,
  randomInstrument,
  randomSource,
  required,
  runChecks,
  sourcePath,
} from "./conversions.js";

const packageDir = required("KELPWYN_PACKAGE");
const native = required("KELPWYN_NATIVE");
const api = await import(pathToFileURL(join(packageDir, "index.js")).href);
const { convert, ready, syntaxes, forms, outputForms, outcomes } = api;
const files = Object.fromEntries(instrumentFiles());
const FORMS = Object.keys(FORM_OPTIONS);

const checks = [];
const check = (name, body) => checks.push([name, body]);

// What each of the command's messages means, as a result's outcome names it:
// the module's own table, which the native program prints from too.
const OUTCOME_OF_MESSAGE = Object.fromEntries(Object.entries(api.messages).map(([outcome, words]) => [words, outcome]));

/** The result's status, outcome, message and output against the native program's run. */
function assertSameAsNative(bytes, form, label, syntax) {
  const got = syntax === undefined ? convert(bytes, form) : convert(bytes, form, { syntax });
  const expected = nativeConversion(native, bytes, form, syntax);
  assert.equal(got.status, expected.status, `${label}: status`);
  assert.equal(got.outcome, OUTCOME_OF_MESSAGE[expected.message], `${label}: outcome`);
  assert.equal(got.message, expected.message, `${label}: message`);
  assert.deepEqual(got.output, expected.output, `${label}: output`);
  return got;
}

check("every example and fixture, in every form and syntax, gives the native program's result", () => {
  for (const [name, bytes] of Object.entries(files)) {
    for (const form of FORMS) {
      assertSameAsNative(bytes, form, `${name} ${form}`);
      for (const syntax of syntaxes) assertSameAsNative(bytes, form, `${name} ${form} ${syntax}`, syntax);
    }
  }
});

check("the inputs are every instrument file of examples/ and tests/", () => {
  // Found apart from instrumentFiles(), so that a folder it leaves out shows.
  const found = (folder) =>
    readdirSync(sourcePath(folder), { recursive: true }).filter((name) => name.endsWith(".ins") && !name.includes("node_modules"));
  const expected = [...found("examples"), ...found("tests")].map((name) => name.split("/").at(-1)).sort();
  assert.deepEqual(Object.keys(files).sort(), expected);
});

check("random instruments give the native program's result, each flaw its own outcome", () => {
  // The outcomes that each flaw gave.
  const seen = {};
  for (let seed = 1; seed <= 150; seed++) {
    const form = FORMS[seed % 3];
    const syntax = syntaxes[seed % syntaxes.length];
    const bytes = randomInstrument(seed);
    const { outcome } = assertSameAsNative(bytes, form, `seed ${seed} ${form} ${syntax}`, syntax);
    (seen[bytes.flaw] ??= new Set()).add(outcome);
  }
  const expected = { none: "converted", note: "note", waveform: "waveform", long: "length", magic: "not-instrument" };
  for (const [flaw, outcome] of Object.entries(expected)) {
    assert.ok(seen[flaw]?.has(outcome), `no random instrument with the flaw ${flaw} gives the outcome ${outcome}`);
  }
});

check("leftOut says what each file holds that its effect cannot carry, whatever the outcome", () => {
  const inputs = [...Object.entries(files), ...Array.from({ length: 300 }, (_, i) => [`seed ${i + 1}`, randomInstrument(i + 1)])];
  // The parts that some input sets, so that a reading that always says "nothing" shows.
  const set = new Set();
  for (const [name, bytes] of inputs) {
    const expected = expectedLeftOut(bytes);
    for (const form of FORMS) assert.deepEqual(convert(bytes, form).leftOut, expected, `${name} ${form}`);
    for (const [part, value] of Object.entries(expected ?? {})) {
      if (value !== 0 && value !== null && value.length !== 0) set.add(part);
    }
  }
  assert.deepEqual([...set].sort(), ["endRow", "filterRows", "parameters", "pulseRows", "rowsAfterEnd"]);
  assert.deepEqual(convert(files["loses_all.ins"]).leftOut, {
    pulseRows: 2,
    filterRows: 2,
    endRow: { row: 2, value: 1 },
    rowsAfterEnd: 2,
    parameters: [5],
  });
  // lead.ins: one pulse row, no filter, an end row whose right byte is 0, parameters 09 00 and no more.
  assert.deepEqual(convert(files["lead.ins"]).leftOut, { pulseRows: 0, filterRows: 0, endRow: null, rowsAfterEnd: 0, parameters: [] });
  assert.equal(convert(new Uint8Array()).leftOut, null, "not an instrument");
});

check("effect is the stream's own bytes in every form, null where no destination is made", () => {
  const inputs = [...Object.entries(files), ...Array.from({ length: 60 }, (_, i) => [`seed ${i + 1}`, randomInstrument(i + 1)])];
  for (const [name, bytes] of inputs) {
    const binary = nativeConversion(native, bytes, "binary").output;
    for (const form of FORMS) assert.deepEqual(convert(bytes, form).effect, binary, `${name} ${form}`);
  }
  assert.equal(convert(new TextEncoder().encode("RIFF and more"), "assembler").effect, null);
});

check("stop names the refused row and its bytes, or the length", () => {
  const cases = [
    ["lead.ins", null],
    ["bad_note.ins", { reason: "note", row: 1, waveform: 0x41, note: 0x20, limitRow: null }],
    ["bad_waveform.ins", { reason: "waveform", row: 1, waveform: 0x90, note: 0xa0, limitRow: null }],
    ["harsh_noise.ins", { reason: "waveform", row: 2, waveform: 0x82, note: 0xc0, limitRow: null }],
    ["odd_block_v1.ins", { reason: "note", row: 1, waveform: 0x41, note: 0x00, limitRow: null }],
    // 251 rows of one waveform: 255 bytes after row 250, and the end marker the 256th.
    ["too_long.ins", { reason: "length", row: null, waveform: null, note: null, limitRow: 250 }],
  ];
  for (const [name, stop] of cases) {
    for (const form of FORMS) assert.deepEqual(convert(files[name], form).stop, stop, `${name} ${form}`);
  }
  assert.deepEqual(convert(instrumentFile({ wave: [] })).stop, { reason: "note", row: 0, waveform: 0, note: 0, limitRow: null });
  assert.deepEqual(convert(instrumentFile({ wave: [[0x90, 0x20], [0xff, 0]] })).stop, {
    reason: "note",
    row: 0,
    waveform: 0x90,
    note: 0x20,
    limitRow: null,
  });
  assert.equal(convert(new Uint8Array()).stop, null, "not an instrument");
});

check("stop's limitRow: the native program converts the effect ended there, and refuses it ended a row later", () => {
  const next = randomSource(47);
  // Wave rows of a long effect, some changing the waveform (a step of two
  // bytes), and how they end: at an end row, after a bad row, or at the
  // table's 255 rows.
  const longRows = () => {
    const count = 240 + next(16);
    return Array.from({ length: count }, () => [[0x00, 0x00, 0x00, 0x11, 0x21, 0x41][next(6)], 0x8c + next(0x74)]);
  };
  const inputs = [];
  for (let i = 0; i < 60; i++) {
    const rows = longRows();
    const ending = ["end", "end", "bad", "none"][i % 4];
    if (ending === "end") rows.push([0xff, 0]);
    if (ending === "bad") rows.push([0x41, 0x20]);
    if (ending === "none") while (rows.length < 255) rows.push([0x41, 0x90]);
    inputs.push([`seed 47, effect ${i} (${ending})`, rows]);
  }
  // The README's example: 250 rows and an end row are exactly 255 bytes, 251 are 256.
  inputs.push(["251 steady rows", [...Array.from({ length: 251 }, () => [0x41, 0x90]), [0xff, 0]]]);
  const seen = new Set();
  for (const [label, rows] of inputs) {
    const { stop } = convert(instrumentFile({ params: [1, 2], wave: rows }), "binary");
    if (stop === null || stop.limitRow === null) {
      assert.notEqual(stop?.reason, "length", `${label}: a length error names its limit`);
      continue;
    }
    seen.add(stop.reason);
    const ended = (at) => nativeConversion(native, instrumentFile({ params: [1, 2], wave: [...rows.slice(0, at), [0xff, 0]] }), "binary");
    assert.equal(ended(stop.limitRow).status, 0, `${label}: ended at row ${stop.limitRow}, it fits`);
    const longer = ended(stop.limitRow + 1);
    assert.equal(longer.message, api.messages.length, `${label}: ended at row ${stop.limitRow + 1}, it is too long`);
  }
  assert.deepEqual([...seen].sort(), ["length", "note"], "limits after a length error and after a bad row past the limit");
  assert.equal(convert(files["too_long.ins"]).stop.limitRow, 250);
});

check("the defaults: assembler source for dasm", () => {
  const lead = convert(files["lead.ins"]);
  assert.deepEqual(lead, convert(files["lead.ins"], "assembler", {}));
  assert.deepEqual(lead, convert(files["lead.ins"], "assembler", { syntax: undefined }));
  assert.equal(new TextDecoder().decode(lead.output), "        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
});

check("the syntaxes, forms, outcomes and options' keys are the module's, as index.d.ts declares them", () => {
  assert.deepEqual(syntaxes, commandSyntaxes(native), "the native command's --syntax names");
  assert.equal(syntaxes[0], "dasm");
  assert.deepEqual(forms, Object.keys(FORM_OPTIONS));
  // The forms' rows, with the command's option of each.
  assert.deepEqual(outputForms.map((row) => row.name), forms);
  assert.deepEqual(outputForms.map((row) => (row.option === null ? [] : [row.option])), Object.values(FORM_OPTIONS));
  assert.ok(Object.isFrozen(outputForms) && outputForms.every((row) => Object.isFrozen(row)));
  assert.deepEqual([...outcomes].sort(), Object.values(OUTCOME_OF_MESSAGE).sort());
  assert.equal(outcomes[0], "converted");
  for (const list of [syntaxes, forms, outcomes]) assert.ok(Object.isFrozen(list));
  // The package's README names every form, every outcome and every export.
  const readme = readFileSync(join(packageDir, "README.md"), "utf8");
  for (const name of [...forms, ...outcomes]) assert.ok(readme.includes(`"${name}"`), `README.md names "${name}"`);
  for (const name of Object.keys(api)) assert.ok(readme.includes(`\`${name}\``), `README.md names the export ${name}`);
  // The keys that options take, as the API's error for an unknown one names them.
  let taken = null;
  try {
    convert(files["lead.ins"], "assembler", { "no such key": true });
  } catch (error) {
    taken = [...error.message.replace(/^.*the keys it takes are /, "").matchAll(/"([^"]+)"/g)].map((key) => key[1]);
  }
  assert.ok(taken !== null && taken.length > 0, "an unknown key names the keys that options take");
  for (const file of ["index.d.ts", "index.d.cts"]) {
    const declarations = readFileSync(join(packageDir, file), "utf8");
    assert.deepEqual(declaredKeys(declarations, "ConvertOptions"), taken, `${file}: ConvertOptions`);
    assert.deepEqual(declaredUnion(declarations, "AssemblerSyntax"), syntaxes, `${file}: AssemblerSyntax`);
    assert.deepEqual(declaredUnion(declarations, "OutputForm"), forms, `${file}: OutputForm`);
    assert.deepEqual(declaredUnion(declarations, "ConversionOutcome"), outcomes, `${file}: ConversionOutcome`);
  }
});

// The builder writes each revision's layout at its largest in exactly the
// bytes that the reader reads of it, and the native program reads it alike.
check("the builder writes every revision's layout as the reader reads it", () => {
  const full = Array.from({ length: 255 }, (_, i) => [i === 254 ? 0xff : 0x41, 0x90 + (i % 0x60)]);
  for (const { magic, longest } of REVISIONS) {
    const file = instrumentFile({ magic, params: [1, 2, 3], wave: full, pulse: full, filter: full });
    assert.equal(file.length, longest, magic);
    const got = assertSameAsNative(file, "binary", `${magic} at its largest`);
    assert.deepEqual(got.leftOut, expectedLeftOut(file), magic);
  }
});

check("the constants are the converter's", () => {
  assert.equal(api.sourceCapacity, SOURCE_CAPACITY);
  assert.equal(api.maxEffectBytes, 255);
  assert.equal(api.unreadableMessage, api.messages.unreadable);
  // One message for each outcome, each different, "" only for a conversion.
  assert.deepEqual(Object.keys(api.messages), [...api.outcomes]);
  assert.equal(new Set(Object.values(api.messages)).size, api.outcomes.length);
  for (const outcome of api.outcomes) {
    assert.match(api.messages[outcome], outcome === "converted" ? /^$/ : /^ERROR: .+\n$/, outcome);
  }
});

check("a file that is not an instrument gives its message and no output", () => {
  for (const bytes of [new Uint8Array(), new TextEncoder().encode("RIFF and more")]) {
    assert.deepEqual(convert(bytes, "binary"), {
      status: 1,
      outcome: "not-instrument",
      message: api.messages["not-instrument"],
      output: null,
      effect: null,
      stop: null,
      leftOut: null,
    });
  }
});

check("ready has settled already: loading is synchronous here", async () => {
  let settled = false;
  ready.then(() => (settled = true));
  await null;
  await null;
  assert.ok(settled);
});

/**
 * A fresh instance of the ES module, loaded while WebAssembly.Module throws
 * RangeError, as engines that compile only asynchronously do for a module of
 * this size; instantiate, when given, stands in for WebAssembly.instantiate.
 */
async function loadedAsynchronously(tag, instantiate) {
  const { Module } = WebAssembly;
  const original = WebAssembly.instantiate;
  WebAssembly.Module = function () {
    throw new RangeError("WebAssembly.Module is disallowed on the main thread, if the buffer size is larger than 4KB");
  };
  if (instantiate) WebAssembly.instantiate = instantiate;
  try {
    return await import(`${pathToFileURL(join(packageDir, "index.js")).href}?${tag}`);
  } finally {
    WebAssembly.Module = Module;
    WebAssembly.instantiate = original;
  }
}

// A module instance of its own needs a query in its URL, which only node's
// loader is sure to take; Deno and Bun run the rest.
const nodeItself = process.versions.deno === undefined && process.versions.bun === undefined;

if (nodeItself) {
  check("where the engine compiles only asynchronously, convert waits for ready, then converts", async () => {
    const late = await loadedAsynchronously("asynchronous");
    assert.throws(() => late.convert(files["lead.ins"]), { name: "Error", message: /still loading: await ready/ });
    await late.ready;
    for (const form of FORMS) assert.deepEqual(late.convert(files["lead.ins"], form), convert(files["lead.ins"], form), form);
  });

  check("a fault inside the module fails that call with an Error that says so, and the next call works", async () => {
    // Each instance as the engine makes it, but that the first conversion
    // of the first one traps, as an out-of-bounds access would.
    const { Instance } = WebAssembly;
    let instances = 0;
    WebAssembly.Instance = function (module, imports) {
      const { exports } = new Instance(module, imports);
      const first = ++instances === 1;
      let trapped = false;
      const kelpwyn_convert = (...args) => {
        if (!first || trapped) return exports.kelpwyn_convert(...args);
        trapped = true;
        throw new WebAssembly.RuntimeError("memory access out of bounds");
      };
      return { exports: { ...exports, kelpwyn_convert } };
    };
    try {
      const faulty = await import(`${pathToFileURL(join(packageDir, "index.js")).href}?trapping`);
      assert.throws(() => faulty.convert(files["lead.ins"], "binary"), (error) => {
        assert.equal(error.constructor, Error);
        assert.match(error.message, /module failed on this call \(memory access out of bounds\); the next call starts afresh/);
        assert.ok(error.cause instanceof WebAssembly.RuntimeError);
        return true;
      });
      assert.equal(instances, 2, "the call after the fault has a fresh instance");
      for (const form of FORMS) assert.deepEqual(faulty.convert(files["long_arpeggio.ins"], form), convert(files["long_arpeggio.ins"], form), form);
    } finally {
      WebAssembly.Instance = Instance;
    }
  });

  check("an engine that will not instantiate synchronously, with memory to give, loads asynchronously", async () => {
    const { Instance } = WebAssembly;
    WebAssembly.Instance = function () {
      throw new RangeError("WebAssembly.Instance is disallowed on the main thread, if the buffer size is larger than 8MB");
    };
    let late;
    try {
      late = await import(`${pathToFileURL(join(packageDir, "index.js")).href}?instance-refused`);
    } finally {
      WebAssembly.Instance = Instance;
    }
    await late.ready;
    assert.deepEqual(late.convert(files["lead.ins"], "hexlist"), convert(files["lead.ins"], "hexlist"));
  });

  check("a load failure other than a RangeError fails the import with that error", async () => {
    const { Module } = WebAssembly;
    const failure = new WebAssembly.CompileError("the module is malformed");
    let instantiated = false;
    const { Instance } = WebAssembly;
    WebAssembly.Module = function () {
      throw failure;
    };
    WebAssembly.Instance = function (...args) {
      instantiated = true;
      return new Instance(...args);
    };
    try {
      await assert.rejects(import(`${pathToFileURL(join(packageDir, "index.js")).href}?malformed`), (error) => error === failure);
    } finally {
      WebAssembly.Module = Module;
      WebAssembly.Instance = Instance;
    }
    assert.equal(instantiated, false, "nothing instantiated");
  });

  check("an asynchronous load that fails: ready rejects, and every convert throws that load's error", async () => {
    const failure = new Error("the engine refused the module");
    const failed = await loadedAsynchronously("failed", () => Promise.reject(failure));
    await assert.rejects(failed.ready, (error) => error === failure);
    for (let i = 0; i < 2; i++) assert.throws(() => failed.convert(files["lead.ins"]), (error) => error === failure);
  });
}

check("a wrong source, form, options or syntax is the API's own TypeError", () => {
  const lead = files["lead.ins"];
  for (const source of [undefined, null, "BRW2", [66, 82, 87, 50], new ArrayBuffer(8), new Uint16Array(4), new Uint8ClampedArray(4)]) {
    assert.throws(() => convert(source), { name: "TypeError", message: /^source must be a Uint8Array/ });
  }
  for (const form of ["Assembler", "hex", "", null, 2, "toString", "__proto__"]) {
    assert.throws(() => convert(lead, form), { name: "TypeError", message: 'form must be "assembler", "hexlist" or "binary"' });
  }
  // Not a plain object: a Map or an array holds its options where they are
  // not read (a Map of syntax "acme" gave dasm lines), and so does an
  // instance of a class or an object made on another.
  class Options {
    syntax = "acme";
  }
  const notPlain = [new Map([["syntax", "acme"]]), ["acme"], [], new Options(), Object.create({ syntax: "acme" }), new Date(0), /acme/, new Uint8Array(1)];
  for (const options of [null, "acme", 1, true, ...notPlain]) {
    for (const form of FORMS) {
      assert.throws(() => convert(lead, form, options), {
        name: "TypeError",
        message: 'options must be a plain object, such as { syntax: "acme" }',
      });
    }
  }
  // A plain object of any realm, with or without a prototype, is taken.
  const acme = convert(lead, "assembler", { syntax: "acme" });
  const bare = Object.assign(Object.create(null), { syntax: "acme" });
  assert.deepEqual(convert(lead, "assembler", bare), acme, "an object with no prototype");
  assert.deepEqual(convert(lead, "assembler", vm.runInNewContext('({ syntax: "acme" })')), acme, "another realm's object");
  // Checked in every form, as the command checks --syntax next to -b.
  for (const form of FORMS) {
    for (const syntax of ["ACME", "tass", "", null, 0, "toString", ["acme"]]) {
      assert.throws(() => convert(lead, form, { syntax }), {
        name: "TypeError",
        message: `options.syntax must be ${syntaxes.slice(0, -1).map((name) => `"${name}"`).join(", ")} or "${syntaxes.at(-1)}"`,
      });
    }
  }
});

check("options: each own key read once, nothing from a prototype, an unknown key refused by name", () => {
  const lead = files["lead.ins"];
  const acme = convert(lead, "assembler", { syntax: "acme" });
  const dasm = convert(lead, "assembler");
  // A getter whose second answer differs from its first: the first is used, and read once.
  let reads = 0;
  const changing = {
    get syntax() {
      return reads++ === 0 ? "acme" : "no such syntax";
    },
  };
  assert.deepEqual(convert(lead, "assembler", changing), acme);
  assert.equal(reads, 1, "syntax read once");
  // Through a proxy every read shows, however it is made.
  const seen = [];
  const watched = new Proxy({ syntax: "acme" }, {
    get(target, key, receiver) {
      seen.push(key);
      return Reflect.get(target, key, receiver);
    },
  });
  assert.deepEqual(convert(lead, "assembler", watched), acme);
  assert.deepEqual(seen, ["syntax"], "one read of one key");
  // Nothing comes from a prototype: the default holds, and a bad name there breaks nothing.
  for (const name of ["acme", "no such syntax"]) {
    Object.prototype.syntax = name;
    try {
      assert.deepEqual(convert(lead), dasm, `Object.prototype.syntax = "${name}", the defaults`);
      assert.deepEqual(convert(lead, "assembler", {}), dasm, `Object.prototype.syntax = "${name}", {}`);
    } finally {
      delete Object.prototype.syntax;
    }
  }
  for (const [options, key] of [
    [{ sintax: "acme" }, "sintax"],
    [{ syntax: "acme", form: "binary" }, "form"],
    [{ Syntax: "acme" }, "Syntax"],
  ]) {
    for (const form of FORMS) {
      assert.throws(() => convert(lead, form, options), {
        name: "TypeError",
        message: `options has an unknown key "${key}": the keys it takes are "syntax"`,
      });
    }
  }
});

check("a source detached while the options are read is the API's TypeError", () => {
  const lead = files["lead.ins"];
  const detachers = {
    "transferred by structuredClone": (view) => structuredClone(view.buffer, { transfer: [view.buffer] }),
    "resized to nothing": (view) => view.buffer.resize(0),
  };
  if (typeof ArrayBuffer.prototype.transfer === "function") detachers["transferred by transfer()"] = (view) => view.buffer.transfer();
  for (const [label, detach] of Object.entries(detachers)) {
    const buffer = new ArrayBuffer(lead.length, { maxByteLength: 4096 });
    // Of a fixed length: a view that follows its buffer's length is merely empty once shrunk.
    const source = new Uint8Array(buffer, 0, lead.length);
    source.set(lead);
    const options = {
      get syntax() {
        detach(source);
        return "acme";
      },
    };
    assert.throws(() => convert(source, "assembler", options), {
      name: "TypeError",
      message: /^source is a Uint8Array whose buffer is detached, or has shrunk past the view/,
    }, label);
  }
});

check("output and effect are copied by the built-in slice, whatever the caller patched", () => {
  const lead = files["lead.ins"];
  const expected = convert(lead, "hexlist");
  const TypedArray = Object.getPrototypeOf(Uint8Array);
  // Each place patched, and its own descriptor before (undefined: none).
  const places = [
    [TypedArray.prototype, "slice"],
    [Uint8Array.prototype, "slice"],
    [Uint8Array.prototype, "constructor"],
    [TypedArray, Symbol.species],
    [Uint8Array, Symbol.species],
  ].map(([target, key]) => [target, key, Object.getOwnPropertyDescriptor(target, key)]);
  const patched = () => {
    throw new Error("the caller's code made the copy");
  };
  try {
    for (const [target, key] of places) Object.defineProperty(target, key, { get: patched, configurable: true });
    const got = convert(lead, "hexlist");
    for (const part of ["output", "effect"]) {
      assert.equal(Object.getPrototypeOf(got[part]), Uint8Array.prototype, part);
      assert.equal(Object.prototype.toString.call(got[part]), "[object Uint8Array]", part);
      assert.deepEqual(Array.from(got[part]), Array.from(expected[part]), part);
    }
  } finally {
    for (const [target, key, before] of places) {
      if (before === undefined) delete target[key];
      else Object.defineProperty(target, key, before);
    }
  }
  assert.deepEqual(convert(lead, "hexlist"), expected, "restored");
});

check("a detached buffer, or a resizable one shrunk past the view, is a TypeError that names source", () => {
  const source = new Uint8Array(files["lead.ins"]);
  structuredClone(source.buffer, { transfer: [source.buffer] });
  assert.throws(() => convert(source), { name: "TypeError", message: /^source is a Uint8Array whose buffer is detached/ });
  const lead = files["lead.ins"];
  const buffer = new ArrayBuffer(lead.length + 8, { maxByteLength: 4096 });
  const view = new Uint8Array(buffer, 8, lead.length);
  view.set(lead);
  assert.deepEqual(convert(view), convert(lead), "in bounds, it is read");
  buffer.resize(4);
  assert.throws(() => convert(view), { name: "TypeError", message: /^source is a Uint8Array whose buffer .*shrunk past the view/ });
  assert.equal(convert(new Uint8Array(buffer, 0, 0)).outcome, "not-instrument", "an empty view that fits is an empty file");
});

check("a Uint8Array of another realm, and a Buffer, are taken", () => {
  const expected = convert(new Uint8Array(files["lead.ins"]), "hexlist");
  const foreign = vm.runInNewContext("new Uint8Array(bytes)", { bytes: [...files["lead.ins"]] });
  assert.ok(!(foreign instanceof Uint8Array), "the array is of another realm");
  assert.deepEqual(convert(foreign, "hexlist"), expected);
  assert.deepEqual(convert(Buffer.from(files["lead.ins"]), "hexlist"), expected);
  const view = new Uint8Array(files["lead.ins"].length + 7);
  view.set(files["lead.ins"], 7);
  assert.deepEqual(convert(view.subarray(7), "hexlist"), expected, "a view at an offset");
});

check("a source is read through the built-in view alone: subclasses, own properties and patches change nothing", () => {
  const lead = files["lead.ins"];
  const expected = convert(lead, "binary");
  const plainCallWorks = (label) => assert.deepEqual(convert(lead, "binary"), expected, `${label}: a plain call afterwards`);
  // lead's bytes, then 3,000 more, each source made of them.
  const padded = new Uint8Array(lead.length + 3000);
  padded.set(lead);
  class EndlessSubarray extends Uint8Array {
    subarray(start) {
      return super.subarray(start);
    }
  }
  const copyInto = (view) => (view.set(padded), view);
  const ownProperty = (name, value) => () => Object.defineProperty(new Uint8Array(padded), name, { value });
  const throwing = (name) => () =>
    Object.defineProperty(new Uint8Array(padded), name, {
      get() {
        throw new Error(`${name} was read`);
      },
    });
  const sources = {
    "a subclass whose subarray drops its end": () => copyInto(new EndlessSubarray(padded.length)),
    "an own length of 3": ownProperty("length", 3),
    "an own byteOffset": ownProperty("byteOffset", 1),
    "an own buffer": ownProperty("buffer", new ArrayBuffer(8)),
    "an own subarray": ownProperty("subarray", () => new Uint8Array(1 << 20)),
    ...Object.fromEntries(["length", "byteOffset", "buffer", "subarray"].map((name) => [`a ${name} that throws`, throwing(name)])),
    "a view of a SharedArrayBuffer": () => copyInto(new Uint8Array(new SharedArrayBuffer(padded.length))),
  };
  for (const [label, make] of Object.entries(sources)) {
    assert.deepEqual(convert(make(), "binary"), expected, label);
    plainCallWorks(label);
  }
  const { subarray, set } = Uint8Array.prototype;
  const length = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), "length");
  try {
    Uint8Array.prototype.subarray = () => new Uint8Array(1 << 20);
    Uint8Array.prototype.set = () => {};
    Object.defineProperty(Uint8Array.prototype, "length", { get: () => 3, configurable: true });
    assert.deepEqual(convert(lead, "binary"), expected, "the prototype's methods and length patched after loading");
  } finally {
    Object.assign(Uint8Array.prototype, { subarray, set });
    delete Uint8Array.prototype.length;
    assert.equal(Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), "length").get, length.get);
  }
  assert.deepEqual(convert(Object.freeze(new Uint8Array(0))), convert(new Uint8Array(0)), "a frozen view");
  plainCallWorks("a frozen view");
});

check("output and effect are copies of their own that later calls leave alone", () => {
  const first = convert(files["long_arpeggio.ins"], "hexlist");
  const kept = { output: first.output.slice(), effect: first.effect.slice() };
  for (const result of [first, convert(files["lead.ins"], "binary")]) {
    assert.equal(result.output.buffer.byteLength, result.output.length);
    assert.equal(result.effect.buffer.byteLength, result.effect.length);
    assert.notEqual(result.output.buffer, result.effect.buffer);
  }
  convert(files["bad_note.ins"], "assembler");
  convert(files["too_long.ins"], "binary");
  assert.deepEqual(first.output, kept.output);
  assert.deepEqual(first.effect, kept.effect);
});

check("a source longer than the reader reads gives the result of its first bytes", () => {
  for (const [name, bytes] of Object.entries(files)) {
    const longer = new Uint8Array(bytes.length + 4096);
    longer.set(bytes);
    longer.fill(0xaa, bytes.length);
    assert.deepEqual(convert(longer, "binary"), convert(bytes, "binary"), name);
  }
  const huge = new Uint8Array(100 * 1024 * 1024);
  huge.set(files["long_arpeggio.ins"]);
  assert.deepEqual(convert(huge, "assembler"), convert(files["long_arpeggio.ins"], "assembler"));
});

check("100,000 calls in a row give identical results", () => {
  // The module's memory cannot grow, so a buffer that each call leaks makes a
  // later call's result wrong, within a few thousand calls.
  const first = convert(files["long_arpeggio.ins"], "hexlist");
  const failed = convert(files["bad_note.ins"], "assembler", { syntax: "acme" });
  const same = (a, b) => a.status === b.status && a.outcome === b.outcome && Buffer.compare(a.output, b.output) === 0 && Buffer.compare(a.effect, b.effect) === 0;
  for (let i = 0; i < 50000; i++) {
    if (!same(convert(files["long_arpeggio.ins"], "hexlist"), first)) assert.fail(`call ${2 * i + 1} differs`);
    if (!same(convert(files["bad_note.ins"], "assembler", { syntax: "acme" }), failed)) assert.fail(`call ${2 * i + 2} differs`);
  }
  assert.deepEqual(convert(files["long_arpeggio.ins"], "hexlist"), first);
});

check("the CommonJS entry gives what the ES module gives", () => {
  const cjs = createRequire(import.meta.url)(join(packageDir, "index.cjs"));
  assert.deepEqual(Object.keys(cjs).sort(), Object.keys(api).sort());
  assert.deepEqual(cjs.syntaxes, syntaxes);
  for (const [name, bytes] of Object.entries(files)) {
    for (const form of FORMS) assert.deepEqual(cjs.convert(bytes, form, { syntax: "xa" }), convert(bytes, form, { syntax: "xa" }), name);
  }
});

await runChecks("api", checks);
