// The released page for every reader, in a headless browser
// (KELPWYN_BROWSER: chromium, the default, or firefox), through its own
// controls: axe-core in every state and both colour schemes, the keyboard's
// journey and its focus rings, Copy from a secure and a plain-http host,
// the plot at phone, tablet and desktop widths, a phone's view after a pick,
// the failures of a thousand files on their own, what is remembered across
// visits, forced colours, and the names in Chromium's accessibility tree.
import { after, afterEach, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "./browser.js";
import { counted, dragFiles, files, holdReads, pageErrors, pickFiles, settledOn } from "./page_driver.js";
import { instrumentFile, nativeConversion, required, sourcePath } from "../wasm/conversions.js";
import { serve } from "./serve.js";

const browserName = process.env.KELPWYN_BROWSER ?? "chromium";
const pagePath = required("KELPWYN_PAGE");
const pageUrl = pathToFileURL(pagePath).href;
const native = required("KELPWYN_NATIVE");
const screenshots = join(required("KELPWYN_SCREENSHOTS"), browserName);
const AXE = readFileSync(new URL("./node_modules/axe-core/axe.min.js", import.meta.url), "utf8");
const failing = (bytes) => nativeConversion(native, bytes, "binary").status !== 0;
const LEAD = sourcePath("examples/lead.ins");
const HARSH = sourcePath("examples/harsh_noise.ins");

let browser;
let page;
const thrown = pageErrors();
let scratch;
let thirty; // [paths, failures]: 30 files, converted and failed, named 0000-... to 0029-...
let thousand;
let convertedName; // the first of the 30 that converts, and its output's name
let convertedOutput;

/** count files cycled from the fixtures, in a folder of their own: [paths, failures]. */
function mixedFiles(count) {
  const folder = join(scratch, String(count));
  mkdirSync(folder, { recursive: true });
  const chosen = [];
  let failures = 0;
  for (let i = 0; i < count; i++) {
    const [name, bytes] = files[i % files.length];
    const path = join(folder, `${String(i).padStart(4, "0")}-${name}`);
    writeFileSync(path, bytes);
    chosen.push(path);
    if (failing(bytes)) failures++;
  }
  return [chosen, failures];
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), "kelpwyn-access-"));
  thirty = mixedFiles(30);
  thousand = mixedFiles(1000);
  convertedName = basename(thirty[0].find((path) => !failing(readFileSync(path))));
  convertedOutput = convertedName.replace(/\.ins$/, ".s");
  browser = await launchBrowser({ browser: browserName });
  page = await browser.newPage();
  thrown.watch(page);
  await page.setViewport({ width: 1000, height: 900 });
  mkdirSync(screenshots, { recursive: true });
});

// A page error fails the test that was running when it came.
afterEach(() => assert.deepEqual(thrown.taken(), []));

after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

/**
 * Gives p's window the focus, as the window a person uses has: without it
 * no element matches :focus. Headless Firefox takes it away when a Tab
 * leaves the page or another of its browsers starts, and gives it back to
 * a tab when another tab closes.
 */
async function focusWindow(p = page) {
  await p.bringToFront();
  if (await p.evaluate(() => document.hasFocus())) return;
  await (await p.browser().newPage()).close();
  assert.ok(await p.evaluate(() => document.hasFocus()), "the page's window has the focus");
}

/** Opens the page afresh on p, as a first visit: loaded again if an earlier visit had left a choice remembered. */
async function open(p = page, url = pageUrl) {
  await p.goto(url);
  const remembered = await p.evaluate(() => {
    const kept = window.localStorage.length;
    window.localStorage.clear();
    return kept;
  });
  // Opened anew, not reloaded: Firefox gives a reloaded page its radios' old state.
  if (remembered > 0) await p.goto(url);
  await focusWindow(p);
  await p.evaluate(() => window.kelpwyn.ready);
}

