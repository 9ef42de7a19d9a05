// A file's view: the line on what it gave, and, once it is opened, the
// command's message or text, Copy, the download of exactly the command's
// destination bytes, and what the effect holds (its header, its plot and its
// steps). Every byte and message comes from convert()'s result.
import { maxEffectBytes } from "../wasm/api.js";
import { HIGHEST_WAVEFORM, LOWEST_NOTE, decodeEffect, hexByte, noteName } from "./effect_view.js";
import { plotView } from "./effect_plot.js";
import { HIDDEN_CHARACTERS } from "./output_names.js";
import { lossLine } from "./result_words.js";
import { formLabel, formRow } from "./output_forms.js";

/** A new element with its attributes and children. */
export function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  node.append(...children);
  return node;
}

/** A name as it is, with what cannot be seen shown as a visible mark such as ⟨U+202E⟩. */
export function shownName(name) {
  return name.replace(HIDDEN_CHARACTERS, (c) => `⟨U+${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}⟩`);
}

/** The name element of a file: isolated, so that its direction cannot leak into the text around it. */
export function nameView(name) {
  return element("bdi", { class: "name" }, shownName(name));
}

/** Where a row of the wave table stands in the page's one numbering: its step, counted from 1, and its row in hex. */
function placeText(row) {
  return `step ${row + 1} (row ${hexByte(row)})`;
}

/** One line on what a file gave: its size against the limit, or, after "failed", where and why it stopped. */
export function outcomeText(result) {
  const { stop, effect } = result;
  switch (result.outcome) {
    case "converted":
      return `${effect.length} of ${maxEffectBytes} bytes`;
    case "unreadable":
      return "failed: cannot be read";
    case "not-instrument":
      return "failed: not an instrument";
    case "note":
      return `failed at ${placeText(stop.row)}: note ${hexByte(stop.note)} is below ${hexByte(LOWEST_NOTE)}`;
    case "waveform":
      return `failed at ${placeText(stop.row)}: waveform ${hexByte(stop.waveform)} is above ${hexByte(HIGHEST_WAVEFORM)}`;
    case "length":
      return `failed: ${effect.length} of ${maxEffectBytes} bytes, too long`;
    default:
      return `failed: ${result.message.trim().replace(/^ERROR: /, "")}`;
  }
}

