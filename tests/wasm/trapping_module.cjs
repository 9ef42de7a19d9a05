// Preloaded into the package's command (node --require): the host says that
// the arguments need 1 GiB, more than the module's memory can ever grow to,
// so that the module's own code traps inside _start, as a stack overflow or
// any other fault of the module would.
const { Instance } = WebAssembly;
WebAssembly.Instance = function (module, imports) {
  imports.wasi_snapshot_preview1.args_sizes_get = (countAddress, sizeAddress) => {
    const memory = new DataView(instance.exports.memory.buffer);
    memory.setUint32(countAddress, 3, true);
    memory.setUint32(sizeAddress, 1 << 30, true);
    return 0;
  };
  const instance = new Instance(module, imports);
  return instance;
};
