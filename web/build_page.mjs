// Builds the page as one self-contained HTML file: the style, the scripts
// and the package's API with its WebAssembly (base64) inlined, so that the
// page needs nothing but itself, from disk or from any static host.
//
// usage: node web/build_page.mjs PACKAGE_DIR VERSION OUTPUT
//   PACKAGE_DIR  the npm package folder of a WebAssembly build, which
//                holds the API's browser entry, index.js
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { stripExports } from "../wasm/build_api.mjs";

const [packageDir, version, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node web/build_page.mjs PACKAGE_DIR VERSION OUTPUT");
  process.exit(2);
}
const here = fileURLToPath(new URL(".", import.meta.url));
const read = (path) => readFileSync(path, "utf8");

// The package's browser entry (index.js, its module inside as base64) and
// the page's own modules, each after those it imports, joined into one
// classic script: their imports are of each other only. The modules are
// found from page.js's imports, so a new one needs no list here.
const importsOf = (text) => [...text.matchAll(/^import .* from "(\.{1,2}\/[^"]+)";$/gm)].map(([, path]) => path);
const ordered = [];
const visiting = new Set();
const visit = (path) => {
  if (ordered.includes(path)) return;
  if (visiting.has(path)) throw new Error(`${path} imports itself through another module`);
  visiting.add(path);
  for (const imported of importsOf(read(path))) {
    visit(imported === "../wasm/api.js" ? join(packageDir, "index.js") : join(dirname(path), imported));
  }
  ordered.push(path);
};
visit(join(here, "page.js"));
const modules = ordered.map((path) => stripExports(read(path), basename(path)));
// One scope holds them all: a name declared twice would quietly stand for
// the later one.
const declared = new Map();
for (const [index, text] of modules.entries()) {
  for (const [, name] of text.matchAll(/^(?:const|let|var|function|async function|class) (\w+)/gm)) {
    if (declared.has(name)) throw new Error(`${name} is declared at the top of two of the page's modules`);
    declared.set(name, index);
  }
}
// fflate, which writes the zip of every download, from web/'s lockfile: its
// UMD build defines the global fflate. Its licence goes with it.
const fflateDir = join(here, "node_modules", "fflate");
if (!existsSync(join(fflateDir, "umd", "index.js"))) {
  throw new Error("web/node_modules has no fflate: run npm ci --prefix web");
}
const fflate = [
  `/*! fflate ${JSON.parse(read(join(fflateDir, "package.json"))).version}: ${read(join(fflateDir, "LICENSE")).trim().replace(/\*\//g, "* /")} */`,
  read(join(fflateDir, "umd", "index.js")),
].join("\n");
// Strict, as modules are.
const script = [fflate, "(() => {", '"use strict";', ...modules, "})();"].join("\n");
if (/<\/script/i.test(script)) throw new Error("the script holds </script");

const page = read(join(here, "page.html"))
  .replace("/*@STYLE@*/", () => read(join(here, "page.css")))
  .replace("/*@SCRIPT@*/", () => script)
  .replaceAll("@VERSION@", version);
writeFileSync(output, page);
