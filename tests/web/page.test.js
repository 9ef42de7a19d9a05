// The released page in a headless browser (KELPWYN_BROWSER: chromium, the
// default, or firefox), used as a person uses it: files picked through its
// file inputs or dropped on it, forms switched with its radios, each result
// opened, each download link's file downloaded and compared with the native
// program's destination for the same file and form, the zip of them all
// unpacked with unzip, and the faults that real use found: picking the same
// file again, a pick overtaken by a newer one, a file that cannot be read,
// a thousand files, long and bidirectional names, a drop anywhere.
import { after, afterEach, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import {
  closeSync,
  copyFileSync,
  existsSync,
  ftruncateSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "./browser.js";
import { pictureDifference } from "./same_picture.js";
import { FORM_OPTIONS, SOURCE_CAPACITY, commandSyntaxes, instrumentFile, nativeConversion, required, sourcePath } from "../wasm/conversions.js";
import { serve } from "./serve.js";

/** The package's API, whose facts hold the converter's messages. */
const packageApi = () => import(join(required("KELPWYN_PACKAGE"), "index.js"));
import { clickInView, counted, delayReads, dragFiles, files, holdReads, pathOrder, paths, pageErrors, pickFiles, settledOn } from "./page_driver.js";

const browserName = process.env.KELPWYN_BROWSER ?? "chromium";
const pageUrl = pathToFileURL(required("KELPWYN_PAGE")).href;
const native = required("KELPWYN_NATIVE");
const screenshots = join(required("KELPWYN_SCREENSHOTS"), browserName);
const EXTENSIONS = { assembler: "s", hexlist: "h", binary: "bin" };
// The view's line on how steps and rows are counted.
const COUNTING_LINE = "Steps count from 1; each is one row of the instrument's wave table, and rows are numbered in hex from $00, as the bytes are.";
// The page must offer every name that the native command takes.
const SYNTAXES = commandSyntaxes(native);
let browser;
let page;
const thrown = pageErrors();
let downloads;
let scratch;
const requests = [];
const consoleMessages = [];

before(async () => {
  downloads = mkdtempSync(join(tmpdir(), "kelpwyn-downloads-"));
  scratch = mkdtempSync(join(tmpdir(), "kelpwyn-page-files-"));
  browser = await launchBrowser({ browser: browserName, downloadPath: downloads });
  page = await browser.newPage();
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => consoleMessages.push(`${message.type()}: ${message.text()}`));
  thrown.watch(page);
  await page.setViewport({ width: 1000, height: 900 });
  // Each page opened here is a first visit: the form chosen in one test is
  // not remembered into the next (page_access.test.js tests remembering).
  await page.evaluateOnNewDocument(() => {
    try {
      window.localStorage.clear();
    } catch {
      // no storage: nothing is remembered anyway
    }
  });
  await openWithFiles();
});

// A page error fails the test that was running when it came.
afterEach(() => assert.deepEqual(thrown.taken(), []));

after(async () => {
  await browser?.close();
  rmSync(downloads, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
});

/** Opens the page afresh and, when given, picks the files through its file input. */
async function openWithFiles(chosen = paths) {
  await page.goto(pageUrl);
  await page.evaluate(() => window.kelpwyn.ready);
  if (chosen.length > 0) await pick(chosen, chosen.length);
}

const pick = (chosen, count, input) => pickFiles(page, chosen, count, input);
const settled = (count) => settledOn(page, count);

async function chooseForm(form) {
  await page.click(`input[name="form"][value="${form}"]`);
  await page.waitForFunction((f) => document.querySelector('input[name="form"]:checked').value === f, {}, form);
}

async function chooseSyntax(syntax) {
  await page.select("#syntax", syntax);
  await page.waitForFunction((s) => document.querySelector("#syntax").value === s, {}, syntax);
}

/** Opens every result, as a person clicks each one, each drawn before the next click. */
async function openAll() {
  for (const summary of await page.$$("details.result > summary")) {
    await clickInView(summary);
    await summary.evaluate((node) => new Promise((resolve) => {
      const drawn = () => (node.parentElement.querySelector(".body") ? resolve() : requestAnimationFrame(drawn));
      drawn();
    }));
  }
}

/** What the page shows for each file: name, outcome, message, the link's name, the text. */
function shown() {
  return page.$$eval("details.result", (views) =>
    views.map((view) => ({
      name: view.querySelector("summary .name").textContent,
      outcome: view.querySelector("summary .outcome").textContent,
      message: view.querySelector(".message")?.textContent ?? "",
      download: view.querySelector("a[download]")?.getAttribute("download") ?? null,
      links: view.querySelectorAll("a").length,
      text: view.querySelector("pre")?.textContent ?? null,
    })),
  );
}

/** Waits for a file of the given name and length in the download folder and reads it. */
async function landed(name, length) {
  const target = join(downloads, name);
  for (let waited = 0; waited < 20000; waited += 25) {
    if (existsSync(target) && statSync(target).size === length) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      return new Uint8Array(readFileSync(target));
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.fail(`${name} was not downloaded; the folder holds: ${readdirSync(downloads).join(", ")}`);
}

// Clicks the result's download link and reads the file that lands.
async function download(index, name, length) {
  rmSync(join(downloads, name), { force: true });
  const views = await page.$$("details.result");
  await clickInView(await views[index].$("a[download]"));
  return landed(name, length);
}

/**
 * Holds the page's clock: Date.now() and new Date() give the real time
 * moved on by window.clockAhead ms, which the test sets.
 */
function holdClock() {
  return page.evaluate(() => {
    const RealDate = Date;
    window.clockAhead = 0;
    window.Date = class extends RealDate {
      constructor(...given) {
        super(...(given.length === 0 ? [RealDate.now() + window.clockAhead] : given));
      }
      static now() {
        return RealDate.now() + window.clockAhead;
      }
    };
  });
}

/**
 * Screenshots of the page as it is, at 360 and 1280 px wide, light and dark
 * (dark only in Chromium, whose driver alone switches an open page's
 * scheme): NAME-WIDTH-SCHEME.png. show brings what is shot into view after
 * each change of width. The page is left at 1000 px, light.
 */
async function screenshotsOf(name, show) {
  mkdirSync(screenshots, { recursive: true });
  for (const width of [360, 1280]) {
    await page.setViewport({ width, height: 900 });
    for (const scheme of browserName === "chromium" ? ["light", "dark"] : ["light"]) {
      if (browserName === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      await show();
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await page.screenshot({ path: join(screenshots, `${name}-${width}-${scheme}.png`) });
    }
  }
  if (browserName === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  await page.setViewport({ width: 1000, height: 900 });
}

/** Scrolls the opened result of that name to the top of the view, its body from the given selector. */
const showResult = (name, selector) => () =>
  page.$$eval(
    "details.result",
    (views, wanted, part) => views.find((view) => view.querySelector(".name").textContent === wanted).querySelector(part).scrollIntoView({ block: "start" }),
    name,
    selector,
  );

test("an error that the page throws and nothing catches fails the test it came in", async () => {
  const came = new Promise((resolve) => page.once("pageerror", resolve));
  await page.evaluate(() => setTimeout(() => {
    throw new Error("planted");
  }));
  await came;
  const taken = thrown.taken();
  assert.equal(taken.length, 1);
  assert.match(taken[0], /^the page threw: .*planted/);
});

test("every example and fixture, in every form and syntax, downloads the command's bytes or shows its message", async () => {
  // Every form that the page offers, which must be the tests' list of forms.
  await openWithFiles([]);
  const offered = await page.$$eval('input[name="form"]', (radios) => radios.map((radio) => radio.value));
  assert.deepEqual(offered, Object.keys(FORM_OPTIONS));
  const choices = [...offered.filter((form) => form !== "assembler").map((form) => ({ form })), ...SYNTAXES.map((syntax) => ({ form: "assembler", syntax }))];
  for (const { form, syntax } of choices) {
    // Chromium lets a page start only about ten downloads before it asks the
    // person whether to allow more, and headless nobody answers; a page
    // opened afresh starts counting again.
    await openWithFiles();
    await chooseForm(form);
    if (syntax !== undefined) await chooseSyntax(syntax);
    await openAll();
    const results = await shown();
    assert.deepEqual(results.map((r) => r.name), files.map(([name]) => name));
    for (const [index, [name, bytes]] of files.entries()) {
      const expected = nativeConversion(native, bytes, form, syntax);
      const result = results[index];
      const label = `${name} ${form} ${syntax ?? ""}`;
      if (expected.status === 0) {
        assert.equal(result.message, "", label);
        assert.equal(result.outcome, `${nativeConversion(native, bytes, "binary").output.length} of 255 bytes`, label);
        const fileName = `${name.replace(/\.ins$/, "")}.${EXTENSIONS[form]}`;
        assert.equal(result.download, fileName, label);
        assert.deepEqual(await download(index, fileName, expected.output.length), expected.output, label);
        if (form !== "binary") assert.equal(result.text, Buffer.from(expected.output).toString("latin1"), label);
      } else {
        assert.equal(result.message, expected.message.trimEnd(), label);
        assert.equal(result.download, null, `${label}: no download after a failure`);
        assert.equal(result.links, 0, label);
      }
    }
  }
});

test("the summary says how many converted and failed, in the chosen form, and links the failed ones", async () => {
  await openWithFiles();
  const failed = files.filter(([, bytes]) => nativeConversion(native, bytes, "binary").status !== 0).map(([name]) => name);
  const summary = () => page.$eval("#summary-text", (h) => h.textContent);
  const total = `${files.length} files: ${files.length - failed.length} converted, ${failed.length} failed`;
  assert.equal(await summary(), `${total} (assembler source for dasm)`);
  // The assembler chosen is named.
  await chooseSyntax("acme");
  await page.waitForFunction((text) => document.getElementById("summary-text").textContent === text, {}, `${total} (assembler source for acme)`);
  await chooseSyntax("dasm");
  await chooseForm("hexlist");
  assert.equal(await summary(), `${total} (hex list)`);
  // The failed files' links are drawn once their list is opened.
  await page.click("#failed-list > summary");
  await page.waitForFunction(() => document.querySelectorAll("#failed-list a").length > 0);
  assert.deepEqual(await page.$$eval("#failed-list a", (links) => links.map((a) => a.textContent)), failed);
  // A failed file's link opens it, and puts the focus on it.
  await page.click("#failed-list a");
  const opened = await page.$eval("#failed-list a", (a) => {
    const view = document.querySelector(a.getAttribute("href"));
    return [view.open, document.activeElement === view.querySelector("summary")];
  });
  assert.deepEqual(opened, [true, true]);
  const outcomes = Object.fromEntries((await shown()).map((r) => [r.name, r.outcome]));
  assert.equal(outcomes["harsh_noise.ins"], "failed at step 3 (row $02): waveform $82 is above $81");
  // The README quotes this very line.
  const readme = readFileSync(sourcePath("README.md"), "utf8").replace(/\s+/g, " ");
  assert.ok(readme.includes(`(\`${outcomes["harsh_noise.ins"]}\`)`), "the README shows the outcome line as the page writes it");
  assert.equal(outcomes["bad_note.ins"], "failed at step 2 (row $01): note $20 is below $8C");
  assert.equal(outcomes["too_long.ins"], "failed: 256 of 255 bytes, too long");
  assert.equal(outcomes["lead.ins"], "9 of 255 bytes");
  await chooseForm("assembler");
});

test("window.kelpwyn.convert gives the package's results", async () => {
  const { convert } = await import(join(required("KELPWYN_PACKAGE"), "index.js"));
  const list = (bytes) => (bytes === null ? null : Array.from(bytes));
  for (const [name, bytes] of files) {
    for (const [form, syntax] of [...Object.keys(FORM_OPTIONS).map((f) => [f]), ["assembler", "acme"]]) {
      const inPage = await page.evaluate(
        (source, f, s) => {
          const r = window.kelpwyn.convert(new Uint8Array(source), f, { syntax: s ?? undefined });
          const array = (b) => (b === null ? null : Array.from(b));
          return { ...r, output: array(r.output), effect: array(r.effect) };
        },
        Array.from(bytes),
        form,
        syntax ?? null,
      );
      const got = convert(bytes, form, { syntax });
      assert.deepEqual(inPage, { ...got, output: list(got.output), effect: list(got.effect) }, `${name} ${form} ${syntax}`);
    }
  }
});

test("the view shows the steps, the plot its held notes, and where and why a failed conversion stopped, numbered as the outcome line is", async () => {
  await openWithFiles();
  await openAll();
  const views = await page.$$eval("details.result", (all) =>
    all.map((view) => ({
      name: view.querySelector("summary .name").textContent,
      outcome: view.querySelector("summary .outcome").textContent,
      header: view.querySelector(".header-bytes")?.textContent ?? null,
      heads: Array.from(view.querySelectorAll("thead th"), (th) => th.textContent),
      rows: Array.from(view.querySelectorAll("tbody tr"), (tr) => Array.from(tr.cells, (c) => c.textContent)),
      message: view.querySelector("p.message")?.textContent ?? null,
      limit: view.querySelector("p.limit")?.textContent ?? null,
      plot: view.querySelector("figure.plot figcaption")?.textContent ?? null,
      labels: Array.from(view.querySelectorAll("figure.plot .label"), (t) => t.textContent),
      held: view.querySelector("figure.plot polyline")?.getAttribute("points") ?? null,
      places: view.querySelector("figure.plot svg")?.getAttribute("viewBox").split(" ")[2] ?? null,
      stopMark: view.querySelector("figure.plot line.stop")?.getAttribute("x1") ?? null,
      limitMark: view.querySelector("figure.plot line.limit")?.getAttribute("x1") ?? null,
      marked: Array.from(view.querySelectorAll("tbody tr.refused, tbody tr.limit"), (tr) => tr.className),
      bad: Array.from(view.querySelectorAll("tbody td.bad"), (td) => td.textContent),
      // The words that the view says about the effect, outside its table.
      said: Array.from(view.querySelectorAll(".body > p, .effect > p, figcaption"), (p) => p.textContent).join(" "),
    })),
  );
  const byName = Object.fromEntries(views.map((v) => [v.name, v]));
  const lead = byName["lead.ins"];
  assert.equal(lead.header, "Pulse$08Parameter 1$09Parameter 2$00");
  assert.deepEqual(lead.heads, ["Step", "Row", "Note", "Hex", "Waveform"]);
  assert.deepEqual(lead.rows, [
    ["1", "$00", "B-7", "$DF", "$81"],
    ["2", "$01", "G#2", "$A0", "$41"],
    ["3", "$02", "G#2", "$A0", ""],
  ]);
  assert.equal(lead.plot, "Notes over 3 steps, from G#2 to B-7, each held until the next.");
  assert.deepEqual(lead.labels, ["G#2", "B-7", "1", "3"]);
  // Each note holds its step's place, from its own number to the next.
  assert.deepEqual(lead.held.split(" ").map((point) => Number(point.split(",")[0])), [0, 1, 1, 2, 2, 3]);
  assert.deepEqual([lead.limit, lead.marked, lead.limitMark], [null, [], null]);
  // A refused row is named alike in the outcome line, the plot and the table.
  const bad = byName["bad_waveform.ins"];
  assert.equal(bad.outcome, "failed at step 2 (row $01): waveform $90 is above $81");
  // The reason is said once, in the command's own words, above the view;
  // the refused row itself closes the table, marked, its refused byte too.
  assert.equal(bad.message, "ERROR: Waveform greater than $81 found");
  assert.equal(bad.said, "ERROR: Waveform greater than $81 found Notes over 1 step, all G#2. " + COUNTING_LINE);
  assert.deepEqual(bad.rows, [
    ["1", "$00", "G#2", "$A0", "$41"],
    ["refused 2", "$01", "G#2", "$A0", "$90"],
  ]);
  assert.deepEqual([bad.marked, bad.bad], [["refused"], ["$90"]]);
  // The stop mark, labelled, stands in the place after the step written.
  assert.deepEqual([bad.places, bad.stopMark], ["2", "1.5"]);
  assert.deepEqual(bad.labels, ["G#2", "1", "step 2 refused"]);
  const harsh = byName["harsh_noise.ins"];
  assert.deepEqual([harsh.rows.at(-1), harsh.bad], [["refused 3", "$02", "E-5", "$C0", "$82"], ["$82"]]);
  // A note too low has no name: its byte is what is marked.
  const low = byName["bad_note.ins"];
  assert.deepEqual([low.rows.at(-1), low.bad], [["refused 2", "$01", "", "$20", "$41"], ["$20"]]);
  // One note held: drawn at its height, with its name.
  assert.deepEqual(byName["longest.ins"].labels, ["E-1", "1", "250"]);
  // A stream too long: where it passes the limit, as the converter says,
  // in words, on the plot (before that step's place) and in the table.
  const long = byName["too_long.ins"];
  assert.equal(long.rows.length, 251);
  assert.deepEqual(long.rows[250], ["limit 251", "$FA", "E-1", "$90", ""]);
  assert.deepEqual(long.marked, ["limit"]);
  assert.equal(long.limit, "It fits in 255 bytes only if it ends before step 251 (row $FA).");
  assert.deepEqual([long.limitMark, long.stopMark], ["250", null], "the limit marked; no refused step");
  assert.ok(long.labels.includes("limit: ends before step 251"), long.labels.join());
  assert.equal(long.said, `ERROR: Sound effect exceeds 255 bytes Notes over 251 steps, all E-1. ${long.limit} ${COUNTING_LINE}`);
  await screenshotsOf("too-long", showResult("too_long.ins", ".message"));
  await screenshotsOf("failure", showResult("harsh_noise.ins", "summary"));
});

test("what a file loses is said in one term: in its row, its view, the summary's count and Losses only", async () => {
  await openWithFiles();
  const { convert } = await packageApi();
  const holdsLosses = (result) => {
    const lost = result.leftOut;
    return lost !== null && Boolean(lost.pulseRows || lost.filterRows || lost.endRow || lost.rowsAfterEnd || lost.parameters.length);
  };
  // What a file loses is said of an effect that was made: a failure loses nothing.
  const losing = files.filter(([, bytes]) => convert(bytes).status === 0 && holdsLosses(convert(bytes)));
  // Failures whose instruments hold pulse and filter rows: a refused waveform, and no end row.
  const failingFolder = mkdtempSync(join(scratch, "failing-"));
  const failingWithLosses = [
    ["refused_with_filter.ins", instrumentFile({ params: [1, 2], wave: [[0x41, 0x90], [0x82, 0x90], [0xff, 0]], pulse: [[1, 2], [3, 4]], filter: [[1, 2]] })],
    ["no_end_with_pulse.ins", instrumentFile({ params: [1, 2, 7], wave: [[0x41, 0x90]], pulse: [[1, 2], [3, 4], [5, 6]], filter: [[1, 2]] })],
  ];
  for (const [name, bytes] of failingWithLosses) {
    writeFileSync(join(failingFolder, name), bytes);
    assert.ok(convert(bytes).status !== 0 && holdsLosses(convert(bytes)), `${name} fails, and its instrument holds what an effect would lose`);
  }
  assert.ok(losing.length >= 2 && losing.length < files.length, "a few of the files lose something");
  const lossNote = () => page.$eval("#losses", (p) => (p.hidden ? null : p.textContent));
  const KINDS = "pulse, filter, loop, rows after the end row or parameters";
  assert.equal(await lossNote(), `${losing.length} files lose something in conversion (${KINDS}): Losses only lists them.`);
  // Each row says what its file loses while it is closed.
  const rows = () =>
    page.$$eval("details.result", (views) =>
      Object.fromEntries(
        views.map((view) => [
          view.querySelector("summary .name").textContent,
          `${view.querySelector(".mark").textContent} ${view.querySelector(".outcome").textContent}${view.querySelector(".losses").textContent}`,
        ]),
      ),
    );
  const closed = await rows();
  assert.equal(closed["long_arpeggio.ins"], "✓ 254 of 255 bytes · loses pulse, filter, parameters");
  assert.equal(closed["loses_all.ins"], "✓ 7 of 255 bytes · loses pulse, filter, loop, rows after the end row, parameters");
  assert.equal(closed["full_tables.ins"], "✓ 7 of 255 bytes · loses pulse, rows after the end row");
  assert.equal(closed["lead.ins"], "✓ 9 of 255 bytes");
  await openAll();
  const losses = Object.fromEntries(
    await page.$$eval("details.result", (views) =>
      views.map((view) => [view.querySelector("summary .name").textContent, view.querySelector("p.loss")?.textContent ?? null]),
    ),
  );
  assert.equal(
    losses["loses_all.ins"],
    "Loses pulse (2 rows after the first), filter (2 rows), loop (end row $02 → $01), 2 rows after the end row, parameters (5)",
  );
  assert.equal(losses["long_arpeggio.ins"], "Loses pulse (2 rows after the first), filter (2 rows), parameters (3)");
  for (const [name] of files) {
    if (!losing.some(([lost]) => lost === name)) assert.equal(losses[name], null, `${name} loses nothing and says nothing`);
  }
  // The README quotes the view's line as the page writes it.
  const readme = readFileSync(sourcePath("README.md"), "utf8").replace(/\s+/g, " ");
  assert.ok(readme.includes(`"${losses["long_arpeggio.ins"]}"`), "the README shows a view's line on losses as the page writes it");
  await page.click("#losses-only");
  await page.waitForFunction((n) => document.querySelectorAll("details.result").length === n, {}, losing.length);
  assert.deepEqual((await shown()).map((r) => r.name).sort(), losing.map(([name]) => name).sort());
  await page.click("#losses-only");
  await page.waitForFunction((n) => document.querySelectorAll("details.result").length === n, {}, files.length);
  // Files that lose something and none that fails: the summary still counts them.
  const converting = losing.filter(([name]) => closed[name].startsWith("✓")).map(([name]) => paths[files.findIndex(([other]) => other === name)]);
  await pick(converting, converting.length);
  assert.equal(await page.$eval("#failed-list", (list) => list.hidden), true, "nothing failed");
  assert.equal(await lossNote(), `${converting.length} files lose something in conversion (${KINDS}): Losses only lists them.`);
  await screenshotsOf("losses", () => page.$eval("#summary", (summary) => summary.scrollIntoView({ block: "start" })));
  // One file that loses something, one that loses nothing, and failures
  // whose instruments hold such rows: one file loses something, and Losses
  // only lists it alone. (Four files: the summary said three before.)
  const pathOf = (name) => paths[files.findIndex(([other]) => other === name)];
  assert.equal(converting.length, 3);
  await pick([pathOf(losing[0][0]), pathOf("lead.ins"), ...failingWithLosses.map(([name]) => join(failingFolder, name))], 2 + failingWithLosses.length);
  assert.equal(await lossNote(), `1 file loses something in conversion (${KINDS}): Losses only lists it.`);
  const failedRows = await rows();
  for (const [name] of failingWithLosses) assert.doesNotMatch(failedRows[name], /loses/, name);
  await page.click("#losses-only");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 1);
  assert.deepEqual((await shown()).map((r) => r.name), [losing[0][0]]);
  await page.click("#losses-only");
});

test("the assembler chosen stays for new picks and form changes, and only the assembler form uses it", async () => {
  await openWithFiles([]);
  await chooseSyntax("acme");
  await pick([sourcePath("examples/lead.ins")], 1);
  await openAll();
  const text = () => page.$eval("details.result pre", (pre) => pre.textContent);
  assert.equal(await text(), "        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
  await chooseForm("hexlist");
  assert.equal(await page.$eval("#syntax", (select) => select.disabled), true);
  assert.equal(await text(), "0x08,0x09,0x00,0xdf,0x81,0xa0,0x41,0xa0,0x00");
  await chooseForm("assembler");
  assert.equal(await page.$eval("#syntax", (select) => [select.value, select.disabled].join()), "acme,false");
  assert.equal(await text(), "        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
  assert.equal(await page.$eval("details.result a[download]", (a) => a.getAttribute("download")), "lead.s");
  assert.deepEqual(await page.$$eval("#syntax option", (options) => options.map((o) => o.value)), SYNTAXES);
});

test("picking the same file again converts what it holds now", async () => {
  const file = join(scratch, "edited.ins");
  copyFileSync(sourcePath("examples/lead.ins"), file);
  await openWithFiles([file]);
  const outcome = () => page.$eval("details.result .outcome", (o) => o.textContent);
  assert.equal(await outcome(), "9 of 255 bytes");
  copyFileSync(sourcePath("examples/harsh_noise.ins"), file);
  await (await page.$("#files")).uploadFile(file);
  await page.waitForFunction(() => document.querySelector("details.result .outcome").textContent !== "9 of 255 bytes");
  assert.equal(await outcome(), "failed at step 3 (row $02): waveform $82 is above $81");
});

test("a file added again after it changed takes the place of its row, converted as it is now, and the page says so", async () => {
  const folder = mkdtempSync(join(scratch, "again-"));
  const edited = join(folder, "edited.ins");
  const second = join(folder, "second.ins");
  copyFileSync(sourcePath("examples/lead.ins"), edited);
  copyFileSync(sourcePath("examples/lead.ins"), second);
  await openWithFiles([edited, second]);
  const mended = readFileSync(sourcePath("tests/e2e/fixtures/full_tables.ins"));
  writeFileSync(edited, mended);
  // Add files, and a drop that adds: each time one row, as the file is now.
  for (const add of [() => pick([edited], 2, "#more-files"), async () => {
    writeFileSync(edited, readFileSync(sourcePath("examples/lead.ins")));
    await dragFiles(page, "#summary", [["edited.ins", readFileSync(edited)]]);
    await settled(2);
  }]) {
    await add();
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("edited.ins read again"));
    const rows = await shown();
    assert.deepEqual(rows.map((row) => row.name), ["edited.ins", "second.ins"]);
    assert.deepEqual(await page.$$eval("details.result .twin", (all) => all.map((twin) => twin.textContent)), ["", ""]);
    assert.match(await page.$eval("#status", (line) => line.textContent), /^edited\.ins read again\. 2 files: 2 converted, 0 failed/);
    assert.equal(await page.$eval("#status", (line) => line.classList.contains("visually-hidden")), false);
    await openAll();
    const bytes = readFileSync(edited);
    const [row] = await shown();
    assert.equal(row.download, "edited.s");
    assert.equal(row.outcome, `${nativeConversion(native, bytes, "binary").output.length} of 255 bytes`);
    const { output } = nativeConversion(native, bytes, "assembler");
    assert.deepEqual(await download(0, "edited.s", output.length), new Uint8Array(output));
  }
});

test("a pick overtaken by a newer one is dropped, however long its read takes", async () => {
  await openWithFiles([]);
  // Reads are held back while the page's slowReads is set: the first pick's
  // ends long after the second pick's.
  await delayReads(page);
  await page.evaluate(() => {
    window.slowReads = true;
    window.readDelay = () => (window.slowReads ? new Promise((resolve) => setTimeout(resolve, 1500)) : undefined);
  });
  const input = await page.$("#files");
  await input.uploadFile(sourcePath("examples/lead.ins"));
  await page.waitForFunction(() => window.readsStarted === 1);
  await page.evaluate(() => (window.slowReads = false));
  await input.uploadFile(sourcePath("examples/harsh_noise.ins"));
  await page.waitForFunction(() => document.querySelector("#summary-text").textContent.startsWith("1 file:"));
  await new Promise((resolve) => setTimeout(resolve, 2000));
  assert.deepEqual((await shown()).map((r) => r.name), ["harsh_noise.ins"]);
});

test("Stop before a new pick's first file is read leaves the list as it was, and says so", async () => {
  await openWithFiles([sourcePath("examples/lead.ins"), sourcePath("examples/bass_v1.ins")]);
  const before = await shown();
  // Every read of the new pick waits until Stop was pressed.
  await holdReads(page);
  await (await page.$("#files")).uploadFile(sourcePath("examples/harsh_noise.ins"), sourcePath("examples/lead.ins"));
  await page.waitForFunction(() => window.readsStarted === 2);
  await page.click("#stop");
  await page.waitForFunction(() => document.getElementById("work").hidden);
  await page.evaluate(() => window.releaseReads());
  assert.equal(await page.$eval("#status", (line) => line.textContent), "Stopped before a file was read: the list is as it was.");
  assert.deepEqual(await shown(), before);
  assert.match(await page.$eval("#summary-text", (h) => h.textContent), /^2 files: 2 converted/);
});

test("Stop pressed once every file of a pick was read, before its end, is said", async () => {
  await openWithFiles([]);
  const chosen = [sourcePath("examples/lead.ins"), sourcePath("examples/bass_v1.ins"), sourcePath("examples/harsh_noise.ins")];
  // Once the third read has given the page its bytes, and the page has
  // looked for a Stop, Stop comes: a message of its own, posted before the
  // page's next task, is handled before the take goes on.
  await delayReads(page);
  await page.evaluate((count) => {
    let done = 0;
    window.readDone = () => {
      if (++done !== count) return;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.stopWhileWorking = !document.getElementById("work").hidden;
        document.getElementById("stop").click();
      };
      channel.port2.postMessage(null);
    };
  }, chosen.length);
  await (await page.$("#files")).uploadFile(...chosen);
  // Whether the page has taken the bytes by then is the browser's: a read
  // may still have a step of its own to go (seen on 2 busy cores). Either
  // way the Stop is said, and the list is what it says.
  await page.waitForFunction(() => document.getElementById("work").hidden && document.getElementById("status").textContent.startsWith("Stopped"), { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.stopWhileWorking), true, "Stop came while the take was under way");
  const said = await page.$eval("#status", (line) => line.textContent);
  if (said === "Stopped before a file was read: the list is as it was.") {
    assert.deepEqual(await shown(), []);
  } else {
    assert.equal(said, "Stopped once every file was read: all 3 are listed.");
    await settled(3);
    assert.match(await page.$eval("#summary-text", (h) => h.textContent), /^3 files: /);
  }
  assert.equal(await page.$eval("#untaken", (offer) => offer.hidden), true);
});

test("files added while a pick is still being read are added to it", async () => {
  await openWithFiles([]);
  // Every read takes a second: the addition comes while the pick is read.
  await delayReads(page);
  await page.evaluate(() => (window.readDelay = () => new Promise((resolve) => setTimeout(resolve, 1000))));
  await (await page.$("#files")).uploadFile(sourcePath("examples/lead.ins"), sourcePath("examples/bass_v1.ins"));
  // The progress is drawn at the next frame.
  await page.waitForFunction(() => !document.getElementById("work").hidden);
  assert.equal(await page.$eval("#more-files-choice label", (c) => c.checkVisibility()), true, "files on their way can be added to");
  await (await page.$("#more-files")).uploadFile(sourcePath("examples/harsh_noise.ins"));
  assert.equal(await page.$eval("#work", (w) => w.hidden), false, "the pick is still being read");
  mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: join(screenshots, "progress.png") });
  await settled(3);
  // Sorted in with the pick's files.
  assert.deepEqual((await shown()).map((r) => r.name), ["bass_v1.ins", "harsh_noise.ins", "lead.ins"]);
});

test("a form chosen while files are read: every row, the summary, the downloads and the zip are in it, for a pick and an addition", async () => {
  const folder = mkdtempSync(join(scratch, "stale-"));
  const chosen = Array.from({ length: 80 }, (_, i) => join(folder, `sfx${i + 1}.ins`));
  for (const path of chosen) copyFileSync(sourcePath("examples/lead.ins"), path);
  const expected = nativeConversion(native, readFileSync(sourcePath("examples/lead.ins")), "binary").output;
  // The page reads 75 files at a time: the first 75 are read and converted
  // before the form changes, the other five after. A pick shows its first
  // files at once, and the change converts them with the list; an addition
  // shows none until all are read, so the take itself must convert its
  // first 75 again.
  for (const adding of [false, true]) {
    await openWithFiles(adding ? [sourcePath("examples/bass_v1.ins")] : []);
    const before = adding ? 1 : 0;
    await holdReads(page, 75);
    await (await page.$(adding ? "#more-files" : "#files")).uploadFile(...chosen);
    await page.waitForFunction((text) => document.getElementById("work-text").textContent === text, {}, `Reading ${before + 75} of ${before + 80} files`);
    if (!adding) {
      // The files read show while the rest is read.
      await page.waitForFunction(() => document.querySelectorAll("details.result").length > 0);
      assert.equal(await page.$eval("#summary-text", (h) => h.textContent), "75 files: 75 converted, 0 failed (assembler source for dasm)");
    }
    assert.equal(await page.$eval("#work", (w) => w.hidden), false, "the rest is still being read");
    await chooseForm("binary");
    await page.evaluate(() => window.releaseReads());
    await settled(before + 80);
    assert.match(await page.$eval("#summary-text", (h) => h.textContent), /\(binary\)$/);
    assert.deepEqual(new Set((await shown()).filter((r) => r.name.startsWith("sfx")).map((r) => r.outcome)), new Set([`${expected.length} of 255 bytes`]));
    // One of those converted before the switch, and one after, each in its
    // block of rows, which is drawn once it comes near the view.
    for (const [number, block] of [[1, 0], [80, -1]]) {
      await page.evaluate((b) => [...document.querySelectorAll(".block")].at(b).scrollIntoView(), block);
      const name = `sfx${number}.ins`;
      await page.waitForFunction((n) => [...document.querySelectorAll("details.result .name")].some((shown) => shown.textContent === n), {}, name);
      const index = await page.$$eval("details.result", (views, n) => views.findIndex((view) => view.querySelector(".name").textContent === n), name);
      await clickInView(await (await page.$$("details.result"))[index].$("summary"));
      await page.waitForFunction((i) => document.querySelectorAll("details.result")[i].querySelector("a[download]"), {}, index);
      assert.deepEqual(await download(index, `sfx${number}.bin`, expected.length), expected, `file ${number}, ${adding ? "added" : "picked"}`);
    }
    // And every one in the zip.
    const members = unpackZip(await downloadZip("kelpwyn-binary.zip"));
    for (let i = 1; i <= 80; i++) assert.deepEqual(members[`sfx${i}.bin`], expected, `sfx${i}.bin zipped, ${adding ? "added" : "picked"}`);
  }
});

test("Download all waits while files are being added", async () => {
  await openWithFiles([sourcePath("examples/lead.ins")]);
  assert.equal(await page.$eval("#download-all", (b) => b.disabled), false);
  await holdReads(page);
  await (await page.$("#more-files")).uploadFile(sourcePath("examples/bass_v1.ins"));
  await page.waitForFunction(() => !document.getElementById("work").hidden);
  assert.equal(await page.$eval("#download-all", (b) => b.disabled), true, "disabled while the progress shows");
  // A form switched meanwhile draws the summary again: still disabled.
  await chooseForm("hexlist");
  assert.equal(await page.$eval("#download-all", (b) => b.disabled), true, "disabled after a form switch");
  await page.evaluate(() => window.releaseReads());
  await settled(2);
  assert.equal(await page.$eval("#download-all", (b) => b.disabled), false);
});

test("an upper-case .INS name loses its extension in the download's name", async () => {
  const file = join(scratch, "LEAD.INS");
  copyFileSync(sourcePath("examples/lead.ins"), file);
  await openWithFiles([file]);
  await openAll();
  assert.equal((await shown())[0].download, "LEAD.s");
  await chooseForm("hexlist");
  assert.equal((await shown())[0].download, "LEAD.h");
});

test("the latest pick wins over a slower one, and a large file is read only as far as it can matter", async () => {
  // 200 MB that starts as long_arpeggio.ins, sparse on disk.
  const big = join(scratch, "big.ins");
  copyFileSync(sourcePath("examples/long_arpeggio.ins"), big);
  const descriptor = openSync(big, "r+");
  ftruncateSync(descriptor, 200 * 1024 * 1024);
  closeSync(descriptor);
  await openWithFiles([]);
  const input = await page.$("#files");
  await input.uploadFile(big);
  await input.uploadFile(sourcePath("examples/harsh_noise.ins"));
  await page.waitForFunction(() => document.querySelector("#summary-text").textContent.startsWith("1 file:"));
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual((await shown()).map((r) => r.name), ["harsh_noise.ins"]);
  await pick([big], 1);
  assert.equal((await shown())[0].outcome, "254 of 255 bytes", "the big file converts as its first bytes");
});

test("a file that cannot be read is its own failure, with the command's message", { skip: browserName === "firefox" && "Firefox's driver cannot pick a folder" }, async () => {
  const folder = join(scratch, "folder.ins");
  mkdirSync(folder, { recursive: true });
  await openWithFiles([sourcePath("examples/lead.ins"), folder, sourcePath("examples/bass_v1.ins")]);
  const results = await shown();
  assert.deepEqual(results.map((r) => [r.name, r.outcome]), [
    ["bass_v1.ins", "11 of 255 bytes"],
    ["folder.ins", "failed: cannot be read"],
    ["lead.ins", "9 of 255 bytes"],
  ]);
  await openAll();
  assert.equal((await shown())[1].message, (await packageApi()).messages.unreadable.trimEnd());
  assert.match(await page.$eval("#summary-text", (h) => h.textContent), /^3 files: 2 converted, 1 failed/);
});

// How soon, and how long its tasks are, is bench/measure_page.mjs's to say.
test("a thousand files: every one shown and summed up, the form switched, few tab stops and no alerts", async () => {
  const many = join(scratch, "many");
  mkdirSync(many, { recursive: true });
  const chosen = [];
  for (let i = 0; i < 1000; i++) {
    const path = join(many, `${String(i).padStart(4, "0")}-${files[i % files.length][0]}`);
    writeFileSync(path, files[i % files.length][1]);
    chosen.push(path);
  }
  await openWithFiles([]);
  // What the status line says, and what the progress shows, all along.
  await page.evaluate(() => {
    window.said = [];
    window.progressShown = new Set();
    window.progressInView = true;
    window.titles = new Set();
    const status = document.getElementById("status");
    new MutationObserver(() => window.said.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
    const work = document.getElementById("work");
    new MutationObserver(() => {
      if (work.hidden) return;
      window.progressShown.add(document.getElementById("work-text").textContent);
      // In view, and in the tab's title.
      const box = work.getBoundingClientRect();
      // Firefox puts the window's foot a hundred-thousandth of a pixel low.
      window.progressInView &&= box.top >= 0 && box.bottom <= window.innerHeight + 0.5 && box.height > 0;
      window.titles.add(document.title);
    }).observe(work, { attributes: true, childList: true, characterData: true, subtree: true });
  });
  // Read on a phone's screen, where the controls fill the view.
  await page.setViewport({ width: 360, height: 780 });
  await pick(chosen, 1000);
  await page.setViewport({ width: 1000, height: 900 });
  const { said, progressShown, progressInView, titles } = await page.evaluate(() => ({
    said: window.said,
    progressShown: [...window.progressShown],
    progressInView: window.progressInView,
    titles: [...window.titles],
  }));
  assert.ok(progressInView, "the progress stays in view while the files are read");
  assert.ok(titles.some((title) => /^[\d,]+ of 1,000 · kelpwyn/.test(title)), titles.join(" | "));
  assert.equal(await page.title(), "kelpwyn: Brindlewick instruments to Sparrowglint effects", "the title again once done");
  assert.equal(said.length, 2, `the start and the end only: ${said.join(" | ")}`);
  assert.equal(said[0], "Taking in the files…");
  assert.match(said[1], /^1,000 files: /);
  assert.ok(progressShown.some((text) => /^Reading [\d,]+ of 1,000 files$/.test(text)), progressShown.join(" | "));
  const failed = chosen.filter((_, i) => nativeConversion(native, files[i % files.length][1], "binary").status !== 0).length;
  const summary = () => page.$eval("#summary-text", (h) => h.textContent);
  assert.equal(await summary(), `1,000 files: ${1000 - failed} converted, ${failed} failed (assembler source for dasm)`);
  await chooseForm("binary");
  await page.waitForFunction(() => document.querySelector("#summary-text").textContent.endsWith("(binary)"));
  assert.equal(await summary(), `1,000 files: ${1000 - failed} converted, ${failed} failed (binary)`);
  // The summary lists the first hundred failures, each with its outcome, and says how many more.
  await page.click("#failed-list > summary");
  await page.waitForFunction(() => document.querySelectorAll("#failed-list li").length > 0);
  const listed = await page.$$eval("#failed-list li", (items) => items.map((li) => li.textContent));
  assert.ok(failed > 100, "more failures than the summary lists");
  assert.equal(listed.length, 101);
  assert.match(listed[0], /^0\d{3}-.*\.ins: failed/);
  assert.equal(listed[100], `and ${counted(failed - 100)} more: Failures only lists every one.`);
  await page.click("#failed-list > summary");
  const counts = await page.evaluate(() => {
    // Inside a closed <details>, all but its summary is out of reach.
    const folded = (node) => {
      for (let d = node.parentElement?.closest("details:not([open])"); d; d = d.parentElement?.closest("details:not([open])")) {
        if (!d.querySelector(":scope > summary").contains(node)) return true;
      }
      return false;
    };
    return {
      alerts: document.querySelectorAll('[role="alert"]').length,
      stops: Array.from(document.querySelectorAll("a[href], button, input, select, summary, [tabindex]")).filter(
        (node) => !node.disabled && node.tabIndex >= 0 && node.getClientRects().length > 0 && !folded(node),
      ).length,
    };
  });
  assert.equal(counts.alerts, 0);
  assert.ok(counts.stops <= 1000 + 15, `${counts.stops} tab stops for 1000 files`);
  await chooseForm("assembler");
});

test("names are shown as they are, isolated, with hidden characters marked, and never carried into downloads", async () => {
  const bidi = join(scratch, "rtl\u202Egnp.ins");
  copyFileSync(sourcePath("examples/lead.ins"), bidi);
  const long = join(scratch, `${"a-very-long-instrument-name-".repeat(8)}.ins`);
  copyFileSync(sourcePath("examples/lead.ins"), long);
  const spaced = join(scratch, "  leading  spaces.ins");
  copyFileSync(sourcePath("examples/lead.ins"), spaced);
  await openWithFiles([bidi, long, spaced]);
  // A name's own spaces show, those at its start too: innerText is what is drawn.
  assert.deepEqual(await page.$$eval("details.result .name", (names) => names.map((name) => name.innerText).filter((text) => text.includes("spaces"))), ["  leading  spaces.ins"]);
  await openAll();
  const results = await shown();
  const bidiShown = results.find((r) => r.name.startsWith("rtl"));
  assert.equal(bidiShown.name, "rtl⟨U+202E⟩gnp.ins");
  assert.equal(await page.$eval("details.result summary bdi", (b) => b.localName), "bdi");
  assert.equal(bidiShown.download, "rtlgnp.s");
  assert.equal(results.find((r) => r.name.startsWith("a-very")).download, `${"a-very-long-instrument-name-".repeat(8)}.s`);
  await page.setViewport({ width: 360, height: 800 });
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  await page.setViewport({ width: 1000, height: 900 });
  assert.ok(width <= 360, `at 360 px the page is ${width} px wide`);
});

test("rows whose names look the same are told apart: two files of one name picked together, accents written two ways", async () => {
  const lead = sourcePath("examples/lead.ins");
  const folder = mkdtempSync(join(scratch, "twins-"));
  const composed = join(folder, "caf\u00e9.ins");
  const apart = join(folder, "cafe\u0301.ins");
  const otherLead = join(folder, "lead.ins");
  copyFileSync(lead, composed);
  copyFileSync(lead, apart);
  copyFileSync(sourcePath("tests/e2e/fixtures/full_tables.ins"), otherLead);
  await openWithFiles([lead, composed, apart]);
  // Two different files of one name, from two folders, added together: twins beside the one shown.
  await pick([otherLead, lead], 4, "#more-files");
  assert.equal((await shown()).filter((row) => row.name === "lead.ins").length, 2);
  await pick([lead, composed, apart, otherLead], 4);
  const rows = await page.$$eval("details.result > summary", (all) => all.map((summary) => summary.textContent));
  assert.equal(new Set(rows).size, 4, `rows alike: ${rows.join(" | ")}`);
  const twins = await page.$$eval("details.result .twin", (all) => all.map((twin) => twin.textContent));
  assert.deepEqual(twins.filter((text) => text !== "").length, 4);
  assert.ok(twins.some((text) => text.endsWith("accents written apart)")), twins.join(" | "));
});

test("a drop anywhere on the page is taken, and the page stays", async () => {
  await openWithFiles([]);
  const lead = readFileSync(sourcePath("examples/lead.ins"));
  await dragFiles(page, "footer", [["dropped.ins", lead]], { drop: false });
  // With nothing listed there is nothing to replace: one target.
  assert.deepEqual(await page.$$eval("#drop-overlay, #drop-add, #drop-replace", (all) => all.map((e) => e.checkVisibility())), [true, true, false]);
  await dragFiles(page, "#drop-overlay", [["dropped.ins", lead]]);
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 1);
  assert.equal((await shown())[0].name, "dropped.ins");
  assert.equal(page.url(), pageUrl);
});

test("files dragged over a long list bring up Add and Replace over the whole window: a drop off Replace adds, in place", async () => {
  await openWithFiles();
  const count = paths.length;
  const lead = readFileSync(sourcePath("examples/lead.ins"));
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const scrolled = await page.evaluate(() => window.scrollY);
  assert.ok(scrolled > 500, `scrolled to ${scrolled} px`);
  await dragFiles(page, "details.result:last-of-type", [["added.ins", lead]], { drop: false });
  const targets = await page.$$eval("#drop-add, #drop-replace", (all) => all.map((e) => e.getBoundingClientRect()).map((r) => r.top >= 0 && r.bottom <= window.innerHeight && r.height > 100));
  assert.deepEqual(targets, [true, true], "both targets in view");
  assert.equal(await page.$eval("#drop-add", (e) => e.classList.contains("over")), true, "off both targets, Add is what a drop does");
  for (const width of [360, 1280]) {
    await page.setViewport({ width, height: 800 });
    await page.screenshot({ path: join(screenshots, `drop-overlay-${width}.png`) });
  }
  await page.setViewport({ width: 1000, height: 900 });
  // Escape takes the overlay away, and so does a click, for a drag that ended unseen.
  await page.keyboard.press("Escape");
  assert.equal(await page.$eval("#drop-overlay", (e) => e.hidden), true);
  await dragFiles(page, "details.result:last-of-type", [["added.ins", lead]], { drop: false });
  assert.equal(await page.$eval("#drop-overlay", (e) => e.hidden), false);
  await page.click("#drop-replace");
  assert.equal(await page.$eval("#drop-overlay", (e) => e.hidden), true, "a click takes the overlay away");
  assert.equal((await shown()).length, count, "and takes nothing in");
  // A drop off both targets adds, and the list stays where it was.
  await page.evaluate((y) => window.scrollTo(0, y), scrolled);
  await dragFiles(page, "#drop-overlay", [["added.ins", lead]]);
  await settled(count + 1);
  assert.ok((await shown()).some((row) => row.name === "added.ins"));
  assert.ok(Math.abs((await page.evaluate(() => window.scrollY)) - scrolled) < 50, "the list stays where it was");
  assert.equal(await page.$eval("#drop-overlay", (e) => e.hidden), true);
  // Replace takes the place of every file shown.
  await dragFiles(page, "#drop-replace strong", [["instead.ins", lead]]);
  await settled(1);
  assert.deepEqual((await shown()).map((row) => row.name), ["instead.ins"]);
  if (browserName === "chromium") {
    // The system's own drag, let go over Replace.
    await openWithFiles();
    await dropPaths([sourcePath("examples/bass_v1.ins")], "#drop-replace");
    await settled(1);
    assert.deepEqual((await shown()).map((row) => row.name), ["bass_v1.ins"]);
  }
});

test("Clear and a new pick list every file again; a filter that keeps none says so; controls show only where they can act", async () => {
  await page.goto(pageUrl);
  await page.evaluate(() => window.kelpwyn.ready);
  assert.equal(await page.$eval("#clear", (b) => b.hidden), true, "nothing to clear");
  // The empty page offers one first action, the others once there are files to add to.
  const choices = () =>
    page.$eval("#drop-zone", (zone) => ({
      shown: [...zone.querySelectorAll("label, button")].filter((control) => control.checkVisibility()).map((control) => control.textContent),
      hint: zone.querySelector("#drop-hint").innerText,
    }));
  const empty = await choices();
  assert.deepEqual(empty.shown, ["Choose instrument files", "Choose a folder"]);
  assert.doesNotMatch(empty.hint, /those shown/);
  const look = await page.$$eval(".drop-zone .button-like", (all) => all.slice(0, 2).map((label) => getComputedStyle(label).backgroundColor));
  assert.notEqual(look[0], look[1], "the first action stands out");
  // Every box's name is its words, with no space before them.
  assert.deepEqual(
    await page.$$eval("label", (labels) => labels.filter((l) => l.querySelector("input")).filter((l) => /^\s/.test(l.textContent)).map((l) => l.textContent)),
    [],
  );
  await pick([sourcePath("examples/lead.ins")], 1);
  assert.deepEqual(await page.$eval("#to-summary", (a) => a.hidden), true, "one file: no list to come back from");
  const some = await choices();
  assert.deepEqual(some.shown, ["Choose instrument files", "Choose a folder", "Add files", "Add a folder", "Clear"]);
  assert.match(some.hint, /to add them to those shown or to take their place/);
  await openWithFiles();
  assert.deepEqual(await page.$$eval("#clear, #to-summary", (all) => all.map((e) => e.hidden)), [false, false]);
  // Clear can be undone: every file comes back, in the form chosen since.
  const before = await shown();
  await page.click("#clear");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 0);
  assert.deepEqual((await choices()).shown, ["Choose instrument files", "Choose a folder", "Undo Clear"]);
  await chooseForm("hexlist");
  await page.click("#undo-clear");
  await settled(paths.length);
  const back = await shown();
  assert.deepEqual(back.map((row) => row.name), before.map((row) => row.name));
  assert.ok(back.every((row, i) => row.outcome === before[i].outcome), "the same outcomes");
  assert.equal(await page.$eval("#summary-text", (h) => h.textContent.endsWith("(hex list)")), true);
  // Each result is in the form chosen since: its text, its download and the zip.
  await page.waitForFunction(() => document.getElementById("work").hidden);
  const index = back.findIndex((row) => row.name === "lead.ins");
  const hexlist = nativeConversion(native, readFileSync(sourcePath("examples/lead.ins")), "hexlist").output;
  await clickInView(await (await page.$$("details.result"))[index].$("summary"));
  await page.waitForFunction((i) => document.querySelectorAll("details.result")[i].querySelector("a[download]"), {}, index);
  assert.equal((await shown())[index].text, Buffer.from(hexlist).toString("latin1"));
  assert.deepEqual(await download(index, "lead.h", hexlist.length), hexlist);
  assert.deepEqual(unpackZip(await downloadZip("kelpwyn-hexlist.zip"))["lead.h"], hexlist);
  assert.equal(await page.$eval("#undo-clear", (b) => b.hidden), true);
  await chooseForm("assembler");
  // Failing and losing at once: none of these files does.
  await page.click("#failures-only");
  await page.click("#losses-only");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 0);
  assert.equal(await page.$eval("#rows p.empty", (p) => p.textContent), "No file both fails and loses something in conversion.");
  await page.click("#losses-only");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length > 0);
  // Clear, then a pick with no failure: every file is listed, and the box is unticked.
  await page.click("#clear");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 0);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "files", "the focus goes to the choice of files");
  await pick([sourcePath("examples/lead.ins"), sourcePath("examples/bass_v1.ins")], 2);
  assert.equal(await page.$eval("#undo-clear", (b) => b.hidden), true, "a pick after Clear leaves nothing to undo");
  assert.deepEqual(await page.$$eval("#failures-only, #losses-only", (boxes) => boxes.map((b) => b.checked)), [false, false]);
  assert.equal((await shown()).length, 2);
  // A new pick over a filtered list lists every file too.
  await openWithFiles();
  await page.click("#failures-only");
  await pick([sourcePath("examples/lead.ins"), sourcePath("examples/harsh_noise.ins")], 2);
  assert.equal(await page.$eval("#failures-only", (b) => b.checked), false);
  assert.equal((await shown()).length, 2);
});

