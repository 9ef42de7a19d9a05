// The npm package's API: convert(), ready on import.
import { createRequire } from "node:module";
import { loadConverter } from "./convert.js";

const require = createRequire(import.meta.url);

export const convert = await loadConverter(require("./kelpwyn_api.cjs"));
