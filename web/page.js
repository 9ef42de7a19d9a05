// The page: files in, a summary of them all, and for each file the
// command's result in the chosen form, a download of exactly the command's
// destination bytes, and a view of the effect, drawn when the file is
// opened. Every byte and message comes from convert(); the page converts
// nothing itself.
import { convert, maxEffectBytes, ready, sourceCapacity, syntaxes, unreadableMessage } from "../wasm/api.js";
import { HIGHEST_WAVEFORM, LOWEST_NOTE, decodeEffect, hexByte, noteName } from "./effect_view.js";

const EXTENSIONS = { assembler: "s", hexlist: "h", binary: "bin" };
const FORM_NAMES = { assembler: "assembler source", hexlist: "hex list", binary: "binary" };
const TEXT_LABELS = { assembler: "Assembler source", hexlist: "Hex list" };
const SVG = "http://www.w3.org/2000/svg";
// Characters that a name may hold but that a reader cannot see, or that
// reorder what comes after them: controls, bidirectional marks, embeddings,
// overrides and isolates, and zero-width characters.
const HIDDEN = /[\u0000-\u001f\u007f-\u009f\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]/g;
// A zip member's time: a fixed one, so that the same files give the same
// bytes (the format keeps local time, so it is given in local time).
const ZIP_TIME = new Date(1980, 0, 1);

let entries = []; // [{ id, name, bytes }], bytes null for a file that could not be read
let results = new Map(); // id -> convert()'s result in the chosen form
const views = new Map(); // id -> its <details>
let nextId = 1;
let picks = 0; // counts picks, drops and clears: only the latest one's reads are kept
let links = []; // the blob: URLs of the drawn downloads, revoked when redrawn
const FILES_PER_TASK = 50;

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  node.append(...children);
  return node;
}

