// The package's command under one engine (node, Deno or Bun), as a user
// starts it: random argument lists against the native program, the module
// found through a link as npm's .bin makes it, a module that is not a
// regular file refused at once, and, under Deno, a permission not given
// named as Deno names it.
//
// usage: KELPWYN_PACKAGE=DIR KELPWYN_NATIVE=EXE [KELPWYN_ENGINE=node|deno|bun]
//        [KELPWYN_ENGINE_PATH=PROGRAM] node tests/wasm/engines.mjs
// The engine is node (this one) by default. Closes with
// "engines: N passed, N failed" and exits 1 on any failure.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { assertOneLineFailure, commandEnvironment, randomArguments, required, runChecks, runIn, sourcePath } from "./conversions.js";

const packageDir = resolve(required("KELPWYN_PACKAGE"));
const native = resolve(required("KELPWYN_NATIVE"));
const engine = process.env.KELPWYN_ENGINE ?? "node";
const program = process.env.KELPWYN_ENGINE_PATH ?? process.execPath;
// How each engine runs a script with every permission.
const launchers = { node: [program], deno: [program, "run", "-A"], bun: [program] };
assert.ok(engine in launchers, `KELPWYN_ENGINE is node, deno or bun, not ${engine}`);
const launcher = launchers[engine];
const command = join(packageDir, "bin", "kelpwyn.cjs");
const lead = readFileSync(sourcePath("examples/lead.ins"));
const arpeggio = readFileSync(sourcePath("examples/long_arpeggio.ins"));
const leadBinary = Buffer.from("080900df81a041a000", "hex");

const checks = [];
const check = (name, body) => checks.push([`${engine}: ${name}`, body]);

check("random argument lists give the native program's status, standard output and files", () => {
  for (let seed = 1; seed <= 40; seed++) {
    const args = randomArguments(seed, { dashes: true });
    // A file named "--" too: a first "--" is a path to the native program.
    const files = { "source.ins": seed % 2 ? arpeggio : lead, out: Buffer.from("an existing destination"), "--": lead };
    const expected = runIn(files, [native], args);
    const got = runIn(files, launcher, [command, ...args]);
    const label = `seed ${seed} (${args.slice(0, 4).join(" ")}${args.length > 4 ? " ..." : ""}: ${args.length} words)`;
    assert.equal(got.status, expected.status, `${label}: status (standard error: ${got.stderr.slice(0, 300)})`);
    assert.equal(got.stdout, expected.stdout, `${label}: standard output`);
    assert.deepEqual(got.files, expected.files, `${label}: the files afterwards`);
  }
});

check('a first "--" is a path, as to the native program: the destination after it is left alone', () => {
  const cases = [
    ["--", "lead.ins", "victim.ins"],
    ["--", "out", "-b"],
    ["--", "--", "out"],
    ["lead.ins", "--", "-b"],
  ];
  for (const args of cases) {
    const files = { "lead.ins": lead, "victim.ins": Buffer.from("a user's file"), "--": arpeggio };
    const expected = runIn(files, [native], args);
    const got = runIn(files, launcher, [command, ...args]);
    assert.deepEqual(
      { status: got.status, stdout: got.stdout, files: got.files },
      { status: expected.status, stdout: expected.stdout, files: expected.files },
      args.join(" "),
    );
  }
});

/** A copy of the package's command in a folder of its own: { work, copy, module }. */
function packageCopy() {
  const work = mkdtempSync(join(tmpdir(), "kelpwyn-engines-"));
  cpSync(join(packageDir, "bin"), join(work, "bin"), { recursive: true });
  return { work, copy: join(work, "bin", "kelpwyn.cjs"), module: join(work, "bin", "kelpwyn.wasm") };
}

