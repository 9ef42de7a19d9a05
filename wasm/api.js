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

/**
 * Every output form's row of the converter's table, in the order of forms:
 * { name, option (the command's, "-c"; null for the default), words ("hex
 * list"), extension ("h"), text (false for binary) }.
 */
export const outputForms = Object.freeze(FACTS.outputForms.map((row) => Object.freeze(row)));

/** Every assembler syntax, the default first, as the command's --syntax takes them. */
export const syntaxes = Object.freeze(FACTS.syntaxes);

/** Every outcome that a result can name, "converted" first. */
export const outcomes = Object.freeze(FACTS.outcomes);

/**
 * The most of a source's first bytes that the reader reads. A host that
 * reads files itself need read no more.
 */
export const sourceCapacity = FACTS.sourceCapacity;

/** The longest effect stream that a conversion accepts, in bytes. */
export const maxEffectBytes = FACTS.maxEffectBytes;

/** The command's message for each outcome, with its line end; "" for "converted". */
export const messages = Object.freeze(FACTS.messages);

/** The command's message for a source that it cannot read, for a host that reads files itself. */
export const unreadableMessage = messages.unreadable;

// Each outcome's message, by the module's status number, as the module
// states them (kelpwyn_status_message).
const MESSAGES = Object.freeze(outcomes.map((outcome) => messages[outcome]));

// The outcomes whose result has a stop: the failures that end an effect
// under way, each the stop's reason.
const STOPPING = new Set(FACTS.stoppingOutcomes);

// The fields of the module's options record, in their order.
const OPTION_FIELDS = FACTS.optionFields;

/** "a", "b" or "c" from ["a", "b", "c"] ("a" from ["a"]), each name quoted. */
function alternatives(names) {
  const quoted = names.map((name) => `"${name}"`);
  const last = quoted[quoted.length - 1];
  return quoted.length === 1 ? last : `${quoted.slice(0, -1).join(", ")} or ${last}`;
}
const FORM_ERROR = `form must be ${alternatives(forms)}`;
const SYNTAX_ERROR = `options.syntax must be ${alternatives(syntaxes)}`;

// The keys that options may have. Any other is refused, so that a misspelt
// one is not a default taken in silence.
const OPTION_NAMES = Object.freeze(["syntax"]);
const OPTIONS_ERROR = 'options must be a plain object, such as { syntax: "acme" }';
const ownKeys = Object.keys;
const prototypeOf = Object.getPrototypeOf;
const quote = JSON.stringify;

/**
 * The options that the call gives, as { syntax }: a plain object's own
 * keys, each value read once (a getter runs once, and its one answer is the
 * one used; nothing comes from a prototype).
 */
function givenOptions(options) {
  if (typeof options !== "object" || options === null) throw new TypeError(OPTIONS_ERROR);
  // A plain object: its prototype is Object.prototype, of any realm (one
  // with no prototype of its own), or none. A Map, an array or a class's
  // instance would hold its options where they are not read.
  const prototype = prototypeOf(options);
  if (prototype !== null && prototypeOf(prototype) !== null) throw new TypeError(OPTIONS_ERROR);
  const keys = ownKeys(options);
  let syntax;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    if (key !== "syntax") {
      throw new TypeError(`options has an unknown key ${quote(key)}: the keys it takes are ${alternatives(OPTION_NAMES)}`);
    }
    syntax = options[key];
  }
  return { syntax };
}

// The source is read only through these, the built-in getters and methods
// as they were when the module loaded, which work on the view's internal
// slots: a subclass, an own property or a later patch of a prototype
// changes nothing. getTag also tells a Uint8Array of any realm (an
// iframe's, a vm context's), which instanceof cannot see across realms.
const TypedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
const getter = (name) => Object.getOwnPropertyDescriptor(TypedArrayPrototype, name).get;
const getTag = getter(Symbol.toStringTag);
const getLength = getter("length");
const getByteOffset = getter("byteOffset");
const getBuffer = getter("buffer");
const setBytes = TypedArrayPrototype.set;
const sliceBytes = TypedArrayPrototype.slice;
const Bytes = Uint8Array;
const call = Function.prototype.call.bind(Function.prototype.call);
const isUint8Array = (value) => call(getTag, value) === "Uint8Array";