test("Copy the failures, from the keyboard, puts every failed file on the clipboard: a line each, its path and its outcome", async () => {
  await openWithFiles();
  // The clipboard as the page sees it, so that what it is handed can be read back in either browser.
  await page.evaluate(() => {
    window.copied = null;
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async (text) => void (window.copied = text) } });
  });
  await page.focus("#copy-failures");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.copied !== null);
  const failed = (await shown()).filter((row) => row.outcome.startsWith("failed"));
  assert.ok(failed.length > 1);
  assert.equal(await page.evaluate(() => window.copied), failed.map((row) => `${row.name}: ${row.outcome}\n`).join(""));
  assert.equal(await page.$eval("#copy-status", (p) => p.textContent), `Copied the failures of ${failed.length} files`);
  assert.equal(await page.$eval("#copy-failures-note", (n) => n.textContent), "Copied");
  // The word beside the button goes, as the file's own Copy's does.
  await page.waitForFunction(() => document.getElementById("copy-failures-note").textContent === "", { timeout: 8000 });
  await pick([sourcePath("examples/lead.ins")], 1);
  assert.equal(await page.$eval("#copy-failures-choice", (p) => p.hidden), true, "nothing to copy without a failure");
});

test("a list longer than the screen offers a filter by name, from the keyboard", async () => {
  await page.setViewport({ width: 360, height: 500 });
  // Names in both cases, accents composed and written apart (as macOS stores them).
  const folder = mkdtempSync(join(scratch, "filter-"));
  const named = ["Caf\u00e9 Lead.ins", "CAFE\u0301 bass.ins", "cafe.ins"].map((name) => join(folder, name));
  for (const path of named) copyFileSync(sourcePath("examples/lead.ins"), path);
  const count = () => page.$eval("#listed-count", (c) => (c.hidden ? null : c.textContent));
  try {
    await openWithFiles([...paths, ...named]);
    const total = paths.length + named.length;
    assert.equal(await page.$eval("#name-filter-choice", (label) => label.hidden), false);
    assert.equal(await count(), null, "no count while every file is listed");
    await page.focus("#name-filter");
    await page.keyboard.type("BAD_");
    await page.waitForFunction(() => document.querySelectorAll("details.result").length === 2);
    assert.deepEqual((await shown()).map((row) => row.name).sort(), ["bad_note.ins", "bad_waveform.ins"]);
    assert.equal(await count(), `2 of ${total} files listed`);
    // Without case, and whichever way the accent is written.
    await page.$eval("#name-filter", (input) => input.select());
    await page.keyboard.type("caf\u00e9");
    await page.waitForFunction(() => [...document.querySelectorAll("details.result .name")].every((name) => name.textContent.startsWith("C")));
    assert.deepEqual((await shown()).map((row) => row.name), ["CAFE\u0301 bass.ins", "Caf\u00e9 Lead.ins"]);
    assert.equal(await count(), `2 of ${total} files listed`);
    for (const scheme of browserName === "chromium" ? ["light", "dark"] : ["light"]) {
      // Only Chromium's driver can switch the colour scheme of a page that is open.
      if (browserName === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      for (const width of [360, 1280]) {
        await page.setViewport({ width, height: width === 360 ? 500 : 800 });
        await page.$eval(".results-bar", (bar) => bar.scrollIntoView({ block: "start" }));
        await page.screenshot({ path: join(screenshots, `filtered-${width}${scheme === "dark" ? "-dark" : ""}.png`) });
      }
    }
    if (browserName === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    await page.setViewport({ width: 360, height: 500 });
    // Files added keep the filter, and are found by it.
    const added = join(folder, "CAF\u00c9 added.ins");
    copyFileSync(sourcePath("examples/lead.ins"), added);
    await pick([added], total + 1, "#more-files");
    assert.equal(await page.$eval("#name-filter", (input) => input.value), "caf\u00e9");
    assert.deepEqual((await shown()).map((row) => row.name), ["CAF\u00c9 added.ins", "CAFE\u0301 bass.ins", "Caf\u00e9 Lead.ins"]);
    assert.equal(await count(), `3 of ${total + 1} files listed`);
    await page.$eval("#name-filter", (input) => input.select());
    await page.keyboard.type("BAD_");
    await page.waitForFunction(() => document.querySelectorAll("details.result").length === 2);
    await page.focus("#name-filter");
    await page.keyboard.type("x");
    await page.waitForFunction(() => document.querySelectorAll("details.result").length === 0);
    assert.equal(await page.$eval("#rows p.empty", (p) => p.textContent), "No file listed here has a name that holds “BAD_x”.");
    // A new pick lists every file, and the box is empty again.
    await pick([sourcePath("examples/lead.ins"), sourcePath("examples/bass_v1.ins")], 2);
    assert.equal(await page.$eval("#name-filter", (input) => input.value), "");
    assert.equal((await shown()).length, 2);
  } finally {
    await page.setViewport({ width: 1000, height: 900 });
  }
});

test("Download all, pressed with Enter, keeps the focus once the zip is ready", async () => {
  await openWithFiles();
  await page.waitForFunction(() => !document.getElementById("download-all").disabled);
  await page.focus("#download-all");
  await page.keyboard.press("Enter");
  await page
    .waitForFunction(() => document.getElementById("status").textContent === "The zip is ready.", { timeout: 10000 })
    .catch(async () => assert.fail(await page.evaluate(() => `status: ${document.getElementById("status").textContent}; focus: ${document.activeElement?.id}`)));
  await page.waitForFunction(() => !document.getElementById("download-all").disabled);
  await page.waitForFunction(() => document.activeElement?.id === "download-all");
});

test("Add files adds to those shown, and Clear empties the page", async () => {
  // Two files of one name picked together are both shown.
  const otherLead = join(mkdtempSync(join(scratch, "other-")), "lead.ins");
  copyFileSync(sourcePath("tests/e2e/fixtures/full_tables.ins"), otherLead);
  await openWithFiles([sourcePath("examples/lead.ins"), otherLead]);
  await pick([sourcePath("examples/bass_v1.ins")], 3, "#more-files");
  // Added files are sorted in with those shown.
  assert.deepEqual((await shown()).map((r) => r.name), ["bass_v1.ins", "lead.ins", "lead.ins"]);
  // One file taken off the list, from its view: the focus goes to the next.
  const [bass] = await page.$$("details.result");
  await clickInView(await bass.$("summary"));
  await page.waitForFunction((view) => view.querySelector("button.take-off") !== null, {}, bass);
  assert.equal(await bass.$eval("button.take-off", (b) => b.getAttribute("aria-label")), "Take off the list: bass_v1.ins");
  await bass.$eval("button.take-off", (b) => b.focus());
  await page.keyboard.press("Enter");
  await settled(2);
  assert.deepEqual((await shown()).map((r) => r.name), ["lead.ins", "lead.ins"]);
  assert.equal(await page.evaluate(() => document.activeElement?.closest("details.result")?.querySelector(".name").textContent), "lead.ins");
  // Saving into a folder is offered only where the browser can write one.
  const canWrite = await page.evaluate(() => typeof window.showDirectoryPicker === "function");
  assert.equal(canWrite, browserName === "chromium");
  assert.equal(await page.$eval("#save-into-folder", (button) => button.hidden), !canWrite);
  await page.click("#clear");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 0);
  assert.equal(await page.$eval("#summary", (s) => s.hidden), true);
});

test("an output numbered beside a twin that went keeps its number through Clear and Undo", async () => {
  const otherLead = join(mkdtempSync(join(scratch, "other-")), "lead.ins");
  copyFileSync(sourcePath("tests/e2e/fixtures/full_tables.ins"), otherLead);
  await openWithFiles([sourcePath("examples/lead.ins"), otherLead]);
  const renamed = () => page.$$eval("details.result", (views) => views.map((view) => view.querySelector(".renamed")?.textContent ?? ""));
  assert.deepEqual(await renamed(), ["", " → lead-2.s (another file has the name lead.s)"]);
  // The twin with the name of its own goes: the other keeps lead-2.s.
  const [first] = await page.$$("details.result");
  await clickInView(await first.$("summary"));
  await page.waitForFunction((view) => view.querySelector("button.take-off") !== null, {}, first);
  await first.$eval("button.take-off", (b) => b.click());
  await settled(1);
  const kept = " → lead-2.s (as named before, when another file had the name lead.s)";
  assert.deepEqual(await renamed(), [kept]);
  await page.click("#clear");
  await page.waitForFunction(() => document.querySelectorAll("details.result").length === 0);
  await page.click("#undo-clear");
  await settled(1);
  assert.deepEqual(await renamed(), [kept]);
});

test("Download all saves every converted file in one zip, the same bytes each time", async () => {
  for (const form of ["assembler", "binary"]) {
    await openWithFiles([...paths, sourcePath("examples/lead.ins")]);
    await chooseForm(form);
    // Named after the form (the assembler's, for assembler source): these
    // files were picked one by one, from no folder.
    const zipName = `kelpwyn-${form === "assembler" ? SYNTAXES[0] : form}.zip`;
    // The second zip is made an hour after the first, by the page's clock:
    // a member dated when the zip is made, not when its file was read,
    // would differ, whatever two-second step of the format each falls in.
    await holdClock();
    const zips = [];
    for (let i = 0; i < 2; i++) {
      await page.evaluate((ahead) => (window.clockAhead = ahead), i * 3600000);
      zips.push(await downloadZip(zipName));
    }
    assert.deepEqual(zips[0], zips[1], `${form}: the same zip twice`);
    const unpacked = mkdtempSync(join(tmpdir(), "kelpwyn-zip-"));
    writeFileSync(join(unpacked, zipName), zips[0]);
    const unzip = spawnSync("unzip", ["-q", zipName], { cwd: unpacked, encoding: "utf8" });
    assert.equal(unzip.status, 0, unzip.stderr);
    const expected = [...files, ["lead.ins", readFileSync(sourcePath("examples/lead.ins"))]]
      .map(([name, bytes]) => [name, nativeConversion(native, bytes, form)])
      .filter(([, result]) => result.status === 0);
    const names = expected.map(([name], i) => {
      const base = `${name.replace(/\.ins$/, "")}.${EXTENSIONS[form]}`;
      return expected.slice(0, i).some(([other]) => other === name) ? base.replace(/(\.[^.]+)$/, "-2$1") : base;
    });
    assert.deepEqual(readdirSync(unpacked).filter((n) => n !== zipName).sort(), [...names].sort());
    for (const [i, [, result]] of expected.entries()) {
      assert.deepEqual(new Uint8Array(readFileSync(join(unpacked, names[i]))), result.output, names[i]);
      // Dated when the page read the file (a pick says no time of its own), not 1980.
      const age = Date.now() - statSync(join(unpacked, names[i])).mtimeMs;
      assert.ok(Math.abs(age) < 2 * 86400000, `${names[i]}: dated ${new Date(Date.now() - age).toISOString()}`);
    }
    rmSync(unpacked, { recursive: true, force: true });
  }
});


test("the page makes no request but for itself, and logs nothing, from disk and over http", async () => {
  const server = await serve(dirname(required("KELPWYN_PAGE")));
  try {
    const served = `${server.url}/${basename(required("KELPWYN_PAGE"))}`;
    await page.goto(served);
    await page.evaluate(() => window.kelpwyn.ready);
    await pick([sourcePath("examples/lead.ins")], 1);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const others = requests.filter((url) => url !== pageUrl && url !== served && !/^(data|blob):/.test(url));
    assert.deepEqual(others, []);
    assert.deepEqual(consoleMessages, []);
  } finally {
    server.stop();
  }
});

test("a pick is announced once, and the status line follows a change of form and assembler", async () => {
  await openWithFiles();
  const status = () => page.$eval("#status", (s) => s.textContent);
  const announced = await status();
  assert.match(announced, /^\d+ files: \d+ converted, \d+ failed \(assembler source for dasm\)$/);
  assert.equal(announced, await page.$eval("#summary-text", (h) => h.textContent));
  assert.equal(await page.$eval("#status", (s) => s.getAttribute("aria-live")), "polite");
  // Each change's summary, once the files are in the new form, for the ear as for the eye.
  const follows = (ending) =>
    page.waitForFunction(
      (end) => {
        const heading = document.getElementById("summary-text").textContent;
        return heading.endsWith(end) && document.getElementById("status").textContent === heading;
      },
      {},
      ending,
    );
  await chooseForm("binary");
  await follows("(binary)");
  await chooseForm("assembler");
  await chooseSyntax("ca65");
  await follows("(assembler source for ca65)");
  await chooseSyntax("dasm");
  await follows("(assembler source for dasm)");
});

test("the keyboard alone switches forms, and every control names its file", async () => {
  await openWithFiles([sourcePath("examples/lead.ins")]);
  await openAll();
  await page.focus('input[name="form"][value="assembler"]');
  await page.keyboard.press("ArrowDown");
  await page.waitForFunction(() => document.querySelector("details.result a[download]")?.getAttribute("download") === "lead.h");
  const state = await page.evaluate(() => ({
    form: document.querySelector('input[name="form"]:checked').value,
    copy: document.querySelector("details.result button").getAttribute("aria-label"),
    text: document.querySelector("details.result .text").getAttribute("aria-label"),
    steps: document.querySelector("details.result .steps-wrap").getAttribute("aria-label"),
    unnamed: Array.from(document.querySelectorAll("input, button, a, select")).filter(
      (control) =>
        control.labels?.length === 0 && !control.getAttribute("aria-label") && control.textContent.trim() === "",
    ).length,
  }));
  assert.deepEqual(state, { form: "hexlist", copy: "Copy lead.h", text: "Hex list of lead.ins", steps: "Steps of lead.ins", unnamed: 0 });
  if (browserName === "chromium") {
    // The Copy button, pressed from the keyboard, puts the text on the clipboard.
    await page.bringToFront();
    await page.focus("details.result button");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.getElementById("copy-status").textContent === "Copied lead.h");
  }
});

