// Builds the page as one self-contained HTML file: the style, the scripts,
// the API's module glue and its WebAssembly (base64) inlined, so that the
// page needs nothing but itself, from disk or from any static host.
//
// usage: node web/build_page.mjs PACKAGE_DIR VERSION OUTPUT
//   PACKAGE_DIR  the npm package folder of a WebAssembly build, which
//                holds kelpwyn_api.cjs and kelpwyn_api.wasm
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const [packageDir, version, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node web/build_page.mjs PACKAGE_DIR VERSION OUTPUT");
  process.exit(2);
}
const here = fileURLToPath(new URL(".", import.meta.url));
const read = (path) => readFileSync(path, "utf8");

// The page's own modules, in the order they depend on each other, joined
// into one classic script: their imports are of each other only.
function unmodule(source, path) {
  const lines = source.split("\n");
  const kept = lines.filter((line) => !/^import .* from "\.{1,2}\/[^"]+";$/.test(line));
  const text = kept.join("\n").replace(/^export (const|function|async function) /gm, "$1 ");
  if (/^\s*(import|export)\b/m.test(text)) throw new Error(`${path}: an import or export is left`);
  return text;
}
const modules = ["../wasm/convert.js", "effect_view.js", "page.js"].map((path) =>
  unmodule(read(join(here, path)), path),
);
const wasm = readFileSync(join(packageDir, "kelpwyn_api.wasm")).toString("base64");
// The modules are strict, as modules are; Emscripten's glue runs as it is.
const script = [
  "(() => {",
  read(join(packageDir, "kelpwyn_api.cjs")),
  `const KELPWYN_WASM = Uint8Array.from(atob("${wasm}"), (c) => c.charCodeAt(0));`,
  "(() => {",
  '"use strict";',
  ...modules,
  "})();",
  "})();",
].join("\n");
if (/<\/script/i.test(script)) throw new Error("the script holds </script");

const page = read(join(here, "page.html"))
  .replace("/*@STYLE@*/", () => read(join(here, "page.css")))
  .replace("/*@SCRIPT@*/", () => script)
  .replaceAll("@VERSION@", version);
writeFileSync(output, page);
