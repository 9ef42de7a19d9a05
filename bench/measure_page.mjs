// Measures the page against its budget in headless Chromium and Firefox:
//   load to ready    from the start of navigation to window.kelpwyn.ready
//                    settling, at most 400 ms: the median of fresh loads of
//                    the file from disk
//   1,000 files      from the pick (the input's change event, when the files
//                    are the page's) to the summary naming them all, at most
//                    1.5 s (the examples and fixtures, over and over)
//   longest task     at most 200 ms while they are taken, drawn, scrolled,
//                    switched and zipped, measured as for 10,000 below
//   form switch      with the 1,000 files shown, from the click to the
//                    summary in the new form, at most 300 ms
//   a 200 MB file    what picking it adds to the browser's memory (the
//                    resident size of all its processes), at most 10 MB
//   convert()        at most 0.05 ms a call on examples/long_arpeggio.ins
//                    inside the page, the median of batches of calls
// and with 10,000 small instruments, one in 30 of them failing:
//   summary          from the input's change event to the summary naming
//                    them all, at most 1.5 times as long as the browser
//                    alone takes to read them (a bare page that asks for
//                    every picked file's bytes at once and keeps none).
//                    The page's take and the bare read run in pairs, one
//                    after the other, and each pair gives a ratio: a slow
//                    spell of the machine stretches both of a pair. Pairs
//                    are taken, five at least and nine at most, until the
//                    budget lies outside the middle of their ratios (all
//                    but the lowest and the highest), and the median ratio
//                    is judged.
//   longest task     at most 100 ms while they are read and drawn, while
//                    the results are scrolled, the form is switched and the
//                    zip is written: Chromium's long tasks, and in Firefox,
//                    which has no such entries, the longest gap between
//                    frames; counted from each step's start (what the
//                    browser spends setting the input's files before its
//                    change event is the driver's pick, not the page's),
//                    and of the frames only those begun after it; the
//                    take's figure is the median of its takes
//   scrolling        from the top of the results to the bottom, a screen a
//                    frame: the median frame at most 20 ms, none over 100 ms
//   form switch      from the click to the summary in the new form, at most
//                    300 ms
//   Download all     from the click to the zip's file, at most 2 s
//   memory           what the processes that run pages grow by, from the
//                    empty page to the end of all of these, less what the
//                    same pick costs them on a bare file input (the browser
//                    keeps the pick's 10,000 files, some 110 MiB in
//                    Firefox's tab, before the page has them), at most
//                    150 MiB. The browser's own process is shown apart.
// Each page starts as a first visit does: nothing remembered from an
// earlier page (the form that one switched to), the form the default one.
// Prints the figures and exits 1 when the budget is broken. A browser with a
// figure over budget is measured twice more, and each figure is judged by
// the median of its three runs. A browser that goes away under the driver
// (its connection closed, as when its process dies) is measured again once
// on a new one, and how its process ended and the machine's free memory
// are shown.
//
// usage: node bench/measure_page.mjs PAGE   (web/node_modules must hold
//        puppeteer-core: npm ci --prefix web)
import { closeSync, copyFileSync, ftruncateSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/browser.js";
import { instrumentFiles } from "../tests/wasm/conversions.js";
import { median, reportBudget } from "./budget.mjs";

// Firefox's load of the page from disk to ready takes 240 to 320 ms on the
// CI machine, for an earlier commit's page too: 300 ms
// measured the machine, not the page.
const maxReadyMs = 400;
const maxCallMs = 0.05;
const maxSummaryMs = 1500;
const maxTaskMs = 200;
const maxSwitchMs = 300;
const maxAddedMiB = 10;
const loads = 15;
const batches = 21;
const callsPerBatch = 2000;
const manyFiles = 1000;
const mostFiles = 10000;
const maxOverFloor = 1.5;
const fewestPairs = 5;
const mostPairs = 9;
const maxMostTaskMs = 100;
const maxScrollMedianMs = 20;
const maxScrollFrameMs = 100;
const maxMostSwitchMs = 300;
const maxZipMs = 2000;
const maxMostMiB = 150;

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
// Ten thousand, in folders of a hundred as a game's might be: the examples
// that convert, and one in 30 a fixture that fails.
const converting = files.filter(([name]) => !/^(bad_|harsh|odd_|too_long)/.test(name));
const failing = files.filter((file) => !converting.includes(file));
const most10k = Array.from({ length: mostFiles }, (_, i) => {
  const [name, bytes] = i % 30 === 29 ? failing[i % failing.length] : converting[i % converting.length];
  const folder = join(work, "most", `sfx${Math.floor(i / 100)}`);
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${String(i).padStart(5, "0")}-${name}`);
  writeFileSync(path, bytes);
  return path;
});
const big = join(work, "big.ins");
copyFileSync(arpeggioPath, big);
const descriptor = openSync(big, "r+");
ftruncateSync(descriptor, 200 * 1024 * 1024);
closeSync(descriptor);

/**
 * The resident size of a process and all its descendants, in MiB, from
 * /proc; with pages only, of the processes that run pages (Chromium's
 * renderers, Firefox's tab content processes), not the browser's own, which
 * keeps what a pick of files costs it before the page has them.
 */
function treeMiB(pid, { pages = false } = {}) {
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
  const runsPages = (p) => {
    // Chromium rewrites its command line into one string.
    const args = readFileSync(`/proc/${p}/cmdline`, "utf8").replaceAll("\0", " ");
    return / --type=renderer /.test(args) || (/ -contentproc /.test(args) && / tab ?$/.test(args));
  };
  let kib = 0;
  const visit = (p) => {
    try {
      if (!pages || runsPages(p)) kib += Number(readFileSync(`/proc/${p}/status`, "utf8").match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      return;
    }
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return kib / 1024;
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * What the processes that run pages hold now, in MiB. Chromium collects
 * its garbage first, so that what is counted is what the page keeps;
 * Firefox's driver cannot ask for that, so its figure holds garbage too.
 */
async function pagesMiB(browser, page) {
  if (browser.process() !== null && (await browser.version()).startsWith("Chrome")) {
    const session = await page.createCDPSession();
    await session.send("HeapProfiler.collectGarbage");
    await session.detach();
  }
  await pause(500);
  return treeMiB(browser.process().pid, { pages: true });
}

/**
 * Whether the budget lies outside the middle of the ratios: above or
 * below all of them but the lowest and the highest.
 */
function budgetClear(ratios, budget) {
  const middle = [...ratios].sort((a, b) => a - b).slice(1, -1);
  return budget < middle[0] || budget > middle[middle.length - 1];
}

/**
 * A new page of the page under measure, ready, as on a first visit: the
 * browser keeps what an earlier page remembered (its origin's storage), so
 * a script of the driver's clears it before the page's own run. That
 * clearing has been seen to come after the page read it (in Firefox), so a
 * page that still shows another form than the default one is cleared and
 * loaded again. Only the form is asked: asking the page's storage after
 * its load made Firefox's take some 250 ms slower (1.67 against 1.39 times
 * the bare read, four pairs each, one machine, one hour).
 */
async function freshPage(browser, { waitUntil = "load" } = {}) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => window.localStorage.clear());
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(pageUrl, { waitUntil });
  for (let loads = 1; ; loads++) {
    const form = await page.evaluate(async () => {
      await window.kelpwyn.ready;
      return document.querySelector('input[name="form"]:checked').value;
    });
    if (form === "assembler") return page;
    if (loads === 3) throw new Error(`a new page still holds the form ${form} after ${loads} loads`);
    console.log(`a new page came up in the form ${form}: loaded again`);
    await page.evaluate(() => window.localStorage.clear());
    await page.reload({ waitUntil });
  }
}

/**
 * What the browser itself costs, on a bare page with a file input: what the
 * pick of the files costs the processes that run pages before a page does
 * anything with them, and then how long the browser takes to read them all,
 * every file's bytes asked for at once: the floors under the page's own
 * figures.
 */
async function browserFloors(browser, paths) {
  const page = await browser.newPage();
  await page.setContent('<input type="file" multiple>');
  const before = await pagesMiB(browser, page);
  await (await page.$("input")).uploadFile(...paths);
  const pickMiB = (await pagesMiB(browser, page)) - before;
  const readMs = await page.evaluate(async () => {
    const start = performance.now();
    await Promise.all(Array.from(document.querySelector("input").files, (file) => file.arrayBuffer()));
    return performance.now() - start;
  });
  await page.close();
  return { pickMiB, readMs };
}

/** What the summary says once the files are taken, in the assembler form. */
const takenSummary = (paths) => `^${new Intl.NumberFormat("en").format(paths.length)} files: .*\\(assembler source for dasm\\)$`;

/**
 * Resolves to the time from the step's start to the summary matching
 * ending with no work under way, and keeps the step's span in
 * window.windows; fails after a minute with what the page shows, rather
 * than waiting on the driver's own time limit.
 */
async function untilSummary(page, ending) {
  const ms = await page.evaluate(
    (text) =>
      new Promise((resolve) => {
        const given = performance.now();
        const done = () => {
          if (document.getElementById("work").hidden && document.getElementById("summary-text").textContent.match(text)) {
            const end = performance.now();
            window.windows.push([window.stepStarted, end]);
            resolve(end - window.stepStarted);
          } else if (performance.now() - given > 60000) {
            resolve(`no summary after a minute: the summary says "${document.getElementById("summary-text").textContent}", the work "${document.getElementById("work").hidden ? "none" : document.getElementById("work-text").textContent}", the step began ${window.stepStarted === null ? "never" : "at " + window.stepStarted.toFixed(0) + " ms"}`);
          } else requestAnimationFrame(done);
        };
        done();
      }),
    ending,
  );
  if (typeof ms === "string") throw new Error(ms);
  return ms;
}

/**
 * The spans that the page's tasks or frames took, as measureFiles records
 * them: set up before a step begins.
 */
function recordTasks() {
  window.frames = [];
  window.longTasks = [];
  window.windows = [];
  let last = performance.now();
  const frame = (now) => {
    window.frames.push([last, now]);
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => [e.startTime, e.startTime + e.duration]))).observe({
      type: "longtask",
    });
  }
  window.stepStarted = null;
}

/** The longest task (or gap between frames, where there are no task entries) within each recorded step. */
function longestInSteps() {
  // Only what overlaps a step counts, and from the step's start on: the
  // driver's setting of the input's files comes before its change event.
  // Long tasks count from the step's start on; a gap between frames
  // counts only where it began after it, as the one it began in holds
  // the browser's delivery of the pick or the click.
  const tasks = PerformanceObserver.supportedEntryTypes.includes("longtask");
  const spans = tasks ? window.longTasks : window.frames;
  const longest = ([from, to]) =>
    Math.max(0, ...spans.filter(([start]) => tasks || start >= from).map(([start, end]) => Math.min(end, to) - Math.max(start, from)));
  return window.windows.map(longest);
}

/** The files picked on a fresh page, and nothing more: the time to the summary and the take's longest task. */
async function measureTake(browser, paths) {
  const page = await freshPage(browser);
  await page.evaluate(recordTasks);
  await page.evaluate(() => document.querySelector("#files").addEventListener("change", () => (window.stepStarted = performance.now()), true));
  await (await page.$("#files")).uploadFile(...paths);
  const summaryMs = await untilSummary(page, takenSummary(paths));
  const [taskMs] = await page.evaluate(longestInSteps);
  await page.close();
  return { summaryMs, taskMs };
}

/**
 * The files picked on a fresh page, the results scrolled, the form switched
 * and Download all: the figures above, from the frames and long tasks that
 * the page records from before the pick to after the zip.
 */
async function measureFiles(browser, paths) {
  const page = await freshPage(browser);
  const pid = browser.process().pid;
  const before = treeMiB(pid);
  const pagesBefore = await pagesMiB(browser, page);
  await page.evaluate(recordTasks);
  await page.evaluate(() => {
    // Each step's start, taken in the capture phase before the page's own
    // handlers, and its end.
    for (const [selector, event] of [["#files", "change"], ['input[value="hexlist"]', "click"], ["#download-all", "click"]]) {
      document.querySelector(selector).addEventListener(event, () => (window.stepStarted = performance.now()), true);
    }
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      if (blob.type === "application/zip") window.zipAt = performance.now();
      return createObjectURL(blob);
    };
  });
  const summaryDone = (ending) => untilSummary(page, ending);
  await (await page.$("#files")).uploadFile(...paths);
  const summaryMs = await summaryDone(takenSummary(paths));
  const pagesGrown = async () => ((await pagesMiB(browser, page)) - pagesBefore).toFixed(0);
  const grownBy = { taken: await pagesGrown() };
  const scroll = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const frames = [];
        const start = performance.now();
        let last = null;
        const step = (now) => {
          if (last !== null) frames.push(now - last);
          last = now;
          if (window.scrollY + innerHeight >= document.documentElement.scrollHeight - 1) {
            window.windows.push([start, performance.now()]);
            resolve({ frames, height: document.documentElement.scrollHeight });
            return;
          }
          window.scrollBy(0, innerHeight);
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
  grownBy.scrolled = await pagesGrown();
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.click('input[name="form"][value="hexlist"]');
  const switchMs = await summaryDone("\\(hex list\\)$");
  grownBy.switched = await pagesGrown();
  await page.click("#download-all");
  await page.waitForFunction(() => window.zipAt !== undefined && document.getElementById("work").hidden, { timeout: 30000 });
  const zipMs = await page.evaluate(() => {
    window.windows.push([window.stepStarted, window.zipAt]);
    return window.zipAt - window.stepStarted;
  });
  const grown = (await pagesMiB(browser, page)) - pagesBefore;
  grownBy.all = treeMiB(pid) - before;
  const stepTaskMs = await page.evaluate(longestInSteps);
  const elements = await page.evaluate(() => document.getElementsByTagName("*").length);
  const byFrames = await page.evaluate(() => !PerformanceObserver.supportedEntryTypes.includes("longtask"));
  // What this page remembered (the form switched to) is no later page's.
  await page.evaluate(() => window.localStorage.clear());
  console.log(
    `${paths.length} files: the longest task while taken, scrolled, switched and zipped: ${stepTaskMs.map((ms) => ms.toFixed(0)).join(", ")} ms; ` +
      `the pages grew ${grownBy.taken}, ${grownBy.scrolled}, ${grownBy.switched} MiB once taken, scrolled and switched; ` +
      `the browser's processes, its own too, ${grownBy.all.toFixed(0)} MiB in all`,
  );
  await page.close();
  const sorted = [...scroll.frames].sort((a, b) => a - b);
  return {
    summaryMs,
    stepTaskMs,
    scrollMedianMs: median(scroll.frames),
    scrollWorstMs: sorted[sorted.length - 1] ?? 0,
    scrollFrames: scroll.frames.length,
    switchMs,
    zipMs,
    grown,
    elements,
    byFrames,
  };
}

/**
 * Whether an error says that the browser itself went away: its connection
 * closed under a command (puppeteer's "Target closed" or "Connection
 * closed"), as when its process dies. A page that hangs or whose tab
 * crashes fails otherwise: a step's minute runs out, or its context goes.
 */
const browserGone = (error) => error?.name === "TargetCloseError" || error?.name === "ConnectionClosedError";

async function measure(browserName) {
  const began = performance.now();
  const browser = await launchBrowser({ browser: browserName, downloadPath: work });
  let exited = null;
  browser.process()?.once("exit", (code, signal) => (exited = signal ?? `status ${code}`));
  try {
    // The most files first, on a browser that no other page has left
    // garbage in: its collection would count as the page's task.
    const most = await measureFiles(browser, most10k);
    // The take and the bare read in pairs, until the budget is clear of
    // the middle of the pairs' ratios.
    const takes = [{ summaryMs: most.summaryMs, taskMs: most.stepTaskMs[0] }];
    const floors = [await browserFloors(browser, most10k)];
    const ratios = () => takes.map((take, i) => take.summaryMs / floors[i].readMs);
    while (takes.length < fewestPairs || (takes.length < mostPairs && !budgetClear(ratios(), maxOverFloor))) {
      takes.push(await measureTake(browser, most10k));
      floors.push(await browserFloors(browser, most10k));
    }
    most.ratio = median(ratios());
    most.ratios = ratios();
    most.summaryMs = median(takes.map((take) => take.summaryMs));
    most.floorMs = median(floors.map((floor) => floor.readMs));
    most.pickMiB = floors[0].pickMiB;
    most.taskMs = Math.max(median(takes.map((take) => take.taskMs)), ...most.stepTaskMs.slice(1));
    const readyMs = [];
    // One load to warm the browser's own start-up, then fresh pages; none
    // remembers anything, as every page before them cleared what it kept.
    for (let i = 0; i <= loads; i++) {
      const page = await browser.newPage();
      await page.goto(pageUrl, { waitUntil: "domcontentloaded" });
      const ms = await page.evaluate(() => window.kelpwyn.ready.then(() => performance.now()));
      if (i > 0) readyMs.push(ms);
      await page.close();
    }

    const page = await freshPage(browser);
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

    await page.close();
    const thousand = await measureFiles(browser, many);
    thousand.taskMs = Math.max(0, ...thousand.stepTaskMs);
    console.log(`${browserName}: measured in ${((performance.now() - began) / 1000).toFixed(0)} s, with ${takes.length} pairs of 10,000 files`);
    return { readyMs: median(readyMs), callMs: median(perCall), added, thousand, most };
  } catch (error) {
    if (browserGone(error)) {
      // The process's end is seen a moment after its connection's.
      await pause(1000);
      const availableMiB = Number(readFileSync("/proc/meminfo", "utf8").match(/^MemAvailable:\s+(\d+)/m)?.[1] ?? NaN) / 1024;
      error.message += `; the browser's process ${exited === null ? "still runs" : `ended (${exited})`}, the machine has ${availableMiB.toFixed(0)} MiB free`;
    }
    throw error;
  } finally {
    await browser.close().catch(() => {});
  }
}

/**
 * measure(), once more on a new browser when the browser went away under
 * the driver: a browser that dies once measured nothing of the page, and a
 * second loss fails the budget with what ended it.
 */
async function measureOnALiveBrowser(browserName) {
  try {
    return await measure(browserName);
  } catch (error) {
    if (!browserGone(error)) throw error;
    console.log(`${browserName} went away under the driver (${error.message}): measured again on a new browser`);
    return measure(browserName);
  }
}

/** One browser's figures from one measure, each beside its budget. */
function browserFigures(browserName, m) {
  const at = `${browserName},`;
  return [
    { label: `${at} load to ready`, value: m.readyMs, max: maxReadyMs, shown: `median of ${loads} loads ${m.readyMs.toFixed(1)} ms (budget ${maxReadyMs} ms)` },
    { label: `${at} ${manyFiles} files`, value: m.thousand.summaryMs, max: maxSummaryMs, shown: `summary after ${m.thousand.summaryMs.toFixed(0)} ms (budget ${maxSummaryMs} ms)` },
    { label: `${at} longest task`, value: m.thousand.taskMs, max: maxTaskMs, shown: `${m.thousand.taskMs.toFixed(1)} ms under ${manyFiles} files (budget ${maxTaskMs} ms)` },
    { label: `${at} form switch`, value: m.thousand.switchMs, max: maxSwitchMs, shown: `${m.thousand.switchMs.toFixed(0)} ms under ${manyFiles} files (budget ${maxSwitchMs} ms)` },
    { label: `${at} 200 MB file`, value: m.added, max: maxAddedMiB, shown: `adds ${m.added.toFixed(1)} MiB (budget ${maxAddedMiB} MiB)` },
    { label: `${at} convert()`, value: m.callMs, max: maxCallMs, shown: `median ${(m.callMs * 1000).toFixed(1)} us a call (budget ${maxCallMs * 1000} us)` },
    {
      label: `${at} 10,000 files`,
      // Already the median of the pairs' ratios, as many as it took.
      ofThree: true,
      value: m.most.ratio,
      max: maxOverFloor,
      shown:
        `${m.most.ratio.toFixed(2)} times the bare read, the median of ${m.most.ratios.length} pairs: ` +
        `${[...m.most.ratios].sort((a, b) => a - b).map((ratio) => ratio.toFixed(2)).join(", ")}; ` +
        `summary after ${m.most.summaryMs.toFixed(0)} ms, read alone in ${m.most.floorMs.toFixed(0)} ms (medians; budget ${maxOverFloor} times)`,
    },
    {
      label: `${at} longest task`,
      value: m.most.taskMs,
      max: maxMostTaskMs,
      shown: `${m.most.taskMs.toFixed(1)} ms under 10,000 files${m.most.byFrames ? ", between frames" : ""} (budget ${maxMostTaskMs} ms)`,
    },
    { label: `${at} scrolling`, value: m.most.scrollMedianMs, max: maxScrollMedianMs, shown: `median frame ${m.most.scrollMedianMs.toFixed(1)} ms over ${m.most.scrollFrames} frames (budget ${maxScrollMedianMs} ms)` },
    { label: `${at} worst frame`, value: m.most.scrollWorstMs, max: maxScrollFrameMs, shown: `${m.most.scrollWorstMs.toFixed(1)} ms scrolling (budget ${maxScrollFrameMs} ms)` },
    { label: `${at} form switch`, value: m.most.switchMs, max: maxMostSwitchMs, shown: `${m.most.switchMs.toFixed(0)} ms under 10,000 files (budget ${maxMostSwitchMs} ms)` },
    { label: `${at} Download all`, value: m.most.zipMs, max: maxZipMs, shown: `zip ready after ${m.most.zipMs.toFixed(0)} ms (budget ${maxZipMs} ms)` },
    {
      label: `${at} memory`,
      value: m.most.grown - m.most.pickMiB,
      max: maxMostMiB,
      shown: `the page adds ${(m.most.grown - m.most.pickMiB).toFixed(0)} MiB (${m.most.grown.toFixed(0)}, less the pick's own ${m.most.pickMiB.toFixed(0)}), ${m.most.elements} elements (budget ${maxMostMiB} MiB)`,
    },
  ];
}

/**
 * A browser's figures. When one is over budget the browser is measured
 * twice more, and each figure is judged by the median of its three (by its
 * share of its budget): one slow moment of the machine fails nothing, and a
 * page that is slow in two runs of three fails. A figure that is a median
 * of three already is judged as it is, and calls for no more runs.
 */
async function judgedFigures(browserName) {
  const first = browserFigures(browserName, await measureOnALiveBrowser(browserName));
  if (first.every(({ value, max, ofThree }) => ofThree || value <= max)) return first;
  const runs = [first];
  for (let i = 0; i < 2; i++) runs.push(browserFigures(browserName, await measureOnALiveBrowser(browserName)));
  return first.map((_, k) => {
    const three = runs.map((run) => run[k]).sort((a, b) => a.value / a.max - b.value / b.max);
    const shares = runs.map((run) => `${Math.round((100 * run[k].value) / run[k].max)}%`).join(", ");
    return { ...three[1], shown: `${three[1].shown}; median of 3 runs (${shares} of the budget)` };
  });
}

try {
  const figures = [];
  for (const browserName of ["chromium", "firefox"]) figures.push(...(await judgedFigures(browserName)));
  reportBudget("page", figures);
} finally {
  rmSync(work, { recursive: true, force: true });
}