function svgElement(tag, attributes, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

function currentForm() {
  return document.querySelector('input[name="form"]:checked').value;
}

/** The assembler chosen for the assembler form; kept while the page is open. */
function currentSyntax() {
  return document.getElementById("syntax").value || undefined;
}

/** A name as it is, with what cannot be seen shown as a visible mark such as ⟨U+202E⟩. */
function shownName(name) {
  return name.replace(HIDDEN, (c) => `⟨U+${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}⟩`);
}

/** The name element of a file: isolated, so that its direction cannot leak into the text around it. */
function nameView(name) {
  return element("bdi", { class: "name" }, shownName(name));
}

/** The download's name: the file's name without .ins, hidden characters and folders, and the form's extension. */
function downloadName(fileName, form) {
  const base = fileName.replace(HIDDEN, "").replace(/[/\\]/g, "_").replace(/\.ins$/i, "") || "instrument";
  return `${base}.${EXTENSIONS[form]}`;
}

const UNREADABLE = { status: 1, outcome: "unreadable", message: unreadableMessage, output: null, effect: null, stop: null };

function resultOf(entry, form) {
  return entry.bytes === null ? UNREADABLE : convert(entry.bytes, form, { syntax: currentSyntax() });
}

/** One line on what a file gave: its size against the limit, or where and why it stopped. */
function outcomeText(result) {
  const { stop, effect } = result;
  switch (result.outcome) {
    case "converted":
      return `${effect.length} of ${maxEffectBytes} bytes`;
    case "unreadable":
      return "cannot be read";
    case "not-instrument":
      return "not an instrument";
    case "note":
      return `row ${stop.row}: note ${hexByte(stop.note)} is below ${hexByte(LOWEST_NOTE)}`;
    case "waveform":
      return `row ${stop.row}: waveform ${hexByte(stop.waveform)} is above ${hexByte(HIGHEST_WAVEFORM)}`;
    case "length":
      return `${effect.length} of ${maxEffectBytes} bytes: too long`;
    default:
      return result.message.trim().replace(/^ERROR: /, "");
  }
}

function headerView(header) {
  const items = [
    ["Pulse", header.pulse],
    ["Parameter 1", header.param0],
    ["Parameter 2", header.param1],
  ];
  return element(
    "dl",
    { class: "header-bytes mono" },
    ...items.map(([label, value]) => element("div", {}, element("dt", {}, label), element("dd", {}, hexByte(value)))),
  );
}

function stepsView(steps, name) {
  const body = element("tbody");
  steps.forEach(({ note, waveform }, index) => {
    body.append(
      element(
        "tr",
        {},
        element("td", { class: "num" }, String(index + 1)),
        element("td", { class: "mono" }, noteName(note)),
        element("td", { class: "mono" }, hexByte(note)),
        element("td", { class: "mono" }, waveform === null ? "" : hexByte(waveform)),
      ),
    );
  });
  const label = `Steps of ${shownName(name)}`;
  const caption = element("caption", { class: "visually-hidden" }, label);
  const head = element(
    "thead",
    {},
    element("tr", {}, ...["Step", "Note", "Hex", "Waveform"].map((t) => element("th", { scope: "col" }, t))),
  );
  return element("div", { class: "steps-wrap", tabindex: "0", role: "region", "aria-label": label }, element("table", {}, caption, head, body));
}

let plots = 0; // numbers the plots' captions, for aria-labelledby

/**
 * The notes over the steps: note names up the left, step numbers along the
 * bottom, and a stop mark in the place of the step that was refused.
 */
function plotView(steps, stopped) {
  const width = 640;
  const height = 190;
  const left = 44; // room for the note names
  const right = 12;
  const top = 10;
  const bottom = 30; // room for the step numbers
  const notes = steps.map((s) => s.note);
  const lowest = Math.min(...notes);
  const highest = Math.max(...notes);
  // At least an octave high, around the notes that are there.
  const middle = notes.length === 0 ? 0xa0 : (lowest + highest) / 2;
  const low = Math.min(lowest, middle - 6);
  const high = Math.max(highest, middle + 6);
  // One place a step, and one more for the refused step.
  const places = Math.max(steps.length + (stopped ? 1 : 0), 1);
  const x = (i) => left + (places === 1 ? 0 : (i * (width - left - right)) / (places - 1));
  const y = (note) => height - bottom - ((note - low) * (height - top - bottom)) / (high - low);
  const id = `plot-${++plots}`;
  const caption = element(
    "figcaption",
    { id },
    steps.length === 0
      ? "Notes: no step was written."
      : `Notes over ${steps.length} step${steps.length === 1 ? "" : "s"}, from ${noteName(lowest)} to ${noteName(highest)}.`,
  );
  const svg = svgElement("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", "aria-labelledby": id });
  svg.append(
    svgElement("line", { class: "axis", x1: left, y1: height - bottom, x2: width - right, y2: height - bottom }),
    svgElement("line", { class: "axis", x1: left, y1: top, x2: left, y2: height - bottom }),
  );
  if (steps.length > 0) {
    const named = lowest === highest ? [lowest] : [lowest, highest];
    for (const note of named) {
      svg.append(svgElement("text", { class: "label", x: left - 6, y: y(note) + 4, "text-anchor": "end" }, noteName(note)));
    }
    const numbered = steps.length === 1 ? [0] : [0, steps.length - 1];
    for (const i of numbered) {
      svg.append(svgElement("text", { class: "label", x: x(i), y: height - bottom + 18, "text-anchor": "middle" }, String(i + 1)));
    }
    svg.append(svgElement("polyline", { points: steps.map((s, i) => `${x(i)},${y(s.note)}`).join(" ") }));
    if (steps.length <= 64) {
      steps.forEach((s, i) => svg.append(svgElement("line", { class: "dot", x1: x(i), y1: y(s.note), x2: x(i), y2: y(s.note) })));
    }
  }
  if (stopped) {
    const at = x(steps.length);
    svg.append(svgElement("line", { class: "stop", x1: at, y1: top, x2: at, y2: height - bottom }));
  }
  return element("figure", { class: "plot" }, svg, caption);
}

/** Where and why the stream stopped: the result's stop, in words. */
function stopText(result, decoded) {
  const why = result.message.trim().replace(/^ERROR: /, "");
  if (result.stop.reason !== "length") return `Stopped at step ${decoded.steps.length + 1}: ${why}.`;
  return `All ${result.effect.length} bytes were written, then refused: ${why}.`;
}

function effectView(result, name) {
  // The view reads the effect's own bytes, whatever the form.
  const decoded = decodeEffect(result.effect);
  const view = element("div", { class: "effect" }, element("h4", {}, "What the effect holds"));
  if (decoded.header === null) return view;
  const refused = result.stop !== null && result.stop.reason !== "length";
  view.append(headerView(decoded.header), plotView(decoded.steps, refused));
  if (result.stop !== null) view.append(element("p", { class: "stop" }, stopText(result, decoded)));
  view.append(stepsView(decoded.steps, name));
  return view;
}

