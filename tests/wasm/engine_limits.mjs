// The limits of the system below which an engine stops before the package's
// command can speak: for each engine of tests/consumers/ (node 20, 22, 24,
// 26, Deno, Bun) and each limit (open files, processes and threads, address
// space, file size, stack), the lowest at which `lead.ins` converts, found
// by bisection with prlimit. The figures of the package README's table are
// these.
//
// usage: node tests/wasm/engine_limits.mjs measure PACKAGE
//          prints the table's rows and the machine they were measured on
//        node tests/wasm/engine_limits.mjs check PACKAGE README
//          checks the README's figures on this machine: at each the command
//          converts in most of five runs, and below it (a count one less, a
//          size an eighth less, a stack a quarter or 16 KiB less) a run
//          does not
// PACKAGE is the package's folder (an installed node_modules/kelpwyn). Runs
// as root: processes and threads are counted for an account of their own
// (uid 64999, which must run nothing else), since root's are not limited.
// The engines start threads by the cores they may use, so every run is held
// to as many cores as the README's machine had (taskset); on a machine with
// fewer, only that each figure is enough is checked, since fewer cores need
// no more. Exits 1 on any figure that does not hold.
import { spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { availableParallelism, tmpdir, totalmem, release } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const root = resolve(here, "../..");
const tools = join(root, "tests/consumers/node_modules");
const [mode, packageArgument, readmeArgument] = process.argv.slice(2);
if (!["measure", "check"].includes(mode) || !packageArgument || (mode === "check") !== Boolean(readmeArgument)) {
  console.error("usage: node tests/wasm/engine_limits.mjs measure PACKAGE | check PACKAGE README");
  process.exit(2);
}
const command = join(resolve(packageArgument), "bin", "kelpwyn.cjs");

// The engines, by the README's column names.
const ENGINES = [
  ["node 20", [join(tools, "node20/bin/node")]],
  ["node 22", [join(tools, "node22/bin/node")]],
  ["node 24", [join(tools, "node24/bin/node")]],
  ["node 26", [join(tools, "node26/bin/node")]],
  ["Deno 2.9", [join(tools, "@deno/linux-x64-glibc/deno"), "run", "-A"]],
  ["Bun 1.5", [join(tools, "@oven/bun-linux-x64/bin/bun")]],
];
const MiB = 2 ** 20;
const KiB = 2 ** 10;
// Each limit: its row's words, prlimit's option, the range searched, the
// unit that a figure is written in, the step up from a figure that did not
// convert every time, the margin added to the figure found, and the figure
// below a figure that must not convert. What a run needs of address space
// and stack moves from run to run, as the kernel lays them out (a stack's
// by some KiB): a figure is the lowest that converted in most of five runs,
// with a margin over that move, and well below it most runs must fail.
const countBelow = (n) => n - 1;
const sizeBelow = (n) => n - Math.ceil(n / 8);
const countUp = (n) => n + 1;
const sizeUp = (n) => n + Math.ceil(n / 64);
const none = () => 0;
const LIMITS = [
  { row: "open files", option: "nofile", low: 1, high: 4096, unit: 1, below: countBelow, up: countUp, margin: none },
  { row: "processes and threads", option: "nproc", low: 1, high: 1024, unit: 1, below: countBelow, up: countUp, margin: none, ownAccount: true },
  { row: "address space", option: "as", low: 16 * MiB, high: 256 * 2 ** 30, unit: MiB, below: sizeBelow, up: sizeUp, margin: (n) => Math.ceil(n / 64) },
  { row: "file size", option: "fsize", low: 0, high: 64 * MiB, unit: 1, below: sizeBelow, up: sizeUp, margin: none },
  { row: "stack", option: "stack", low: 4 * KiB, high: 512 * MiB, unit: KiB, below: (n) => n - Math.max(16, Math.ceil(n / 4)), up: (n) => n + 1, margin: () => 8 },
];
const ACCOUNT = 64999;
// A run that has not ended in this time has hung (node short of threads).
const TIMEOUT_MS = 8000;

const lead = join(root, "examples", "lead.ins");
const work = mkdtempSync(join(tmpdir(), "kelpwyn-limits-"));
chmodSync(work, 0o777);
copyFileSync(lead, join(work, "lead.ins"));
chmodSync(join(work, "lead.ins"), 0o644);
const expected = "        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00";

/** The cores that runs are held to: the README's machine's, or all of this one's. */
function coreList(cores) {
  return `0-${cores - 1}`;
}

/** Whether lead.ins converts under the engine with the limit set to value. */
function converts(launcher, limit, value, cores) {
  rmSync(join(work, "out"), { force: true });
  const limited = ["prlimit", `--${limit.option}=${value}`, "--", ...launcher, command, "lead.ins", "out"];
  // The account keeps root's reach over files (CAP_DAC_OVERRIDE), so that
  // an engine or package in a folder of root's alone is still read; only
  // CAP_SYS_RESOURCE and CAP_SYS_ADMIN lift the limit, and it has neither.
  const account = limit.ownAccount
    ? ["setpriv", `--reuid=${ACCOUNT}`, `--regid=${ACCOUNT}`, "--clear-groups", "--inh-caps=+dac_override", "--ambient-caps=+dac_override"]
    : [];
  const run = spawnSync("taskset", ["-c", coreList(cores), ...account, ...limited], {
    cwd: work,
    timeout: TIMEOUT_MS,
    killSignal: "SIGKILL",
    stdio: "ignore",
    // The account's own home, where Deno keeps its cache.
    env: limit.ownAccount ? { ...process.env, HOME: work } : process.env,
  });
  if (run.error && run.error.code !== "ETIMEDOUT") throw run.error;
  try {
    return run.status === 0 && readFileSync(join(work, "out"), "utf8") === expected;
  } catch {
    return false;
  }
}

/**
 * Whether it converts at value in most of five runs: Deno under a limit of
 * address space stops in one run of six or so, whatever the limit.
 */
function convertsMostly(launcher, limit, value, cores) {
  let yes = 0;
  let no = 0;
  while (yes < 3 && no < 3) {
    if (converts(launcher, limit, value * limit.unit, cores)) yes++;
    else no++;
  }
  return yes === 3;
}

/**
 * The lowest value in [low, high], in units, at which it converts: found by
 * bisection, then raised until it converts in most of five runs, and the
 * limit's margin added. null where even high does not.
 */
function lowest(launcher, limit, cores) {
  let low = Math.floor(limit.low / limit.unit);
  let high = Math.ceil(limit.high / limit.unit);
  if (!converts(launcher, limit, high * limit.unit, cores)) return null;
  if (convertsMostly(launcher, limit, low, cores)) return low;
  // converts(high) and not converts(low): halve the gap.
  while (high - low > 1) {
    const middle = Math.floor((low + high) / 2);
    if (converts(launcher, limit, middle * limit.unit, cores)) high = middle;
    else low = middle;
  }
  while (!convertsMostly(launcher, limit, high, cores)) high = limit.up(high);
  return high + limit.margin(high);
}

/** A figure in the README's words: a count, bytes, KiB or MiB. */
function written(limit, value) {
  if (limit.unit === MiB) return `${value} MiB`;
  if (limit.unit === KiB) return `${value} KiB`;
  return limit.option === "fsize" ? `${value} bytes` : String(value);
}

/** A README cell read back into units of the limit; null for one it cannot read. */
function readFigure(limit, cell) {
  const match = cell.match(/^(\d+)(?: (bytes|KiB|MiB))?$/);
  if (match === null) return null;
  const unitOf = { undefined: 1, bytes: 1, KiB: KiB, MiB: MiB };
  return (Number(match[1]) * unitOf[match[2]]) / limit.unit;
}

function machine() {
  const memory = Math.round(totalmem() / 2 ** 30);
  return { cores: availableParallelism(), words: `${availableParallelism()} cores, ${memory} GiB of memory, Linux ${release()}` };
}

function requireAccountIdle() {
  const busy = readdirSync("/proc").filter((entry) => /^\d+$/.test(entry)).some((pid) => {
    try {
      return statSync(`/proc/${pid}`).uid === ACCOUNT;
    } catch {
      return false;
    }
  });
  if (busy) {
    console.error(`uid ${ACCOUNT} runs processes already: its count of processes would not be the engine's alone`);
    process.exit(2);
  }
}

if (process.getuid() !== 0) {
  console.error("engine_limits.mjs runs as root: it counts processes for an account of its own");
  process.exit(2);
}
requireAccountIdle();
let failed = 0;
try {
  if (mode === "measure") {
    const { cores, words } = machine();
    console.log(`| limit (\`prlimit\` option) | ${ENGINES.map(([name]) => name).join(" | ")} |`);
    console.log(`|---|${ENGINES.map(() => "---").join("|")}|`);
    for (const limit of LIMITS) {
      const cells = ENGINES.map(([, launcher]) => {
        const value = lowest(launcher, limit, cores);
        return value === null ? "none" : written(limit, value);
      });
      console.log(`| ${limit.row} (\`--${limit.option}\`) | ${cells.join(" | ")} |`);
    }
    console.log(`\nmeasured on ${words}`);
  } else {
    const readme = readFileSync(resolve(readmeArgument), "utf8");
    const rows = readme.split("\n").filter((line) => line.startsWith("| "));
    const cellsOf = (line) => line.split("|").slice(1, -1).map((cell) => cell.trim());
    const header = cellsOf(rows.find((line) => line.startsWith("| limit ")) ?? "| |");
    // The README says its machine's cores as "measured ... (N cores".
    const stated = readme.match(/measured with `prlimit` on [^(]*\((\d+) cores/);
    if (stated === null) throw new Error("the README does not say how many cores its figures were measured with");
    const readmeCores = Number(stated[1]);
    const { cores } = machine();
    const exact = cores >= readmeCores;
    console.log(
      exact
        ? `limits: held to ${readmeCores} cores, as the README's machine`
        : `limits: this machine has ${cores} cores, fewer than the README's ${readmeCores}: only that each figure is enough is checked`,
    );
    for (const limit of LIMITS) {
      const row = rows.find((line) => line.startsWith(`| ${limit.row} `));
      for (const [name, launcher] of ENGINES) {
        const column = header.indexOf(name);
        const cell = row === undefined || column < 0 ? undefined : cellsOf(row)[column];
        const figure = cell === undefined ? null : readFigure(limit, cell);
        const label = `${name}, ${limit.row}`;
        if (figure === null) {
          failed++;
          console.log(`FAILED: ${label}: the README has no figure it can read (${cell})`);
          continue;
        }
        const useCores = exact ? readmeCores : cores;
        // Enough: it converts at the figure. The lowest: lower by the
        // limit's step below, it does not.
        const enough = convertsMostly(launcher, limit, figure, useCores);
        const lower = limit.below(figure);
        const lowestToo = !exact || lower < limit.low / limit.unit || !converts(launcher, limit, lower * limit.unit, useCores);
        if (enough && lowestToo) {
          console.log(`ok: ${label}: ${cell}`);
        } else {
          failed++;
          const why = enough ? `it converts at ${written(limit, lower)} too` : "it does not convert there";
          console.log(`FAILED: ${label}: the README says ${cell}, but ${why}`);
        }
      }
    }
    console.log(`limits: ${failed === 0 ? "every figure holds" : `${failed} figures do not hold`}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
process.exitCode = failed === 0 ? 0 : 1;