test("readable at 360 px without sideways scrolling, in light and dark", async () => {
  mkdirSync(screenshots, { recursive: true });
  await openWithFiles();
  await page.setViewport({ width: 360, height: 800 });
  await page.$eval("details.result", (view) => (view.open = true));
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 360, `the page is ${width} px wide`);
  // A directive in the assembler's hint is never broken ("!" and "byte" on two lines).
  assert.deepEqual(await page.$$eval("#syntax-hint code", (all) => all.filter((code) => code.getClientRects().length > 1).map((code) => code.textContent)), []);
  // A long effect's lines wrap, each wrapped part hanging right of its line's
  // directive; its steps table shows every column whole.
  await page.$$eval("details.result", (views) => {
    views.find((v) => v.querySelector(".name").textContent === "long_arpeggio.ins").open = true;
  });
  await page.waitForFunction(() =>
    [...document.querySelectorAll("details.result")].some((v) => v.querySelector(".name").textContent === "long_arpeggio.ins" && v.querySelector("pre .line") !== null),
  );
  const wrapped = await page.$$eval("details.result", (views) => {
    const view = views.find((v) => v.querySelector(".name").textContent === "long_arpeggio.ins");
    const lines = [...view.querySelectorAll("pre .line")];
    const range = document.createRange();
    range.setStart(lines[0].firstChild, 8);
    range.setEnd(lines[0].firstChild, 9);
    const directive = range.getBoundingClientRect().left;
    const starts = [];
    for (const line of lines) {
      range.selectNodeContents(line);
      const rects = [...range.getClientRects()].filter((rect) => rect.width > 0);
      // The parts below the line's first row: its wrapped parts.
      starts.push(...rects.filter((rect) => rect.top > rects[0].top + 1).map((rect) => rect.left));
    }
    const steps = view.querySelector(".steps-wrap");
    return { directive, starts, wrappedLines: starts.length, steps: steps.scrollWidth - steps.clientWidth };
  });
  assert.ok(wrapped.wrappedLines > 0, "the lines wrap at 360 px");
  assert.ok(wrapped.starts.every((left) => left > wrapped.directive), JSON.stringify(wrapped));
  assert.ok(wrapped.steps <= 0, `the steps table is ${wrapped.steps} px too wide`);
  await page.$$eval("details.result", (views) => {
    views.find((v) => v.querySelector(".name").textContent === "long_arpeggio.ins").querySelector("pre").scrollIntoView();
  });
  await page.screenshot({ path: join(screenshots, "narrow-wrapped.png") });
  await page.screenshot({ path: join(screenshots, "narrow.png") });
  // Only Chromium's driver can switch the colour scheme of a page that is open.
  if (browserName !== "chromium") {
    await page.setViewport({ width: 1000, height: 900 });
    return;
  }
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    await page.screenshot({ path: join(screenshots, `narrow-${scheme}.png`) });
  }
  const backgrounds = [];
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    backgrounds.push(await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
  }
  assert.notEqual(backgrounds[0], backgrounds[1], "the page follows the system's scheme");
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  await page.setViewport({ width: 1000, height: 900 });
});

