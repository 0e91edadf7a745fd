// The page's side of one worker (worker.js, reportWorker.js or
// compareWorker.js): a method of the table below for each of the workers',
// each call one request answered by one promise. Every failure takes one
// path, the promise's rejection: the worker's error answer, a worker that
// broke (an error it did not catch, a message it could not take) and a
// worker ended, which also fail every request made of it later. A request
// is answered only by the worker it was made of.
/** @typedef {import('../core/WebApi').WorkerMethods} WorkerMethods */

// How every request of a worker fails.
export class WorkerError extends Error {}

/** @type {(keyof WorkerMethods)[]} */
const methods = ['start', 'read', 'hash', 'zip', 'compare', 'putDefaults', 'change'];

/**
 * @typedef {{ [M in keyof WorkerMethods]: (...args: Parameters<WorkerMethods[M]>) => Promise<Awaited<ReturnType<WorkerMethods[M]>>> }
 *   & { end(): void, readonly ended: boolean }} WorkerClient
 */

/** @returns {WorkerClient} */
export function workerClient(url) {
  const worker = new Worker(url);
  const waiting = new Map();  // id to the request's {resolve, reject}
  let next = 0;
  let ended = null;  // the error that fails every request once ended

  function end(error = new WorkerError('the worker was ended')) {
    if (ended) return;
    ended = error;
    worker.terminate();
    for (const { reject } of waiting.values()) reject(error);
    waiting.clear();
  }

  worker.onmessage = ({ data: { id, value, error } }) => {
    const request = waiting.get(id);
    if (!request) return;
    waiting.delete(id);
    if (error === undefined) request.resolve(value);
    else request.reject(new WorkerError(error));
  };
  for (const type of ['error', 'messageerror']) {
    worker.addEventListener(type, () => end(new WorkerError(`the worker's ${type}`)));
  }

  function request(method, args) {
    if (ended) return Promise.reject(ended);
    const id = next++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      worker.postMessage({ id, method, args });
    });
  }

  const client = {
    end: () => end(),
    get ended() {
      return Boolean(ended);
    },
  };
  for (const method of methods) client[method] = (...args) => request(method, args);
  return /** @type {WorkerClient} */ (client);
}
