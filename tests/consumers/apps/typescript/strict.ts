// What a strict project does with a result: narrows it by status, with no
// "!", and hands its bytes to the web platform's own APIs, which take only
// bytes in a plain ArrayBuffer. Compiled under every TypeScript of the
// consumers' lockfile.
import { readFileSync } from "node:fs";
import { convert, syntaxes, type AssemblerSyntax, type ConversionResult, type OwnBytes } from "kelpwyn";

// Undefined is the default, as the API takes it.
const maybe: AssemblerSyntax | undefined = syntaxes.find((name) => name === process.argv[3]);
const result: ConversionResult = convert(new Uint8Array(readFileSync(process.argv[2] ?? "")), "assembler", { syntax: maybe });
// Options are a plain object: a Map or an array is refused by the types too.
export const refused = (bytes: Uint8Array): ConversionResult[] => [
  // @ts-expect-error a Map holds no syntax that convert reads
  convert(bytes, "assembler", new Map([["syntax", "acme"]])),
  // @ts-expect-error nor does an array
  convert(bytes, "assembler", ["acme"]),
];
if (result.status === 0) {
  const output: OwnBytes = result.output;
  const blob = new Blob([output]);
  const response = new Response(result.output);
  const digest = await crypto.subtle.digest("SHA-256", result.effect);
  const text = await response.text();
  // A converted instrument always says what it leaves out.
  const lost: number[] = result.leftOut.parameters;
  console.log(`${result.outcome} ${blob.size} ${text.length} ${new Uint8Array(digest).length} ${lost.length}`);
} else {
  const stop = result.stop === null ? "none" : result.stop.reason;
  const endRow = result.leftOut?.endRow?.row ?? "none";
  console.log(`${result.outcome} ${stop} ${result.output?.length ?? 0} ${endRow}`);
}
