// Measures the page against its budget in headless Chromium and Firefox:
//   load to ready    from the start of navigation to window.kelpwyn.ready
//                    settling, at most 300 ms: the median of fresh loads of
//                    the file from disk
//   1,000 files      from the pick (the input's change event, when the files
//                    are the page's) to the summary naming them all, at most
//                    1.5 s (the examples and fixtures, over and over)
//   longest task     at most 200 ms while they are taken: Chromium's long
//                    tasks from the input's change event on, and in Firefox,
//                    which has no such entries, the page's own render
//                    measures. What the browser spends setting the input's
//                    files before the change event (the driver's pick, which
//                    the page cannot shorten) is shown apart.
//   form switch      with the 1,000 files shown, the render that a change of
//                    form runs, at most 300 ms
//   a 200 MB file    what picking it adds to the browser's memory (the
//                    resident size of all its processes), at most 10 MB
//   convert()        at most 0.05 ms a call on examples/long_arpeggio.ins
//                    inside the page, the median of batches of calls
// Prints the figures and exits 1 when the budget is broken.
//
// usage: node bench/measure_page.mjs PAGE   (web/node_modules must hold
//        puppeteer-core: npm ci --prefix web)
import { closeSync, copyFileSync, ftruncateSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/browser.js";
import { instrumentFiles } from "../tests/wasm/conversions.js";
import { median, reportBudget } from "./budget.mjs";

const maxReadyMs = 300;
const maxCallMs = 0.05;
const maxSummaryMs = 1500;
const maxTaskMs = 200;
const maxSwitchMs = 300;
const maxAddedMiB = 10;
const loads = 15;
const batches = 21;
const callsPerBatch = 2000;
const manyFiles = 1000;

const pageUrl = pathToFileURL(resolve(process.argv[2] ?? "")).href;
const arpeggioPath = fileURLToPath(new URL("../examples/long_arpeggio.ins", import.meta.url));
const example = [...readFileSync(arpeggioPath)];

const work = mkdtempSync(join(tmpdir(), "kelpwyn-page-bench-"));
const files = instrumentFiles();
const many = Array.from({ length: manyFiles }, (_, i) => {
  const path = join(work, `${String(i).padStart(4, "0")}-${files[i % files.length][0]}`);
  writeFileSync(path, files[i % files.length][1]);
  return path;
});
const big = join(work, "big.ins");
copyFileSync(arpeggioPath, big);
const descriptor = openSync(big, "r+");
ftruncateSync(descriptor, 200 * 1024 * 1024);
closeSync(descriptor);

/** The resident size of a process and all its descendants, in MiB, from /proc. */
function treeMiB(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(readFileSync(`/proc/${entry}/stat`, "utf8").replace(/^.*\) /, "").split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  let kib = 0;
  const visit = (p) => {
    try {
      kib += Number(readFileSync(`/proc/${p}/status`, "utf8").match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      return;
    }
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return kib / 1024;
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

async function measure(browserName) {
  const browser = await launchBrowser({ browser: browserName });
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
    await page.evaluate(() => window.kelpwyn.ready);
    const perCall = await page.evaluate(
      (bytes, count, runs) => {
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

    // A 200 MB file, against the memory before it.
    await pause(500);
    const before = treeMiB(browser.process().pid);
    await (await page.$("#files")).uploadFile(big);
    await page.waitForFunction(() => document.querySelector("#summary-text").textContent.startsWith("1 file:"));
    await pause(500);
    const added = treeMiB(browser.process().pid) - before;

    // A thousand files.
    await page.evaluate(() => {
      performance.clearMeasures();
      window.longTasks = [];
      window.changeAt = null;
      document.getElementById("files").addEventListener("change", () => (window.changeAt ??= performance.now()), true);
      if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
        new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => [e.startTime, e.duration]))).observe({
          type: "longtask",
        });
      }
    });
    await (await page.$("#files")).uploadFile(...many);
    const summaryMs = await page.evaluate(
      (n) =>
        new Promise((resolve) => {
          const shown = () =>
            document.querySelector("#summary-text").textContent.startsWith(`${n} files:`)
              ? resolve(performance.now() - window.changeAt)
              : requestAnimationFrame(shown);
          shown();
        }),
      manyFiles,
    );
    await pause(300);
    const [taskMs, settingMs] = await page.evaluate(() => {
      // A task that began before the change event counts from it on.
      const pageParts = window.longTasks.map(([start, duration]) => start + duration - Math.max(start, window.changeAt));
      const setting = window.longTasks.filter(([start]) => start < window.changeAt).map(([start]) => window.changeAt - start);
      const renders = performance.getEntriesByName("kelpwyn-render").map((m) => m.duration);
      return [Math.max(0, ...pageParts, ...renders), Math.max(0, ...setting)];
    });
    console.log(`${browserName}: setting the input's ${manyFiles} files took the browser ${settingMs.toFixed(0)} ms before the change event`);
    await page.evaluate(() => performance.clearMeasures());
    await page.click('input[name="form"][value="hexlist"]');
    await page.waitForFunction(() => document.querySelector("#summary-text").textContent.endsWith("(hex list)"));
    const switchMs = await page.evaluate(() => Math.max(...performance.getEntriesByName("kelpwyn-render").map((m) => m.duration)));
    return { readyMs: median(readyMs), callMs: median(perCall), summaryMs, taskMs, switchMs, added };
  } finally {
    await browser.close();
  }
}

try {
  const figures = [];
  for (const browserName of ["chromium", "firefox"]) {
    const m = await measure(browserName);
    const at = `${browserName},`;
    figures.push(
      { label: `${at} load to ready`, value: m.readyMs, max: maxReadyMs, shown: `median of ${loads} loads ${m.readyMs.toFixed(1)} ms (budget ${maxReadyMs} ms)` },
      { label: `${at} ${manyFiles} files`, value: m.summaryMs, max: maxSummaryMs, shown: `summary after ${m.summaryMs.toFixed(0)} ms (budget ${maxSummaryMs} ms)` },
      { label: `${at} longest task`, value: m.taskMs, max: maxTaskMs, shown: `${m.taskMs.toFixed(1)} ms (budget ${maxTaskMs} ms)` },
      { label: `${at} form switch`, value: m.switchMs, max: maxSwitchMs, shown: `${m.switchMs.toFixed(1)} ms under ${manyFiles} files (budget ${maxSwitchMs} ms)` },
      { label: `${at} 200 MB file`, value: m.added, max: maxAddedMiB, shown: `adds ${m.added.toFixed(1)} MiB (budget ${maxAddedMiB} MiB)` },
      { label: `${at} convert()`, value: m.callMs, max: maxCallMs, shown: `median ${(m.callMs * 1000).toFixed(1)} us a call (budget ${maxCallMs * 1000} us)` },
    );
  }
  reportBudget("page", figures);
} finally {
  rmSync(work, { recursive: true, force: true });
}
