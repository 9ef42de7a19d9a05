// What the API and page tests compare with: the native program's own run on
// the same file, and the instrument files to run it on.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import process from "node:process";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));

// Each form's options for the command: the one list of forms that the tests
// keep, held to the module's own (tests/wasm/api.mjs).
export const FORM_OPTIONS = { assembler: [], hexlist: ["-c"], binary: ["-b"] };

/** The path to a file or folder of the source tree. */
export function sourcePath(relative) {
  return join(root, relative);
}

/** Every shipped example and every end-to-end fixture: [name, bytes]. */
export function instrumentFiles() {
  const files = [];
  for (const folder of ["examples", "tests/e2e/fixtures"]) {
    for (const name of readdirSync(join(root, folder)).sort()) {
      if (name.endsWith(".ins")) files.push([name, readFileSync(join(root, folder, name))]);
    }
  }
  return files;
}

/** The environment variable's value; fails the test run when it is not set. */
export function required(variable) {
  const value = process.env[variable];
  if (!value) throw new Error(`${variable} must be set (ctest sets it)`);
  return value;
}

// What a command runs with: this environment, less the certificate bundle
// that node 20 reads at every start (85 ms of CPU, where a machine names
// one), as tests/e2e/run_cases.sh runs it. No conversion makes a request.
export const { NODE_EXTRA_CA_CERTS: _bundle, ...commandEnvironment } = process.env;

/**
 * Runs the native program on the bytes as a file: { status, message, output }.
 * exe is its path, or an array of a launcher's words and then the path.
 * syntax, when given, goes to the command as --syntax=NAME.
 */
