// The little of node that main.ts uses, declared here so that the check
// needs no @types/node.
declare module "node:fs" {
  export function readFileSync(path: string): Uint8Array;
}
declare const process: { argv: string[] };
declare const console: { log(text: string): void };
declare const Buffer: { from(bytes: Uint8Array): { toString(encoding: "hex"): string } };
