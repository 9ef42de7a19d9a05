// The released page in headless Chromium, used as a person uses it: files
// picked through its file input, forms switched with its radios, each
// download link's file downloaded and compared with the native program's
// destination for the same file and form, each failure's message read.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "./browser.js";
import {
  FORM_OPTIONS,
  instrumentFiles,
  nativeConversion,
  required,
  sourcePath,
} from "../../wasm/test/conversions.js";

const pageUrl = pathToFileURL(required("KELPWYN_PAGE")).href;
const native = required("KELPWYN_NATIVE");
const screenshots = required("KELPWYN_SCREENSHOTS");
const EXTENSIONS = { assembler: "s", hexlist: "h", binary: "bin" };
const SYNTAXES = ["dasm", "acme", "ca65", "64tass", "xa", "kickass"];
const files = instrumentFiles();
const paths = files.map(([name]) =>
  existsSync(sourcePath(`examples/${name}`)) ? sourcePath(`examples/${name}`) : sourcePath(`tests/e2e/fixtures/${name}`),
);

let browser;
let page;
let downloads;
const requests = [];

before(async () => {
  downloads = mkdtempSync(join(tmpdir(), "kelpwyn-downloads-"));
  browser = await launchBrowser({ downloadPath: downloads });
  page = await browser.newPage();
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => assert.fail(`the page threw: ${error.message}`));
  await page.setViewport({ width: 1000, height: 900 });
  await openWithFiles();
});

/** Opens the page afresh and picks every file through its file input. */
async function openWithFiles() {
  await page.goto(pageUrl);
  await page.evaluate(() => window.kelpwyn.ready);
  const input = await page.$("#files");
  await input.uploadFile(...paths);
  await page.waitForFunction((count) => document.querySelectorAll("article.result").length === count, {}, files.length);
}

after(async () => {
  await browser?.close();
  rmSync(downloads, { recursive: true, force: true });
});

async function chooseForm(form) {
  await page.click(`input[name="form"][value="${form}"]`);
  await page.waitForFunction(
    (f) => document.querySelector('input[name="form"]:checked').value === f,
    {},
    form,
  );
}

/** Picks the assembler from the page's list, and waits for the new text. */
async function chooseSyntax(syntax) {
  await page.select("#syntax", syntax);
  await page.waitForFunction(
    (s) => document.querySelector("#syntax").value === s,
    {},
    syntax,
  );
}

/** What the page shows for each file: name, message, the link's name. */
function shown() {
  return page.$$eval("article.result", (articles) =>
    articles.map((article) => ({
      name: article.querySelector("h3").textContent,
      message: article.querySelector(".message")?.textContent ?? "",
      download: article.querySelector("a[download]")?.getAttribute("download") ?? null,
      links: article.querySelectorAll("a").length,
      text: article.querySelector("pre")?.textContent ?? null,
    })),
  );
}