function downloadLink(bytes, name, form) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  links.push(url);
  const file = downloadName(name, form);
  return element("a", { href: url, download: file }, `Download ${file}`);
}

/** A file's text, download and view: drawn only once the file is opened. */
function bodyView(entry, result, form) {
  const body = element("div", { class: "body" });
  if (result.message !== "") body.append(element("p", { class: "message" }, result.message.trimEnd()));
  if (result.status === 0) {
    const output = element("div", { class: "output" });
    const actions = element("div", { class: "actions" });
    if (form !== "binary") {
      const text = new TextDecoder().decode(result.output);
      const label = `${TEXT_LABELS[form]} of ${shownName(entry.name)}`;
      output.append(element("div", { class: "text", role: "region", "aria-label": label, tabindex: "0" }, element("pre", {}, text)));
      const file = downloadName(entry.name, form);
      const copy = element("button", { type: "button", "aria-label": `Copy ${file}` }, "Copy");
      copy.addEventListener("click", async () => {
        try {
          await navigator.clipboard.writeText(text);
          copy.textContent = "Copied";
        } catch {
          copy.textContent = "Copy failed: select the text instead";
        }
      });
      actions.append(copy);
    }
    actions.append(downloadLink(result.output, entry.name, form));
    output.append(actions);
    body.append(output);
  }
  if (result.effect !== null) body.append(effectView(result, entry.name));
  return body;
}

function drawBody(view, entry) {
  view.querySelector(".body")?.remove();
  view.append(bodyView(entry, results.get(entry.id), currentForm()));
}

function fileView(entry) {
  const view = element("details", { class: "result", id: `file-${entry.id}` });
  const summary = element("summary", {}, nameView(entry.name), " ", element("span", { class: "outcome" }));
  view.append(summary);
  view.addEventListener("toggle", () => {
    if (view.open && !view.querySelector(".body")) drawBody(view, entry);
  });
  return view;
}

function updateOutcome(view, result) {
  const outcome = view.querySelector(".outcome");
  outcome.textContent = outcomeText(result);
  view.classList.toggle("failed", result.status !== 0);
}

/** "5 files: 3 converted, 2 failed (assembler source)", and the failed ones as links. */
function drawSummary() {
  const form = currentForm();
  const failed = entries.filter((entry) => results.get(entry.id).status !== 0);
  const converted = entries.length - failed.length;
  const summary = document.getElementById("summary");
  summary.hidden = entries.length === 0;
  document.getElementById("summary-text").textContent =
    `${entries.length} file${entries.length === 1 ? "" : "s"}: ${converted} converted, ${failed.length} failed (${FORM_NAMES[form]})`;
  document.getElementById("download-all").disabled = converted === 0;
  const list = document.getElementById("failed-list");
  list.hidden = failed.length === 0;
  list.querySelector("ul").replaceChildren(
    ...failed.map((entry) => element("li", {}, element("a", { href: `#file-${entry.id}`, "data-id": String(entry.id) }, nameView(entry.name)))),
  );
}

/** Converts every file in the chosen form and redraws what changed. */
function render() {
  const started = performance.now();
  document.getElementById("syntax").disabled = currentForm() !== "assembler";
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  const form = currentForm();
  results = new Map(entries.map((entry) => [entry.id, resultOf(entry, form)]));
  const shown = document.getElementById("results");
  const kept = new Set(entries.map((entry) => entry.id));
  for (const [id, view] of views) {
    if (!kept.has(id)) {
      view.remove();
      views.delete(id);
    }
  }
  const fresh = document.createDocumentFragment();
  for (const entry of entries) {
    let view = views.get(entry.id);
    if (view === undefined) {
      view = fileView(entry);
      views.set(entry.id, view);
      fresh.append(view);
    }
    updateOutcome(view, results.get(entry.id));
    if (view.open) drawBody(view, entry);
    else view.querySelector(".body")?.remove();
  }
  shown.append(fresh);
  drawSummary();
  performance.measure("kelpwyn-render", { start: started });
}

/**
 * Says once, after a pick, drop or addition, what it gave; a form change
 * says nothing, so that failures are announced once. The summary shows it.
 */