/** Waits for two frames: what a change draws is laid out by then. */
const drawn = (p = page) => p.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/** Opens the row of the file whose name ends with suffix, and waits for its body. */
async function openRow(suffix, p = page) {
  const handle = await p.evaluateHandle((end) => [...document.querySelectorAll("details.result")].find((view) => view.querySelector(".name").textContent.endsWith(end)), suffix);
  await handle.evaluate((view) => view.scrollIntoView({ block: "center" }));
  await drawn(p);
  await (await handle.$("summary")).click();
  await p.waitForFunction((view) => view.querySelector(".body") !== null, {}, handle);
  return handle;
}

/** The page with 30 mixed results, one converted and one failed file opened. */
async function thirtyOpened(p = page) {
  await open(p);
  await pickFiles(p, thirty[0], 30);
  await openRow(convertedName, p);
  await openRow("harsh_noise.ins", p);
}

/** axe-core's violations on p, best practices included, each as "rule: where". */
async function violations(p = page) {
  await p.evaluate(AXE);
  return p.evaluate(async () => {
    const { violations: found } = await window.axe.run(document, { resultTypes: ["violations"] });
    return found.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`);
  });
}

/**
 * Runs check(p) with p showing the page in the colour scheme: Chromium's
 * driver switches it on the open page, Firefox takes it as a preference of
 * its own browser.
 */
async function inScheme(scheme, check) {
  if (browserName === "chromium") {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    try {
      return await check(page);
    } finally {
      await page.emulateMediaFeatures([]);
    }
  }
  const other = await launchBrowser({ browser: browserName, prefs: { "layout.css.prefers-color-scheme.content-override": scheme === "dark" ? 0 : 1 } });
  try {
    const p = thrown.watch(await other.newPage());
    await p.setViewport({ width: 1000, height: 900 });
    return await check(p);
  } finally {
    await other.close();
  }
}

test("axe-core finds no violation, best practices included, in every state and both colour schemes", async (t) => {
  const states = {
    empty: (p) => open(p),
    "30 results, a converted and a failed one opened": (p) => thirtyOpened(p),
    "1,000 results": async (p) => {
      await open(p);
      await pickFiles(p, thousand[0], 1000);
    },
    "files dragged over the 1,000": (p) => dragFiles(p, "main", [["lead.ins", readFileSync(LEAD)]], { drop: false }),
  };
  for (const scheme of ["light", "dark"]) {
    await inScheme(scheme, async (p) => {
      for (const [state, reach] of Object.entries(states)) {
        await reach(p);
        const background = await p.evaluate(() => getComputedStyle(document.body).backgroundColor);
        const found = await violations(p);
        t.diagnostic(`${browserName}, ${scheme} (${background}), ${state}: ${found.length} violations`);
        assert.deepEqual(found, [], `${scheme}, ${state}`);
      }
    });
  }
  // What axe leaves to the page's source: its doctype, its description, and
  // no heading empty, hidden ones included.
  await open();
  assert.match(readFileSync(pagePath, "utf8"), /^<!DOCTYPE html>\n/);
  const head = await page.evaluate(() => ({
    description: document.querySelector('meta[name="description"]')?.content ?? "",
    empty: [...document.querySelectorAll("h1, h2, h3, h4, h5, h6")].filter((h) => h.textContent.trim() === "").length,
  }));
  assert.ok(head.description.length > 50, head.description);
  assert.equal(head.empty, 0);
});

/** The elements that show a focus ring, once the page has drawn: an outline of 2 px or more. */
const rings = async (p = page) => {
  await drawn(p);
  return p.evaluate(() => {
    const active = document.activeElement;
    return [...document.querySelectorAll("body *")]
      .filter((node) => {
        const style = getComputedStyle(node);
        return style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 && node.getClientRects().length > 0;
      })
      .map((node) =>
        // A file input is hidden: its ring is on its label.
        node === active || [...(active.labels ?? [])].includes(node) ? "the focus" : node.outerHTML.slice(0, 80),
      );
  });
};

test("the keyboard's journey: a failed file's link lands on its summary, ringed; every stop shows one ring; a disabled control looks it and says why", async () => {
  await thirtyOpened();
  // Every stop that Tab reaches, from the top of the page to its end.
  // A click on the heading starts the Tab order at the top, as a person's does.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.click("h1");
  await page.evaluate(() => (window.stopsSeen = []));
  const seen = [];
  for (let i = 0; i < 200; i++) {
    await page.keyboard.press("Tab");
    const at = await page.evaluate(() => {
      const active = document.activeElement;
      if (active === document.body || window.stopsSeen.includes(active)) return null;
      window.stopsSeen.push(active);
      return active.outerHTML.slice(0, 80);
    });
    if (at === null) break;
    seen.push(at);
    assert.deepEqual(await rings(), ["the focus"], `one ring at ${at}`);
  }
  assert.ok(seen.length > 30, `${seen.length} stops: ${seen.join("\n")}`);
  // From a failed file's link, by key and by click.
  await page.click("#failed-list > summary");
  await page.waitForSelector("#failed-list a");
  // Tab past the end left the page for the browser's own controls.
  await focusWindow();
  for (const how of ["key", "click"]) {
    const link = (await page.$$("#failed-list a"))[how === "key" ? 1 : 2];
    if (how === "key") {
      await link.focus();
      await page.keyboard.press("Enter");
    } else await link.click();
    const landed = await link.evaluate((a) => {
      const view = document.getElementById(`file-${a.dataset.id}`);
      return { open: view.open, focused: document.activeElement === view.querySelector("summary"), top: view.getBoundingClientRect().top };
    });
    assert.deepEqual([landed.open, landed.focused], [true, true], how);
    assert.ok(landed.top >= 0 && landed.top < 900, `${how}: in view at ${landed.top}`);
    assert.deepEqual(await rings(), ["the focus"], `${how}: the summary is ringed`);
    // The next Tab goes into that file's view.
    await page.keyboard.press("Tab");
    assert.ok(await link.evaluate((a) => document.getElementById(`file-${a.dataset.id}`).contains(document.activeElement)), `${how}: Tab stays in the file`);
    await page.evaluate(() => document.querySelector("#failed-list summary").scrollIntoView());
  }
  // Nothing converted: Download all is disabled, looks it, and says why.
  await open();
  await pickFiles(page, [HARSH], 1);
  const download = await page.$eval("#download-all", (button) => {
    const style = getComputedStyle(button);
    const why = document.getElementById(button.getAttribute("aria-describedby"));
    return { disabled: button.disabled, opacity: Number(style.opacity), cursor: style.cursor, why: why.hidden ? "" : why.textContent };
  });
  assert.equal(download.disabled, true);
  assert.ok(download.opacity < 1 && download.cursor === "not-allowed", JSON.stringify(download));
  assert.equal(download.why, "No file converted");
  // Save into a folder, where the browser has it, waits for a file to write too.
  assert.deepEqual(await page.$eval("#save-into-folder", (b) => [b.hidden, b.hidden || b.disabled]), [browserName !== "chromium", true]);
  // A file that converts: the summary says "1 file" before and after. The
  // end of the pick is drawn with its summary, not a frame later: when the
  // summary says so, Download all is enabled and the progress gone.
  await page.evaluate(() => {
    window.atSummary = null;
    const summary = document.getElementById("summary-text");
    new MutationObserver((changes, observer) => {
      if (!summary.textContent.includes(": 1 converted")) return;
      window.atSummary = { disabled: document.getElementById("download-all").disabled, working: !document.getElementById("work").hidden };
      observer.disconnect();
    }).observe(summary, { childList: true, characterData: true, subtree: true });
  });
  await (await page.$("#files")).uploadFile(LEAD);
  await page.waitForFunction(() => document.getElementById("summary-text").textContent.includes(": 1 converted"));
  assert.deepEqual(await page.evaluate(() => window.atSummary), { disabled: false, working: false });
  await settledOn(page, 1);
  assert.deepEqual(await page.$eval("#download-all", (b) => [b.disabled, document.getElementById("download-all-why").hidden]), [false, true]);
  // Enabled, it is described by nothing: the hidden "No file converted" is not its description.
  assert.equal(await page.$eval("#download-all", (b) => b.getAttribute("aria-describedby")), null);
});

/** Chromium's accessibility tree, flattened: { role, name, ... } for each node. */
async function accessibleNodes(p = page) {
  const flat = [];
  const walk = (node) => {
    flat.push(node);
    for (const child of node.children ?? []) walk(child);
  };
  walk(await p.accessibility.snapshot({ interestingOnly: false }));
  return flat;
}

test("Chromium's accessibility tree names every file input, every file by a heading, and says no 'No file chosen'", { skip: browserName !== "chromium" && "the tree is read through Chromium's protocol" }, async () => {
  await thirtyOpened();
  const nodes = await accessibleNodes();
  const named = (role) => nodes.filter((n) => n.role === role).map((n) => n.name);
  assert.deepEqual(nodes.filter((n) => /No file chosen/.test(n.name ?? "")), []);
  for (const name of ["Choose instrument files", "Choose a folder", "Add files", "Add a folder"]) {
    assert.ok(named("button").includes(name), `${name} among ${named("button").join(" | ")}`);
  }
  const headings = nodes.filter((n) => n.role === "heading" && n.level === 3).map((n) => n.name);
  const rows = await page.$$eval("details.result .name", (names) => names.map((n) => n.textContent));
  assert.deepEqual(headings, rows);
  assert.ok(named("button").includes(`Copy ${convertedOutput}`));
  // Landmarks: the page's own, none per file.
  assert.deepEqual(
    nodes.filter((n) => ["banner", "main", "contentinfo", "region"].includes(n.role)).map((n) => `${n.role} ${n.name}`),
    ["banner ", "main ", "region Instruments", `region ${counted(30)} files: ${30 - thirty[1]} converted, ${thirty[1]} failed (assembler source for dasm)`, "region Files", "contentinfo "],
  );
});

/** Clicks the opened file's Copy and waits for the live region's words. */
async function copied(p) {
  await (await p.$("details.result[open] .actions button")).click();
  await p.waitForFunction(() => document.getElementById("copy-status").textContent !== "");
  return p.$eval("#copy-status", (s) => s.textContent);
}

test("Copy keeps its name, says what it did through a live region and goes back, and copies from a plain-http host by selecting the text", async () => {
  await open();
  await pickFiles(page, [LEAD], 1);
  await openRow("lead.ins");
  await page.bringToFront();
  assert.equal(await copied(page), "Copied lead.s");
  assert.equal(await page.$eval("#copy-status", (s) => [s.getAttribute("role"), s.getAttribute("aria-live")].join()), "status,polite");
  assert.equal(await page.$eval("details.result[open] .copy-note", (n) => n.textContent), "Copied");
  if (browserName === "chromium") {
    assert.ok((await accessibleNodes()).some((n) => n.role === "button" && n.name === "Copy lead.s"), "the button keeps its name");
  }
  // The words go after a few seconds, and the next Copy says them again.
  await page.waitForFunction(() => document.getElementById("copy-status").textContent === "", { timeout: 8000 });
  assert.equal(await page.$eval("details.result[open] .copy-note", (n) => n.textContent), "");

  // A host name that is not the loopback's own: a plain-http page there is
  // not a secure context, and has no Clipboard API.
  const server = await serve(dirname(pagePath));
  const port = new URL(server.url).port;
  const insecureBrowser = await launchBrowser({
    browser: browserName,
    args: ["--host-resolver-rules=MAP kelpwyn.test 127.0.0.1"],
    prefs: { "network.dns.localDomains": "kelpwyn.test" },
  });
  try {
    const insecure = thrown.watch(await insecureBrowser.newPage());
    await open(insecure, `http://kelpwyn.test:${port}/${basename(pagePath)}`);
    assert.deepEqual(await insecure.evaluate(() => [window.isSecureContext, navigator.clipboard === undefined]), [false, true]);
    await pickFiles(insecure, [LEAD], 1);
    await openRow("lead.ins", insecure);
    assert.equal(await copied(insecure), "Copied lead.s");
    const text = Buffer.from(nativeConversion(native, readFileSync(LEAD), "assembler").output).toString("latin1");
    // Copy refused as well: the page says so and leaves the text selected.
    await insecure.waitForFunction(() => document.getElementById("copy-status").textContent === "", { timeout: 8000 });
    await insecure.evaluate(() => (document.execCommand = () => false));
    assert.equal(await copied(insecure), "Copy failed for lead.s: its text is selected, copy it yourself");
    assert.equal(await insecure.evaluate(() => window.getSelection().toString()), text, "the shown text is selected");
    if (browserName === "chromium") {
      // Read back from a secure page of the same browser.
      const origin = `http://127.0.0.1:${port}`;
      await insecureBrowser.defaultBrowserContext().overridePermissions(origin, ["clipboard-read", "clipboard-write"]);
      const reader = thrown.watch(await insecureBrowser.newPage());
      await reader.goto(`${origin}/${basename(pagePath)}`);
      await reader.bringToFront();
      assert.equal(await reader.evaluate(() => navigator.clipboard.readText()), text);
    }
  } finally {
    await insecureBrowser.close();
    server.stop();
  }
});

