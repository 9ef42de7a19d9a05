// The same app in CommonJS, with require.
const { readFileSync } = require("node:fs");
const { convert } = require("kelpwyn");

const { status, output } = convert(readFileSync(process.argv[2]), process.argv[3] ?? "binary");
console.log(`${status} ${Buffer.from(output ?? []).toString("hex")}`);
