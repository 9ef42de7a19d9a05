// The page: files in, for each one the command's result in the chosen form,
// a download of exactly the command's destination bytes, and a view of the
// effect. Every byte and message comes from convert(); the page converts
// nothing itself.
import { convert, ready, syntaxes } from "../wasm/api.js";
import { decodeEffect, hexByte, noteName } from "./effect_view.js";

const EXTENSIONS = { assembler: "s", hexlist: "h", binary: "bin" };
const TEXT_LABELS = { assembler: "Assembler source", hexlist: "Hex list" };
const SVG = "http://www.w3.org/2000/svg";

let chosen = []; // [{ name, bytes }], in the order they were given
let links = []; // the blob: URLs of the shown downloads, revoked on each render

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  node.append(...children);
  return node;
}

function svgElement(tag, attributes) {
  const node = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  return node;
}

function currentForm() {
  return document.querySelector('input[name="form"]:checked').value;
}

/** The assembler chosen for the assembler form; kept while the page is open. */
function currentSyntax() {
  return document.getElementById("syntax").value || undefined;
}

/** The download's name: the file's name without .ins, and the form's extension. */
function downloadName(fileName, form) {
  return `${fileName.replace(/\.ins$/i, "")}.${EXTENSIONS[form]}`;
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

function stepsView(steps) {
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
  const caption = element("caption", { class: "visually-hidden" }, "Steps of the effect");
  const head = element(
    "thead",
    {},
    element("tr", {}, ...["Step", "Note", "Hex", "Waveform"].map((t) => element("th", { scope: "col" }, t))),
  );
  return element("div", { class: "steps-wrap", tabindex: "0", role: "region", "aria-label": "Steps" }, element("table", {}, caption, head, body));
}

let plots = 0; // numbers the plots' captions, for aria-labelledby

function plotView(steps, stopped) {
  const width = 640;
  const height = 160;
  const pad = 8;
  const notes = steps.map((s) => s.note);
  // At least an octave high, around the notes that are there.
  const middle = notes.length === 0 ? 0xa0 : (Math.min(...notes) + Math.max(...notes)) / 2;
  const low = Math.min(...notes, middle - 6);
  const high = Math.max(...notes, middle + 6);
  const columns = Math.max(steps.length + (stopped ? 1 : 0), 2);
  const x = (i) => pad + (i * (width - 2 * pad)) / (columns - 1);
  const y = (note) => height - pad - ((note - low) * (height - 2 * pad)) / (high - low);
  const id = `plot-${++plots}`;
  const caption = element(
    "figcaption",
    { id },
    steps.length === 0
      ? "Notes: no step was written."
      : `Notes over ${steps.length} step${steps.length === 1 ? "" : "s"}, from ${noteName(Math.min(...notes))} to ${noteName(Math.max(...notes))}.`,
  );
  // Stretched to the page's width; strokes and dots keep their size.
  const svg = svgElement("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", "aria-labelledby": id, preserveAspectRatio: "none" });
  svg.append(svgElement("line", { class: "axis", x1: pad, y1: height - pad, x2: width - pad, y2: height - pad }));
  if (steps.length > 0) {
    svg.append(svgElement("polyline", { points: steps.map((s, i) => `${x(i)},${y(s.note)}`).join(" ") }));
    if (steps.length <= 64) {
      steps.forEach((s, i) => svg.append(svgElement("line", { class: "dot", x1: x(i), y1: y(s.note), x2: x(i), y2: y(s.note) })));
    }
  }
  if (stopped) {
    const at = x(steps.length);
    svg.append(svgElement("line", { class: "stop", x1: at, y1: pad, x2: at, y2: height - pad }));
  }
  return element("figure", { class: "plot" }, svg, caption);
}

/** Where and why the stream stopped: the result's stop, in words. */
function stopOf(result, decoded) {
  if (result.stop === null) return null;
  const why = result.message.trim().replace(/^ERROR: /, "");
  if (result.stop.reason !== "length") {
    return { step: decoded.steps.length + 1, text: `Stopped at step ${decoded.steps.length + 1}: ${why}.` };
  }
  return { step: null, text: `All ${result.effect.length} bytes were written, then refused: ${why}.` };
}

function effectView(result) {
  // The view reads the effect's own bytes, whatever the form.
  const decoded = decodeEffect(result.effect);
  const stop = stopOf(result, decoded);
  const view = element("div", { class: "effect" }, element("h4", {}, "What the effect holds"));
  if (decoded.header === null) return view;
  view.append(headerView(decoded.header), plotView(decoded.steps, stop !== null && stop.step !== null));
  if (stop !== null) view.append(element("p", { class: "stop" }, stop.text));
  view.append(stepsView(decoded.steps));
  return view;
}

function resultView({ name, bytes }, form, index) {
  const result = convert(bytes, form, { syntax: currentSyntax() });
  const section = element("article", { class: "result", "aria-labelledby": `result-${index}` }, element("h3", { id: `result-${index}` }, name));
  if (result.message !== "") {
    section.append(element("p", { class: "message", role: "alert" }, result.message.trimEnd()));
  }
  if (result.status === 0) {
    const output = element("div", { class: "output" });
    if (form !== "binary") {
      const text = new TextDecoder().decode(result.output);
      const pre = element("pre", { tabindex: "0", "aria-label": `${TEXT_LABELS[form]} of ${name}` }, text);
      const copy = element("button", { type: "button" }, "Copy");
      copy.addEventListener("click", async () => {
        try {
          await navigator.clipboard.writeText(text);
          copy.textContent = "Copied";
        } catch {
          copy.textContent = "Copy failed: select the text instead";
        }
      });
      output.append(pre, element("div", { class: "actions" }, copy, downloadLink(result.output, name, form)));
    } else {
      output.append(element("div", { class: "actions" }, downloadLink(result.output, name, form)));
    }
    section.append(output);
  }
  if (result.effect !== null) section.append(effectView(result));
  return section;
}

function downloadLink(bytes, name, form) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  links.push(url);
  const file = downloadName(name, form);
  return element("a", { href: url, download: file }, `Download ${file}`);
}

function render() {
  // The assembler only matters to the assembler form.
  document.getElementById("syntax").disabled = currentForm() !== "assembler";
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  const results = document.getElementById("results");
  const form = currentForm();
  results.replaceChildren(...chosen.map((file, index) => resultView(file, form, index)));
}

async function take(files) {
  chosen = await Promise.all(
    Array.from(files, async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })),
  );
  render();
  document.getElementById("status").textContent =
    `${chosen.length} file${chosen.length === 1 ? "" : "s"} converted as ${currentForm()}.`;
}

function start() {
  const input = document.getElementById("files");
  input.addEventListener("change", () => take(input.files));
  for (const control of [...document.querySelectorAll('input[name="form"]'), document.getElementById("syntax")]) {
    control.addEventListener("change", render);
  }
  const zone = document.getElementById("drop-zone");
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("over"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("over");
    take(event.dataTransfer.files);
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
  if (input.files.length > 0) take(input.files);
});
