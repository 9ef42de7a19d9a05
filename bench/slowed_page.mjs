// Writes a copy of the built page made slower by a known amount: 50 ms of
// busy work for every 1,000 files that it converts. The page's budget must
// fail on the copy (node bench/measure_page.mjs SLOWED), which shows that it
// fails on a page that got slower, and not only on a machine that did.
//
// usage: node bench/slowed_page.mjs PAGE SLOWED
import { readFileSync, writeFileSync } from "node:fs";

const [page, slowed] = process.argv.slice(2);
if (!page || !slowed) {
  console.error("usage: node bench/slowed_page.mjs PAGE SLOWED");
  process.exit(2);
}
const entry = "function convertEntry(entry) {";
const html = readFileSync(page, "utf8");
if (html.split(entry).length !== 2) {
  console.error(`${page} does not hold "${entry}" once: is it the built page?`);
  process.exit(1);
}
// Date.now(), as Firefox's performance.now() is coarse here.
const busy = "  if (++slowedFiles % 1000 === 0) for (const until = Date.now() + 50; Date.now() < until; );";
writeFileSync(slowed, html.replace(entry, `let slowedFiles = 0;\n${entry}\n${busy}`));
console.log(`${slowed}: ${page}, 50 ms slower every 1,000 files converted`);
