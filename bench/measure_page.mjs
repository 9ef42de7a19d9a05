// Measures the page against its budget in headless Chromium:
//   load to ready   from the start of navigation to window.kelpwyn.ready
//                   settling, at most 300 ms: the median of fresh loads of
//                   the file from disk
//   convert()       at most 0.05 ms a call on examples/long_arpeggio.ins
//                   inside the page, the median of batches of calls
// Prints the figures and exits 1 when the budget is broken.
//
// usage: node bench/measure_page.mjs PAGE   (web/node_modules must hold
//        puppeteer-core: npm ci --prefix web)
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../web/test/browser.js";
import { median, reportBudget } from "./budget.mjs";

const maxReadyMs = 300;
const maxCallMs = 0.05;
const loads = 15;
const batches = 21;
const callsPerBatch = 2000;

const pageUrl = pathToFileURL(resolve(process.argv[2] ?? "")).href;
const example = [...readFileSync(fileURLToPath(new URL("../examples/long_arpeggio.ins", import.meta.url)))];

const browser = await launchBrowser();
try {
  const readyMs = [];
  // One load to warm the browser's own start-up, then fresh pages.
  for (let i = 0; i <= loads; i++) {
    const page = await browser.newPage();
    await page.goto(pageUrl, { waitUntil: "domcontentloaded" });
    const ms = await page.evaluate(() => window.kelpwyn.ready.then(() => performance.now()));
    if (i > 0) readyMs.push(ms);
    await page.close();
  }
  const page = await browser.newPage();
  await page.goto(pageUrl);
  const perCall = await page.evaluate(
    async (bytes, count, runs) => {
      await window.kelpwyn.ready;
      const source = new Uint8Array(bytes);
      for (let i = 0; i < count; i++) window.kelpwyn.convert(source, "assembler");
      const times = [];
      for (let b = 0; b < runs; b++) {
        const start = performance.now();
        for (let i = 0; i < count; i++) window.kelpwyn.convert(source, "assembler");
        times.push((performance.now() - start) / count);
      }
      return times;
    },
    example,
    callsPerBatch,
    batches,
  );
  const ready = median(readyMs);
  const callMs = median(perCall);
  reportBudget("page", [
    {
      label: "page, load to ready",
      value: ready,
      max: maxReadyMs,
      shown: `median of ${loads} loads ${ready.toFixed(1)} ms (budget ${maxReadyMs} ms)`,
    },
    {
      label: "convert() in the page",
      value: callMs,
      max: maxCallMs,
      shown: `median ${(callMs * 1000).toFixed(1)} us a call (budget ${maxCallMs * 1000} us)`,
    },
  ]);
} finally {
  await browser.close();
}