/** The mark before an outcome, which tells a failure from a conversion without its colour. */
export function outcomeMark(result) {
  return result.status === 0 ? "✓" : "✗";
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

// What the reader does to scroll a part of the view by hand.
const BY_HAND = ["wheel", "pointerdown", "keydown", "touchstart"];

// A long table of steps shows its marked row (the refused one, or the
// first past the limit) in its middle, again as its size changes, until it
// is scrolled by hand.
const markedRows = new ResizeObserver((seen) => {
  for (const { target } of seen) {
    const row = target.querySelector("tr.limit, tr.refused");
    if (target.scrollHeight > target.clientHeight) {
      target.scrollTop += row.getBoundingClientRect().top - target.getBoundingClientRect().top - target.clientHeight / 2;
    }
  }
});

/** A step's number in its table cell, after a word where it is marked: the numbers stay aligned. */
function stepCell(index, tag) {
  const cell = element("td", { class: "num" }, String(index + 1));
  if (tag !== null) cell.prepend(element("span", { class: "tag" }, tag), " ");
  return cell;
}

/**
 * The steps as a table; after them, the refused row (stop's, or null),
 * marked, with the byte that it was refused for; the step at limitRow (or
 * null) marked as the first past the limit.
 */
function stepsView(steps, name, stop, limitRow) {
  const body = element("tbody");
  steps.forEach(({ note, waveform }, index) => {
    const limit = index === limitRow;
    body.append(
      element(
        "tr",
        limit ? { class: "limit" } : {},
        stepCell(index, limit ? "limit" : null),
        element("td", { class: "mono" }, hexByte(index)),
        element("td", { class: "mono" }, noteName(note)),
        element("td", { class: "mono" }, hexByte(note)),
        element("td", { class: "mono" }, waveform === null ? "" : hexByte(waveform)),
      ),
    );
  });
  if (stop !== null) {
    const badNote = stop.reason === "note";
    body.append(
      element(
        "tr",
        { class: "refused" },
        stepCell(stop.row, "refused"),
        element("td", { class: "mono" }, hexByte(stop.row)),
        element("td", { class: "mono" }, badNote ? "" : noteName(stop.note)),
        element("td", { class: badNote ? "mono bad" : "mono" }, hexByte(stop.note)),
        element("td", { class: badNote ? "mono" : "mono bad" }, hexByte(stop.waveform)),
      ),
    );
  }
  const label = `Steps of ${shownName(name)}`;
  const caption = element("caption", { class: "visually-hidden" }, label);
  const head = element(
    "thead",
    {},
    element("tr", {}, ...["Step", "Row", "Note", "Hex", "Waveform"].map((t) => element("th", { scope: "col" }, t))),
  );
  const wrap = element("div", { class: "steps-wrap", tabindex: "0", role: "group", "aria-label": label }, element("table", {}, caption, head, body));
  if (stop !== null || limitRow !== null) {
    markedRows.observe(wrap);
    for (const type of BY_HAND) wrap.addEventListener(type, () => markedRows.unobserve(wrap), { once: true, passive: true });
  }
  return wrap;
}

/** Where the effect passed the limit, as the converter found it: what it must end before to fit. */
function limitText(limitRow) {
  return `It fits in ${maxEffectBytes} bytes only if it ends before ${placeText(limitRow)}.`;
}

const COUNTING = "Steps count from 1; each is one row of the instrument's wave table, and rows are numbered in hex from $00, as the bytes are.";

// The message above says why a failure stopped, once: the view shows where,
// on the plot and in the table.
function effectView(result, name) {
  // The view reads the effect's own bytes, whatever the form.
  const decoded = decodeEffect(result.effect);
  const view = element("div", { class: "effect" }, element("h4", {}, "What the effect holds"));
  if (decoded.header === null) return view;
  const refused = result.stop !== null && result.stop.reason !== "length" ? result.stop : null;
  const limitRow = result.stop?.limitRow ?? null;
  view.append(headerView(decoded.header), plotView(decoded.steps, { refused: refused !== null, limitRow }));
  if (limitRow !== null) view.append(element("p", { class: "limit" }, limitText(limitRow)));
  view.append(element("p", { class: "counting" }, COUNTING), stepsView(decoded.steps, name, refused, limitRow));
  return view;
}

/**
 * Puts text on the clipboard: through the Clipboard API where the page has
 * it, else (a page from a plain-http host has none) by selecting the text
 * shown and copying the selection. "copied", or "selected" when only the
 * selection could be made.
 */
async function copyText(text, shownText) {
  if (navigator.clipboard?.writeText !== undefined) {
    try {
      await navigator.clipboard.writeText(text);
      return "copied";
    } catch {
      // refused: the selection may still be copied
    }
  }
  const selection = window.getSelection();
  const range = document.createRange();
  range.selectNodeContents(shownText);
  selection.removeAllRanges();
  selection.addRange(range);
  let copied = false;
  try {
    copied = document.execCommand("copy");
  } catch {
    copied = false;
  }
  if (copied) selection.removeAllRanges();
  return copied ? "copied" : "selected";
}

/** Puts text that the page does not show on the clipboard, as copyText does: "copied" or "selected". */
export async function copyUnshown(text) {
  const held = element("pre", { class: "visually-hidden" }, text);
  document.body.append(held);
  try {
    return await copyText(text, held);
  } finally {
    held.remove();
  }
}

// How long the word beside Copy stays, in milliseconds.
const COPY_NOTE_MS = 4000;
const noteClearings = new WeakMap(); // note -> its timer

/** Shows a copy's outcome beside its button and says it through the live region, both for a few seconds. */
export function showCopied(note, shownText, saidText) {
  note.textContent = shownText;
  const status = document.getElementById("copy-status");
  status.textContent = saidText;
  clearTimeout(noteClearings.get(note));
  noteClearings.set(
    note,
    setTimeout(() => {
      note.textContent = "";
      status.textContent = "";
    }, COPY_NOTE_MS),
  );
}

/** Copy: the outcome is said through the page's live region and shown beside the button for a few seconds; the button keeps its name. */
function copyButton(text, shownText, file) {
  const copy = element("button", { type: "button", "aria-label": `Copy ${file}` }, "Copy");
  const note = element("span", { class: "copy-note", "aria-hidden": "true" });
  copy.addEventListener("click", async () => {
    const copied = (await copyText(text, shownText)) === "copied";
    note.classList.toggle("failed", !copied);
    showCopied(
      note,
      copied ? "Copied" : "Copy failed: the text is selected, copy it yourself",
      copied ? `Copied ${file}` : `Copy failed for ${file}: its text is selected, copy it yourself`,
    );
  });
  return [copy, note];
}

/**
 * The text shown, one block a line, with a break allowed after each comma,
 * so that a narrow screen wraps a line rather than hiding its end, and its
 * wrapped part hangs under the line's first value.
 */
function wrappableText(text) {
  const pre = element("pre");
  const lines = text.split("\n");
  lines.forEach((line, l) => {
    const block = element("span", { class: "line" });
    const parts = line.split(",");
    parts.forEach((part, i) => {
      block.append(i < parts.length - 1 ? `${part},` : part);
      if (i < parts.length - 1) block.append(document.createElement("wbr"));
    });
    // The line end stays in the text, for a selection and its copy.
    if (l < lines.length - 1) block.append("\n");
    pre.append(block);
  });
  return pre;
}

/** A link that downloads the bytes as the file; its blob: URL goes when the view goes (forgetBody). */
function downloadLink(bytes, file) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  return element("a", { href: url, download: file }, `Download ${file}`);
}

/**
 * An opened file's body, for the file shown as name whose output is named
 * file: the message, the text with Copy, the download and the effect.
 */
export function fileBody(name, file, result, form) {
  const body = element("div", { class: "body" });
  if (result.message !== "") body.append(element("p", { class: "message" }, result.message.trimEnd()));
  const loss = lossLine(result);
  if (loss !== null) body.append(element("p", { class: "loss" }, loss));
  if (result.status === 0) {
    const output = element("div", { class: "output" });
    const actions = element("div", { class: "actions" });
    if (formRow(form).text) {
      const text = new TextDecoder().decode(result.output);
      const label = `${formLabel(form)} of ${shownName(name)}`;
      const pre = wrappableText(text);
      pre.classList.add(form);
      output.append(element("div", { class: "text", role: "group", "aria-label": label, tabindex: "0" }, pre));
      actions.append(...copyButton(text, pre, file));
    }
    actions.append(downloadLink(result.output, file));
    output.append(actions);
    body.append(output);
  }
  if (result.effect !== null) body.append(effectView(result, name));
  return body;
}

/** Takes a body away, and the blob: URLs of its downloads with it. */
export function forgetBody(body) {
  for (const link of body.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(link.href);
  body.remove();
}
