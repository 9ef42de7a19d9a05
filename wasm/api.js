// The converter's JavaScript API: convert(), ready and its facts, over one
// instance of the WebAssembly module built from wasm/api_entry.cpp. It adds
// no conversion logic: each call is one convert_source of the converter,
// the entry that the command's run sequence goes through too.
//
// This is the source of the package's index.js (an ES module for node,
// Deno, Bun, browsers and bundlers) and index.cjs (CommonJS), and of the
// page's converter: wasm/build_api.mjs puts the module's bytes in as base64
// and the names that --syntax takes as a list, both read from the built
// module, along with the other facts that the module states (the forms, the
// outcomes, the capacity), so that nothing crosses the boundary by hand and
// nothing is fetched or read from a file at run time.

const MODULE_BASE64 = "@KELPWYN_MODULE_BASE64@";

const FACTS = JSON.parse('@KELPWYN_FACTS@');

/** Every output form, the default first. */
export const forms = Object.freeze(FACTS.forms);

/** Every assembler syntax, the default first, as the command's --syntax takes them. */
export const syntaxes = Object.freeze(FACTS.syntaxes);

/** Every outcome that a result can name, "converted" first. */
export const outcomes = Object.freeze(FACTS.outcomes);

/**
 * How many of a source's first bytes can change a result: the most that the
 * reader reads. A host that reads files itself need read no more.
 */
export const sourceCapacity = FACTS.sourceCapacity;

/** The longest effect stream that a conversion accepts, in bytes. */
export const maxEffectBytes = FACTS.maxEffectBytes;

/** The command's message for a source that it cannot read, for a host that reads files itself. */
export const unreadableMessage = FACTS.unreadableMessage;

// The outcomes whose result has a stop: the failures that end an effect
// under way, each the stop's reason.
const STOPPING = new Set(FACTS.stoppingOutcomes);

/** "a", "b" or "c" from ["a", "b", "c"], each name quoted. */
function alternatives(names) {
  const quoted = names.map((name) => `"${name}"`);
  return `${quoted.slice(0, -1).join(", ")} or ${quoted[quoted.length - 1]}`;
}
const FORM_ERROR = `form must be ${alternatives(forms)}`;
const SYNTAX_ERROR = `options.syntax must be ${alternatives(syntaxes)}`;

// A Uint8Array of any realm (an iframe's, a vm context's): the getter reads
// the array's own internal slot, which instanceof cannot see across realms.
const typedArrayTag = Object.getOwnPropertyDescriptor(
  Object.getPrototypeOf(Uint8Array.prototype),
  Symbol.toStringTag,
).get;
const isUint8Array = (value) => typedArrayTag.call(value) === "Uint8Array";
const typedArrayLength = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), "length").get;

/**
 * Whether the array's bytes cannot be read: its buffer is detached, or it is
 * a resizable buffer that has shrunk past the view. Either reads as a length
 * of 0, and would pass for an empty file; copying from it is a TypeError,
 * while an empty view that can be read copies without one.
 */
function isUnreadable(array) {
  if (typedArrayLength.call(array) > 0) return false;
  try {
    new Uint8Array(0).set(array);
    return false;
  } catch (error) {
    return error instanceof TypeError;
  }
}

let wasm = null;
// Why the asynchronous load failed, where it did: every call then says so.
let loadError = null;

function useInstance(instance) {
  wasm = instance.exports;
  wasm._initialize();
}

function moduleBytes() {
  const text = atob(MODULE_BASE64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/**
 * Settles once convert can be called. The module is compiled at once where
 * the engine allows it (node, Deno, Bun and current browsers), so it has
 * settled already; an engine that compiles only asynchronously settles it
 * later.
 */
export const ready = (() => {
  const bytes = moduleBytes();
  try {
    useInstance(new WebAssembly.Instance(new WebAssembly.Module(bytes), {}));
    return Promise.resolve();
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    return WebAssembly.instantiate(bytes, {}).then(
      ({ instance }) => useInstance(instance),
      (failure) => {
        loadError = failure;
        throw failure;
      },
    );
  }
})();

/** The zero-terminated ASCII string at address in the module's memory. */
function cString(memory, address) {
  let end = address;
  while (memory[end] !== 0) end++;
  return String.fromCharCode(...memory.subarray(address, end));
}

/** A copy of its own of size bytes at address, or null for a null address. */
function copyOut(memory, address, size) {
  return address === 0 ? null : memory.slice(address, address + size);
}

/**
 * Converts one instrument file's bytes, as the command would convert the
 * same file: { status, outcome, message, output, effect, stop }.
 */
export function convert(source, form = "assembler", options = {}) {
  if (loadError !== null) throw loadError;
  if (wasm === null) {
    throw new Error("kelpwyn's module is still loading: await ready before calling convert");
  }
  if (!isUint8Array(source)) {
    throw new TypeError("source must be a Uint8Array holding the instrument file's bytes");
  }
  if (isUnreadable(source)) {
    throw new TypeError(
      "source is a Uint8Array whose buffer is detached, or has shrunk past the view: it holds no bytes to read",
    );
  }
  const formIndex = typeof form === "string" ? forms.indexOf(form) : -1;
  if (formIndex < 0) throw new TypeError(FORM_ERROR);
  if (typeof options !== "object" || options === null) {
    throw new TypeError('options must be an object, such as { syntax: "acme" }');
  }
  // Checked whatever the form, as the command checks --syntax; only the
  // assembler form uses it.
  const syntax = options.syntax === undefined ? syntaxes[0] : options.syntax;
  const syntaxIndex = syntaxes.indexOf(syntax);
  if (syntaxIndex < 0) throw new TypeError(SYNTAX_ERROR);

  // The reader never reads more than the capacity: the rest of a longer
  // file cannot change the result.
  const size = Math.min(source.length, wasm.kelpwyn_source_capacity());
  let memory = new Uint8Array(wasm.memory.buffer);
  memory.set(source.subarray(0, size), wasm.kelpwyn_source_buffer());
  const status = wasm.kelpwyn_convert(size, formIndex, syntaxIndex);
  memory = new Uint8Array(wasm.memory.buffer);
  const outcome = outcomes[wasm.kelpwyn_status_code()];
  let stop = null;
  if (STOPPING.has(outcome)) {
    const row = wasm.kelpwyn_refused_row();
    stop =
      row < 0
        ? { reason: outcome, row: null, waveform: null, note: null }
        : { reason: outcome, row, waveform: wasm.kelpwyn_refused_waveform(), note: wasm.kelpwyn_refused_note() };
  }
  return {
    status,
    outcome,
    message: cString(memory, wasm.kelpwyn_message()),
    output: copyOut(memory, wasm.kelpwyn_output(), wasm.kelpwyn_output_size()),
    effect: copyOut(memory, wasm.kelpwyn_effect(), wasm.kelpwyn_effect_size()),
    stop,
  };
}