export function nativeConversion(exe, bytes, form, syntax) {
  const [program, ...launched] = Array.isArray(exe) ? exe : [exe];
  const work = mkdtempSync(join(tmpdir(), "kelpwyn-native-"));
  try {
    writeFileSync(join(work, "source.ins"), bytes);
    const run = spawnSync(program, [
      ...launched,
      "source.ins",
      "destination",
      ...FORM_OPTIONS[form],
      ...(syntax === undefined ? [] : [`--syntax=${syntax}`]),
    ], {
      cwd: work,
      env: commandEnvironment,
    });
    const destination = join(work, "destination");
    return {
      status: run.status,
      message: run.stdout.toString("latin1"),
      output: existsSync(destination) ? new Uint8Array(readFileSync(destination)) : null,
    };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * The names that a kelpwyn command's --syntax takes, in its order, as its
 * message for an unknown name lists them ("... takes a, b or c").
 */
export function commandSyntaxes(exe) {
  const [program, ...launched] = Array.isArray(exe) ? exe : [exe];
  const run = spawnSync(program, [...launched, "no-source.ins", "no-destination", "--syntax="], { cwd: tmpdir() });
  const listed = run.stdout.toString("latin1").match(/ takes (.*)\n$/);
  if (run.status !== 1 || listed === null) throw new Error(`${exe}: no list of syntaxes in ${JSON.stringify(run.stdout.toString("latin1"))}`);
  return listed[1].split(/, | or /);
}

/** The alternatives of a TypeScript union type that a declaration file declares: type NAME = "a" | "b". */
export function declaredUnion(declarations, name) {
  const declared = declarations.match(new RegExp(`export type ${name} =([^;]*);`));
  if (declared === null) throw new Error(`no type ${name}`);
  return declared[1].split("|").map((alternative) => alternative.trim()).filter(Boolean).map((alternative) => JSON.parse(alternative));
}

/** The keys of a TypeScript interface that a declaration file declares: interface NAME { key?: ...; }. */
export function declaredKeys(declarations, name) {
  const declared = declarations.match(new RegExp(`export interface ${name} \\{([^}]*)\\}`));
  if (declared === null) throw new Error(`no interface ${name}`);
  return [...declared[1].matchAll(/^\s*(\w+)\??:/gm)].map((key) => key[1]);
}

/** A 16-byte name field: the name's Latin-1 bytes, padded with zeros. */
function nameField(name) {
  const field = new Array(16).fill(0);
  [...Buffer.from(name, "latin1")].slice(0, 16).forEach((byte, i) => (field[i] = byte));
  return field;
}

/**
 * The reader's revisions, from revision 1, as tests/revisions.txt gives them
 * (the documents' update writes it from the reader's table): each its magic,
 * its layout ("interleaved" or "columns") and the longest file it reads.
 */
export const REVISIONS = readFileSync(join(root, "tests", "revisions.txt"), "latin1")
  .split("\n")
  .filter((line) => line && !line.startsWith("#"))
  .map((line) => {
    const [magic, layout, longest] = line.split("\t");
    return { magic, layout, longest: Number(longest) };
  });
/** The most of a source that the reader reads. */
export const SOURCE_CAPACITY = Math.max(...REVISIONS.map((revision) => revision.longest));
const layoutOf = (magic) => REVISIONS.find((revision) => revision.magic === magic)?.layout;
const firstOf = (layout) => REVISIONS.find((revision) => revision.layout === layout).magic;
/** A magic that no revision takes: the first one's with its last byte changed. */
export const UNKNOWN_MAGIC = (() => {
  for (let code = 0x21; ; code++) {
    const magic = REVISIONS[0].magic.slice(0, 3) + String.fromCharCode(code);
    if (!layoutOf(magic)) return magic;
  }
})();

/** A table as the columns layout stores it: its row count, all left bytes, then all right bytes. */
const columnTable = (rows) => [rows.length, ...rows.map((row) => row[0]), ...rows.map((row) => row[1])];

/**
 * The bytes of an instrument file, the one builder of the JavaScript tests,
 * by the layout of the magic's revision. The columns layout: 9 parameter bytes
 * (params padded with zeros), the name, then the wave, pulse and filter
 * tables of [left, right] rows. The interleaved layout: params[0] and
 * params[1], the pulse source byte, 4 unused bytes, the wave block's
 * length in bytes, the name and the block: the wave rows one after the
 * other, cut to 255 bytes.
 */
export function instrumentFile({ magic = firstOf("columns"), params = [], name = "", wave = [], pulse = [], filter = [], pulseSource = 0 }) {
  const bytes = [...Buffer.from(magic, "latin1")];
  if (layoutOf(magic) === "interleaved") {
    const block = wave.flat().slice(0, 255);
    bytes.push(params[0] ?? 0, params[1] ?? 0, pulseSource, 0, 0, 0, 0, block.length, ...nameField(name), ...block);
  } else {
    const nine = Array.from({ length: 9 }, (_, i) => params[i] ?? 0);
    bytes.push(...nine, ...nameField(name), ...columnTable(wave), ...columnTable(pulse), ...columnTable(filter));
  }
  return new Uint8Array(bytes);
}

/**
 * A random instrument of any revision, from a seed: most convert, and the
 * others have one flaw each: a bad note or waveform in some row, no end
 * row, too many rows, a file cut short or a wrong magic. The array's flaw
 * (not enumerable) names it: "none", "note", "waveform", "no end", "long",
 * "cut" or "magic". Some hold what the effect leaves out: pulse rows after
 * the first, filter rows, an end row with a right byte, rows after it and
 * parameters past the second.
 */
export function randomInstrument(seed) {
  const next = randomSource(seed);
  const flaw = ["none", "none", "none", "note", "waveform", "no end", "long", "cut", "magic"][next(9)];
  const rows = [];
  const count = flaw === "long" ? 240 + next(15) : next(60);
  const row = () => [[0x00, 0x00, 0x11, 0x21, 0x41, 0x81][next(6)], 0x8c + next(0x74)];
  for (let i = 0; i < count; i++) rows.push(row());
  if (flaw === "note" && count > 0) rows[next(count)][1] = next(0x8c);
  if (flaw === "waveform" && count > 0) rows[next(count)][0] = 0x82 + next(0x7d);
  if (flaw !== "no end") {
    rows.push([0xff, next(2) === 0 ? 0 : next(256)]);
    for (let after = next(4) === 0 ? next(4) : 0; after > 0; after--) rows.push(row());
  }
  const table = (most) => Array.from({ length: next(most + 1) }, () => [next(256), next(256)]);
  const magic = flaw === "magic" ? UNKNOWN_MAGIC : REVISIONS[next(REVISIONS.length)].magic;
  const name = "random instrumnt";
  const bytes =
    layoutOf(magic) === "interleaved"
      ? instrumentFile({ magic, params: [next(256), next(256)], pulseSource: next(256), name, wave: rows })
      : instrumentFile({
          magic,
          params: Array.from({ length: 9 }, (_, i) => (i < 2 || next(3) === 0 ? next(256) : 0)),
          name,
          wave: rows.slice(0, 255),
          pulse: [[next(256), next(256)], ...(next(3) === 0 ? table(4) : [])],
          filter: next(3) === 0 ? table(3) : [],
        });
  const cut = flaw === "cut" ? next(bytes.length) : bytes.length;
  return Object.defineProperty(bytes.slice(0, cut), "flaw", { value: flaw });
}

/**
 * What an instrument file holds that its effect cannot carry, read from the
 * file's layout as the package documents leftOut, apart from the
 * converter's reader: null for no revision's magic. Bytes past the end of
 * the file read as 0, as the converter reads them.
 */
export function expectedLeftOut(file) {
  const magic = String.fromCharCode(...file.slice(0, 4));
  if (!layoutOf(magic)) return null;
  const at = (offset) => (offset < file.length ? file[offset] : 0);
  let waveRows = [];
  let pulseRows = 0;
  let filterRows = 0;
  const parameters = [];
  if (layoutOf(magic) === "interleaved") {
    const length = at(11);
    for (let i = 0; i < length; i += 2) waveRows.push([at(28 + i), i + 1 < length ? at(29 + i) : 0]);
  } else {
    for (let number = 3; number <= 9; number++) if (at(3 + number) !== 0) parameters.push(number);
    // Each table: its row count, all left bytes, then all right bytes.
    let offset = 29;
    const table = () => {
      const count = at(offset);
      const rows = Array.from({ length: count }, (_, i) => [at(offset + 1 + i), at(offset + 1 + count + i)]);
      offset += 1 + 2 * count;
      return rows;
    };
    waveRows = table();
    pulseRows = Math.max(table().length - 1, 0);
    filterRows = table().length;
  }
  const end = waveRows.findIndex(([left]) => left === 0xff);
  return {
    pulseRows,
    filterRows,
    endRow: end >= 0 && waveRows[end][1] !== 0 ? { row: end, value: waveRows[end][1] } : null,
    rowsAfterEnd: end >= 0 ? waveRows.length - end - 1 : 0,
    parameters,
  };
}

/** A random number below limit at each call, from a xorshift state of the seed's own. */
export function randomSource(seed) {
  let state = seed >>> 0 || 1;
  return (limit) => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state % limit;
  };
}

/**
 * Runs a program (a path, or a launcher's words) in a folder of its own
 * that holds the files given, for at most a minute: { status, signal,
 * stdout, stderr, files } with what the folder holds afterwards.
 */
export function runIn(files, program, args, options = {}) {
  const [exe, ...before] = [program].flat();
  const work = mkdtempSync(join(tmpdir(), "kelpwyn-run-"));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(work, name), bytes);
    const run = spawnSync(exe, [...before, ...args], { cwd: work, maxBuffer: 1 << 24, env: commandEnvironment, timeout: 60000, ...options });
    if (run.error) throw run.error;
    const after = {};
    for (const name of readdirSync(work).sort()) after[name] = readFileSync(join(work, name));
    return { status: run.status, signal: run.signal, stdout: run.stdout.toString("latin1"), stderr: run.stderr.toString(), files: after };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** The program's failure of its own: one line that starts with ERROR:, status 1, no stack trace. */
export function assertOneLineFailure(run, pattern, label) {
  assert.equal(run.status, 1, `${label}: status (standard error: ${run.stderr})`);
  assert.match(run.stdout, /^ERROR: [^\n]*\n$/, `${label}: one line`);
  assert.match(run.stdout, pattern, label);
  assert.doesNotMatch(run.stderr, /\n\s+at /, `${label}: no stack trace`);
}

/**
 * A random argument list: mostly a source and out, then option words (the
 * known ones in any case and with either prefix, unknown ones, syntaxes good
 * and bad) and other words: a few long ones (one word stays within Linux's
 * 128 KiB for each), or up to 1,000 or 20,000 short ones, 256 KiB in all at
 * most. With dashes, "--" and the source's and the destination's names are
 * among the option words, a list may start with "--" (which the native
 * program takes as a path), and short lists of up to 6 words are common.
 */
export function randomArguments(seed, { dashes }) {
  const next = randomSource(seed);
  const optionWords = ["-b", "-B", "/b", "-c", "/C", "-bin", "-x", "-", "/", "--syntax=acme", "--syntax=ca65", "--syntax=nope", "--syntax="];
  if (dashes) optionWords.push("--", "source.ins", "out");
  const counts = dashes ? [6, 1000, 20000] : [1000, 20000];
  const args = next(8) === 0 ? [] : ["source.ins", "out"];
  if (next(8) === 0) args.length = next(2);
  if (dashes && next(4) === 0) args.unshift("--");
  const long = next(3) === 0;
  const count = next((long ? 100 : counts[next(counts.length)]) + 1);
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

/**
 * Runs checks, [name, body] pairs, in order, whatever an earlier one gave:
 * a line each, then "LABEL: N passed, N failed"; any failure sets the exit
 * status to 1. The same under node, Deno and Bun, with no test framework.
 */
export async function runChecks(label, checks) {
  let failed = 0;
  for (const [name, body] of checks) {
    try {
      await body();
      console.log(`ok: ${name}`);
    } catch (error) {
      failed++;
      console.log(`FAILED: ${name}: ${error.stack ?? error}`);
    }
  }
  console.log(`${label}: ${checks.length - failed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}
