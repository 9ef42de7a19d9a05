// The assembler form, proven by the assemblers themselves: for every example,
// every fixture that converts and random instruments, each assembler of
// assemblers.txt assembles the converter's output for its syntax, included
// from its wrapper, and must give exactly the binary form's bytes. Every
// --syntax name that the converter takes is proven by one line of the list,
// none twice, and the list names none that it does not take. (The
// harnesses' self-test has a case of each promise.)
//
// The converter is one of:
//   KELPWYN_COMMAND=EXE   a kelpwyn executable (KELPWYN_LAUNCHER: words to
//                         start it with, such as "node")
//   KELPWYN_PACKAGE=DIR   the npm package's convert()
// KELPWYN_RANDOM: how many random instruments (300 by default). An assembler
// that is not installed is skipped, and fails the run where CI is set.
// KELPWYN_ASSEMBLERS: another list than assemblers.txt (the harnesses'
// self-test gives lists that are wrong).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { commandSyntaxes, instrumentFiles, nativeConversion, randomInstrument } from "../wasm/conversions.js";

const here = fileURLToPath(new URL(".", import.meta.url));

/** assemblers.txt: [{ name, package, syntaxes, command }]. */
function assemblers() {
  return readFileSync(process.env.KELPWYN_ASSEMBLERS ?? join(here, "assemblers.txt"), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => {
      const [name, debianPackage, syntaxes, ...command] = line.trim().split(/\s+/);
      return { name, debianPackage, syntaxes: syntaxes.split(","), command: command.join(" ") };
    });
}

/** The converter under test, and the --syntax names that it takes. */
async function converter() {
  if (process.env.KELPWYN_PACKAGE) {
    const { convert, syntaxes } = await import(join(process.env.KELPWYN_PACKAGE, "index.js"));
    return { label: "convert()", syntaxes, convert: (bytes, form, syntax) => convert(bytes, form, { syntax }) };
  }
  if (process.env.KELPWYN_COMMAND) {
    const exe = [...(process.env.KELPWYN_LAUNCHER ?? "").split(/\s+/).filter(Boolean), process.env.KELPWYN_COMMAND];
    return {
      label: exe.join(" "),
      syntaxes: commandSyntaxes(exe),
      convert: (bytes, form, syntax) => nativeConversion(exe, bytes, form, syntax),
    };
  }
  throw new Error("set KELPWYN_COMMAND or KELPWYN_PACKAGE (ctest sets one)");
}

function installed(command) {
  return spawnSync("sh", ["-c", `command -v ${command.split(" ")[0]}`]).status === 0;
}

const { label, syntaxes, convert } = await converter();
const randomCount = Number(process.env.KELPWYN_RANDOM ?? 300);
const inputs = [
  ...instrumentFiles(),
  ...Array.from({ length: randomCount }, (_, i) => [`random instrument ${i + 1}`, randomInstrument(i + 1)]),
]
  .map(([name, bytes]) => ({ name, bytes, binary: convert(bytes, "binary") }))
  .filter((input) => input.binary.status === 0);

for (const assembler of assemblers()) {
  const missing = !installed(assembler.command);
  const skip = missing && !process.env.CI ? `${assembler.name} is not installed (Debian: ${assembler.debianPackage})` : false;
  test(`${assembler.name} assembles ${assembler.syntaxes.join(" and ")} output of ${label} into the binary form`, { skip }, () => {
    assert.ok(!missing, `${assembler.name} is not installed (Debian: ${assembler.debianPackage})`);
    const work = mkdtempSync(join(tmpdir(), `kelpwyn-${assembler.name}-`));
    try {
      copyFileSync(join(here, `${assembler.name}.s`), join(work, `${assembler.name}.s`));
      for (const syntax of assembler.syntaxes) {
        for (const { name, bytes, binary } of inputs) {
          const where = `${name}, --syntax=${syntax}`;
          const source = convert(bytes, "assembler", syntax);
          assert.equal(source.status, 0, where);
          writeFileSync(join(work, "effect.s"), source.output);
          rmSync(join(work, "effect.bin"), { force: true });
          const run = spawnSync("sh", ["-c", assembler.command], { cwd: work, encoding: "latin1" });
          assert.equal(run.status, 0, `${where}: ${assembler.name} said ${run.stdout}${run.stderr}`);
          assert.ok(existsSync(join(work, "effect.bin")), `${where}: nothing assembled`);
          assert.deepEqual(new Uint8Array(readFileSync(join(work, "effect.bin"))), binary.output, where);
        }
      }
      console.log(`${assembler.name}: ${inputs.length * assembler.syntaxes.length} files assembled`);
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });
}

test(`every syntax that ${label} takes is proven by an assembler, and no other`, () => {
  const proven = assemblers().flatMap((assembler) => assembler.syntaxes);
  for (const syntax of syntaxes) assert.ok(proven.includes(syntax), `no line of assemblers.txt proves --syntax=${syntax}`);
  for (const syntax of proven) assert.ok(syntaxes.includes(syntax), `assemblers.txt names ${syntax}, which ${label} does not take`);
  assert.equal(new Set(proven).size, proven.length, "a syntax proven twice");
  // About a third of the random instruments convert; the rest have a flaw.
  assert.ok(inputs.length >= 4 + randomCount / 4, `only ${inputs.length} inputs convert`);
});