// Clicks the article's download link and reads the file that lands in the
// download folder, once it has the expected length (Chromium may write a
// file in steps, and under another name first).
async function download(articleIndex, name, length) {
  const target = join(downloads, name);
  rmSync(target, { force: true });
  const articles = await page.$$("article.result");
  await (await articles[articleIndex].$("a[download]")).click();
  for (let waited = 0; waited < 20000; waited += 25) {
    if (existsSync(target) && statSync(target).size === length) {
      return new Uint8Array(readFileSync(target));
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.fail(`${name} was not downloaded; the folder holds: ${readdirSync(downloads).join(", ")}`);
}

// The forms, and the assembler form once for each assembler syntax.
const CHOICES = [
  { form: "hexlist" },
  { form: "binary" },
  ...SYNTAXES.map((syntax) => ({ form: "assembler", syntax })),
];

test("every example and fixture, in every form and syntax, downloads the command's bytes or shows its message", async () => {
  for (const { form, syntax } of CHOICES) {
    // Chromium lets a page start only about ten downloads before it asks the
    // person whether to allow more, and headless nobody answers; a page
    // opened afresh starts counting again.
    await openWithFiles();
    await chooseForm(form);
    if (syntax !== undefined) await chooseSyntax(syntax);
    const results = await shown();
    assert.deepEqual(results.map((r) => r.name), files.map(([name]) => name));
    for (const [index, [name, bytes]] of files.entries()) {
      const expected = nativeConversion(native, bytes, form, syntax);
      const result = results[index];
      const label = `${name} ${form} ${syntax ?? ""}`;
      if (expected.status === 0) {
        assert.equal(result.message, "", label);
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

test("window.kelpwyn.convert gives the package's results", async () => {
  const { convert } = await import(join(required("KELPWYN_PACKAGE"), "index.js"));
  for (const [name, bytes] of files) {
    for (const [form, syntax] of [...Object.keys(FORM_OPTIONS).map((f) => [f]), ["assembler", "acme"], ["assembler", "xa"]]) {
      const inPage = await page.evaluate(
        (source, f, s) => {
          const r = window.kelpwyn.convert(new Uint8Array(source), f, { syntax: s ?? undefined });
          const list = (bytes) => (bytes === null ? null : Array.from(bytes));
          return { ...r, output: list(r.output), effect: list(r.effect) };
        },
        Array.from(bytes),
        form,
        syntax ?? null,
      );
      const got = convert(bytes, form, { syntax });
      const list = (array) => (array === null ? null : Array.from(array));
      assert.deepEqual(inPage, { ...got, output: list(got.output), effect: list(got.effect) }, `${name} ${form} ${syntax}`);
    }
  }
  const thrown = await page.evaluate(() => {
    try {
      window.kelpwyn.convert("BRW2");
      return null;
    } catch (error) {
      return error.name;
    }
  });
  assert.equal(thrown, "TypeError");
});

test("the view shows the steps, and where and why a failed conversion stopped", async () => {
  await chooseForm("assembler");
  const views = await page.$$eval("article.result", (articles) =>
    articles.map((a) => ({
      name: a.querySelector("h3").textContent,
      header: a.querySelector(".header-bytes")?.textContent ?? null,
      rows: Array.from(a.querySelectorAll("tbody tr"), (tr) => Array.from(tr.cells, (c) => c.textContent)),
      stop: a.querySelector("p.stop")?.textContent ?? null,
      plot: a.querySelector("figure.plot figcaption")?.textContent ?? null,
    })),
  );
  const byName = Object.fromEntries(views.map((v) => [v.name, v]));
  assert.equal(byName["lead.ins"].header, "Pulse$08Parameter 1$09Parameter 2$00");
  assert.deepEqual(byName["lead.ins"].rows, [
    ["1", "B-7", "$DF", "$81"],
    ["2", "G#2", "$A0", "$41"],
    ["3", "G#2", "$A0", ""],
  ]);
  assert.equal(byName["lead.ins"].plot, "Notes over 3 steps, from G#2 to B-7.");
  assert.equal(byName["lead.ins"].stop, null);
  assert.deepEqual(byName["bad_waveform.ins"].rows, [["1", "G#2", "$A0", "$41"]]);
  assert.equal(byName["bad_waveform.ins"].stop, "Stopped at step 2: Waveform greater than $81 found.");
  assert.equal(byName["too_long.ins"].rows.length, 251);
  assert.equal(byName["too_long.ins"].stop, "All 256 bytes were written, then refused: Sound effect exceeds 255 bytes.");
});

test("the assembler chosen stays for new picks and form changes, and only the assembler form uses it", async () => {
  await openWithFiles();
  await chooseSyntax("acme");
  const lead = sourcePath("examples/lead.ins");
  await (await page.$("#files")).uploadFile(lead);
  await page.waitForFunction(() => document.querySelectorAll("article.result").length === 1);
  const text = () => page.$eval("article.result pre", (pre) => pre.textContent);
  assert.equal(await text(), "        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
  await chooseForm("hexlist");
  assert.equal(await page.$eval("#syntax", (select) => select.disabled), true);
  assert.equal(await text(), "0x08,0x09,0x00,0xdf,0x81,0xa0,0x41,0xa0,0x00");
  await chooseForm("assembler");
  assert.equal(await page.$eval("#syntax", (select) => [select.value, select.disabled].join()), "acme,false");
  assert.equal(await text(), "        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00");
  assert.equal(await page.$eval("article.result a[download]", (a) => a.getAttribute("download")), "lead.s");
  const listed = await page.$$eval("#syntax option", (options) => options.map((o) => o.value));
  assert.deepEqual(listed, SYNTAXES);
  await openWithFiles();
});

test("the page makes no request but for itself", () => {
  const others = requests.filter((url) => url !== pageUrl && !/^(data|blob):/.test(url));
  assert.deepEqual(others, []);
});

test("the keyboard alone switches forms, and every control has a name", async () => {
  await chooseForm("assembler");
  await page.focus('input[name="form"][value="assembler"]');
  await page.keyboard.press("ArrowDown");
  const state = await page.evaluate(() => ({
    form: document.querySelector('input[name="form"]:checked').value,
    link: document.querySelector("article.result a[download]").getAttribute("download"),
    unnamed: Array.from(document.querySelectorAll("input, button, a, select")).filter(
      (control) => control.labels?.length === 0 && !control.getAttribute("aria-label") && control.textContent.trim() === "",
    ).length,
  }));
  assert.equal(state.form, "hexlist");
  assert.match(state.link, /\.h$/);
  assert.equal(state.unnamed, 0);
  // The Copy button, pressed from the keyboard, puts the text on the clipboard.
  await page.bringToFront();
  await page.focus("article.result button");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("article.result button").textContent === "Copied");
});

test("readable at 360 px without sideways scrolling, in light and dark", async () => {
  mkdirSync(screenshots, { recursive: true });
  await page.setViewport({ width: 360, height: 800 });
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 360, `${scheme}: the page is ${width} px wide`);
    await page.$eval("article.result", (article) => article.scrollIntoView());
    await page.screenshot({ path: join(screenshots, `narrow-${scheme}.png`) });
  }
  const backgrounds = [];
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    backgrounds.push(await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
  }
  assert.notEqual(backgrounds[0], backgrounds[1], "the page follows the system's scheme");
});

test("screenshots of a good and a failed conversion", async () => {
  mkdirSync(screenshots, { recursive: true });
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  await page.setViewport({ width: 900, height: 900 });
  await chooseForm("assembler");
  const input = await page.$("#files");
  await input.uploadFile(sourcePath("examples/lead.ins"), sourcePath("examples/harsh_noise.ins"));
  await page.waitForFunction(() => document.querySelectorAll("article.result").length === 2);
  const articles = await page.$$("article.result");
  await articles[0].screenshot({ path: join(screenshots, "good.png") });
  await articles[1].screenshot({ path: join(screenshots, "failed.png") });
  await page.screenshot({ path: join(screenshots, "page.png"), fullPage: true });
  assert.ok(existsSync(join(screenshots, "good.png")) && existsSync(join(screenshots, "failed.png")));
});
