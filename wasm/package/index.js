// The npm package's API: convert() and the assembler syntaxes, ready on import.
import { createRequire } from "node:module";
import { loadConverter } from "./convert.js";

const require = createRequire(import.meta.url);

const converter = await loadConverter(require("./kelpwyn_api.cjs"));

export const convert = converter.convert;
export const syntaxes = converter.syntaxes;
