// A node app as an ES module: converts the file named by its argument and
// prints the status, then the output in hex.
import { readFileSync } from "node:fs";
import { convert } from "kelpwyn";

const { status, output } = convert(readFileSync(process.argv[2]), process.argv[3] ?? "binary");
console.log(`${status} ${Buffer.from(output ?? []).toString("hex")}`);