function announce() {
  const status = document.getElementById("status");
  status.textContent = document.getElementById("summary-text").textContent;
  status.classList.toggle("visually-hidden", entries.length > 0);
}

/**
 * Reads the files' first bytes (all that can matter) and shows them, in
 * place of those shown or after them. A file that cannot be read is its own
 * failure; a read that ends after a newer pick, drop or clear is dropped.
 */
async function take(fileList, adding) {
  const files = Array.from(fileList);
  const pick = ++picks;
  // Starting a read costs the browser a little for each file, a slice of a
  // picked file more (in Chromium): only a file longer than what can matter
  // is sliced, and a few dozen files a task keep the page answering while a
  // thousand are taken.
  const reads = [];
  for (let i = 0; i < files.length; i += FILES_PER_TASK) {
    if (i > 0) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (pick !== picks) return;
    }
    for (const file of files.slice(i, i + FILES_PER_TASK)) {
      reads.push((file.size > sourceCapacity ? file.slice(0, sourceCapacity) : file).arrayBuffer());
    }
  }
  const read = await Promise.allSettled(reads);
  if (pick !== picks) return;
  const taken = files.map((file, i) => ({
    id: nextId++,
    name: file.name,
    bytes: read[i].status === "fulfilled" ? new Uint8Array(read[i].value) : null,
  }));
  entries = adding ? [...entries, ...taken] : taken;
  render();
  announce();
}

function clear() {
  picks++;
  entries = [];
  render();
  const status = document.getElementById("status");
  status.textContent = "Cleared: choose or drop instrument files.";
  status.classList.remove("visually-hidden");
}

/** Member names as the single downloads are named, made unique with -2, -3, ... */
function zipMembers(form) {
  const members = {};
  for (const entry of entries) {
    const result = results.get(entry.id);
    if (result.status !== 0) continue;
    const name = downloadName(entry.name, form);
    let unique = name;
    for (let n = 2; Object.hasOwn(members, unique); n++) unique = name.replace(/(\.[^.]+)$/, `-${n}$1`);
    members[unique] = [result.output, { mtime: ZIP_TIME }];
  }
  return members;
}

function downloadAll() {
  const form = currentForm();
  // fflate, bundled into the page (its own licence is kept with it).
  const zip = fflate.zipSync(zipMembers(form), { level: 9 });
  const url = URL.createObjectURL(new Blob([zip], { type: "application/zip" }));
  const link = element("a", { href: url, download: `kelpwyn-${EXTENSIONS[form]}.zip` });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function start() {
  const input = document.getElementById("files");
  const more = document.getElementById("more-files");
  // Emptied after each pick, so that picking the same files again (edited
  // since) fires a change and converts what they hold now.
  input.addEventListener("change", () => {
    take(input.files, false);
    input.value = "";
  });
  more.addEventListener("change", () => {
    take(more.files, true);
    more.value = "";
  });
  document.getElementById("clear").addEventListener("click", clear);
  document.getElementById("download-all").addEventListener("click", downloadAll);
  for (const control of [...document.querySelectorAll('input[name="form"]'), document.getElementById("syntax")]) {
    control.addEventListener("change", render);
  }
  document.getElementById("failed-list").addEventListener("click", (event) => {
    const link = event.target.closest("a[data-id]");
    if (link === null) return;
    const view = views.get(Number(link.dataset.id));
    view.open = true;
    view.querySelector("summary").focus();
  });
  // A drop anywhere on the page is taken, and never opens the file in
  // place of the page.
  const zone = document.getElementById("drop-zone");
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) zone.classList.remove("over");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("over");
    if (event.dataTransfer.files.length > 0) take(event.dataTransfer.files, false);
  });
}

// The converter is the package's own browser entry, inlined in this page:
// nothing is fetched.
window.kelpwyn = Object.freeze({ ready, convert });

start();
ready.then(() => {
  // The command's own names, its default first.
  const select = document.getElementById("syntax");
  select.replaceChildren(...syntaxes.map((name) => element("option", { value: name }, name)));
  select.disabled = currentForm() !== "assembler";
  document.getElementById("status").textContent = "Ready: choose or drop instrument files.";
  const input = document.getElementById("files");
  if (input.files.length > 0) take(input.files, false);
});
