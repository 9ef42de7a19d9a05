// The package's command and API at the host's edges: any argument list the
// system passes, the stack below all data, a fault of the module itself, and
// an engine with no WebAssembly memory (a limit on address space) or no
// WebAssembly at all (node --jitless).
//
// usage: KELPWYN_PACKAGE=DIR KELPWYN_NATIVE=EXE node tests/wasm/edges.mjs
// Closes with "edges: N passed, N failed" and exits 1 on any failure.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import {
  closeSync,
  constants,
  cpSync,
  linkSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { assertOneLineFailure, commandEnvironment, randomArguments, required, runChecks, runIn, sourcePath } from "./conversions.js";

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
    const args = randomArguments(seed, { dashes: false });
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

/** A copy of the package's command in a folder of its own, whose module may be broken: { work, copy }. */
function packageCopy() {
  const work = mkdtempSync(join(tmpdir(), "kelpwyn-edges-"));
  cpSync(join(packageDir, "bin"), join(work, "bin"), { recursive: true });
  return { work, copy: join(work, "bin", "kelpwyn.cjs"), module: join(work, "bin", "kelpwyn.wasm") };
}

check("a missing, empty, cut short or foreign module is one line and status 1, the destination as it was", () => {
  const whole = readFileSync(join(packageDir, "bin", "kelpwyn.wasm"));
  const api = readFileSync(join(packageDir, "index.js"), "utf8").match(/"(AGFzbQ[A-Za-z0-9+/]+=*)"/)[1];
  const modules = {
    missing: null,
    empty: Buffer.alloc(0),
    "cut short": whole.subarray(0, whole.length >> 1),
    "not a module": Buffer.from("not a module\n"),
    "another module (the API's)": Buffer.from(api, "base64"),
  };
  const { work, copy, module } = packageCopy();
  try {
    for (const [label, bytes] of Object.entries(modules)) {
      rmSync(module, { force: true });
      if (bytes !== null) writeFileSync(module, bytes);
      const files = { "lead.ins": lead, out: Buffer.from("an existing destination") };
      const run = runIn(files, node, [copy, "lead.ins", "out", "-b"]);
      assertOneLineFailure(run, /^ERROR: kelpwyn cannot load its WebAssembly module .*kelpwyn\.wasm \(installing the package again mends it\): \S/, label);
      assert.deepEqual(run.files, files, `${label}: the files as they were`);
    }
    // The same copy with its module whole converts: what failed was the module.
    writeFileSync(module, whole);
    assert.deepEqual(runIn({ "lead.ins": lead }, node, [copy, "lead.ins", "out", "-b"]).files.out, Buffer.from("0809 00df 81a0 41a0 00".replaceAll(" ", ""), "hex"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

check("the command does not write its own module or script, under any name", () => {
  const { work, copy, module } = packageCopy();
  try {
    const before = { module: readFileSync(module), script: readFileSync(copy) };
    symlinkSync(module, join(work, "link.wasm"));
    linkSync(module, join(work, "hard.wasm"));
    symlinkSync(join(work, "bin"), join(work, "folder"));
    writeFileSync(join(work, "lead.ins"), lead);
    const spawnHere = (args) => spawnSync(node, [copy, ...args], { cwd: work, env: commandEnvironment });
    for (const destination of [module, "bin/kelpwyn.wasm", "./bin/../bin/kelpwyn.wasm", "link.wasm", "hard.wasm", "folder/kelpwyn.wasm", copy, "bin/kelpwyn.cjs"]) {
      for (const form of [["-b"], [], ["-c"]]) {
        const run = spawnHere(["lead.ins", destination, ...form]);
        assert.equal(run.status, 1, `${destination} ${form}: status`);
        assert.equal(run.stdout.toString(), messages.unwritable, `${destination} ${form}: the write message`);
      }
    }
    assert.deepEqual(readFileSync(module), before.module, "the module as it was");
    assert.deepEqual(readFileSync(copy), before.script, "the script as it was");
    // What is refused is the command's own files: another file beside them is written.
    assert.equal(spawnHere(["lead.ins", "bin/lead.bin", "-b"]).status, 0, "a new file beside the module");
    assert.deepEqual(readFileSync(join(work, "bin", "lead.bin")), Buffer.from("0809 00df 81a0 41a0 00".replaceAll(" ", ""), "hex"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

check("opens, reads and writes that a signal interrupts are made again: the native program's result", () => {
  const preload = ["--require", sourcePath("tests/wasm/interrupted_calls.cjs"), command];
  const files = { "lead.ins": lead, "arp.ins": arpeggio, out: Buffer.from("an existing destination") };
  for (const args of [["lead.ins", "out"], ["arp.ins", "out", "-c"], ["arp.ins", "out", "-b"], [], ["missing.ins", "out"]]) {
    const expected = runIn(files, native, args);
    const got = runIn(files, node, [...preload, ...args]);
    assert.equal(got.status, expected.status, `${args}: status (standard error: ${got.stderr})`);
    assert.equal(got.stdout, expected.stdout, `${args}: standard output`);
    assert.deepEqual(got.files, expected.files, `${args}: the files afterwards`);
  }
});

/** Sleeps for ms milliseconds, holding this thread. */
const sleep = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);

/**
 * Runs a program whose source is a FIFO: its first bytes go in, the signal
 * is sent while it waits for the rest, then the rest goes in. Resolves to
 * { status, signal, stdout, stderr, files }.
 */
async function runSignalledDuringRead(program, args, signal) {
  const work = mkdtempSync(join(tmpdir(), "kelpwyn-edges-"));
  try {
    if (spawnSync("mkfifo", [join(work, "source.ins")]).status !== 0) throw new Error("mkfifo failed");
    const child = spawn(program, [...args], { cwd: work, env: commandEnvironment, stdio: ["ignore", "pipe", "pipe"] });
    const out = { stdout: "", stderr: "" };
    child.stdout.on("data", (data) => (out.stdout += data.toString("latin1")));
    child.stderr.on("data", (data) => (out.stderr += data));
    const exited = once(child, "exit");
    // A writer that does not wait: it fails until the program has opened the FIFO.
    let fifo = null;
    for (let tries = 0; fifo === null; tries++) {
      try {
        fifo = openSync(join(work, "source.ins"), constants.O_WRONLY | constants.O_NONBLOCK);
      } catch (error) {
        if (error.code !== "ENXIO" || tries > 2000) throw error;
        sleep(10);
      }
    }
    writeSync(fifo, lead, 0, 4);
    sleep(300);
    child.kill(signal);
    sleep(300);
    try {
      writeSync(fifo, lead, 4);
    } catch {
      // The program has gone: nobody reads the rest.
    }
    closeSync(fifo);
    const [status, endedBy] = await exited;
    await new Promise((done) => setImmediate(done));
    const files = readdirSync(work).filter((name) => name !== "source.ins").sort();
    return { status, signal: endedBy, ...out, files };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

check("SIGUSR1 during a read ends the run as it ends the native program, and opens no debugger", async () => {
  // The stand-in shows that the FIFO's read is under way: SIGINT ends both alike too.
  for (const signal of ["SIGINT", "SIGUSR1"]) {
    const expected = await runSignalledDuringRead(native, ["source.ins", "out"], signal);
    const got = await runSignalledDuringRead(node, [command, "source.ins", "out"], signal);
    assert.equal(expected.signal, signal, `${signal}: the native program ends by it`);
    assert.deepEqual(
      { status: got.status, signal: got.signal, stdout: got.stdout, stderr: got.stderr, files: got.files },
      { status: expected.status, signal: expected.signal, stdout: expected.stdout, stderr: "", files: expected.files },
      signal,
    );
  }
});

check("under a process title (NODE_OPTIONS=--title), names are written, and one with U+FFFD refused by the write message", () => {
  // The title takes the place of the command line's bytes, so node's strings are all there is.
  const env = { ...commandEnvironment, NODE_OPTIONS: "--title=kelpwyn-titled" };
  const files = { "lead.ins": lead, "音色.ins": lead };
  // The empty word matches what the title leaves of the command line's
  // bytes: one word that matches is not enough.
  const written = runIn(files, node, [command, "音色.ins", "out", "-b", ""], { env });
  assert.equal(written.status, 0, `status (standard output: ${written.stdout})`);
  assert.deepEqual(written.files.out, Buffer.from("080900df81a041a000", "hex"));
  const refused = runIn(files, node, [command, "lead.ins", "out\uFFFD.s"], { env });
  assert.equal(refused.status, 1);
  assert.equal(refused.stdout, messages.unwritable);
  assert.deepEqual(refused.files, files, "no file made");
});

check("the package README's figure of address space for this node holds: at it the command converts", () => {
  // The README's table of limits: the column of this node's major version.
  const readme = readFileSync(join(packageDir, "README.md"), "utf8");
  const rows = readme.split("\n").filter((line) => line.startsWith("| "));
  const header = rows.find((line) => line.startsWith("| limit ")).split("|").map((cell) => cell.trim());
  const major = process.versions.node.split(".")[0];
  const column = header.findIndex((cell) => /^node /.test(cell) && cell.match(/\d+/g).includes(major));
  assert.ok(column > 0, `the table has a column for node ${major}`);
  const figure = rows.find((line) => line.startsWith("| address space ")).split("|").map((cell) => cell.trim())[column];
  const [, amount, unit] = figure.match(/^([\d.]+) (MiB|GiB)$/);
  const bytes = Math.round(Number(amount) * 2 ** (unit === "GiB" ? 30 : 20));
  const run = runIn({ "lead.ins": lead }, "prlimit", [`--as=${bytes}`, "--", node, command, "lead.ins", "out", "-b"]);
  assert.equal(run.status, 0, `under ${figure}: ${run.stdout}${run.stderr}`);
  assert.deepEqual(run.files.out, Buffer.from("080900df81a041a000", "hex"));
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