check("a module that is not a regular file (a FIFO, a link to /dev/zero) is refused at once in one line", () => {
  const { work, copy, module } = packageCopy();
  try {
    const whole = readFileSync(module);
    const stand_ins = {
      "a FIFO": () => assert.equal(spawnSync("mkfifo", [module]).status, 0, "mkfifo"),
      "a link to /dev/zero": () => symlinkSync("/dev/zero", module),
      "a folder": () => mkdirSync(module),
    };
    for (const [label, make] of Object.entries(stand_ins)) {
      rmSync(module, { recursive: true, force: true });
      make();
      const files = { "lead.ins": lead, out: Buffer.from("an existing destination") };
      // A run that waits on the FIFO or reads /dev/zero for ever ends by the timeout, by a signal.
      const run = runIn(files, launcher, [copy, "lead.ins", "out", "-b"], { timeout: 20000 });
      assertOneLineFailure(run, /^ERROR: kelpwyn cannot load its WebAssembly module .*kelpwyn\.wasm \(installing the package again mends it\): it is not a regular file\n$/, label);
      assert.deepEqual(run.files, files, `${label}: the files as they were`);
    }
    // The same copy with its module whole converts: what failed was the module.
    rmSync(module, { recursive: true, force: true });
    writeFileSync(module, whole);
    assert.deepEqual(runIn({ "lead.ins": lead }, launcher, [copy, "lead.ins", "out", "-b"]).files.out, leadBinary);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

if (engine === "node") {
  check("started through a link as npm's .bin makes it, under any NODE_OPTIONS, the command finds its module", () => {
    const { work, copy } = packageCopy();
    try {
      mkdirSync(join(work, ".bin"));
      symlinkSync(copy, join(work, ".bin", "kelpwyn"));
      for (const options of ["", "--preserve-symlinks-main", "--preserve-symlinks --preserve-symlinks-main"]) {
        const env = { ...commandEnvironment, NODE_OPTIONS: options };
        const run = runIn({ "lead.ins": lead }, launcher, [join(work, ".bin", "kelpwyn"), "lead.ins", "out", "-b"], { env });
        assert.equal(run.status, 0, `NODE_OPTIONS=${options}: ${run.stdout}${run.stderr}`);
        assert.deepEqual(run.files.out, leadBinary, `NODE_OPTIONS=${options}`);
      }
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });
}

if (engine === "deno") {
  check("a permission that Deno was not given is named in Deno's words, and nothing is written", () => {
    const cases = [
      [[], "read its WebAssembly module", "--allow-read"],
      [["--allow-write"], "read its WebAssembly module", "--allow-read"],
      [[`--allow-read=${packageDir}`, "--allow-write"], "read lead.ins", "--allow-read"],
      [["--allow-read"], "write out", "--allow-write"],
    ];
    // --allow-env in every run: a mutation run's script reads its mutant from
    // the environment; the command itself reads none of it.
    const run_ = (permissions) => [program, "run", "--allow-env", ...permissions];
    for (const [permissions, what, flag] of cases) {
      const files = { "lead.ins": lead };
      const run = runIn(files, run_(permissions), [command, "lead.ins", "out", "-b"], { stdio: ["ignore", "pipe", "pipe"] });
      const label = `deno run ${permissions.join(" ")}`;
      assertOneLineFailure(run, new RegExp(`^ERROR: kelpwyn is not allowed to ${what}\\b.* the ${flag} flag\\n$`), label);
      assert.deepEqual(run.files, files, `${label}: no file made`);
      assert.equal(run.stderr, "", `${label}: nothing else said`);
    }
    // Allowed to write the destination but not to read it back, it cannot
    // tell that the bytes are there (Deno drops a close's error), and says why.
    const unread = runIn({ "lead.ins": lead }, run_([`--allow-read=${packageDir},lead.ins`, "--allow-write"]), [command, "lead.ins", "out", "-b"], { stdio: ["ignore", "pipe", "pipe"] });
    assertOneLineFailure(unread, /^ERROR: kelpwyn is not allowed to read out back\b.* the --allow-read flag\n$/, "no read of the destination");
    // Given both, it converts: what failed was the permission.
    const run = runIn({ "lead.ins": lead }, run_(["--allow-read", "--allow-write"]), [command, "lead.ins", "out", "-b"]);
    assert.deepEqual(run.files.out, leadBinary, `${run.stdout}${run.stderr}`);
  });
}

await runChecks("engines", checks);
