// The worker that makes and changes disks (writerWorker.js, the module
// d88cut-write), started when the page first makes or changes one, and kept
// for the next change: its module is loaded once (modules.js). A worker
// whose writer cannot start is ended, and the next change starts another.
import { loadModule } from './modules.js';
import { workerClient } from './workerClient.js';

/** @typedef {import('./workerClient.js').WorkerClient} WorkerClient */

let writer = null;  // { client, ready }

// The writer's worker, ready; fails with a ModuleError when its module
// cannot be loaded.
/** @returns {Promise<WorkerClient>} */
export function writerClient() {
  if (!writer || writer.client.ended) {
    const ready = loadModule('d88cut-write').then(async ({ url, wasm }) => {
      const client = workerClient(url);
      try {
        await client.start(wasm);
      } catch (error) {
        client.end();
        throw error;
      }
      return client;
    });
    const started = { client: { ended: false }, ready };
    ready.then((client) => { started.client = client; }, () => { started.client = { ended: true }; });
    writer = started;
  }
  return writer.ready;
}