test("a screenshot of the summary, a closed and an opened result", async () => {
  mkdirSync(screenshots, { recursive: true });
  await page.setViewport({ width: 900, height: 900 });
  await openWithFiles([sourcePath("examples/lead.ins"), sourcePath("examples/harsh_noise.ins"), sourcePath("examples/long_arpeggio.ins")]);
  await page.click("details.result:nth-of-type(1) > summary");
  await page.waitForFunction(() => document.querySelector("details.result:nth-of-type(1) .body") !== null);
  await page.screenshot({ path: join(screenshots, "page.png"), fullPage: true });
  assert.ok(existsSync(join(screenshots, "page.png")));
  // The README's picture is Chromium's screenshot: checked here, where it is made, by what it shows.
  if (browserName === "chromium") {
    const difference = await pictureDifference(browser, readFileSync(join(screenshots, "page.png")), readFileSync(sourcePath("doc/web-page.png")));
    assert.equal(difference, "", `doc/web-page.png no longer shows the page (${difference}): tests/documents/documents_test.py --update build/tests/kelpwyn_facts takes this test's page.png`);
  }
});

// A game's folder of instruments, as musicians keep them: folders inside it,
// names that meet without case, a Windows device name and a colon, names
// that count (sfx2 before sfx10), a failure, and files that are not
// instruments, hidden ones among them.
const FOLDER_FILES = {
  "lead.ins": "examples/lead.ins",
  "con.ins": "examples/bass_v1.ins",
  "boss/lead.ins": "examples/harsh_noise.ins",
  "boss: phase 2/lead.ins": "examples/lead.ins",
  "boss: phase 2/Lead.ins": "examples/long_arpeggio.ins",
  "sfx/sfx10.ins": "examples/bass_v1.ins",
  "sfx/sfx2.ins": "examples/long_arpeggio.ins",
};
const FOLDER_OTHERS = { "notes.txt": "the boss fight's sounds\n", ".DS_Store": "\u0000\u0000\u0000\u0001Bud1", "boss/._lead.ins": "\u0000\u0005\u0016\u0007" };
// Each member of the folder's zip and the file it holds the conversion of;
// boss/lead.ins fails, and is in no zip.
const FOLDER_MEMBERS = {
  "lead.s": "lead.ins",
  "con_.s": "con.ins",
  "boss_ phase 2/lead.s": "boss: phase 2/lead.ins",
  "boss_ phase 2/Lead-2.s": "boss: phase 2/Lead.ins",
  "sfx/sfx10.s": "sfx/sfx10.ins",
  "sfx/sfx2.s": "sfx/sfx2.ins",
};
const folderPaths = Object.keys(FOLDER_FILES).sort(pathOrder);
const folderBytes = (path) => readFileSync(sourcePath(FOLDER_FILES[path]));

