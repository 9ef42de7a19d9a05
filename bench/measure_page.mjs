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
//                    summary in the new form, at most 300 ms: the median of
//                    five switches, to the hex list and back in turn
//   a 200 MB file    what picking it adds to the browser's memory (the
//                    resident size of all its processes) more than a file
//                    of its first bytes alone adds, at most 10 MB, each the
//                    median of three picks, the two in turn on one page: a
//                    page that reads the whole file is far over. A page's
//                    first pick costs Chromium 8 to 10 MB of its own, which
//                    a budget on one pick took for the page's.
//   convert()        at most 0.05 ms a call on examples/long_arpeggio.ins
//                    inside the page, the median of batches of calls
// and with 10,000 small instruments, one in 30 of them failing, taken in
// five pairs: the page's take, then a bare page's read of the same files (a
// page that asks for every picked file's bytes at once and keeps none). For
// each take, the files are picked into an input of the driver's, and once
// the browser is done with the pick (its processes idle) they are handed to
// the page's own input and its change event sent: the pick is the driver's.
// The bare page is one, its files picked once and read again for each pair.
//   own time         what the page's own work costs, apart from the
//                    browser's read: in Chromium, its profiler's samples
//                    whose stack holds the page's code, times their
//                    interval (a thread that waits for a core takes none),
//                    the median of the takes, at most 1,500 ms; in Firefox,
//                    whose driver has no profiler, the CPU time of the
//                    page's thread (from /proc) from the change event to
//                    the summary, less what the bare page's thread spends
//                    on the read, each the median of its five, at most
//                    900 ms. The page's work and the read share the cores,
//                    so the time to the summary holds how many the machine
//                    has; these hold the page's work alone.
//   summary          from the change event to the summary naming them all,
//                    the median of the pairs' ratios to the bare read: at
//                    most 2.5 times. The page's work and the read fill 2
//                    cores (Firefox: some 1.1 s of CPU on the page's thread
//                    beside 1.2 s that the read costs, and the page cannot
//                    draw the summary before the last file is read), so
//                    this is some 1.3 to 1.7 there, and 1.2 to 1.3 on 15;
//                    a page that waits between reads is over it.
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
//   form switch      as for 1,000, at most 300 ms (one switch of Chromium's
//                    took 220 to 290 ms on 2 cores, too near the budget to
//                    judge one alone)
//   Download all     from the click to the zip's file, at most 2 s
//   memory           what the processes that run pages grow by, from the
//                    empty page to the end of all of these, less what the
//                    same pick costs them on a bare file input (the browser
//                    keeps the pick's 10,000 files, some 110 MiB in
//                    Firefox's tab, before the page has them), at most
//                    150 MiB. The browser's own process is shown apart.
// Each page starts as a first visit does: nothing remembered from an
// earlier page (the form that one switched to), the form the default one.
// Prints the figures and exits 1 when the budget is broken (bench/budget.mjs
// judges them). A browser with a figure over budget is measured twice more,
// and each figure is judged by the median of its three runs. A browser that goes away under the driver
// (its connection closed, as when its process dies) is measured again once
// on a new one, and how its process ended and the machine's free memory
// are shown; so is one that leaves a command of the driver's unanswered
// for 90 s (Chromium did, in 2 runs of some 25 on 2 cores, at different
// commits of the page), where the page's own steps time out in a minute.
//
// usage: node bench/measure_page.mjs PAGE [BROWSER...]   (chromium and
//        firefox unless named; web/node_modules must hold puppeteer-core:
//        npm ci --prefix web)
import { closeSync, copyFileSync, ftruncateSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/browser.js";
import { instrumentFiles } from "../tests/wasm/conversions.js";
import { judgeRuns, median, reportBudget } from "./budget.mjs";

// Firefox's load of the page from disk to ready takes 240 to 320 ms on the
// CI machine, for an earlier commit's page too: 300 ms
// measured the machine, not the page.
const maxReadyMs = 400;
const maxCallMs = 0.05;
const maxSummaryMs = 1500;
const maxTaskMs = 200;
const maxSwitchMs = 300;
const maxAddedMiB = 10;
const memoryPicks = 3;
const loads = 15;
const batches = 21;
const callsPerBatch = 2000;
const manyFiles = 1000;
const mostFiles = 10000;
const maxOverFloor = 2.5;
const pairs = 5;
// The page's own time with 10,000 files, in ms. On 2 cores the page's
// medians were 1,095 to 1,268 in Chromium and 470 to 770 in Firefox, and
// with 50 ms more work for every 1,000 files (bench/slowed_page.mjs) 1,445
// to 1,580 and 1,070 to 1,210. Chromium's profiler takes more samples when
// no thread waits for a core: 1,264 to 1,343 on 7 or 15 cores, and 1,664
// slowed.
const maxOwnMs = { chromium: 1500, firefox: 900 };
// Chromium's profiler's interval, in microseconds.
const sampleUs = 500;
const maxMostTaskMs = 100;
const maxScrollMedianMs = 20;
const maxScrollFrameMs = 100;
const maxMostSwitchMs = 300;
// Form switches measured, the median judged: odd, so that the last is to the hex list.
const switchings = 5;
const maxZipMs = 2000;
const maxMostMiB = 150;

const pageUrl = pathToFileURL(resolve(process.argv[2] ?? "")).href;
const browserNames = process.argv.length > 3 ? process.argv.slice(3) : ["chromium", "firefox"];
for (const name of browserNames) {
  if (!(name in maxOwnMs)) {
    console.error(`no such browser: ${name} (chromium or firefox)`);
    process.exit(2);
  }
}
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

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * A process and all its descendants, from /proc, each with whether it runs
 * pages (Chromium's renderers, Firefox's tab content processes) rather than
 * being the browser's own or a helper of it.
 */
function processTree(pid) {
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
  const tree = [];
  const visit = (p) => {
    try {
      // Chromium rewrites its command line into one string.
      const args = readFileSync(`/proc/${p}/cmdline`, "utf8").replaceAll("\0", " ");
      tree.push({ pid: p, runsPages: / --type=renderer /.test(args) || (/ -contentproc /.test(args) && / tab ?$/.test(args)) });
    } catch {
      return;
    }
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return tree;
}

/**
 * The resident size of a process and all its descendants, in MiB; with
 * pages only, of the processes that run pages, not the browser's own, which
 * keeps what a pick of files costs it before the page has them.
 */
function treeMiB(pid, { pages = false } = {}) {
  let kib = 0;
  for (const { pid: p, runsPages } of processTree(pid)) {
    try {
      if (!pages || runsPages) kib += Number(readFileSync(`/proc/${p}/status`, "utf8").match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

const ticksPerSecond = 100;
// utime and stime of /proc/PID/stat or /proc/PID/task/TID/stat, in ms.
const cpuMs = (stat) => {
  const fields = stat.replace(/^.*\) /, "").split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / ticksPerSecond;
};

/**
 * The CPU time so far of the main thread (the one that runs scripts) of
 * each process that runs pages, in ms by process id.
 */
function pageThreadsMs(pid) {
  const spent = new Map();
  for (const { pid: p, runsPages } of processTree(pid)) {
    try {
      if (runsPages) spent.set(p, cpuMs(readFileSync(`/proc/${p}/task/${p}/stat`, "utf8")));
    } catch {
      // gone meanwhile
    }
  }
  return spent;
}

/** What the page threads spent between two pageThreadsMs(), a new process's all of its time. */
function pageThreadsSpent(before, after) {
  let ms = 0;
  for (const [p, now] of after) ms += now - (before.get(p) ?? 0);
  return ms;
}

/**
 * Resolves once the browser's processes are idle (under 10 ms of CPU in
 * all in a tenth of a second, twice running), or after 5 s.
 */
async function untilIdle(pid) {
  const treeMs = () => processTree(pid).reduce((sum, { pid: p }) => {
    try {
      return sum + cpuMs(readFileSync(`/proc/${p}/stat`, "utf8"));
    } catch {
      return sum;
    }
  }, 0);
  let last = treeMs();
  for (let quiet = 0, tries = 0; quiet < 2 && tries < 50; tries++) {
    await pause(100);
    const now = treeMs();
    quiet = now - last < 10 ? quiet + 1 : 0;
    last = now;
  }
}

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
 * The files picked into an input of the driver's on the page, hidden, and
 * the browser left until it is done with the pick: what a pick costs is
 * the driver's, and measureTake() then gives the files to the page.
 */
async function pickAside(browser, page, paths) {
  await page.evaluate(() => {
    const aside = document.createElement("input");
    Object.assign(aside, { type: "file", multiple: true, hidden: true, id: "picked-aside" });
    document.body.append(aside);
  });
  await (await page.$("#picked-aside")).uploadFile(...paths);
  await untilIdle(browser.process().pid);
}

/**
 * A bare page with a file input, the files picked into it once, and what
 * the pick costs the processes that run pages before a page does anything
 * with the files, in MiB.
 */
async function barePage(browser, paths) {
  const page = await browser.newPage();
  await page.setContent("<body></body>");
  const before = await pagesMiB(browser, page);
  await pickAside(browser, page, paths);
  return { bare: page, pickMiB: (await pagesMiB(browser, page)) - before };
}

/**
 * What the browser itself costs, on the bare page: how long it takes to
 * read the picked files, every file's bytes asked for at once, and what the
 * read costs the page's thread: the floors under the page's own figures.
 * The same picked files are read again for each pair. A pick of 10,000
 * files cost the driver 4 to 5 s in Chromium and 10 to 11 s in Firefox,
 * and reading them again costs what a fresh pick's read does: the page's
 * thread 360 to 560 ms in six reads against 350 to 460 in five fresh ones
 * (Firefox), 2,380 to 2,690 against 2,530 to 2,840 (Chromium).
 */
async function browserFloor(browser, bare) {
  await bare.bringToFront();
  const pid = browser.process().pid;
  const threadsBefore = pageThreadsMs(pid);
  const readMs = await bare.evaluate(async () => {
    const start = performance.now();
    await Promise.all(Array.from(document.querySelector("#picked-aside").files, (file) => file.arrayBuffer()));
    return performance.now() - start;
  });
  const threadMs = pageThreadsSpent(threadsBefore, pageThreadsMs(pid));
  await untilIdle(pid);
  return { readMs, threadMs };
}

/** What the summary says once the files are taken, in the assembler form. */
const takenSummary = (paths) => `^${new Intl.NumberFormat("en").format(paths.length)} files: .*\\(assembler source for dasm\\)$`;

/**
 * Resolves to the time from the step's start to the summary matching
 * ending with no work under way, and keeps the step's span in
 * window.windows; fails after a minute with what the page shows, rather
 * than waiting on the driver's own time limit. It looks every 8 ms, by a
 * timer, so that its minute runs out even if the page draws no frames: in
 * one CI run, Chromium's first take waited out the driver's three minutes
 * and said nothing of the page.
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
          } else setTimeout(done, 8);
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

/** The samples of a CPU profile whose stack holds a frame of the script at url. */
function samplesIn(profile, url) {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const parents = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parents.set(child, node.id);
  const holds = new Map();
  const holdsScript = (id) => {
    if (!holds.has(id)) holds.set(id, nodes.get(id).callFrame.url === url || (parents.has(id) && holdsScript(parents.get(id))));
    return holds.get(id);
  };
  return profile.samples.filter(holdsScript).length;
}

/**
 * The files picked aside on a fresh page, then handed to its input: the
 * time from the change event to the summary, the take's longest task, and
 * what the page's own work cost (see "own time" at the top): Chromium's
 * profile of the page's code, or Firefox's CPU time of the page's thread.
 */
async function measureTake(browser, paths) {
  const page = await freshPage(browser);
  const pid = browser.process().pid;
  await page.evaluate(recordTasks);
  await pickAside(browser, page, paths);
  const profiler = (await browser.version()).startsWith("Chrome") ? await page.createCDPSession() : null;
  if (profiler) {
    await profiler.send("Profiler.enable");
    await profiler.send("Profiler.setSamplingInterval", { interval: sampleUs });
    await profiler.send("Profiler.start");
  }
  const threadsBefore = pageThreadsMs(pid);
  await page.evaluate(() => {
    const input = document.querySelector("#files");
    input.files = document.querySelector("#picked-aside").files;
    document.querySelector("#picked-aside").remove();
    window.stepStarted = performance.now();
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  const summaryMs = await untilSummary(page, takenSummary(paths));
  const threadMs = pageThreadsSpent(threadsBefore, pageThreadsMs(pid));
  const ownMs = profiler ? (samplesIn((await profiler.send("Profiler.stop")).profile, page.url()) * sampleUs) / 1000 : null;
  const [taskMs] = await page.evaluate(longestInSteps);
  await page.close();
  return { summaryMs, taskMs, threadMs, ownMs };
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
    for (const [selector, event] of [["#files", "change"], ['input[value="hexlist"]', "click"], ['input[value="assembler"]', "click"], ["#download-all", "click"]]) {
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
  // Switched there and back, ending in the hex list: one switch's time
  // moves by a fifth from one to the next.
  const switches = [];
  for (let i = 0; i < switchings; i++) {
    const [form, words] = i % 2 === 0 ? ["hexlist", "\\(hex list\\)$"] : ["assembler", "\\(assembler source for dasm\\)$"];
    await page.click(`input[name="form"][value="${form}"]`);
    switches.push(await summaryDone(words));
  }
  const switchMs = median(switches);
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
 * What the browser's processes grow by, in MiB, when the page is given one
 * file in place of another, from before the pick to the row that names it
 * alone. (A fresh page for each pick moved Firefox's figure by 50 MiB.)
 */
async function pickGrowth(browser, page, path, replaced) {
  await pause(500);
  const before = treeMiB(browser.process().pid);
  await (await page.$("#files")).uploadFile(path);
  await page.waitForFunction(
    (name, other) => {
      const text = document.body.textContent;
      return document.querySelector("#summary-text").textContent.startsWith("1 file:") && text.includes(name) && !text.includes(other);
    },
    {},
    basename(path),
    basename(replaced),
  );
  await pause(500);
  return treeMiB(browser.process().pid) - before;
}

/**
 * Whether an error says that the browser itself went away: its connection
 * closed under a command (puppeteer's "Target closed" or "Connection
 * closed"), as when its process dies. A page that hangs or whose tab
 * crashes fails otherwise: a step's minute runs out, or its context goes.
 */
const browserGone = (error) => error?.name === "TargetCloseError" || error?.name === "ConnectionClosedError";
// How long a command of the driver's may wait for the browser's answer, in
// ms: longer than any step's own limit (a minute for the summary).
const answerMs = 90000;
/** Whether an error says that the browser left a command unanswered for answerMs. */
const browserStopped = (error) => error?.name === "ProtocolError" && / timed out/.test(error.message);

async function measure(browserName) {
  const began = performance.now();
  const browser = await launchBrowser({ browser: browserName, downloadPath: work, protocolTimeout: answerMs });
  let exited = null;
  browser.process()?.once("exit", (code, signal) => (exited = signal ?? `status ${code}`));
  try {
    // The most files first, on a browser that no other page has left
    // garbage in: its collection would count as the page's task.
    const most = await measureFiles(browser, most10k);
    // The take and the bare read in pairs, one after the other: a slow
    // spell of the machine stretches both of a pair.
    const { bare, pickMiB } = await barePage(browser, most10k);
    const takes = [];
    const floors = [];
    for (let i = 0; i < pairs; i++) {
      takes.push(await measureTake(browser, most10k));
      floors.push(await browserFloor(browser, bare));
    }
    await bare.close();
    most.ratios = takes.map((take, i) => take.summaryMs / floors[i].readMs);
    most.ratio = median(most.ratios);
    most.ownByProfile = takes[0].ownMs !== null;
    most.takeThreadMs = median(takes.map((take) => take.threadMs));
    most.readThreads = floors.map((floor) => floor.threadMs);
    most.readThreadMs = median(most.readThreads);
    // The take's thread time and the read's vary apart (the read's by a
    // fifth), so their medians are taken apart, not each pair's difference.
    most.owns = most.ownByProfile ? takes.map((take) => take.ownMs) : takes.map((take) => take.threadMs);
    most.ownMs = most.ownByProfile ? median(most.owns) : most.takeThreadMs - most.readThreadMs;
    most.summaryMs = median(takes.map((take) => take.summaryMs));
    most.floorMs = median(floors.map((floor) => floor.readMs));
    most.pickMiB = pickMiB;
    // The first take's, a pick of the driver's, and the pairs'.
    most.taskMs = Math.max(median([most.stepTaskMs[0], ...takes.map((take) => take.taskMs)]), ...most.stepTaskMs.slice(1));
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

    // A 200 MB file, against the same first bytes in a file of their own,
    // in turn on this page, the median of each.
    const bigs = [];
    const smalls = [];
    for (let i = 0; i < memoryPicks; i++) {
      bigs.push(await pickGrowth(browser, page, big, arpeggioPath));
      smalls.push(await pickGrowth(browser, page, arpeggioPath, big));
    }
    await page.close();
    const bigMiB = median(bigs);
    const smallMiB = median(smalls);
    const added = bigMiB - smallMiB;
    const thousand = await measureFiles(browser, many);
    thousand.taskMs = Math.max(0, ...thousand.stepTaskMs);
    console.log(`${browserName}: measured in ${((performance.now() - began) / 1000).toFixed(0)} s, with ${pairs} pairs of 10,000 files`);
    return { readyMs: median(readyMs), callMs: median(perCall), added, bigMiB, smallMiB, thousand, most };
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
 * the driver or stopped answering it: such a browser measured nothing of
 * the page, and a second loss fails the budget with what ended it.
 */
async function measureOnALiveBrowser(browserName) {
  try {
    return await measure(browserName);
  } catch (error) {
    if (browserGone(error)) {
      console.log(`${browserName} went away under the driver (${error.message}): measured again on a new browser`);
    } else if (browserStopped(error)) {
      console.log(`${browserName} stopped answering the driver (${error.message.split("\n")[0]}): measured again on a new browser`);
    } else {
      throw error;
    }
    return measure(browserName);
  }
}

/** Figures from the lowest up, each with so many decimals. */
const sortedFigures = (figures, decimals) => [...figures].sort((a, b) => a - b).map((figure) => figure.toFixed(decimals)).join(", ");

/** One browser's figures from one measure, each beside its budget. */
function browserFigures(browserName, m) {
  const at = `${browserName},`;
  return [
    { label: `${at} load to ready`, value: m.readyMs, max: maxReadyMs, shown: `median of ${loads} loads ${m.readyMs.toFixed(1)} ms (budget ${maxReadyMs} ms)` },
    { label: `${at} ${manyFiles} files`, value: m.thousand.summaryMs, max: maxSummaryMs, shown: `summary after ${m.thousand.summaryMs.toFixed(0)} ms (budget ${maxSummaryMs} ms)` },
    { label: `${at} longest task`, value: m.thousand.taskMs, max: maxTaskMs, shown: `${m.thousand.taskMs.toFixed(1)} ms under ${manyFiles} files (budget ${maxTaskMs} ms)` },
    { label: `${at} form switch`, value: m.thousand.switchMs, max: maxSwitchMs, shown: `${m.thousand.switchMs.toFixed(0)} ms under ${manyFiles} files (budget ${maxSwitchMs} ms)` },
    { label: `${at} 200 MB file`, value: m.added, max: maxAddedMiB, shown: `adds ${m.added.toFixed(1)} MiB more than its first bytes alone (${m.bigMiB.toFixed(1)} against ${m.smallMiB.toFixed(1)}; budget ${maxAddedMiB} MiB)` },
    { label: `${at} convert()`, value: m.callMs, max: maxCallMs, shown: `median ${(m.callMs * 1000).toFixed(1)} us a call (budget ${maxCallMs * 1000} us)` },
    {
      label: `${at} own time`,
      // Already the median of the pairs.
      ofThree: true,
      value: m.most.ownMs,
      max: maxOwnMs[browserName],
      shown:
        `${m.most.ownMs.toFixed(0)} ms of the page's own work under 10,000 files, ` +
        (m.most.ownByProfile
          ? `its code's profile, the median of ${pairs} takes: ${sortedFigures(m.most.owns, 0)}`
          : `its thread's CPU time in ${pairs} takes (${sortedFigures(m.most.owns, 0)}) less the bare reads' (${sortedFigures(m.most.readThreads, 0)}), medians`) +
        ` (budget ${maxOwnMs[browserName]} ms)`,
    },
    {
      label: `${at} 10,000 files`,
      ofThree: true,
      value: m.most.ratio,
      max: maxOverFloor,
      shown:
        `${m.most.ratio.toFixed(2)} times the bare read, the median of ${pairs} pairs: ${sortedFigures(m.most.ratios, 2)}; ` +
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
 * A browser's figures, judged by judgeRuns(): when one is over budget the
 * browser is measured twice more, and each figure is judged by the median of
 * its three (by its share of its budget). A figure that is a median of three
 * already is judged as it is, and calls for no more runs.
 */
const judgedFigures = (browserName) => judgeRuns(async () => browserFigures(browserName, await measureOnALiveBrowser(browserName)));

try {
  const figures = [];
  for (const browserName of browserNames) figures.push(...(await judgedFigures(browserName)));
  reportBudget("page", figures);
} finally {
  rmSync(work, { recursive: true, force: true });
}
