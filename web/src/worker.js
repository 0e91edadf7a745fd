// The Web Worker that runs the wasm core, so that reading a large image never
// blocks the page. Each worker reads one file and is then ended by the page,
// which starts another for the next: whatever memory a file needed (a wasm
// module's memory only grows) goes with its worker at once. The hashes, the
// whole JSON report and the zip are the report module's, in a worker of its
// own (reportWorker.js); comparing two images is the comparison's
// (compareWorker.js).
//
// The page calls the methods of the table at the end (see workerClient.js):
// start, then read. The page gets only what it shows: the tables' fields,
// the files, each disk's map model, and the image's bytes back, to show any
// sector's from.
import createCore from 'd88cut-core';
import { tables } from './tables.js';
import { handOver, instantiate, serve } from './workerSide.js';

/** @typedef {import('../core/WebApi').Core} Core */
/** @typedef {import('../core/WebApi').CoreWorkerMethods} CoreWorkerMethods */

/** @type {Core} */
let core = null;

// The buffers of a disk's files.
const buffersOf = (fs) => fs?.files.map(({ bytes }) => bytes.buffer) ?? [];

/** @type {CoreWorkerMethods} */
const methods = {
  // Makes the core ready from its module, compiled by the page; answers
  // d88new's formats, for the page to offer.
  async start(wasm) {
    core = await instantiate(createCore, wasm);
    return core.blankFormats();
  },

  // Reads one file for the page to show it. A file too large for the core
  // is refused before its bytes are read.
  async read(file) {
    const maxImageSize = core.maxImageSize();
    const refuse = (status) => ({ status, maxImageSize, tables: null, files: [], diskFiles: [] });
    if (file.size > maxImageSize) return refuse('too_large');
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      return refuse('unreadable');
    }
    const started = performance.now();
    const { status, outline, files, diskFiles, maps } = core.readImage(bytes, file.name);
    const coreTime = performance.now() - started;
    // Each disk's map model is JSON as UTF-8 bytes, parsed by the page for
    // the disk it shows.
    const result = { status, maxImageSize, tables: tables(outline, core.fileSystemNames()), files, diskFiles, maps, image: bytes.buffer, coreTime };
    // Nothing stays here: every buffer is handed over.
    return handOver(result, [result.image, ...maps.map((map) => map.buffer), ...files.map((f) => f.bytes.buffer), ...diskFiles.flatMap(buffersOf)]);
  },
};

serve(methods);
