// The plot of an effect's notes over its steps, as SVG: note names up the
// left, step numbers along the bottom, and a stop mark in the place of the
// step that was refused.
import { noteName } from "./effect_view.js";

const SVG_NAMESPACE = "http://www.w3.org/2000/svg";
let plotsDrawn = 0; // numbers the plots' captions, for aria-labelledby

function svgElement(tag, attributes, text) {
  const node = document.createElementNS(SVG_NAMESPACE, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

/** A <figure> of the steps' notes; stopped tells whether a step was refused after them. */
export function plotView(steps, stopped) {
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
  const id = `plot-${++plotsDrawn}`;
  const caption = document.createElement("figcaption");
  caption.id = id;
  caption.textContent =
    steps.length === 0
      ? "Notes: no step was written."
      : `Notes over ${steps.length} step${steps.length === 1 ? "" : "s"}, from ${noteName(lowest)} to ${noteName(highest)}.`;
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
  const figure = document.createElement("figure");
  figure.className = "plot";
  figure.append(svg, caption);
  return figure;
}