/**
 * Whether the array's bytes cannot be read: its buffer is detached, or it is
 * a resizable buffer that has shrunk past the view. Either reads as a length
 * of 0, and would pass for an empty file; copying from it is a TypeError,
 * while an empty view that can be read copies without one.
 */
function isUnreadable(array) {
  if (call(getLength, array) > 0) return false;
  try {
    call(setBytes, new Bytes(0), array);
    return false;
  } catch (error) {
    return error instanceof TypeError;
  }
}

// An engine without WebAssembly (node --jitless, say) has no RuntimeError.
const hasWebAssembly = typeof WebAssembly !== "undefined";
const RuntimeError = hasWebAssembly ? WebAssembly.RuntimeError : class {};

let compiled = null;
let wasm = null;
// Why loading failed, where it did: every call then throws it.
let loadError = null;

// Views of the instance's memory, made once: a view made for each call
// costs as much as a small conversion's own work. The memory cannot grow,
// so they last as long as the instance.
let memoryBytes = null;
let memoryWords = null;
let optionFields = null;
let sourceAddress = 0;

function useInstance(instance) {
  wasm = instance.exports;
  wasm._initialize();
  memoryBytes = new Bytes(wasm.memory.buffer);
  // slice's copy then takes the built-in Uint8Array, whatever the caller has
  // done to its constructor or species (copyOut).
  Object.defineProperty(memoryBytes, "constructor", { value: undefined });
  memoryWords = new Int32Array(wasm.memory.buffer);
  optionFields = new Int32Array(wasm.memory.buffer, wasm.kelpwyn_options(), OPTION_FIELDS.length);
  sourceAddress = wasm.kelpwyn_source_buffer();
}

