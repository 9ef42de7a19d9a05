// The package's command and API at the host's edges: any argument list the
// system passes, the stack below all data, a fault of the module itself, and
// an engine with no WebAssembly memory (a limit on address space) or no
// WebAssembly at all (node --jitless).
//
// usage: KELPWYN_PACKAGE=DIR KELPWYN_NATIVE=EXE node tests/wasm/edges.mjs
// Closes with "edges: N passed, N failed" and exits 1 on any failure.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { randomSource, required, runChecks, sourcePath } from "./conversions.js";

const packageDir = resolve(required("KELPWYN_PACKAGE"));
const native = resolve(required("KELPWYN_NATIVE"));
const command = join(packageDir, "bin", "kelpwyn.cjs");
const { messages } = await import(pathToFileURL(join(packageDir, "index.js")).href);
const node = process.execPath;
const lead = readFileSync(sourcePath("examples/lead.ins"));
const arpeggio = readFileSync(sourcePath("examples/long_arpeggio.ins"));
// Well below what V8 reserves for one WebAssembly memory, well above what
// node itself needs.
const SHORT_OF_ADDRESS_SPACE = ["prlimit", `--as=${4 * 2 ** 30}`, "--"];

const checks = [];
const check = (name, body) => checks.push([name, body]);

/**
 * Runs a program in a folder of its own that holds the files given:
 * { status, stdout, stderr, files } with what the folder holds afterwards.
 */
function runIn(files, program, args, options = {}) {
  const work = mkdtempSync(join(tmpdir(), "kelpwyn-edges-"));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(work, name), bytes);
    const run = spawnSync(program, args, { cwd: work, maxBuffer: 1 << 24, ...options });
    if (run.error) throw run.error;
    const after = {};
    for (const name of readdirSync(work).sort()) after[name] = readFileSync(join(work, name));
    return { status: run.status, signal: run.signal, stdout: run.stdout.toString("latin1"), stderr: run.stderr.toString(), files: after };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** The program's failure of its own: one line that starts with ERROR:, status 1, nothing on standard error but the engine's own warnings. */
function assertOneLineFailure(run, pattern, label) {
  assert.equal(run.status, 1, `${label}: status (standard error: ${run.stderr})`);
  assert.match(run.stdout, /^ERROR: [^\n]*\n$/, `${label}: one line`);
  assert.match(run.stdout, pattern, label);
  assert.doesNotMatch(run.stderr, /\n\s+at /, `${label}: no stack trace`);
}

/**
 * A random argument list: mostly a source and out, then option words (the
 * known ones in any case and with either prefix, unknown ones, syntaxes good
 * and bad) and other words: a few long ones (one word stays within Linux's
 * 128 KiB for each), or up to 20,000 short ones, 256 KiB in all at most.
 */
function randomArguments(seed) {
  const next = randomSource(seed);
  const optionWords = ["-b", "-B", "/b", "-c", "/C", "-bin", "-x", "-", "/", "--syntax=acme", "--syntax=ca65", "--syntax=nope", "--syntax="];
  const args = next(8) === 0 ? [] : ["source.ins", "out"];
  if (next(8) === 0) args.length = next(2);
  const long = next(3) === 0;
  const count = next((long ? 100 : [1000, 20000][next(2)]) + 1);
  let bytes = 0;
  for (let i = 0; i < count; i++) {
    const word =
      next(4) !== 0
        ? optionWords[next(optionWords.length)]
        : String.fromCharCode(0x21 + next(94)).repeat(long ? next(100000) : next(12));
    if (bytes + word.length + 1 > 256 * 1024) break;
    bytes += word.length + 1;
    args.push(word);
  }
  return args;
}

check("the stack lies below all static data, in the command's module and the API's", () => {
  // The module's bytes in base64 start with those of "\0asm".
  const api = readFileSync(join(packageDir, "index.js"), "utf8").match(/"(AGFzbQ[A-Za-z0-9+/]+=*)"/);
  assert.notEqual(api, null, "index.js holds the API's module");
  const modules = {
    command: readFileSync(join(packageDir, "bin", "kelpwyn.wasm")),
    api: Buffer.from(api[1], "base64"),
  };
  for (const [name, bytes] of Object.entries(modules)) {
    const { stackPointer, dataStarts } = memoryLayout(bytes);
    assert.ok(dataStarts.length > 0, `${name}: has data`);
    assert.ok(stackPointer <= Math.min(...dataStarts), `${name}: the stack starts at ${stackPointer}, data at ${Math.min(...dataStarts)}`);
  }
});

check("random argument lists give the native program's status, standard output and destination", () => {
  for (let seed = 1; seed <= 40; seed++) {
    const args = randomArguments(seed);
    const files = { "source.ins": seed % 2 ? arpeggio : lead, out: Buffer.from("an existing destination") };
    const expected = runIn(files, native, args);
    const got = runIn(files, node, [command, ...args]);
    const label = `seed ${seed} (${args.length} words)`;
    assert.equal(got.status, expected.status, `${label}: status`);
    assert.equal(got.stdout, expected.stdout, `${label}: standard output`);
    assert.deepEqual(got.files, expected.files, `${label}: the files afterwards`);
  }
});

