// convert(), over one instance of the converter's WebAssembly module: the
// same function for the npm package and the web page. It adds no conversion
// logic: each call is one run of the command (wasm/api_entry.cpp), with its
// source and destination in the module's memory.

/** The output forms, by name, as the numbers that api_entry.cpp takes. */
export const FORMS = Object.freeze({ assembler: 0, hexlist: 1, binary: 2 });

/**
 * Instantiates the module once and returns convert(source, form).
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

  return function convert(source, form = "assembler") {
    if (!(source instanceof Uint8Array)) {
      throw new TypeError("source must be a Uint8Array holding the instrument file's bytes");
    }
    if (typeof form !== "string" || !Object.hasOwn(FORMS, form)) {
      throw new TypeError('form must be "assembler", "hexlist" or "binary"');
    }
    // The reader never reads more than the capacity: the rest of a longer
    // file cannot change the result.
    const size = Math.min(source.length, capacity);
    module.HEAPU8.set(source.subarray(0, size), sourceAddress);
    printed = [];
    const status = module._kelpwyn_convert(size, FORMS[form]);
    const destination = module._kelpwyn_destination();
    const output =
      destination === 0
        ? null
        : module.HEAPU8.slice(destination, destination + module._kelpwyn_destination_size());
    // The module hands over each line without its line end; every message
    // of the command ends with one.
    const message = printed.map((line) => `${line}\n`).join("");
    return { status, message, output };
  };
}
