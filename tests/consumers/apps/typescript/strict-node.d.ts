// The little of node that strict.ts uses, beside the DOM's own declarations
// (console, Blob, Response, crypto), so that the check needs no @types/node.
declare module "node:fs" {
  export function readFileSync(path: string): Uint8Array;
}
declare const process: { argv: string[] };
