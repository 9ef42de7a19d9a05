// What the page's test files share: the fixtures as the page lists them,
// and a page driven through its own file inputs until its work is done.
import { existsSync } from "node:fs";
import { instrumentFiles, sourcePath } from "../wasm/conversions.js";

// The page shows files in path order, numbers by their value ("sfx2"
// before "sfx10").
export const pathOrder = new Intl.Collator("en", { numeric: true }).compare;
/** Every example and fixture, [name, bytes], in the page's order. */
export const files = instrumentFiles().sort(([a], [b]) => pathOrder(a, b));
/** Their paths on disk, in the same order. */
export const paths = files.map(([name]) =>
  existsSync(sourcePath(`examples/${name}`)) ? sourcePath(`examples/${name}`) : sourcePath(`tests/e2e/fixtures/${name}`),
);
/** A count as the page writes it: 1,000. */
export const counted = (n) => new Intl.NumberFormat("en").format(n);

/** Waits until the page's work is done and its summary names count files (after Stop: "75 of 1,000 files"). */
export async function settledOn(page, count) {
  await page.waitForFunction(
    (n) => {
      const heading = document.getElementById("summary-text").textContent;
      return document.getElementById("work").hidden && (heading.startsWith(`${n} file`) || heading.startsWith(`${n} of `));
    },
    { timeout: 30000 },
    counted(count),
  );
}

/** Picks files through the first file input (or another), and waits for the summary of count files. */
export async function pickFiles(page, chosen, count, input = "#files") {
  await (await page.$(input)).uploadFile(...chosen);
  await settledOn(page, count);
}

/**
 * Clicks an element as a person does, once it is in view and laid out: the
 * results out of sight are not laid out until they come into view.
 */
export async function clickInView(handle) {
  await handle.evaluate(
    (node) =>
      new Promise((resolve) => {
        node.scrollIntoView({ block: "center" });
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      }),
  );
  await handle.click();
}

/**
 * Drags files ([name, bytes] each) over the element that the selector
 * finds, as the system's drag does in either browser, and drops them there
 * unless drop is false.
 */
export async function dragFiles(page, selector, chosen, { drop = true } = {}) {
  await page.evaluate(
    (where, given, dropping) => {
      const data = new DataTransfer();
      for (const [name, bytes] of given) data.items.add(new File([new Uint8Array(bytes)], name));
      const target = document.querySelector(where);
      for (const type of ["dragenter", "dragover", ...(dropping ? ["drop"] : [])]) {
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
      }
    },
    selector,
    chosen.map(([name, bytes]) => [name, Array.from(bytes)]),
    drop,
  );
}

/**
 * Makes each read of a file's bytes, as a stream, whole or through a
 * FileReader (the page reads them as the browser suits), first wait for what
 * window.readDelay(n) returns, n counting the reads from 1: a test sets
 * window.readDelay to hold reads back. window.readsStarted counts them;
 * window.readDone(n), where a test sets it, is told once read n has given
 * the page its bytes.
 */
export function delayReads(page) {
  return page.evaluate(() => {
    window.readsStarted = 0;
    window.readDelay = () => undefined;
    window.readDone = () => {};
    const { stream, arrayBuffer } = Blob.prototype;
    Blob.prototype.stream = function () {
      const n = ++window.readsStarted;
      const wait = window.readDelay(n);
      const read = stream.call(this);
      return new ReadableStream({
        async start(controller) {
          await wait;
          const reader = read.getReader();
          for (let part = await reader.read(); !part.done; part = await reader.read()) controller.enqueue(part.value);
          controller.close();
          window.readDone(n);
        },
      });
    };
    Blob.prototype.arrayBuffer = async function () {
      const n = ++window.readsStarted;
      await window.readDelay(n);
      const bytes = await arrayBuffer.call(this);
      window.readDone(n);
      return bytes;
    };
    const { readAsArrayBuffer } = FileReader.prototype;
    FileReader.prototype.readAsArrayBuffer = async function (blob) {
      const n = ++window.readsStarted;
      await window.readDelay(n);
      // After the page's own onload, which takes the bytes.
      this.addEventListener("loadend", () => window.readDone(n), { once: true });
      readAsArrayBuffer.call(this, blob);
    };
  });
}

/** Holds every read after the first `free` back until the page's releaseReads() is called. */
export async function holdReads(page, free = 0) {
  await delayReads(page);
  await page.evaluate((free) => {
    const held = new Promise((resolve) => (window.releaseReads = resolve));
    window.readDelay = (n) => (n > free ? held : undefined);
  }, free);
}

/**
 * The page's uncaught errors, from every page given to watch(): a handler
 * cannot fail a test itself, so each test file's afterEach takes them with
 * taken() and asserts there were none.
 */
export function pageErrors() {
  const thrown = [];
  return {
    watch(page) {
      page.on("pageerror", (error) => thrown.push(`the page threw: ${error.message}`));
      return page;
    },
    taken: () => thrown.splice(0),
  };
}
