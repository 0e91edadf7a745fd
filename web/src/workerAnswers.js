// A worker's side of the page's requests (workerClient.js), for each of the
// page's workers: every request answered once, with its method's value, or,
// whatever failed on the way, with the error; an answer's buffers handed
// over to the page rather than copied.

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

export function answerRequests(methods) {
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
