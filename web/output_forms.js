// The output forms as the converter's table states them, by name: what the
// page calls each, its file's extension and whether it is text.
import { outputForms } from "../wasm/api.js";

const FORM_ROWS = new Map(outputForms.map((row) => [row.name, row]));

/** A form's row of the converter's table: { name, option, words, extension, text }. */
export function formRow(name) {
  return FORM_ROWS.get(name);
}

/** What the page calls a form at the start of a line: "Hex list". */
export function formLabel(name) {
  const { words } = formRow(name);
  return `${words[0].toUpperCase()}${words.slice(1)}`;
}
