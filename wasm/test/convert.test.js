// The API against the native program: every example and fixture in every
// form, random instruments, the errors, and many calls on one instance.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  FORM_OPTIONS,
  instrumentFiles,
  nativeConversion,
  randomInstrument,
  required,
} from "./conversions.js";

const packageDir = required("KELPWYN_PACKAGE");
const { convert, syntaxes } = await import(join(packageDir, "index.js"));
const native = required("KELPWYN_NATIVE");

function assertSameAsNative(bytes, form, label, syntax) {
  const got = syntax === undefined ? convert(bytes, form) : convert(bytes, form, { syntax });
  const expected = nativeConversion(native, bytes, form, syntax);
  assert.equal(got.status, expected.status, `${label}: status`);
  assert.equal(got.message, expected.message, `${label}: message`);
  assert.deepEqual(got.output, expected.output, `${label}: output`);
  return got;
}

test("every example and fixture, in every form, gives the native program's result", () => {
  for (const [name, bytes] of instrumentFiles()) {
    for (const form of Object.keys(FORM_OPTIONS)) {
      assertSameAsNative(bytes, form, `${name} ${form}`);
    }
  }
});

test("random instruments give the native program's result", () => {
  for (let seed = 1; seed <= 150; seed++) {
    const form = Object.keys(FORM_OPTIONS)[seed % 3];
    assertSameAsNative(randomInstrument(seed), form, `seed ${seed} ${form}`);
  }
});

test("every syntax, in every form, gives the native program's --syntax result", () => {
  for (const [name, bytes] of instrumentFiles()) {
    for (const syntax of syntaxes) {
      for (const form of Object.keys(FORM_OPTIONS)) {
        assertSameAsNative(bytes, form, `${name} ${form} ${syntax}`, syntax);
      }
    }
  }
  for (let seed = 1; seed <= 60; seed++) {
    const syntax = syntaxes[seed % syntaxes.length];
    assertSameAsNative(randomInstrument(seed), "assembler", `seed ${seed} ${syntax}`, syntax);
  }
});

test("the syntaxes are the command's, the default first, as index.d.ts declares them", () => {
  assert.deepEqual(syntaxes, ["dasm", "acme", "ca65", "64tass", "xa", "kickass"]);
  assert.ok(Object.isFrozen(syntaxes));
  const declared = readFileSync(join(packageDir, "index.d.ts"), "utf8").match(
    /export type AssemblerSyntax = (.*);/,
  )[1];
  assert.deepEqual(declared.split(" | ").map((name) => JSON.parse(name)), syntaxes);
  const [, lead] = instrumentFiles().find(([name]) => name === "lead.ins");
  assert.deepEqual(convert(lead, "assembler", {}), convert(lead));
  assert.deepEqual(convert(lead, "assembler", { syntax: undefined }), convert(lead));
});

test("the form defaults to assembler source", () => {
  const [, lead] = instrumentFiles().find(([name]) => name === "lead.ins");
  const result = convert(lead);
  assert.equal(result.status, 0);
  assert.equal(result.message, "");
  assert.equal(
    Buffer.from(result.output).toString("latin1"),
    "        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00",
  );
});

test("a file that is not an instrument gives its message and no output", () => {
  for (const bytes of [new Uint8Array(), new TextEncoder().encode("RIFF and more")]) {
    assert.deepEqual(convert(bytes, "binary"), {
      status: 1,
      message: "ERROR: File is not a Brindlewick instrument!\n",
      output: null,
    });
  }
});

test("the error cases keep their partial output", () => {
  const files = Object.fromEntries(instrumentFiles());
  const cases = [
    ["bad_note.ins", "assembler", "ERROR: Relative note or octave 0 found\n",
      "        dc.b $00,$01,$02,$A0,$41"],
    ["bad_waveform.ins", "hexlist", "ERROR: Waveform greater than $81 found\n",
      "0x00,0x01,0x02,0xa0,0x41"],
  ];
  for (const [name, form, message, output] of cases) {
    const result = convert(files[name], form);
    assert.equal(result.status, 1, name);
    assert.equal(result.message, message, name);
    assert.equal(Buffer.from(result.output).toString("latin1"), output, name);
  }
  const long = convert(files["too_long.ins"], "binary");
  assert.equal(long.message, "ERROR: Sound effect exceeds 255 bytes\n");
  assert.equal(long.output.length, 256);
});

test("a wrong source or form is a TypeError naming the argument", () => {
  const lead = instrumentFiles()[0][1];
  for (const source of [undefined, null, "BRW2", [66, 82, 87, 50], new ArrayBuffer(8), new Uint16Array(4)]) {
    assert.throws(() => convert(source), { name: "TypeError", message: /^source must be a Uint8Array/ });
  }
  for (const form of ["Assembler", "hex", "", null, 2, "toString", "__proto__"]) {
    assert.throws(() => convert(lead, form), {
      name: "TypeError",
      message: 'form must be "assembler", "hexlist" or "binary"',
    });
  }
});

test("a wrong options or syntax is a TypeError naming the known ones", () => {
  const lead = instrumentFiles()[0][1];
  for (const options of [null, "acme", 1, true]) {
    assert.throws(() => convert(lead, "assembler", options), {
      name: "TypeError",
      message: 'options must be an object, such as { syntax: "acme" }',
    });
  }
  // Checked in every form, as the command checks --syntax next to -b.
  for (const form of Object.keys(FORM_OPTIONS)) {
    for (const syntax of ["ACME", "tass", "", null, 0, "toString", ["acme"]]) {
      assert.throws(() => convert(lead, form, { syntax }), {
        name: "TypeError",
        message: 'options.syntax must be "dasm", "acme", "ca65", "64tass", "xa" or "kickass"',
      });
    }
  }
});

test("a thousand calls in a row give a thousand identical results", () => {
  const files = Object.fromEntries(instrumentFiles());
  const first = convert(files["long_arpeggio.ins"], "hexlist");
  const failed = convert(files["bad_note.ins"], "assembler");
  for (let i = 0; i < 1000; i++) {
    assert.deepEqual(convert(files["long_arpeggio.ins"], "hexlist"), first);
    assert.deepEqual(convert(files["bad_note.ins"], "assembler"), failed);
  }
});
