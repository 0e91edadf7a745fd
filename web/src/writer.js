// The worker that makes and changes disks (writerWorker.js), started when
// the page first makes or changes one, and kept for the next change: its
// module (writeCore.js) is compiled once. A worker whose writer cannot start
// is ended, and the next change starts another. The single file carries the
// worker's script (WRITER_SCRIPT); the served page fetches d88cut-write.js.
import { workerClient } from './workerClient.js';

/** @typedef {import('./workerClient.js').WorkerClient} WorkerClient */

let writer = null;  // { client, ready }
/** @type {string | WebAssembly.Module | null} */
let source = null;  // the served wasm file's URL, then the module compiled

/** @returns {Promise<WorkerClient>} */
export function writerClient() {
  if (!writer || writer.client.ended) {
    const url = WRITER_SCRIPT === null
      ? new URL('d88cut-write.js', document.baseURI).href
      : URL.createObjectURL(new Blob([WRITER_SCRIPT], { type: 'text/javascript' }));
    const client = workerClient(url);
    source ??= new URL('d88cut-write.wasm', document.baseURI).href;
    const ready = client.startWriter(source).then((module) => {
      source = module;
      return client;
    });
    ready.catch(() => client.end());
    writer = { client, ready };
  }
  return writer.ready;
}
