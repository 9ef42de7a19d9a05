// convert(), over one instance of the converter's WebAssembly module: the
// same function for the npm package and the web page. It adds no conversion
// logic: each call is one run of the command (wasm/api_entry.cpp), with its
// source and destination in the module's memory.

/** The output forms, by name, as the numbers that api_entry.cpp takes. */
export const FORMS = Object.freeze({ assembler: 0, hexlist: 1, binary: 2 });

/** "a", "b" or "c" from ["a", "b", "c"], each name quoted. */
function alternatives(names) {
  const quoted = names.map((name) => `"${name}"`);
  return `${quoted.slice(0, -1).join(", ")} or ${quoted[quoted.length - 1]}`;
}

/** The zero-terminated string at address in the module's memory (ASCII). */
function cString(memory, address) {
  let end = address;
  while (memory[end] !== 0) end++;
  return String.fromCharCode(...memory.subarray(address, end));
}

/**
 * Instantiates the module once and returns { convert, syntaxes }:
 * convert(source, form, options) and the names that options.syntax takes,
 * the default first, as the command's --syntax takes them.
 * @param {(options: object) => Promise<object>} createModule the module's
 *   factory (kelpwyn_api.cjs)
 * @param {object} [moduleOptions] more options for the factory (wasmBinary)
 */
export async function loadConverter(createModule, moduleOptions = {}) {
  let printed = [];
  const module = await createModule({
    ...moduleOptions,
    print: (line) => printed.push(line),
    printErr: () => {},
  });
  const capacity = module._kelpwyn_source_capacity();
  const sourceAddress = module._kelpwyn_source_buffer();
  const syntaxes = Object.freeze(
    Array.from({ length: module._kelpwyn_syntax_count() }, (_, i) =>
      cString(module.HEAPU8, module._kelpwyn_syntax_name(i)),
    ),
  );
  const formError = `form must be ${alternatives(Object.keys(FORMS))}`;
  const syntaxError = `options.syntax must be ${alternatives(syntaxes)}`;

  function convert(source, form = "assembler", options = {}) {
    if (!(source instanceof Uint8Array)) {
      throw new TypeError("source must be a Uint8Array holding the instrument file's bytes");
    }
    if (typeof form !== "string" || !Object.hasOwn(FORMS, form)) {
      throw new TypeError(formError);
    }
    if (typeof options !== "object" || options === null) {
      throw new TypeError('options must be an object, such as { syntax: "acme" }');
    }
    // Checked whatever the form, as the command checks --syntax; only the
    // assembler form uses it.
    const syntax = options.syntax === undefined ? syntaxes[0] : options.syntax;
    const syntaxIndex = syntaxes.indexOf(syntax);
    if (syntaxIndex < 0) throw new TypeError(syntaxError);
    // The reader never reads more than the capacity: the rest of a longer
    // file cannot change the result.
    const size = Math.min(source.length, capacity);
    module.HEAPU8.set(source.subarray(0, size), sourceAddress);
    printed = [];
    const status = module._kelpwyn_convert(size, FORMS[form], syntaxIndex);
    const destination = module._kelpwyn_destination();
    const output =
      destination === 0
        ? null
        : module.HEAPU8.slice(destination, destination + module._kelpwyn_destination_size());
    // The module hands over each line without its line end; every message
    // of the command ends with one.
    const message = printed.map((line) => `${line}\n`).join("");
    return { status, message, output };
  }
  return { convert, syntaxes };
}
