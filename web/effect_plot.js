// The plot of an effect's notes over its steps: each note held until the
// next, note names up the left, step numbers along the bottom, a labelled
// mark in the place of the step that was refused, and one where a long
// effect passes the length limit. The lines are
// SVG stretched to the width; the labels are text in CSS pixels, so they
// keep their size at every width. Each step has a few pixels at least: a
// long effect scrolls sideways rather than squeezing its arpeggio into a
// smear.
import { noteName } from "./effect_view.js";

const SVG_NAMESPACE = "http://www.w3.org/2000/svg";
/** The least width of one step, in CSS px. */
const STEP_MIN_PX = 6;
let plotsDrawn = 0; // numbers the plots' captions, for aria-labelledby

function svgElement(tag, attributes) {
  const node = document.createElementNS(SVG_NAMESPACE, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  return node;
}

function label(className, text, style) {
  const node = document.createElement("span");
  node.className = `label ${className}`;
  node.textContent = text;
  Object.assign(node.style, style);
  return node;
}

// A plot that is wider than its place scrolls, and then takes the focus, so
// that the keyboard can scroll it too; one that fits is no tab stop. A plot
// with a mark (data-mark-at, its place as a fraction of the width) shows
// that mark in its middle, or further right where its label (to the left
// of its line) would be cut, again as its size changes, until it is
// scrolled by hand.
const overflowing = new ResizeObserver((seen) => {
  for (const { target } of seen) {
    if (target.scrollWidth > target.clientWidth) {
      const { markAt } = target.dataset;
      if (markAt !== undefined) {
        const middle = Number(markAt) * target.scrollWidth - target.clientWidth / 2;
        const label = target.querySelector(".limit-label") ?? target.querySelector(".stop-label");
        // Where the label starts, in the scrolled content, less a few px of room.
        const labelStart = label === null ? Infinity : label.getBoundingClientRect().left - target.getBoundingClientRect().left + target.scrollLeft - 4;
        target.scrollLeft = Math.min(middle, labelStart);
      }
      target.setAttribute("tabindex", "0");
      target.setAttribute("role", "group");
      target.setAttribute("aria-label", "The plot, wider than its place: scroll it sideways");
    } else for (const name of ["tabindex", "role", "aria-label"]) target.removeAttribute(name);
  }
});

/**
 * A <figure> of the steps' notes. refused tells whether a step was refused
 * after them; limitRow is the converter's first row past the length limit
 * (or null), marked where the effect must end before it to fit.
 */
export function plotView(steps, { refused, limitRow }) {
  const notes = steps.map((s) => s.note);
  const lowest = Math.min(...notes);
  const highest = Math.max(...notes);
  // At least an octave high, around the notes that are there.
  const middle = notes.length === 0 ? 0xa0 : (lowest + highest) / 2;
  const low = Math.min(lowest, middle - 6);
  const high = Math.max(highest, middle + 6);
  // A step holds the place from its own number to the next; the refused
  // step has a place of its own after them.
  const places = Math.max(steps.length + (refused ? 1 : 0), 1);
  const height = (note) => 100 - ((note - low) * 100) / (high - low); // % from the top
  const across = (place) => `${(place * 100) / places}%`;
  const id = `plot-${++plotsDrawn}`;

  // The marks are said in the view's own words (its message, its line on
  // the limit, its table): the caption describes the notes alone.
  const caption = document.createElement("figcaption");
  caption.id = id;
  caption.textContent =
    steps.length === 0
      ? "Notes: no step was written."
      : `Notes over ${steps.length} step${steps.length === 1 ? "" : "s"}, ${lowest === highest ? `all ${noteName(lowest)}` : `from ${noteName(lowest)} to ${noteName(highest)}, each held until the next`}.`;

  const svg = svgElement("svg", { viewBox: `0 0 ${places} 100`, preserveAspectRatio: "none", role: "img", "aria-labelledby": id });
  svg.append(
    svgElement("line", { class: "axis", x1: 0, y1: 100, x2: places, y2: 100 }),
    svgElement("line", { class: "axis", x1: 0, y1: 0, x2: 0, y2: 100 }),
  );
  const area = document.createElement("div");
  area.className = "plot-area";
  area.style.minWidth = `${places * STEP_MIN_PX}px`;
  area.append(svg);
  const noteLabels = document.createElement("div");
  noteLabels.className = "note-labels";
  if (steps.length > 0) {
    const held = steps.flatMap((s, i) => [`${i},${height(s.note)}`, `${i + 1},${height(s.note)}`]);
    svg.append(svgElement("polyline", { points: held.join(" ") }));
    for (const note of lowest === highest ? [lowest] : [lowest, highest]) {
      noteLabels.append(label("note", noteName(note), { top: `${height(note)}%` }));
    }
    for (const i of steps.length === 1 ? [0] : [0, steps.length - 1]) {
      area.append(label("step", String(i + 1), { left: across(i + 0.5) }));
    }
  }
  if (refused) {
    const at = steps.length + 0.5;
    svg.append(svgElement("line", { class: "stop", x1: at, y1: 0, x2: at, y2: 100 }));
    area.append(label("stop-label", `step ${steps.length + 1} refused`, { left: across(at) }));
  }
  if (limitRow !== null) {
    // Where the step at limitRow starts: the effect must end before it.
    svg.append(svgElement("line", { class: "limit", x1: limitRow, y1: 0, x2: limitRow, y2: 100 }));
    area.append(label("limit-label", `limit: ends before step ${limitRow + 1}`, { left: across(limitRow) }));
  }
  // The labels are in the caption's words already.
  for (const node of area.querySelectorAll(".label")) node.setAttribute("aria-hidden", "true");
  noteLabels.setAttribute("aria-hidden", "true");

  const scroller = document.createElement("div");
  scroller.className = "plot-scroll";
  scroller.append(area);
  const markAt = limitRow !== null ? limitRow : refused ? steps.length + 0.5 : null;
  if (markAt !== null) {
    scroller.dataset.markAt = String(markAt / places);
    const byHand = () => delete scroller.dataset.markAt;
    for (const type of ["wheel", "pointerdown", "keydown", "touchstart"]) scroller.addEventListener(type, byHand, { once: true, passive: true });
  }
  overflowing.observe(scroller);
  const frame = document.createElement("div");
  frame.className = "plot-frame";
  frame.append(noteLabels, scroller);
  const figure = document.createElement("figure");
  figure.className = "plot";
  figure.append(frame, caption);
  return figure;
}