function moduleBytes() {
  const text = atob(MODULE_BASE64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The error of an engine that could not reserve the module's memory (a limit on address space, say). */
function memoryError(reason) {
  return new Error(`kelpwyn could not get WebAssembly memory: ${reason.message}`, { cause: reason });
}

/** Whether the engine can reserve any WebAssembly memory at all. */
function memoryAvailable() {
  try {
    new WebAssembly.Memory({ initial: 1, maximum: 1 });
    return true;
  } catch {
    return false;
  }
}

/** A promise that rejects with the load's error, which is the caller's to handle: none is left unhandled. */
function failedLoad(error) {
  loadError = error;
  const failed = Promise.reject(error);
  failed.catch(() => {});
  return failed;
}

/**
 * Settles once convert can be called. The module is compiled at once where
 * the engine allows it (node, Deno, Bun and current browsers), so it has
 * settled already; an engine that compiles only asynchronously settles it
 * later.
 */
export const ready = (() => {
  if (!hasWebAssembly) {
    return failedLoad(
      new Error("kelpwyn needs WebAssembly, which this JavaScript engine does not provide (node --jitless turns it off)"),
    );
  }
  const bytes = moduleBytes();
  try {
    compiled = new WebAssembly.Module(bytes);
    useInstance(new WebAssembly.Instance(compiled, {}));
    return Promise.resolve();
  } catch (error) {
    // A RangeError is an engine that compiles only asynchronously, or one
    // that has no memory to give; any other error is the module's own.
    if (!(error instanceof RangeError)) throw error;
    if (compiled !== null && !memoryAvailable()) return failedLoad(memoryError(error));
    const loading = WebAssembly.instantiate(bytes, {}).then(
      ({ module, instance }) => {
        compiled = module;
        useInstance(instance);
      },
      (failure) => {
        loadError = failure instanceof RangeError ? memoryError(failure) : failure;
        throw loadError;
      },
    );
    loading.catch(() => {});
    return loading;
  }
})();

/**
 * After a trap the instance's state is unknown: the next call gets a fresh
 * one, so that one bad call never breaks the calls after it.
 */
function replaceInstance() {
  wasm = null;
  try {
    useInstance(new WebAssembly.Instance(compiled, {}));
  } catch (error) {
    loadError = error instanceof RangeError ? memoryError(error) : error;
  }
}

/** A copy of its own of size bytes at address, or null for a null address. */
function copyOut(address, size) {
  // slice, one copy: a fresh array and a set cost Firefox's page a frame.
  // The built-in one, on a view whose own constructor is undefined, so that
  // neither a patched slice nor a patched constructor or species of the
  // caller's makes the copy.
  return address === 0 ? null : call(sliceBytes, memoryBytes, address, address + size);
}

/**
 * What the last call's instrument holds that its effect cannot carry, or
 * null when the source was no instrument: the record's pulse rows after the
 * first, filter rows, the end row's loop target, wave rows after the end
 * row and the parameters from 3 to 9 that are set.
 */
function leftOutOf() {
  const address = wasm.kelpwyn_left_out();
  if (address === 0) return null;
  // Six 32-bit fields, aligned as the module's ints are.
  const at = address >> 2;
  const parameters = [];
  for (let number = 3; number <= 9; number++) {
    if ((memoryWords[at + 5] & (1 << number)) !== 0) parameters[parameters.length] = number;
  }
  return {
    pulseRows: memoryWords[at],
    filterRows: memoryWords[at + 1],
    endRow: memoryWords[at + 2] < 0 ? null : { row: memoryWords[at + 2], value: memoryWords[at + 3] },
    rowsAfterEnd: memoryWords[at + 4],
    parameters,
  };
}

/**
 * Converts one instrument file's bytes, as the command would convert the
 * same file: { status, outcome, message, output, effect, stop, leftOut }.
 */
export function convert(source, form = "assembler", options = {}) {
  if (loadError !== null) throw loadError;
  if (wasm === null) {
    throw new Error("kelpwyn's module is still loading: await ready before calling convert");
  }
  const formIndex = typeof form === "string" ? forms.indexOf(form) : -1;
  if (formIndex < 0) throw new TypeError(FORM_ERROR);
  const given = givenOptions(options);
  // Checked whatever the form, as the command checks --syntax; only the
  // assembler form uses it.
  const syntaxIndex = given.syntax === undefined ? 0 : syntaxes.indexOf(given.syntax);
  if (syntaxIndex < 0) throw new TypeError(SYNTAX_ERROR);
  // The source is checked only now: reading an option may run the caller's
  // code (a getter), which may detach the source's buffer.
  if (!isUint8Array(source)) {
    throw new TypeError("source must be a Uint8Array holding the instrument file's bytes");
  }
  if (isUnreadable(source)) {
    throw new TypeError(
      "source is a Uint8Array whose buffer is detached, or has shrunk past the view: it holds no bytes to read",
    );
  }

  try {
    return convertBytes(source, { form: formIndex, syntax: syntaxIndex });
  } catch (error) {
    if (!(error instanceof RuntimeError)) throw error;
    replaceInstance();
    throw new Error(`kelpwyn's WebAssembly module failed on this call (${error.message}); the next call starts afresh`, {
      cause: error,
    });
  }
}

/** One conversion; record holds a number for each of the module's option fields. */
function convertBytes(source, record) {
  // The reader never reads more than the capacity: the rest of a longer
  // file cannot change the result.
  const length = call(getLength, source);
  const size = length < sourceCapacity ? length : sourceCapacity;
  // A view of the first bytes only where there are more: most sources fit,
  // and are copied as they are, with nothing allocated for them.
  const bytes = length === size ? source : new Bytes(call(getBuffer, source), call(getByteOffset, source), size);
  call(setBytes, memoryBytes, bytes, sourceAddress);
  for (let i = 0; i < OPTION_FIELDS.length; i++) optionFields[i] = record[OPTION_FIELDS[i]];
  const status = wasm.kelpwyn_convert(size);
  const code = wasm.kelpwyn_status_code();
  const outcome = outcomes[code];
  let stop = null;
  if (STOPPING.has(outcome)) {
    const row = wasm.kelpwyn_refused_row();
    const limit = wasm.kelpwyn_limit_row();
    const limitRow = limit < 0 ? null : limit;
    stop =
      row < 0
        ? { reason: outcome, row: null, waveform: null, note: null, limitRow }
        : { reason: outcome, row, waveform: wasm.kelpwyn_refused_waveform(), note: wasm.kelpwyn_refused_note(), limitRow };
  }
  return {
    status,
    outcome,
    message: MESSAGES[code],
    output: copyOut(wasm.kelpwyn_output(), wasm.kelpwyn_output_size()),
    effect: copyOut(wasm.kelpwyn_effect(), wasm.kelpwyn_effect_size()),
    stop,
    leftOut: leftOutOf(),
  };
}