check("a fault of the module is one line and status 1, and leaves an existing destination as it was", () => {
  const files = { "lead.ins": lead, out: Buffer.from("an existing destination") };
  const run = runIn(files, node, ["--require", sourcePath("tests/wasm/trapping_module.cjs"), command, "lead.ins", "out"]);
  assertOneLineFailure(run, /^ERROR: kelpwyn stopped on a fault of its WebAssembly module: /, "trap");
  assert.deepEqual(run.files, files);
});

check("without the command line's bytes, a name that holds U+FFFD is refused, and other names work", () => {
  const files = { "lead.ins": lead };
  const preload = ["--require", sourcePath("tests/wasm/no_command_line_bytes.cjs"), command];
  const refused = runIn(files, node, [...preload, "lead.ins", "out\uFFFD.s"]);
  assert.equal(refused.status, 1);
  assert.equal(refused.stdout, messages.unwritable);
  assert.deepEqual(refused.files, files, "no file made");
  const written = runIn(files, node, [...preload, "lead.ins", "out", "-b"]);
  assert.equal(written.status, 0);
  assert.deepEqual([...written.files.out], [0x08, 0x09, 0x00, 0xdf, 0x81, 0xa0, 0x41, 0xa0, 0x00]);
});

check("short of address space, or with no WebAssembly, the command says so in one line and writes nothing", () => {
  const files = { "lead.ins": lead, out: Buffer.from("an existing destination") };
  const cases = [
    ["short of address space", [...SHORT_OF_ADDRESS_SPACE, node], /^ERROR: kelpwyn could not get WebAssembly memory: \S/],
    ["node --jitless", [node, "--jitless"], /^ERROR: kelpwyn needs WebAssembly, which this JavaScript engine does not provide/],
  ];
  for (const [label, [program, ...before], message] of cases) {
    const run = runIn(files, program, [...before, command, "lead.ins", "out", "-b"]);
    assertOneLineFailure(run, message, label);
    assert.deepEqual(run.files, files, `${label}: the files as they were`);
  }
});

check("short of address space, or with no WebAssembly, ready rejects and convert throws that error, none unhandled", () => {
  const index = pathToFileURL(join(packageDir, "index.js")).href;
  // Each script prints what the caller saw; an unhandled rejection would
  // end node with status 1 and a stack trace.
  const callers = {
    "awaits ready": `let rejected;
      try { await api.ready; console.log("ready"); } catch (error) { rejected = error; console.log(error.message); }
      try { api.convert(new Uint8Array(4)); } catch (error) { console.log(error === rejected ? error.message : "another error"); }`,
    "only converts": `try { api.convert(new Uint8Array(4)); } catch (error) { console.log(error.message); }`,
  };
  const engines = [
    ["short of address space", [...SHORT_OF_ADDRESS_SPACE, node], /^kelpwyn could not get WebAssembly memory: WebAssembly\.Instance\(\): \S/],
    ["node --jitless", [node, "--jitless"], /^kelpwyn needs WebAssembly/],
  ];
  for (const [engine, [program, ...before], message] of engines) {
    for (const [caller, body] of Object.entries(callers)) {
      const script = `const api = await import(${JSON.stringify(index)});\n${body}`;
      const run = runIn({}, program, [...before, "--input-type=module", "-e", script]);
      const label = `${engine}, a caller who ${caller}`;
      assert.equal(run.status, 0, `${label}: status (standard error: ${run.stderr})`);
      const lines = run.stdout.trimEnd().split("\n");
      assert.equal(lines.length, caller === "awaits ready" ? 2 : 1, `${label}: ${run.stdout}`);
      for (const line of lines) assert.match(line, message, label);
      assert.equal(new Set(lines).size, 1, `${label}: the same error`);
    }
  }
});

/**
 * The initial value of a module's first global (wasm-ld's stack pointer)
 * and the offsets of its active data segments.
 */
function memoryLayout(bytes) {
  let at = 8;
  const unsigned = () => {
    let value = 0;
    let shift = 0;
    let byte;
    do {
      byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return value;
  };
  const signed32 = () => {
    let value = 0;
    let shift = 0;
    let byte;
    do {
      byte = bytes[at++];
      value |= (byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    return shift < 32 && byte & 0x40 ? value | (-1 << shift) : value;
  };
  const I32_CONST = 0x41;
  let stackPointer = null;
  const dataStarts = [];
  while (at < bytes.length) {
    const section = bytes[at++];
    const end = unsigned() + at;
    if (section === 6) {
      unsigned(); // the count
      at += 2; // the type and mutability
      assert.equal(bytes[at++], I32_CONST, "the stack pointer's initial value is a constant");
      stackPointer = signed32();
    } else if (section === 11) {
      for (let count = unsigned(); count > 0; count--) {
        assert.equal(unsigned(), 0, "an active segment of memory 0");
        assert.equal(bytes[at++], I32_CONST, "a segment at a constant offset");
        dataStarts.push(signed32());
        at++; // end
        const size = unsigned();
        at += size;
      }
    }
    at = end;
  }
  assert.notEqual(stackPointer, null, "a stack pointer");
  return { stackPointer, dataStarts };
}

await runChecks("edges", checks);