test("the plot reads at 360, 768 and 1440 px: labels of 11 px or more, a few px a step, a long effect scrolling on its own", async () => {
  await open();
  // 250 steps of two notes each, whose limit falls in their middle: its
  // mark is scrolled into view away from either end.
  const midway = join(scratch, "limit_midway.ins");
  const wave = Array.from({ length: 250 }, (_, i) => [i % 2 ? 0x41 : 0x11, 0x90 + (i % 12)]);
  writeFileSync(midway, instrumentFile({ params: [1, 2], wave: [...wave, [0xff, 0]], pulse: [[1, 2]] }));
  assert.equal(nativeConversion(native, readFileSync(midway), "binary").status, 1);
  const shown = [LEAD, HARSH, sourcePath("tests/e2e/fixtures/too_long.ins"), sourcePath("examples/long_arpeggio.ins"), midway];
  await pickFiles(page, shown, shown.length);
  for (const name of ["lead.ins", "harsh_noise.ins", "too_long.ins", "long_arpeggio.ins", "limit_midway.ins"]) await openRow(name);
  for (const width of [360, 768, 1440]) {
    await page.setViewport({ width, height: 900 });
    await drawn();
    const plots = await page.$$eval("details.result[open]", (views) =>
      views.map((view) => {
        const figure = view.querySelector("figure.plot");
        const places = Number(figure.querySelector("svg").getAttribute("viewBox").split(" ")[2]);
        const scroller = figure.querySelector(".plot-scroll");
        // The mark's label, to the left of its line, in what the plot shows.
        const mark = (figure.querySelector(".limit-label") ?? figure.querySelector(".stop-label"))?.getBoundingClientRect() ?? null;
        const place = scroller.getBoundingClientRect();
        return {
          markShown: mark === null || (mark.left >= place.left - 0.5 && mark.right <= place.right + 0.5),
          name: view.querySelector(".name").textContent,
          smallest: Math.min(...[...figure.querySelectorAll(".label")].map((label) => parseFloat(getComputedStyle(label).fontSize))),
          stepPx: figure.querySelector(".plot-area").getBoundingClientRect().width / places,
          scrolls: scroller.scrollWidth > scroller.clientWidth,
          focusable: scroller.tabIndex === 0,
        };
      }),
    );
    for (const plot of plots) {
      assert.ok(plot.smallest >= 11, `${width} px, ${plot.name}: labels at ${plot.smallest} px`);
      assert.ok(plot.stepPx >= 4, `${width} px, ${plot.name}: ${plot.stepPx} px a step`);
      assert.equal(plot.focusable, plot.scrolls, `${width} px, ${plot.name}: a plot that scrolls takes the focus`);
      assert.ok(plot.markShown, `${width} px, ${plot.name}: the mark's label is cut at the plot's edge`);
    }
    // 251 steps are wider than the page at every width; 3 steps fit at every width.
    assert.deepEqual(["too_long.ins", "lead.ins"].map((name) => plots.find((p) => p.name === name).scrolls), [true, false], `${width} px`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${width} px: no sideways scrolling of the page`);
    // The plots of a refused step, of an arpeggio and of the longest effect, as they are seen.
    for (const [index, which] of [[0, "stopped"], [3, "arpeggio"], [4, "long"]]) {
      const figure = (await page.$$("details.result[open] figure.plot"))[index];
      await figure.evaluate((node) => node.scrollIntoView({ block: "center" }));
      await figure.screenshot({ path: join(screenshots, `plot-${width}-${which}.png`) });
    }
  }
  await page.setViewport({ width: 1000, height: 900 });
});

test("at 360 px a pick brings its summary and Download all into view, nothing cut off, and a long line wraps", async () => {
  await page.setViewport({ width: 360, height: 640 });
  try {
    await open();
    await pickFiles(page, thirty[0], 30);
    await drawn();
    const seen = await page.evaluate(() => {
      const box = (id) => {
        const { top, bottom, left, right } = document.getElementById(id).getBoundingClientRect();
        return { top, bottom, left, right };
      };
      const button = document.getElementById("download-all");
      return { heading: box("summary-text"), button: box("download-all"), fits: button.scrollWidth <= button.clientWidth };
    });
    assert.ok(seen.heading.top >= 0 && seen.button.bottom <= 640, `summary at ${seen.heading.top}, Download all to ${seen.button.bottom}`);
    assert.ok(seen.button.left >= 0 && seen.button.right <= 360 && seen.fits, "Download all is whole");
    await page.screenshot({ path: join(screenshots, "narrow-pick.png") });
    const view = await openRow(convertedName);
    assert.equal(await view.$eval("pre", (pre) => pre.scrollWidth <= pre.clientWidth), true, "the assembler line wraps");
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360));
    await page.screenshot({ path: join(screenshots, "narrow-opened.png") });
  } finally {
    await page.setViewport({ width: 1000, height: 900 });
  }
});

test("with 1,000 files, Failures only lists the failed ones, and the way back to the summary stays at hand", async () => {
  await open();
  const [chosen, failures] = thousand;
  await pickFiles(page, chosen, 1000);
  await page.click("#failures-only");
  await page.waitForFunction(() => [...document.querySelectorAll("details.result")].every((view) => view.classList.contains("failed")));
  const lastFailed = basename(chosen.filter((path) => failing(readFileSync(path))).at(-1));
  // At the bottom of the list: the last failure, and the bar still in view.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await page.waitForFunction((name) => [...document.querySelectorAll("details.result .name")].some((n) => n.textContent === name), {}, lastFailed);
  const listed = await page.evaluate(() => document.querySelectorAll(".block").length);
  // Fifty rows a block.
  assert.equal(listed, Math.ceil(failures / 50));
  const bar = await page.$eval("#to-summary", (link) => ({ top: link.getBoundingClientRect().top, bottom: link.getBoundingClientRect().bottom }));
  assert.ok(bar.top >= 0 && bar.bottom <= 900, `the way back at ${bar.top}`);
  await page.focus("#to-summary");
  await page.keyboard.press("Enter");
  const back = await page.evaluate(() => ({ focused: document.activeElement.id, top: document.getElementById("summary-text").getBoundingClientRect().top }));
  assert.equal(back.focused, "summary-text");
  assert.ok(back.top >= 0 && back.top < 900, `the summary at ${back.top}`);
  assert.deepEqual(await rings(), ["the focus"]);
  await page.click("#failures-only");
  await page.waitForFunction(() => document.querySelectorAll(".block").length === 20);
});

test("at 360 px the bar over the list, three lines tall, never covers the row that Shift+Tab goes up to", async () => {
  await page.setViewport({ width: 360, height: 780 });
  try {
    await open();
    await pickFiles(page, thousand[0], 1000);
    // From a row well down the list, up row by row.
    const start = await page.evaluateHandle(() => document.querySelectorAll("details.result > summary")[40]);
    await start.evaluate((summary) => {
      summary.scrollIntoView({ block: "center" });
      summary.focus();
    });
    for (let step = 0; step < 12; step++) {
      await page.keyboard.down("Shift");
      await page.keyboard.press("Tab");
      await page.keyboard.up("Shift");
      const seen = await page.evaluate(() => {
        const focused = document.activeElement;
        const bar = document.querySelector(".results-bar").getBoundingClientRect();
        return { row: focused.matches("details.result > summary"), top: focused.getBoundingClientRect().top, barBottom: bar.bottom, barHeight: bar.height };
      });
      assert.ok(seen.row, `step ${step}: the focus left the rows`);
      assert.ok(seen.barHeight > 60, `the bar is ${seen.barHeight} px tall: the case needs it wrapped`);
      assert.ok(seen.top >= seen.barBottom, `step ${step}: the row's top at ${seen.top} px, under the bar's foot at ${seen.barBottom} px`);
    }
  } finally {
    await page.setViewport({ width: 1000, height: 900 });
  }
});

test("after the window narrows, the rows out of sight take the height that they have now", async () => {
  await open();
  await pickFiles(page, thousand[0], 1000);
  await page.setViewport({ width: 360, height: 780 });
  try {
    await drawn();
    await drawn();
    const last = () => page.evaluate(() => {
      const block = [...document.querySelectorAll(".block")].at(-1);
      return { drawn: block.childElementCount > 0, height: block.getBoundingClientRect().height };
    });
    const before = await last();
    assert.equal(before.drawn, false, "the last block is out of sight");
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.waitForFunction(() => [...document.querySelectorAll(".block")].at(-1).childElementCount > 0);
    await drawn();
    const after = await last();
    const off = Math.abs(before.height - after.height) / after.height;
    assert.ok(off < 0.05, `the last block was kept at ${before.height} px and is ${after.height} px drawn`);
  } finally {
    await page.setViewport({ width: 1000, height: 900 });
  }
});

const statusText = () => page.$eval("#status", (line) => ({ text: line.textContent, shown: !line.classList.contains("visually-hidden") }));

test("Stop, from the keyboard, while files are read: those read stay listed, the line says so, and the focus lands on the summary", async () => {
  await page.setViewport({ width: 360, height: 780 });
  try {
    await open();
    // The first 75 files are read at once, the rest wait until Stop.
    await holdReads(page, 75);
    await (await page.$("#files")).uploadFile(...thousand[0]);
    await page.waitForFunction(() => document.getElementById("work-text").textContent === "Reading 75 of 1,000 files");
    // Progress and Stop are in view on a phone while the files are read.
    // Firefox puts the window's foot a hundred-thousandth of a pixel low.
    const inView = await page.$$eval("#progress, #stop", (all) => all.map((e) => e.getBoundingClientRect()).every((r) => r.top >= 0 && r.bottom <= 780.5));
    assert.equal(inView, true);
    assert.match(await page.title(), /^75 of 1,000 · /);
    await page.screenshot({ path: join(screenshots, "stop-while-reading-360.png") });
    await page.setViewport({ width: 1280, height: 800 });
    await page.screenshot({ path: join(screenshots, "stop-while-reading-1280.png") });
    await page.setViewport({ width: 360, height: 780 });
    await page.focus("#stop");
    assert.deepEqual(await rings(), ["the focus"]);
    assert.deepEqual(await violations(), []);
    await page.keyboard.press("Enter");
    await settledOn(page, 75);
    await page.evaluate(() => window.releaseReads());
    await new Promise((resolve) => setTimeout(resolve, 300));
    // The heading says what was taken of how many, and the rest is offered.
    assert.match(await page.$eval("#summary-text", (h) => h.textContent), /^75 of 1,000 files: /);
    assert.deepEqual(await statusText(), { text: "Stopped: 75 of 1,000 files were read and are listed.", shown: true });
    assert.equal(await page.evaluate(() => document.activeElement.id), "summary-text");
    assert.equal(await page.$eval("#work", (w) => w.hidden), true);
    assert.deepEqual(
      await page.$eval("#untaken", (offer) => [offer.hidden, offer.querySelector("#untaken-text").textContent, offer.querySelector("button").textContent]),
      [false, "The other 925 files were not taken.", "Take the rest"],
    );
    assert.deepEqual(await violations(), []);
    await page.focus("#take-untaken");
    await page.keyboard.press("Enter");
    await settledOn(page, 1000);
    // Every file once: the counts of the whole pick.
    assert.match(await page.$eval("#summary-text", (h) => h.textContent), new RegExp(`^1,000 files: ${counted(1000 - thousand[1])} converted, ${thousand[1]} failed `));
    assert.equal(await page.$eval("#untaken", (offer) => offer.hidden), true);
  } finally {
    await page.setViewport({ width: 1000, height: 900 });
  }
});

test("Stop while the form changes keeps every file, and the choice, in the form they were in; Stop while zipping makes no zip", async () => {
  await open();
  await pickFiles(page, thousand[0], 1000);
  const firstRow = () => page.$eval("details.result .outcome", (o) => o.textContent);
  const before = await firstRow();
  // The change converts a slice, then lets the page answer: Stop comes then.
  await page.evaluate(() => {
    document.querySelector('input[name="form"][value="binary"]').click();
    document.getElementById("stop").click();
  });
  await page.waitForFunction(() => document.getElementById("work").hidden && document.getElementById("status").textContent.startsWith("Stopped"));
  assert.deepEqual(await statusText(), { text: "Stopped: every file stays in the form it was in.", shown: true });
  assert.equal(await page.$eval('input[name="form"]:checked', (r) => r.value), "assembler");
  assert.match(await page.$eval("#summary-text", (h) => h.textContent), /\(assembler source for dasm\)$/);
  assert.equal(await firstRow(), before);
  assert.equal(await page.evaluate(() => window.localStorage.getItem("kelpwyn.form")), "assembler");
  // The zip is begun and stopped at once: no download, and the line says so.
  await page.evaluate(() => {
    window.downloads = 0;
    HTMLAnchorElement.prototype.click = () => window.downloads++;
    const download = document.getElementById("download-all");
    download.focus();
    download.click();
    document.getElementById("stop").click();
  });
  await page.waitForFunction(() => document.getElementById("work").hidden && document.getElementById("status").textContent.startsWith("Stopped"));
  assert.deepEqual(await statusText(), { text: "Stopped: no zip was made.", shown: true });
  assert.equal(await page.evaluate(() => window.downloads), 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), "download-all");
  // Unstopped, the next change and the next zip run whole.
  await page.click('input[name="form"][value="binary"]');
  await page.waitForFunction(() => document.getElementById("summary-text").textContent.endsWith("(binary)"));
  await page.click("#download-all");
  await page.waitForFunction(() => window.downloads === 1);
});

test("the form and the assembler chosen are there again on the next visit", async () => {
  await open();
  await page.select("#syntax", "acme");
  await page.goto(pageUrl);
  await page.evaluate(() => window.kelpwyn.ready);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('input[name="form"]:checked').value, document.getElementById("syntax").value]), ["assembler", "acme"]);
  await pickFiles(page, [LEAD], 1);
  await openRow("lead.ins");
  assert.equal(await page.$eval("details.result pre", (pre) => pre.textContent), "        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
  await page.click('input[name="form"][value="binary"]');
  await page.goto(pageUrl);
  await page.evaluate(() => window.kelpwyn.ready);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('input[name="form"]:checked').value, document.getElementById("syntax").disabled]), ["binary", true]);
  await page.evaluate(() => window.localStorage.clear());
});

test("in forced colours a failure is told from a conversion by its mark and its word", { skip: browserName !== "chromium" && "only Chromium's driver emulates forced colours" }, async () => {
  // puppeteer's own call refuses this feature; the protocol takes it.
  const session = await page.createCDPSession();
  await session.send("Emulation.setEmulatedMedia", { features: [{ name: "forced-colors", value: "active" }] });
  try {
    await thirtyOpened();
    const rows = await page.$$eval("details.result", (views) => views.map((v) => [v.classList.contains("failed"), v.querySelector(".mark").textContent, v.querySelector(".outcome").textContent]));
    for (const [failed, mark, outcome] of rows) {
      assert.equal(mark, failed ? "✗" : "✓");
      assert.equal(outcome.startsWith("failed"), failed, outcome);
    }
    assert.ok(await page.evaluate(() => matchMedia("(forced-colors: active)").matches));
    await page.screenshot({ path: join(screenshots, "forced-colours.png"), fullPage: true });
  } finally {
    await session.send("Emulation.setEmulatedMedia", { features: [] });
    await session.detach();
  }
});