/** Writes the folder of instruments under parent, as the folder "instruments"; returns its path. */
function writeInstrumentsFolder(parent) {
  const root = join(parent, "instruments");
  for (const [path, bytes] of [...Object.keys(FOLDER_FILES).map((p) => [p, folderBytes(p)]), ...Object.entries(FOLDER_OTHERS)]) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), bytes);
  }
  return root;
}

/** Opens the page afresh as a browser without the File System Access API sees it. */
async function openWithoutFolderHandles(url = pageUrl) {
  const hidden = await page.evaluateOnNewDocument(() => {
    delete Window.prototype.showDirectoryPicker;
    delete DataTransferItem.prototype.getAsFileSystemHandle;
  });
  try {
    await page.goto(url);
    await page.evaluate(() => window.kelpwyn.ready);
  } finally {
    await page.removeScriptToEvaluateOnNewDocument(hidden.identifier);
  }
}

/** Clicks Download all and reads the zip that lands. */
async function downloadZip(zipName) {
  const target = join(downloads, zipName);
  rmSync(target, { force: true });
  await page.click("#download-all");
  for (let waited = 0; waited < 20000 && !(existsSync(target) && statSync(target).size > 0); waited += 25) {
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  await new Promise((resolve) => setTimeout(resolve, 200));
  return readFileSync(target);
}

/** The members of a zip, tested and unpacked with unzip: { name: bytes }. */
function unpackZip(bytes) {
  const folder = mkdtempSync(join(tmpdir(), "kelpwyn-zip-"));
  try {
    writeFileSync(join(folder, "all.zip"), bytes);
    const tested = spawnSync("unzip", ["-t", "all.zip"], { cwd: folder, encoding: "utf8" });
    assert.equal(tested.status, 0, tested.stdout + tested.stderr);
    const unpacked = join(folder, "unpacked");
    const unzip = spawnSync("unzip", ["-q", join(folder, "all.zip"), "-d", unpacked], { encoding: "utf8" });
    assert.equal(unzip.status, 0, unzip.stderr);
    const members = {};
    const walk = (dir, prefix) => {
      for (const name of readdirSync(dir)) {
        if (statSync(join(dir, name)).isDirectory()) walk(join(dir, name), `${prefix}${name}/`);
        else members[`${prefix}${name}`] = new Uint8Array(readFileSync(join(dir, name)));
      }
    };
    walk(unpacked, "");
    return members;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test("a folder chosen is read whole: its instruments in path order, the others left out until asked for, and a zip that mirrors it", { skip: browserName === "firefox" && "Firefox's driver cannot pick a folder" }, async () => {
  const root = writeInstrumentsFolder(mkdtempSync(join(scratch, "folder-")));
  await openWithoutFolderHandles();
  await pick([root], folderPaths.length, "#folder");
  assert.deepEqual((await shown()).map((r) => r.name), folderPaths);
  assert.equal(
    await page.$eval("#summary-text", (h) => h.textContent),
    `${folderPaths.length} files in instruments: ${folderPaths.length - 1} converted, 1 failed (assembler source for dasm)`,
  );
  assert.equal(
    await page.$eval("#left-out-text", (p) => p.textContent),
    "3 other files were left out (2 hidden): from a folder, only the instruments (.ins) that are not hidden are converted.",
  );
  mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: join(screenshots, "folder.png"), fullPage: true });
  const members = unpackZip(await downloadZip("instruments-dasm.zip"));
  assert.deepEqual(Object.keys(members).sort(), Object.keys(FOLDER_MEMBERS).sort());
  for (const [member, source] of Object.entries(FOLDER_MEMBERS)) {
    assert.deepEqual(members[member], nativeConversion(native, folderBytes(source), "assembler").output, member);
  }
  // A file's own download has its zip member's name.
  const views = await page.$$("details.result");
  const numbered = views[folderPaths.indexOf("boss: phase 2/Lead.ins")];
  await clickInView(await numbered.$("summary"));
  await page.waitForFunction((view) => view.querySelector("a[download]") !== null, {}, numbered);
  assert.equal(await numbered.$eval("a[download]", (a) => a.getAttribute("download")), "Lead-2.s");
  // At 360 px Convert them too follows the words, or starts its own line at their left edge.
  await page.setViewport({ width: 360, height: 800 });
  const placed = await page.$eval("#left-out", (p) => {
    const words = p.querySelector("#left-out-text").getClientRects();
    const button = p.querySelector("#take-left-out").getBoundingClientRect();
    return { sameLine: button.top < words[words.length - 1].bottom - 1, indent: button.left - p.getBoundingClientRect().left };
  });
  await page.setViewport({ width: 1000, height: 900 });
  assert.ok(placed.sameLine || Math.abs(placed.indent) < 1, JSON.stringify(placed));
  // The row says so, and why, without being opened; the summary counts them.
  const renamedRows = await page.$$eval("details.result", (rows) =>
    rows.map((row) => row.querySelector(".renamed").textContent).filter((text) => text !== ""),
  );
  assert.deepEqual(renamedRows, [" → Lead-2.s (another file has the name lead.s)", " → con_.s (the name con.s cannot be stored everywhere)"]);
  assert.equal(await numbered.$eval("summary h3", (h) => h.textContent), "boss: phase 2/Lead.ins → Lead-2.s (another file has the name lead.s)");
  assert.equal(
    await page.$eval("#renamed", (p) => p.textContent),
    "1 output renamed so that no two names meet on Windows or macOS: its row says which. 1 output renamed so that Windows and macOS can store it: its row says how.",
  );
  await numbered.evaluate((row) => (row.open = false));
  for (const width of [360, 1280]) {
    await page.setViewport({ width, height: 900 });
    await numbered.evaluate((row) => row.scrollIntoView({ block: "center" }));
    await page.screenshot({ path: join(screenshots, `renamed-row-${width}.png`) });
  }
  await page.setViewport({ width: 1280, height: 900 });
  // The others, converted too when asked for, from the keyboard: the
  // button goes with its paragraph, and the focus to the summary, which the
  // status line says too.
  await page.focus("#take-left-out");
  await page.keyboard.press("Enter");
  await settled(folderPaths.length + 3);
  assert.equal(await page.$eval("#left-out", (p) => p.hidden), true);
  await page.waitForFunction(() => document.activeElement?.id === "summary-text");
  const said = await page.$eval("#summary-text", (h) => h.textContent);
  assert.match(said, new RegExp(`^${folderPaths.length + 3} files in instruments: `));
  await page.waitForFunction((text) => document.getElementById("status").textContent === text, {}, said);
  assert.deepEqual((await shown()).map((r) => r.name).filter((name) => !folderPaths.includes(name)).sort(), Object.keys(FOLDER_OTHERS).sort());

  // A folder of notes only: said once, what was left out with it, and why
  // Download all cannot act.
  const notes = join(root, "..", "only-notes");
  mkdirSync(notes);
  writeFileSync(join(notes, "notes.txt"), "the boss fight's sounds\n");
  writeFileSync(join(notes, "sfx list.txt"), "lead, bass\n");
  await (await page.$("#folder")).uploadFile(notes);
  const heading = "No instruments (.ins) in only-notes; 2 other files were left out.";
  await page.waitForFunction((text) => document.getElementById("work").hidden && document.getElementById("summary-text").textContent === text, {}, heading);
  const seen = await page.evaluate(() => ({
    status: document.getElementById("status").textContent,
    statusShown: !document.getElementById("status").classList.contains("visually-hidden"),
    leftOutText: document.getElementById("left-out-text").textContent,
    convertThemToo: !document.getElementById("take-left-out").closest("[hidden]"),
    // How often the page shows it: the status line is for the ear alone.
    times: (() => {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      let text = "";
      while (walker.nextNode()) {
        if (walker.currentNode.parentElement.closest(".visually-hidden, [hidden], script, style") === null) text += ` ${walker.currentNode.textContent}`;
      }
      return text.split("left out").length - 1;
    })(),
    disabled: document.getElementById("download-all").disabled,
    why: document.getElementById("download-all-why").hidden ? null : document.getElementById("download-all-why").textContent,
    describedBy: document.getElementById("download-all").getAttribute("aria-describedby"),
  }));
  assert.deepEqual(seen, {
    status: heading,
    statusShown: false,
    leftOutText: "",
    convertThemToo: true,
    times: 1,
    disabled: true,
    why: "No file converted",
    describedBy: "download-all-why",
  });
  await screenshotsOf("only-notes", () => page.$eval("#summary", (summary) => summary.scrollIntoView({ block: "center" })));
  // A Linux name with a backslash is one name, not a folder: Chromium parts
  // it in the file's relative path, never in its name.
  const songs = join(mkdtempSync(join(scratch, "backslash-")), "songs");
  mkdirSync(songs);
  copyFileSync(sourcePath("examples/lead.ins"), join(songs, "back\\slash.ins"));
  copyFileSync(sourcePath("examples/bass_v1.ins"), join(songs, "plain.ins"));
  await pick([songs], 2, "#folder");
  assert.deepEqual((await shown()).map((r) => r.name), ["back\\slash.ins", "plain.ins"]);
  // Its output is renamed, and its row says so.
  assert.deepEqual(await page.$$eval("details.result .renamed", (all) => all.map((text) => text.textContent)), [" → back_slash.s (the name back\\slash.s cannot be stored everywhere)", ""]);
  assert.equal(await page.$eval("#renamed", (p) => p.textContent), "1 output renamed so that Windows and macOS can store it: its row says how.");
  assert.equal(await page.$eval("#summary-text", (h) => h.textContent), "2 files in songs: 2 converted, 0 failed (assembler source for dasm)");
  const zipped = unpackZip(await downloadZip("songs-dasm.zip"));
  assert.deepEqual(Object.keys(zipped).sort(), ["back_slash.s", "plain.s"]);
  assert.deepEqual(zipped["back_slash.s"], nativeConversion(native, readFileSync(sourcePath("examples/lead.ins")), "assembler").output);
});

test("a large file in a folder dropped from disk is read only as far as it can matter", { skip: browserName === "firefox" && "Firefox's driver cannot drop files" }, async () => {
  const parent = mkdtempSync(join(scratch, "large-drop-"));
  mkdirSync(join(parent, "sfx"));
  const lead = readFileSync(sourcePath("examples/lead.ins"));
  writeFileSync(join(parent, "sfx", "large.ins"), Buffer.concat([lead, Buffer.alloc(1 << 20, 0xaa)]));
  // From disk Chromium hands a dropped folder over by handles, whose files
  // the page reads whole, through a FileReader or arrayBuffer(): the reads'
  // sizes are counted.
  await openWithFiles([]);
  await page.evaluate(() => {
    const { arrayBuffer } = Blob.prototype;
    const { readAsArrayBuffer } = FileReader.prototype;
    window.readSizes = [];
    Blob.prototype.arrayBuffer = function () {
      window.readSizes.push(this.size);
      return arrayBuffer.call(this);
    };
    FileReader.prototype.readAsArrayBuffer = function (blob) {
      window.readSizes.push(blob.size);
      return readAsArrayBuffer.call(this, blob);
    };
  });
  await dropPaths([join(parent, "sfx")]);
  await settled(1);
  assert.deepEqual((await shown()).map((r) => [r.name, r.outcome]), [["large.ins", "9 of 255 bytes"]]);
  // The most that the reader reads, from the reader's table.
  assert.deepEqual(await page.evaluate(() => window.readSizes), [SOURCE_CAPACITY], "one read, of the capacity alone");
});

/**
 * Drops the paths (folders and files) on the page as the system drops them:
 * dragged in over the choice of files, then let go over the overlay's
 * target (#drop-add or #drop-replace), or at the point given.
 */
async function dropPaths(paths, onto = "#drop-add") {
  const session = await page.createCDPSession();
  const box = await (await page.$("#drop-zone")).boundingBox();
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  const centre = ({ x, y, width, height }) => ({ x: x + width / 2, y: y + height / 2 });
  await session.send("Input.dispatchDragEvent", { type: "dragEnter", ...centre(box), data });
  await session.send("Input.dispatchDragEvent", { type: "dragOver", ...centre(box), data });
  await page.waitForFunction(() => !document.getElementById("drop-overlay").hidden);
  const at = typeof onto === "string" ? centre(await (await page.$(onto)).boundingBox()) : onto;
  for (const type of ["dragOver", "drop"]) await session.send("Input.dispatchDragEvent", { type, ...at, data });
  await session.detach();
}

test("a drop of two folders and a file: each folder read whole, each keeping its own path, from disk and over http", { skip: browserName === "firefox" && "Firefox's driver cannot drop files" }, async () => {
  const parent = mkdtempSync(join(scratch, "drop-"));
  const root = writeInstrumentsFolder(parent);
  const loose = join(parent, "loose.ins");
  copyFileSync(sourcePath("examples/lead.ins"), loose);
  const music = join(parent, "music");
  mkdirSync(join(music, "title"), { recursive: true });
  copyFileSync(sourcePath("examples/bass_v1.ins"), join(music, "title", "lead.ins"));
  const expected = [...folderPaths.map((path) => `instruments/${path}`), "loose.ins", "music/title/lead.ins"].sort(pathOrder);
  // Over http the page walks the folder by its entries, which list every
  // file, also where there are no handles (as in Firefox). From disk
  // Chromium refuses the entries, and its handles leave out what it deems
  // unsafe names; the page says so.
  const refused = /instruments\/(con\.ins|boss: )/;
  copyFileSync(required("KELPWYN_PAGE"), join(parent, "page.html"));
  const server = await serve(parent);
  try {
    const ways = [
      [() => openWithFiles([]), expected.filter((path) => !refused.test(path)), true],
      [() => page.goto(`${server.url}/page.html`), expected, false],
      [() => openWithoutFolderHandles(`${server.url}/page.html`), expected, false],
    ];
    for (const [open, paths, noted] of ways) {
      await open();
      await page.evaluate(() => window.kelpwyn.ready);
      await dropPaths([root, loose, music]);
      await settled(paths.length);
      assert.deepEqual((await shown()).map((r) => r.name), paths);
      assert.equal(await page.$eval("#take-note", (p) => !p.hidden), noted);
      if (!noted) continue;
      // The note says that the browser kept names back, not how many, and
      // offers the folder's own picker, which takes every file in place of
      // those the drop gave: the drop's other files stay.
      // It names the folders, and its button the one it chooses; each
      // folder chosen whole is no longer named.
      const note = () => page.$eval("#take-note", (p) => (p.hidden ? null : [p.querySelector("#take-note-text").textContent, p.querySelector("button").textContent]));
      assert.deepEqual(await note(), [
        "This browser lists a folder dropped from disk only as far as it deems names safe (not con.ins, nor a name with a colon or a hidden character), " +
          "and does not say whether it kept any back from instruments and music. Choose instruments to take all of it.",
        "Choose instruments",
      ]);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#take-note-folder")]);
      await chooser.accept([root]);
      await settled(expected.length);
      assert.deepEqual((await shown()).map((r) => r.name), expected);
      assert.deepEqual(await note(), [
        "This browser lists a folder dropped from disk only as far as it deems names safe (not con.ins, nor a name with a colon or a hidden character), " +
          "and does not say whether it kept any back from music. Choose music to take all of it.",
        "Choose music",
      ]);
      // Gone once it no longer applies: music's one file taken off the list.
      const musicRow = await page.$$eval("details.result", (views) => views.findIndex((view) => view.querySelector(".name").textContent === "music/title/lead.ins"));
      const views = await page.$$("details.result");
      await clickInView(await views[musicRow].$("summary"));
      await page.waitForFunction((view) => view.querySelector("button.take-off") !== null, {}, views[musicRow]);
      await (await views[musicRow].$("button.take-off")).click();
      await settled(expected.length - 1);
      assert.equal(await note(), null);
    }
  } finally {
    server.stop();
  }
});

/** Writes (bytes) or removes (null, a folder with all it holds) a file in the origin's private file system, at its path. */
function writePrivate(path, bytes) {
  return page.evaluate(
    async (parts, data) => {
      let folder = await navigator.storage.getDirectory();
      const name = parts.pop();
      for (const part of parts) folder = await folder.getDirectoryHandle(part, { create: true });
      if (data === null) return folder.removeEntry(name, { recursive: true });
      const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
      await writable.write(new Uint8Array(data));
      await writable.close();
    },
    path.split("/"),
    bytes === null ? null : Array.from(bytes),
  );
}

/** Every file under a folder of the origin's private file system: { path: bytes }. */
async function readPrivate(folderName) {
  const files = await page.evaluate(async (name) => {
    const found = {};
    const walk = async (folder, prefix) => {
      for await (const [child, handle] of folder.entries()) {
        if (handle.kind === "directory") await walk(handle, `${prefix}${child}/`);
        else {
          // The page may take a file away while it is listed and read here.
          try {
            found[`${prefix}${child}`] = Array.from(new Uint8Array(await (await handle.getFile()).arrayBuffer()));
          } catch (error) {
            if (error.name !== "NotFoundError") throw error;
          }
        }
      }
    };
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name), "");
    return found;
  }, folderName);
  return Object.fromEntries(Object.entries(files).map(([path, bytes]) => [path, new Uint8Array(bytes)]));
}

