// Measures the npm package against its budget, in the package folder of a
// WebAssembly build:
//   the command   one whole run on examples/long_arpeggio.ins, at most 1.30
//                 times the wall time of node running an empty script: the
//                 median of the ratios of paired runs, after a warm-up, each
//                 pair in alternating order. It runs beside other work (a
//                 CI leg beside others), which moves it by a tenth from one
//                 measure to the next: a figure over budget is measured
//                 twice more and judged by the median of the three.
//   convert()     at most 0.05 ms a call on the same file, the median of
//                 batches of calls in one process
// Prints the figures and exits 1 when the budget is broken.
//
// usage: node bench/measure_node.mjs PACKAGE_DIR
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, copyFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { median, reportBudget } from "./budget.mjs";

const maxCommandRatio = 1.3;
const maxCallMs = 0.05;
const pairs = 41;
const warmUps = 5;
const batches = 21;
const callsPerBatch = 2000;

const packageDir = resolve(process.argv[2] ?? "");
const example = fileURLToPath(new URL("../examples/long_arpeggio.ins", import.meta.url));

const work = mkdtempSync(join(tmpdir(), "kelpwyn-bench-"));
try {
  writeFileSync(join(work, "empty.js"), "");
  copyFileSync(example, join(work, "arp.ins"));
  const empty = ["empty.js"];
  const command = [join(packageDir, "bin/kelpwyn.cjs"), "arp.ins", "arp.s"];
  const wallMs = (args) => {
    const start = process.hrtime.bigint();
    const run = spawnSync(process.execPath, args, { cwd: work, stdio: "ignore" });
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    if (run.status !== 0) throw new Error(`node ${args.join(" ")} exited with ${run.status}`);
    return ms;
  };
  /** The median of the pairs' ratios, and each side's median time. */
  const measureRatio = () => {
    for (let i = 0; i < warmUps; i++) wallMs(empty), wallMs(command);
    const ratios = [];
    const emptyMs = [];
    const commandMs = [];
    for (let i = 0; i < pairs; i++) {
      let e, c;
      if (i % 2 === 0) (e = wallMs(empty)), (c = wallMs(command));
      else (c = wallMs(command)), (e = wallMs(empty));
      emptyMs.push(e);
      commandMs.push(c);
      ratios.push(c / e);
    }
    return { ratio: median(ratios), emptyMs: median(emptyMs), commandMs: median(commandMs) };
  };
  const measures = [measureRatio()];
  if (measures[0].ratio > maxCommandRatio) measures.push(measureRatio(), measureRatio());
  const judgedRatio = median(measures.map((measure) => measure.ratio));
  const judged = measures.find((measure) => measure.ratio === judgedRatio);
  const ratio = judged.ratio;

  const { convert } = await import(join(packageDir, "index.js"));
  const source = new Uint8Array(readFileSync(example));
  for (let i = 0; i < callsPerBatch; i++) convert(source, "assembler");
  const perCall = [];
  for (let b = 0; b < batches; b++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < callsPerBatch; i++) convert(source, "assembler");
    perCall.push(Number(process.hrtime.bigint() - start) / 1e6 / callsPerBatch);
  }
  const callMs = median(perCall);

  console.log(`node, empty script      median ${judged.emptyMs.toFixed(1)} ms`);
  console.log(`kelpwyn command         median ${judged.commandMs.toFixed(1)} ms`);
  reportBudget("node", [
    {
      label: "command / empty script",
      value: ratio,
      max: maxCommandRatio,
      shown:
        measures.length === 1
          ? `median of ${pairs} pairs ${ratio.toFixed(3)} (budget ${maxCommandRatio})`
          : `${ratio.toFixed(3)}, the median of 3 measures (${measures.map((m) => m.ratio.toFixed(3)).join(", ")}), each the median of ${pairs} pairs (budget ${maxCommandRatio})`,
    },
    {
      label: "convert(), assembler",
      value: callMs,
      max: maxCallMs,
      shown: `median ${(callMs * 1000).toFixed(1)} us a call (budget ${maxCallMs * 1000} us)`,
    },
  ]);
} finally {
  rmSync(work, { recursive: true, force: true });
}
