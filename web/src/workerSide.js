// What every worker of the page shares (the page's side is workerClient.js):
// its wasm module instantiated from the module the page compiled, and its
// one loop answering the page's requests.

// An instance of the compiled module wasm, made by create (a module's loader,
// as emscripten writes it), with its embind functions on it; properties are
// handed to the module as its own.
export function instantiate(create, wasm, properties = {}) {
  return new Promise((resolve, reject) => {
    create({
      ...properties,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

// An answer's buffers, handed over to the page rather than copied.
/** @type {WeakMap<object, Transferable[]>} */
const handedOver = new WeakMap();

/**
 * @template {object} T
 * @param {T} value
 * @param {Transferable[]} buffers
 * @returns {T}
 */
export function handOver(value, buffers) {
  handedOver.set(value, buffers);
  return value;
}

// Answers every request of the page once: with its method's value, or,
// whatever failed on the way, with the error.
export function serve(methods) {
  self.onmessage = async ({ data: { id, method, args } }) => {
    try {
      if (!Object.hasOwn(methods, method)) throw new Error(`the worker has no method ${method}`);
      const value = await methods[method](...args);
      self.postMessage({ id, value }, handedOver.get(value) ?? []);
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
}
