// Builds the package's API files from wasm/api.js and the API's WebAssembly
// module: index.js (an ES module) and index.cjs (CommonJS), each holding the
// module's bytes as base64 and the names that the module's --syntax table
// holds, so that loading reads no file and fetches nothing, in node, Deno,
// Bun, a browser or a bundle.
//
// usage: node wasm/build_api.mjs MODULE.wasm PACKAGE_DIR
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

/**
 * A module's text with its export keywords taken off, for joining modules
 * into one script; fails on any import or export left.
 */
export function stripExports(source, path) {
  const kept = source.split("\n").filter((line) => !/^import .* from "\.{1,2}\/[^"]+";$/.test(line));
  const text = kept.join("\n").replace(/^export (const|function|async function) /gm, "$1 ");
  if (/^\s*(import|export)\b/m.test(text)) throw new Error(`${path}: an import or export is left`);
  return text;
}

/**
 * What the module knows that the API states as constants: its output forms'
 * table (names, options, words, extensions) and its assembler syntax table
 * in their order, the name of
 * each outcome by status and whether it stops an effect under way, the
 * reader's capacity, the length limit, the command's message for each
 * outcome and the fields of the options' record.
 */
function moduleFacts(moduleBytes) {
  const { exports } = new WebAssembly.Instance(new WebAssembly.Module(moduleBytes), {});
  exports._initialize();
  const memory = new Uint8Array(exports.memory.buffer);
  const text = (start) => Buffer.from(memory.subarray(start, memory.indexOf(0, start))).toString("latin1");
  const list = (count, name) => Array.from({ length: count }, (_, i) => text(name(i)));
  const outcomes = list(exports.kelpwyn_outcome_count(), exports.kelpwyn_outcome_name);
  const forms = list(exports.kelpwyn_form_count(), exports.kelpwyn_form_name);
  return {
    forms,
    outputForms: forms.map((name, i) => ({
      name,
      option: exports.kelpwyn_form_option(i) === 0 ? null : `-${String.fromCharCode(exports.kelpwyn_form_option(i))}`,
      words: text(exports.kelpwyn_form_words(i)),
      extension: text(exports.kelpwyn_form_extension(i)),
      text: exports.kelpwyn_form_is_text(i) !== 0,
    })),
    syntaxes: list(exports.kelpwyn_syntax_count(), exports.kelpwyn_syntax_name),
    outcomes,
    stoppingOutcomes: outcomes.filter((_, status) => exports.kelpwyn_outcome_stops_effect(status) !== 0),
    sourceCapacity: exports.kelpwyn_source_capacity(),
    maxEffectBytes: exports.kelpwyn_max_effect_bytes(),
    messages: Object.fromEntries(outcomes.map((outcome, status) => [outcome, text(exports.kelpwyn_status_message(status))])),
    optionFields: list(exports.kelpwyn_option_count(), exports.kelpwyn_option_name),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [modulePath, packageDir] = process.argv.slice(2);
  if (!packageDir) {
    console.error("usage: node wasm/build_api.mjs MODULE.wasm PACKAGE_DIR");
    process.exit(2);
  }
  const sourcePath = fileURLToPath(new URL("api.js", import.meta.url));
  const moduleBytes = readFileSync(modulePath);
  const api = readFileSync(sourcePath, "utf8")
    .replace("@KELPWYN_MODULE_BASE64@", () => moduleBytes.toString("base64"))
    .replace("@KELPWYN_FACTS@", () => JSON.stringify(moduleFacts(moduleBytes)).replaceAll("\\", "\\\\").replaceAll("'", "\\'"));
  if (/@KELPWYN_\w+@/.test(api)) throw new Error("api.js: a placeholder is left");
  writeFileSync(join(packageDir, "index.js"), api);
  writeFileSync(
    join(packageDir, "index.cjs"),
    `"use strict";\n${stripExports(api, sourcePath)}\nmodule.exports = { convert, ready, forms, outputForms, syntaxes, outcomes, sourceCapacity, maxEffectBytes, messages, unreadableMessage };\n`,
  );
}