test("Save into a folder writes each converted file at its path; kept in step, what changes, comes and goes is written or taken away", { skip: browserName === "firefox" && "Firefox has no File System Access API" }, async (t) => {
  const parent = mkdtempSync(join(scratch, "kept-"));
  const root = writeInstrumentsFolder(parent);
  copyFileSync(required("KELPWYN_PAGE"), join(parent, "page.html"));
  const server = await serve(parent);
  try {
    // The origin's private file system stands in for the folders that a
    // person would choose: the browser's picker hands the page the
    // instruments' folder (as much of it as that file system can hold) and
    // a folder of outputs, which already holds a file the page would write
    // the same, one it would write otherwise and one of the person's own.
    await page.goto(`${server.url}/page.html`);
    await page.evaluate(async () => {
      const top = await navigator.storage.getDirectory();
      for await (const name of top.keys()) await top.removeEntry(name, { recursive: true });
    });
    const kept = folderPaths.filter((path) => !path.startsWith("boss: ") && path !== "con.ins");
    for (const path of kept) await writePrivate(`instruments/${path}`, folderBytes(path));
    // A copy's resource fork, hidden: never converted, even kept in step.
    await writePrivate("instruments/boss/._lead.ins", folderBytes("lead.ins"));
    const converted = (path, bytes = folderBytes(path)) => nativeConversion(native, bytes, "assembler").output;
    await writePrivate("outputs/lead.s", converted("lead.ins"));
    await writePrivate("outputs/sfx/sfx2.s", Buffer.from("an old sfx2\n"));
    await writePrivate("outputs/mine.txt", Buffer.from("the game's own notes\n"));
    await page.evaluate(async () => {
      // The folder of outputs has a name table that folds case, as Windows'
      // and macOS's disks do: a name finds the entry that equals it without
      // case, and a new entry keeps the case that it was made with.
      const folding = (real) => {
        const find = async (name, kind) => {
          for await (const [there, handle] of real.entries()) if (handle.kind === kind && there.toLowerCase() === name.toLowerCase()) return there;
          return null;
        };
        const opened = (kind, open) => async (name, options = {}) => {
          const there = await find(name, kind);
          if (there === null && !options.create) throw new DOMException(`${name} is not there`, "NotFoundError");
          return open(there ?? name, options);
        };
        const folded = {
          kind: "directory",
          name: real.name,
          isSameEntry: async (other) => other === folded,
          getFileHandle: opened("file", (name, options) => real.getFileHandle(name, options)),
          getDirectoryHandle: opened("directory", async (name, options) => folding(await real.getDirectoryHandle(name, options))),
          removeEntry: async (name, options) => real.removeEntry((await find(name, "file")) ?? (await find(name, "directory")) ?? name, options),
        };
        return folded;
      };
      const top = await navigator.storage.getDirectory();
      const folders = { instruments: await top.getDirectoryHandle("instruments"), outputs: folding(await top.getDirectoryHandle("outputs")) };
      window.showDirectoryPicker = async ({ id }) => folders[id];
    });
    await pick([root], folderPaths.length, "#folder");

    // Stop while saving: the files written stay, the rest are not written,
    // and the line says which. The second file's write waits for Stop.
    await page.evaluate(async () => {
      const early = await (await navigator.storage.getDirectory()).getDirectoryHandle("early", { create: true });
      const picker = window.showDirectoryPicker;
      window.showDirectoryPicker = async () => {
        window.showDirectoryPicker = picker;
        return early;
      };
      const close = FileSystemWritableFileStream.prototype.close;
      const released = new Promise((resolve) => (window.releaseWrites = resolve));
      let closes = 0;
      FileSystemWritableFileStream.prototype.close = async function () {
        if (++closes === 2) {
          window.writeHeld = true;
          await released;
          FileSystemWritableFileStream.prototype.close = close;
        }
        return close.call(this);
      };
    });
    await page.click("#save-into-folder");
    await page.waitForFunction(() => window.writeHeld === true);
    // One total throughout, from the first count to the Stop: the files that can be saved.
    const savable = folderPaths.filter((path) => nativeConversion(native, folderBytes(path), "binary").status === 0).length;
    await page.waitForFunction(() => document.getElementById("work-text").textContent.startsWith("Saving "));
    assert.match(await page.$eval("#work-text", (text) => text.textContent), new RegExp(`^Saving \\d+ of ${savable} files$`));
    await page.click("#stop");
    await page.evaluate(() => window.releaseWrites());
    await page.waitForFunction(() => document.getElementById("work").hidden);
    const stoppedSave = await page.$eval("#folder-report", (p) => p.textContent);
    const savedEarly = stoppedSave.match(
      new RegExp(`^Stopped after (\\d+) of ${savable} files: saved into early: (\\d+) new, 0 replaced, 0 left alone \\(the same bytes\\)(; 1 file failed and was not written)?; the rest were not written\\.$`),
    );
    assert.ok(savedEarly, stoppedSave);
    assert.equal(Object.keys(await readPrivate("early")).length, 2);
    assert.equal(Number(savedEarly[2]), 2);
    // The folder's report says it, politely and once: the status line does not say it again.
    assert.deepEqual(
      await page.$eval("#folder-report", (report) => [report.getAttribute("role"), report.getAttribute("aria-live"), report.getAttribute("aria-relevant")]),
      ["log", "polite", "additions"],
    );
    assert.notEqual(await page.$eval("#status", (line) => line.textContent), stoppedSave);

    // A write that fails ends the Save: the line says which file and why,
    // what was written stays, and the person's file is left as it is. The
    // second write into full fails.
    await writePrivate("full/mine.txt", Buffer.from("the game's own notes\n"));
    await page.evaluate(async () => {
      const full = await (await navigator.storage.getDirectory()).getDirectoryHandle("full");
      const picker = window.showDirectoryPicker;
      window.showDirectoryPicker = async () => {
        window.showDirectoryPicker = picker;
        return full;
      };
      const createWritable = FileSystemFileHandle.prototype.createWritable;
      let writes = 0;
      FileSystemFileHandle.prototype.createWritable = function (...given) {
        if (++writes < 2) return createWritable.apply(this, given);
        FileSystemFileHandle.prototype.createWritable = createWritable;
        window.failedWrite = this.name;
        return Promise.reject(new DOMException("The disk is full.", "QuotaExceededError"));
      };
    });
    await page.click("#save-into-folder");
    await page.waitForFunction(() => document.getElementById("work").hidden && document.getElementById("folder-report").textContent.includes("into full"));
    const failedName = await page.evaluate(() => window.failedWrite);
    const fullHeld = await readPrivate("full");
    const writtenFull = Object.keys(fullHeld).filter((path) => path !== "mine.txt");
    assert.equal(writtenFull.length, 1, `full holds ${Object.keys(fullHeld)}`);
    const failedSave = (await page.$eval("#folder-report", (p) => p.textContent)).match(
      new RegExp(`^(.+) could not be written \\(The disk is full\\.\\), so the Save ended after 1 of ${savable} files: saved into full: 1 new, 0 replaced, 0 left alone \\(the same bytes\\); 1 file failed and was not written; the rest were not written\\.$`),
    );
    assert.ok(failedSave, await page.$eval("#folder-report", (p) => p.textContent));
    const failedPath = failedSave[1];
    assert.ok(failedPath in FOLDER_MEMBERS && failedPath.split("/").pop() === failedName, failedPath);
    assert.deepEqual(fullHeld["mine.txt"], new Uint8Array(Buffer.from("the game's own notes\n")));
    assert.equal(fullHeld[failedPath], undefined, "no empty file left");
    assert.deepEqual(fullHeld[writtenFull[0]], converted(FOLDER_MEMBERS[writtenFull[0]]));
    assert.equal(await page.$eval("#save-into-folder", (button) => button.disabled), false);

    // What the folder held after each step, for the record.
    const heldNames = async (step) => t.diagnostic(`${step}: outputs holds ${Object.keys(await readPrivate("outputs")).sort().join(", ")}`);
    // The folder holds a file of the person's at a path the page writes
    // (sfx/sfx2.s, not what the page wrote): Save asks before it replaces
    // it, names it, and keeps it unless told to replace it.
    const saveAnswering = async (answer, tick = []) => {
      await markReports();
      await page.click("#save-into-folder");
      await page.waitForFunction(() => !document.getElementById("replace-question").hidden);
      const question = await page.$eval("#replace-question", (box) => box.innerText);
      for (const path of tick) await page.click(`#replace-question-files input[value="${path}"]`);
      await page.click(answer);
      await newSave();
      return question;
    };
    const hand = new Uint8Array(Buffer.from("an old sfx2\n"));
    // Each Save's report starts the reports afresh.
    const markReports = () => page.evaluate(() => (window.reportBefore = document.getElementById("folder-report").firstElementChild));
    const newSave = () =>
      page.waitForFunction(() => {
        const first = document.getElementById("folder-report").firstElementChild;
        return first !== null && first !== window.reportBefore && first.textContent.startsWith("Saved");
      });
    const question = await saveAnswering("#replace-none");
    assert.match(question, /^1 file in outputs holds bytes that this page did not write, and may be yours: it stays as it is unless you say to replace it\.\n/);
    assert.match(question, /sfx\/sfx2\.s holds bytes that this page did not write/);
    assert.equal(
      await page.$eval("#folder-report p", (p) => p.textContent),
      "Saved into outputs: 4 new, 0 replaced, 1 left alone (the same bytes), 1 of yours kept as it was; 1 file failed and was not written.",
    );
    assert.match(await page.$eval("#folder-report", (p) => p.textContent), /sfx\/sfx2\.s holds bytes that this page did not write: kept as it is/);
    const expected = { "mine.txt": new Uint8Array(Buffer.from("the game's own notes\n")) };
    for (const [member, source] of Object.entries(FOLDER_MEMBERS)) expected[member] = converted(source);
    assert.deepEqual(await readPrivate("outputs"), { ...expected, "sfx/sfx2.s": hand });
    await heldNames("Save, the person's sfx2.s kept");
    // The question at both widths, for a look.
    await markReports();
    await page.click("#save-into-folder");
    await page.waitForFunction(() => !document.getElementById("replace-question").hidden);
    mkdirSync(screenshots, { recursive: true });
    for (const width of [360, 1280]) {
      await page.setViewport({ width, height: 900 });
      await page.$eval("#replace-question", (box) => box.scrollIntoView({ block: "center" }));
      await page.screenshot({ path: join(screenshots, `replace-question-${width}.png`) });
    }
    await page.setViewport({ width: 1280, height: 900 });
    await page.click("#replace-question-files input");
    await page.click("#replace-ticked");
    await newSave();
    assert.equal(await page.$eval("#folder-report p", (p) => p.textContent), "Saved into outputs: 0 new, 1 replaced, 5 left alone (the same bytes); 1 file failed and was not written.");
    assert.deepEqual(await readPrivate("outputs"), expected);
    // The next Save asks nothing about the page's own outputs.
    await markReports();
    await page.click("#save-into-folder");
    await newSave();
    assert.equal(await page.$eval("#replace-question", (box) => box.hidden), true);

    // Kept in step with a folder that is not the one shown: refused, and nothing written.
    await page.evaluate(() => {
      const picker = window.showDirectoryPicker;
      window.showDirectoryPicker = async ({ id }) => {
        window.showDirectoryPicker = picker;
        return picker({ id: id === "instruments" ? "outputs" : id });
      };
    });
    assert.equal(await page.$eval("#keep-in-step-choice", (label) => label.textContent), "Keep outputs in step with instruments while this page is open");
    await page.click("#keep-in-step");
    await page.waitForFunction(() => document.getElementById("folder-report").textContent.includes("Not kept in step"));
    assert.match(await page.$eval("#folder-report", (p) => p.textContent), /Not kept in step: That is outputs, not instruments, the folder shown\.$/);
    assert.equal(await page.$eval("#keep-in-step", (box) => box.checked), false);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.deepEqual(await readPrivate("outputs"), expected);

    await page.click("#keep-in-step");
    await page.waitForFunction(() => document.getElementById("folder-report").textContent.includes("not kept in step"));
    assert.match(
      await page.$eval("#folder-report .folder-report:last-child p", (p) => p.textContent),
      /^\d\d:\d\d:\d\d: 3 files not kept in step, as the browser does not let the page read them again$/,
    );
    assert.match(await page.$eval("#folder-report", (p) => p.textContent), /boss: phase 2\/Lead.ins not kept in step/);
    await heldNames("keep in step on");
    // The musician saves an instrument, mends a failed one, adds one and
    // takes one away.
    const started = Date.now();
    await writePrivate("instruments/lead.ins", folderBytes("con.ins"));
    await writePrivate("instruments/boss/lead.ins", folderBytes("lead.ins"));
    await writePrivate("instruments/sfx/new.ins", folderBytes("lead.ins"));
    await writePrivate("instruments/sfx/sfx10.ins", null);
    Object.assign(expected, {
      "lead.s": converted("con.ins"),
      "boss/lead.s": converted("lead.ins"),
      "sfx/new.s": converted("lead.ins"),
    });
    delete expected["sfx/sfx10.s"];
    let outputs;
    for (let waited = 0; waited < 10000; waited += 100) {
      // A folder may go while it is listed, and a file being written is not
      // readable for a moment: then look again.
      outputs = await readPrivate("outputs").catch((error) => (/NotFoundError|NotReadableError/.test(error.message) ? {} : Promise.reject(error)));
      // A file added and one taken away leave the count as it was: each is waited for.
      const done = outputs["lead.s"]?.length === expected["lead.s"].length && outputs["boss/lead.s"] && outputs["sfx/new.s"] && !("sfx/sfx10.s" in outputs);
      if (Object.keys(outputs).length === Object.keys(expected).length && done) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    t.diagnostic(`kept in step: the outputs were written ${Date.now() - started} ms after the instruments changed`);
    assert.deepEqual(outputs, expected);
    const rows = await shown();
    assert.deepEqual(rows.map((r) => r.name), folderPaths.filter((path) => path !== "sfx/sfx10.ins").concat("sfx/new.ins").sort(pathOrder));
    const updated = await page.$$eval("details.result", (views) => views.map((view) => view.querySelector(".updated").textContent));
    const changedRows = ["lead.ins", "boss/lead.ins", "sfx/new.ins"];
    rows.forEach((row, i) => assert.match(updated[i], changedRows.includes(row.name) ? /^updated \d\d:\d\d:\d\d$/ : /^$/, row.name));
    // An output edited by hand is the person's now: its instrument taken
    // away, the output stays, and the report says so.
    const edited = new Uint8Array(Buffer.from("sfx2, edited by hand\n"));
    await writePrivate("outputs/sfx/sfx2.s", edited);
    await writePrivate("instruments/sfx/sfx2.ins", null);
    await page.waitForFunction(() => document.getElementById("folder-report").textContent.includes("sfx/sfx2.s"), { timeout: 10000 });
    assert.match(await page.$eval("#folder-report", (p) => p.textContent), /sfx\/sfx2\.s was changed since this page wrote it: left as it is/);
    // Each look's report stays, the newest last: the earlier ones are not lost.
    const reports = await page.$$eval("#folder-report .folder-report", (lines) => lines.map((p) => p.textContent));
    assert.ok(reports.length >= 3, reports.join(" | "));
    assert.ok(reports.some((line) => line.includes("sfx/new.s added")), reports.join(" | "));
    assert.match(reports.at(-1), /^\d\d:\d\d:\d\d: sfx\/sfx2\.s was changed since this page wrote it: left as it is$/);
    assert.deepEqual((await readPrivate("outputs"))["sfx/sfx2.s"], edited);
    // Names that differ only in case: after each change the kept folder
    // holds exactly the outputs that the page names, never two names that
    // are equal without case.
    const pageNames = async () => {
      await page.$$eval("details.result", (views) => {
        for (const view of views) if (view.querySelector(".name").textContent.startsWith("case/")) view.open = true;
      });
      await page.waitForFunction(() =>
        [...document.querySelectorAll("details.result")]
          .filter((view) => view.querySelector(".name").textContent.startsWith("case/"))
          .every((view) => view.querySelector("a[download]") !== null),
      );
      return page.$$eval("details.result", (views) =>
        views.filter((view) => view.querySelector(".name").textContent.startsWith("case/")).map((view) => `case/${view.querySelector("a[download]").getAttribute("download")}`),
      );
    };
    // The looks' lines since the mark: a report's names, else its one line.
    const markLooks = () =>
      page.evaluate(() => {
        window.looksMark = [...document.querySelectorAll("#folder-report > .folder-report")].pop() ?? null;
      });
    // Waits for the looks that did each change (a pattern each of their
    // lines), then for the folder to hold what the page names: a look
    // reports once its writes are done, so no write is read half-done.
    const inStep = async (count, changes) => {
      await page.waitForFunction(
        (patterns) => {
          const all = [...document.querySelectorAll("#folder-report > .folder-report")];
          const lines = all.slice(all.indexOf(window.looksMark) + 1).flatMap((report) => {
            const names = [...report.querySelectorAll("li")].map((item) => item.textContent);
            return names.length > 0 ? names : [report.querySelector("p").textContent.replace(/^\d\d:\d\d:\d\d: /, "")];
          });
          return patterns.every((pattern) => lines.some((line) => new RegExp(pattern).test(line)));
        },
        { polling: "mutation", timeout: 10000 },
        changes,
      );
      const rows = (await shown()).filter((r) => r.name.startsWith("case/")).length;
      const held = Object.keys(await readPrivate("outputs")).filter((name) => name.startsWith("case/"));
      const named = await pageNames();
      assert.equal(rows, count);
      assert.deepEqual(held.sort(), [...named].sort(), "the folder holds what the page names");
      assert.equal(new Set(held.map((name) => name.toLowerCase())).size, held.length, `no two names equal without case: ${held}`);
      return named;
    };
    await markLooks();
    await writePrivate("instruments/case/A.ins", folderBytes("lead.ins"));
    await writePrivate("instruments/case/a.ins", folderBytes("con.ins"));
    // One look, or two: the first may see A.ins alone.
    assert.equal((await inStep(2, ["^case/a\\.s added$", "^case/A-2\\.s added$|renamed case/A-2\\.s$"])).length, 2);
    // The twin that had its own name goes: the other keeps the name it had.
    await markLooks();
    await writePrivate("instruments/case/a.ins", null);
    assert.deepEqual(await inStep(1, ["^case/a\\.s removed$"]), ["case/A-2.s"]);
    assert.equal(
      await page.$$eval("details.result", (views) => views.find((view) => view.querySelector(".name").textContent === "case/A.ins").querySelector(".renamed").textContent),
      " → A-2.s (as named before, when another file had the name A.s)",
    );
    await markLooks();
    await writePrivate("instruments/case/a.iNs", folderBytes("con.ins"));
    await inStep(2, ["^case/a\\.s added$"]);
    await heldNames("kept in step, after the changes");

    // The latest look's report: its line and its names.
    const lastReport = () =>
      page.$eval("#folder-report > :last-child", (report) => ({ line: report.querySelector("p").textContent, names: [...report.querySelectorAll("li")].map((item) => item.textContent) }));
    const reportSaying = async (words) => {
      await page.waitForFunction((text) => document.querySelector("#folder-report > :last-child").textContent.includes(text), { timeout: 10000 }, words);
      return lastReport();
    };
    // A file that now fails keeps its last good output, and the report says
    // so. Under Failures only, the file read again is listed as it now is:
    // once it fails, and no longer once it converts again.
    const lastGood = (await readPrivate("outputs"))["lead.s"];
    await writePrivate("instruments/lead.ins", folderBytes("boss/lead.ins"));
    const failing = await reportSaying("now fails");
    assert.match(failing.line, /^\d\d:\d\d:\d\d: lead\.ins now fails: .+; lead\.s keeps its last good effect$/);
    assert.deepEqual(failing.names, []);
    assert.deepEqual((await readPrivate("outputs"))["lead.s"], lastGood);
    await page.click("#failures-only");
    const listedNames = () => page.$$eval("details.result .name", (names) => names.map((name) => name.textContent));
    assert.deepEqual(await listedNames(), ["lead.ins"]);
    await writePrivate("instruments/boss/lead.ins", folderBytes("boss/lead.ins"));
    await reportSaying("boss/lead.ins now fails");
    assert.deepEqual(await listedNames(), ["boss/lead.ins", "lead.ins"], "listed once it fails");
    await writePrivate("instruments/lead.ins", folderBytes("con.ins"));
    await reportSaying("lead.s written: its instrument converts again");
    assert.deepEqual(await listedNames(), ["boss/lead.ins"], "no longer listed once it converts");
    await page.click("#failures-only");
    // A file that goes away between the listing and its read is taken as
    // removed, never said in the browser's words; once it can be read, it is added.
    await page.evaluate(() => {
      const getFile = FileSystemFileHandle.prototype.getFile;
      window.readableAgain = () => (FileSystemFileHandle.prototype.getFile = getFile);
      FileSystemFileHandle.prototype.getFile = function () {
        if (this.name !== "vanish.ins") return getFile.call(this);
        return Promise.reject(new DOMException("A requested file or directory could not be found at the time an operation was processed.", "NotFoundError"));
      };
    });
    await writePrivate("instruments/vanish.ins", folderBytes("lead.ins"));
    await new Promise((resolve) => setTimeout(resolve, 2500));
    assert.doesNotMatch(await page.$eval("#folder-report", (p) => p.textContent), /could not|vanish/);
    await page.evaluate(() => window.readableAgain());
    assert.deepEqual((await reportSaying("vanish.s added")).line.replace(/^\S+ /, ""), "vanish.s added");
    // On a disk that folds case, a file of the user's where a new output
    // would go is named as it is there, never by the page's path.
    await writePrivate("outputs/MINE.S", Buffer.from("my own, in capitals\n"));
    await writePrivate("instruments/mine.ins", folderBytes("lead.ins"));
    assert.equal(
      (await reportSaying("MINE.S holds")).line.replace(/^\S+ /, ""),
      "MINE.S holds bytes that this page did not write: left as it is, and the output of mine.ins was not written",
    );
    await writePrivate("instruments/mine.ins", null);
    await page.waitForFunction(
      () => document.querySelector("#folder-report > :last-child p").textContent.endsWith(": MINE.S holds bytes that this page did not write: left as it is"),
      { timeout: 10000 },
    );
    assert.deepEqual((await readPrivate("outputs"))["MINE.S"], new Uint8Array(Buffer.from("my own, in capitals\n")));
    // A write that fails is said once, with why, and tried again at each
    // look until it goes through; it leaves no empty file behind. The
    // writes of retry.s fail until the test lets them through.
    await page.evaluate(() => {
      const createWritable = FileSystemFileHandle.prototype.createWritable;
      window.writesFail = true;
      window.failedWrites = 0;
      FileSystemFileHandle.prototype.createWritable = function (...given) {
        if (this.name !== "retry.s" || !window.writesFail) return createWritable.apply(this, given);
        window.failedWrites++;
        return Promise.reject(new DOMException("The disk is full.", "QuotaExceededError"));
      };
    });
    await writePrivate("instruments/retry.ins", folderBytes("lead.ins"));
    const unwritten = await reportSaying("retry.s could not be written");
    // One change: its line names its file.
    assert.match(unwritten.line, /^\d\d:\d\d:\d\d: retry\.s could not be written \(The disk is full\.\): tried again at the next look$/);
    assert.deepEqual(unwritten.names, []);
    assert.equal((await readPrivate("outputs"))["retry.s"], undefined, "no empty file left");
    // Tried again, failing the same way: not said again.
    const tries = await page.evaluate(() => window.failedWrites);
    await page.waitForFunction((n) => window.failedWrites > n, { timeout: 10000 }, tries);
    await page.evaluate(() => (window.writesFail = false));
    assert.equal((await reportSaying("retry.s added")).line.replace(/^\S+ /, ""), "retry.s added");
    assert.deepEqual((await readPrivate("outputs"))["retry.s"], converted("lead.ins"));
    const retryReports = await page.$$eval("#folder-report .folder-report", (all) => all.map((one) => one.textContent).filter((text) => text.includes("retry.s could not")));
    assert.equal(retryReports.length, 1, "the failure said once");
    // Thirty instruments come, then go at once: the report counts them, and
    // names them only on demand.
    for (let i = 1; i <= 30; i++) await writePrivate(`instruments/many/sfx${i}.ins`, folderBytes("lead.ins"));
        await page.waitForFunction(() => Array.from(document.querySelectorAll("#folder-report li")).filter((item) => /^many\//.test(item.textContent) && / added$/.test(item.textContent)).length === 30, { timeout: 10000 });
    await heldNames("30 instruments added");
    // One removal of their folder: thirty of the driver's, one after the
    // other, were split between two looks on a busy machine.
    await writePrivate("instruments/many", null);
    const removed = await reportSaying("30 removed");
    assert.match(removed.line, /^\d\d:\d\d:\d\d: 30 removed$/);
    assert.equal(removed.names.length, 30);
    assert.equal(await page.$eval("#folder-report > :last-child details", (list) => list.open), false);
    assert.deepEqual(Object.keys(await readPrivate("outputs")).filter((path) => path.startsWith("many/")), []);
    await heldNames("30 instruments removed at once");
    // The latest looks stay in view, the earlier ones folded until asked for.
    const reportLines = () => page.$$eval("#folder-report > .folder-report", (lines) => lines.map((line) => !line.hidden));
    const folded = await reportLines();
    assert.ok(folded.length > 3, `${folded.length} reports`);
    assert.deepEqual(folded.slice(-3), [true, true, true]);
    assert.deepEqual(folded.slice(0, -3).filter(Boolean), []);
    assert.equal(await page.$eval("#folder-report-earlier", (toggle) => `${toggle.hidden} ${toggle.textContent}`), `false Show ${folded.length - 3} earlier reports`);
    await page.click("#folder-report-earlier");
    assert.deepEqual((await reportLines()).filter((shown) => !shown), []);
    await page.click("#folder-report-earlier");
    assert.deepEqual(await reportLines(), folded);
    await page.$eval("#folder-report > :last-child details", (list) => (list.open = true));
    for (const width of [360, 1280]) {
      await page.setViewport({ width, height: 900 });
      await page.$eval("#folder-report > :last-child", (report) => report.scrollIntoView({ block: "start" }));
      await page.screenshot({ path: join(screenshots, `many-changes-${width}.png`) });
    }
    await page.setViewport({ width: 1280, height: 900 });

    // Keeping in step follows the instruments and nothing else: a change of
    // form or of assembler, Clear and a new pick each end it, untick the box
    // and say so; the folder stays as it was. An adding drop keeps it.
    const unchangedAfter = async (change, words, step) => {
      const before = await readPrivate("outputs");
      await change();
      const said = await reportSaying("No longer keeping");
      assert.equal(said.line, `No longer keeping outputs in step: ${words}`);
      assert.equal(await page.$eval("#keep-in-step", (box) => box.checked), false);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.deepEqual(await readPrivate("outputs"), before, step);
      await heldNames(step);
    };
    const keepAgain = async () => {
      await page.click("#keep-in-step");
      await reportSaying("not kept in step");
    };
    await unchangedAfter(() => page.click('input[name="form"][value="binary"]'), "the form changed. Save into a folder writes it in the new form.", "a change of form");
    // The folder holds no binary outputs: it is kept in step again only
    // once a Save has written them, or in the form it holds.
    await page.waitForFunction(() => document.getElementById("work").hidden);
    assert.equal(await page.$eval("#keep-in-step-choice", (label) => label.hidden), true);
    await page.click('input[name="form"][value="assembler"]');
    await page.waitForFunction(() => !document.getElementById("keep-in-step-choice").hidden);
    await keepAgain();
    const syntax = await page.$eval("#syntax", (select) => select.value);
    await unchangedAfter(() => page.select("#syntax", "acme"), "the assembler changed. Save into a folder writes it for the new assembler.", "a change of assembler");
    await page.select("#syntax", syntax);
    await keepAgain();
    const count = (await shown()).length;
    await dragFiles(page, "#summary", [["loose.ins", folderBytes("lead.ins")]]);
    await settled(count + 1);
    assert.equal(await page.$eval("#keep-in-step", (box) => box.checked), true);
    await writePrivate("instruments/late.ins", folderBytes("con.ins"));
    await reportSaying("late.s added");
    assert.deepEqual((await readPrivate("outputs"))["late.s"], converted("con.ins"));
    assert.equal((await readPrivate("outputs"))["loose.s"], undefined);
    await heldNames("a drop that adds, then late.ins saved");
    await unchangedAfter(() => page.click("#clear"), "the list was cleared.", "Clear");
    await pick([root], folderPaths.length, "#folder");
    // A new list: the report on the earlier one is gone.
    assert.deepEqual(await page.$eval("#folder-report", (report) => [report.hidden, report.childElementCount]), [true, 0]);
    assert.equal(await page.$eval("#folder-report-earlier", (toggle) => toggle.hidden), true);
    // A new list is kept in step once it is saved; sfx2.s, edited by hand, stays.
    assert.equal(await page.$eval("#keep-in-step-choice", (label) => label.hidden), true);
    assert.match(await saveAnswering("#replace-none"), /sfx\/sfx2\.s holds bytes that this page did not write/);
    await heldNames("a new pick of the folder, saved");
    await keepAgain();
    // A file of the folder taken off the list: the next look would put it back.
    const takeOffRow = async (name) => {
      const view = await page.evaluateHandle((wanted) => [...document.querySelectorAll("details.result")].find((one) => one.querySelector(".name").textContent === wanted), name);
      await clickInView(await view.$("summary"));
      await page.waitForFunction((one) => one.querySelector("button.take-off") !== null, {}, view);
      const rows = (await shown()).length;
      await view.$eval("button.take-off", (button) => button.click());
      await page.waitForFunction((n) => document.querySelectorAll("details.result").length === n, {}, rows - 1);
    };
    await unchangedAfter(() => takeOffRow("lead.ins"), "lead.ins was taken off the list.", "a file taken off the list");
    assert.deepEqual((await shown()).filter((row) => row.name === "lead.ins"), []);
    await pick([root], folderPaths.length, "#folder");
    assert.match(await saveAnswering("#replace-none"), /sfx\/sfx2\.s holds bytes that this page did not write/);
    await keepAgain();
    await unchangedAfter(() => pick([root], folderPaths.length, "#folder"), "other instruments were chosen.", "a new pick");
    // A drop on Replace is a new list too: the folder is no longer its to keep in step.
    assert.match(await saveAnswering("#replace-none"), /sfx\/sfx2\.s holds bytes that this page did not write/);
    await keepAgain();
    await unchangedAfter(
      async () => {
        await dragFiles(page, "#drop-replace strong", [["loose.ins", folderBytes("lead.ins")]]);
        await settled(1);
      },
      "the list was replaced by a drop.",
      "a drop on Replace",
    );

    // On a later visit the page still knows its own outputs: a Save in
    // another assembler replaces them without asking.
    await page.goto(`${server.url}/page.html`);
    await page.evaluate(async () => {
      const early = await (await navigator.storage.getDirectory()).getDirectoryHandle("early");
      window.showDirectoryPicker = async () => early;
    });
    await pick([root], folderPaths.length, "#folder");
    await page.select("#syntax", "acme");
    await page.waitForFunction(() => document.getElementById("work").hidden);
    await page.click("#save-into-folder");
    await page.waitForFunction(() => document.getElementById("folder-report").textContent.startsWith("Saved"));
    assert.match(await page.$eval("#folder-report p", (p) => p.textContent), /^Saved into early: 4 new, 2 replaced, 0 left alone/);
    await page.select("#syntax", syntax);
  } finally {
    server.stop();
  }
});

test("an output keeps its name whatever is added beside it: a folder saved and kept in step, then loose files added", { skip: browserName === "firefox" && "Firefox has no File System Access API" }, async (t) => {
  const parent = mkdtempSync(join(scratch, "stay-"));
  const lead = readFileSync(sourcePath("examples/lead.ins"));
  const other = readFileSync(sourcePath("tests/e2e/fixtures/full_tables.ins"));
  // The game's folder: two names that meet without case (a.s and A-2.s), and a folder inside.
  const game = { "a.ins": lead, "A.ins": other, "sfx/sfx1.ins": lead };
  for (const [path, bytes] of Object.entries(game)) {
    mkdirSync(dirname(join(parent, "game", path)), { recursive: true });
    writeFileSync(join(parent, "game", path), bytes);
  }
  const loose = mkdtempSync(join(scratch, "loose-"));
  writeFileSync(join(loose, "extra.ins"), lead);
  writeFileSync(join(loose, "sfx1.ins"), other);
  writeFileSync(join(loose, "A-2.ins"), lead);
  copyFileSync(required("KELPWYN_PAGE"), join(parent, "page.html"));
  const server = await serve(parent);
  const converted = (bytes) => new Uint8Array(nativeConversion(native, bytes, "assembler").output);
  try {
    await page.goto(`${server.url}/page.html`);
    await page.evaluate(async () => {
      const top = await navigator.storage.getDirectory();
      for await (const name of top.keys()) await top.removeEntry(name, { recursive: true });
    });
    for (const [path, bytes] of Object.entries(game)) await writePrivate(`game/${path}`, bytes);
    await writePrivate("outs/notes.txt", Buffer.from("the user's own notes\n"));
    await page.evaluate(async () => {
      const top = await navigator.storage.getDirectory();
      const folders = { instruments: await top.getDirectoryHandle("game"), outputs: await top.getDirectoryHandle("outs") };
      window.showDirectoryPicker = async ({ id }) => folders[id];
    });
    await pick([join(parent, "game")], 3, "#folder");
    const saved = () => page.waitForFunction(() => document.querySelector("#folder-report > :last-child")?.textContent.startsWith("Saved"));
    await page.click("#save-into-folder");
    await saved();
    assert.equal(await page.$eval("#folder-report p", (p) => p.textContent), "Saved into outs: 3 new, 0 replaced, 0 left alone (the same bytes).");
    const first = { "notes.txt": new Uint8Array(Buffer.from("the user's own notes\n")), "a.s": converted(lead), "A-2.s": converted(other), "sfx/sfx1.s": converted(lead) };
    assert.deepEqual(await readPrivate("outs"), first);
    // What the folder held after each step, for the record.
    const heldNames = async (step) => t.diagnostic(`${step}: outs holds ${Object.keys(await readPrivate("outs")).sort().join(", ")}`);
    await heldNames("the folder saved");
    // Before keeping starts, a new instrument, and another whose output
    // would land on a file of the user's: the first look finds both. That
    // file stays, and the report says that the output was written nowhere.
    await writePrivate("game/late.ins", lead);
    await writePrivate("outs/mine.s", Buffer.from("my own\n"));
    await writePrivate("game/mine.ins", lead);
    await page.click("#keep-in-step");
    const lookSaying = (words) =>
      page.waitForFunction((text) => document.querySelector("#folder-report > :last-child")?.textContent.includes(text), { timeout: 10000 }, words);
    await lookSaying("1 of yours left as it is");
    const lastLook = () =>
      page.$eval("#folder-report > :last-child", (report) => [...report.querySelectorAll("p, li")].map((line) => line.textContent.replace(/^\d\d:\d\d:\d\d: /, "")));
    assert.deepEqual(await lastLook(), [
      "1 added, 1 of yours left as it is",
      "late.s added",
      "mine.s holds bytes that this page did not write: left as it is, and the output of mine.ins was not written",
    ]);
    first["late.s"] = converted(lead);
    first["mine.s"] = new Uint8Array(Buffer.from("my own\n"));
    // Its instrument gone, the file is still the user's, never the page's;
    // a look of one change is one line, naming its file.
    await writePrivate("game/mine.ins", null);
    await page.waitForFunction(
      () => document.querySelector("#folder-report > :last-child p").textContent.endsWith(": mine.s holds bytes that this page did not write: left as it is"),
      { timeout: 10000 },
    );
    assert.deepEqual(await lastLook(), ["mine.s holds bytes that this page did not write: left as it is"]);

    // Loose files added: one of a new name, one of the name of the folder's
    // sfx/sfx1.ins but in no folder. The folder's outputs keep their names.
    await pick([join(loose, "extra.ins"), join(loose, "sfx1.ins")], 6, "#more-files");
    const names = async () => {
      await openAll();
      return Object.fromEntries((await shown()).map((row) => [row.name, row.download]));
    };
    assert.deepEqual(await names(), {
      "game/a.ins": "a.s",
      "game/A.ins": "A-2.s",
      "extra.ins": "extra.s",
      "game/late.ins": "late.s",
      "game/sfx/sfx1.ins": "sfx1.s",
      "sfx1.ins": "sfx1.s",
    });
    assert.equal(await page.$eval("#keep-in-step", (box) => box.checked), true);
    await page.click("#save-into-folder");
    await saved();
    assert.equal(await page.$eval("#folder-report > :last-child p", (p) => p.textContent), "Saved into outs: 2 new, 0 replaced, 4 left alone (the same bytes).");
    assert.deepEqual(await readPrivate("outs"), { ...first, "extra.s": converted(lead), "sfx1.s": converted(other) });
    await heldNames("two loose files added, saved again");
    // The zip's members are the same names, with the command's bytes.
    const zipped = unpackZip(await downloadZip(`kelpwyn-${await page.$eval("#syntax", (select) => select.value)}.zip`));
    assert.deepEqual(zipped, { "a.s": converted(lead), "A-2.s": converted(other), "sfx/sfx1.s": converted(lead), "late.s": converted(lead), "extra.s": converted(lead), "sfx1.s": converted(other) });
    // Kept in step, the folder's outputs are written where the Save wrote them.
    await writePrivate("game/sfx/sfx1.ins", other);
    await lookSaying("sfx/sfx1.s written again");
    const held = await readPrivate("outs");
    assert.deepEqual(held["sfx/sfx1.s"], converted(other));
    assert.deepEqual(Object.keys(held).filter((path) => path.startsWith("game/")), []);

    // A loose A-2.ins has A-2.s as its own name: the folder's A.ins must
    // take another, and the page says so before the folder follows.
    await pick([join(loose, "A-2.ins")], 7, "#more-files");
    const renaming = "Adding them renames 1 output already in outs: A-2.s becomes A-3.s; outs follows at its next look.";
    await lookSaying("A-2.s renamed A-3.s");
    const lines = await page.$$eval("#folder-report .folder-report > p", (all) => all.map((p) => p.textContent));
    const told = lines.indexOf(renaming);
    assert.ok(told >= 0 && lines.findIndex((line) => / A-2\.s renamed A-3\.s$/.test(line)) > told, lines.join(" | "));
    const after = await readPrivate("outs");
    assert.deepEqual(after["A-3.s"], converted(other));
    assert.equal(after["A-2.s"], undefined);
    await heldNames("A-2.ins added, the kept folder followed");

    // A Save in another form writes beside the earlier outputs, and says,
    // once, that they stay.
    await page.click('input[name="form"][value="hexlist"]');
    await page.waitForFunction(() => document.getElementById("work").hidden && document.querySelector("#folder-report > :last-child").textContent.startsWith("No longer keeping"));
    const saveLine = async () => {
      const before = await page.$("#folder-report > :last-child");
      await page.click("#save-into-folder");
      await page.waitForFunction((old) => document.querySelector("#folder-report > :last-child") !== old && document.querySelector("#folder-report > :last-child").textContent.startsWith("Saved"), {}, before);
      return page.$eval("#folder-report > :last-child p", (p) => p.textContent);
    };
    const earlier = Object.keys(after).filter((path) => path.endsWith(".s")).length;
    assert.equal(await saveLine(), `Saved into outs: 7 new, 0 replaced, 0 left alone (the same bytes); ${earlier - 1} earlier outputs of this page stay as they were: Save removes nothing.`);
    assert.equal(await saveLine(), "Saved into outs: 0 new, 0 replaced, 7 left alone (the same bytes).");
    await heldNames("saved as hex lists");
  } finally {
    server.stop();
  }
});
