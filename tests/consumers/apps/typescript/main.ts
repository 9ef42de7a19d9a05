// Uses every declared name, so that the type check covers the whole API.
import { readFileSync } from "node:fs";
import { convert, ready, syntaxes, type AssemblerSyntax, type ConversionResult } from "kelpwyn";

const syntax: AssemblerSyntax = syntaxes[1];
void ready.then(() => {
  const result: ConversionResult = convert(new Uint8Array(readFileSync(process.argv[2])), "assembler", { syntax });
  const stop = result.stop === null ? "none" : `${result.stop.reason} ${result.stop.row ?? "-"}`;
  console.log(`${result.status} ${result.effect?.length ?? 0} ${stop} ${Buffer.from(result.output ?? new Uint8Array()).toString("hex")}`);
});
