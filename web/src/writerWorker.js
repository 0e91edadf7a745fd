// The Web Worker that makes and changes disks with the writer's wasm module
// (core/WriteApi.h), fetched by the page the first time it makes or changes
// a disk, and kept from then on (writer.js).
//
// The page calls the methods of the table below: start, then putDefaults
// and change as often as it likes.
import createWriter from 'd88cut-write';
import { handOver, instantiate, serve } from './workerSide.js';

/** @typedef {import('../core/WriteApi').Writer} Writer */
/** @typedef {import('../core/WriteApi').WriterMethods} WriterMethods */

/** @type {Writer} */
let writer = null;

/** @type {WriterMethods} */
const methods = {
  // Makes the writer ready from its module, compiled by the page.
  async start(wasm) {
    writer = await instantiate(createWriter, wasm);
  },

  // The type d88put gives each file on disk 0 of image when none is given.
  putDefaults(image, names) {
    return writer.putDefaults(new Uint8Array(image), names);
  },

  // Makes a disk or changes disk 0 of an image, and makes the downloads of
  // what comes out: the image, and disk 0 as a raw image and an HFE file
  // where it fits them (else d88conv's refusal).
  async change(change) {
    const started = performance.now();
    let answer;
    if (change.op === 'new') {
      answer = writer.newDisk(change.format);
    } else {
      const image = new Uint8Array(change.image);
      if (change.op === 'put') {
        const files = [];
        for (const { file, date, type, load, exec } of change.files) {
          let bytes;
          try {
            bytes = new Uint8Array(await file.arrayBuffer());
          } catch (error) {
            // A file gone or changed since it was chosen: refused as d88put
            // refuses a file it cannot read, the image as it was.
            return { bytes: null, refusal: { file: file.name, why: `cannot read: ${error.message}`, kind: 'unreadable' }, raw: null, hfe: null, coreTime: 0 };
          }
          files.push({ name: file.name, bytes, date, type, load, exec });
        }
        answer = writer.putFiles(image, change.name, files);
      } else {
        answer = writer.removeFile(image, change.name, change.path);
      }
    }
    const { bytes, refusal } = answer;
    const result = { bytes, refusal, raw: null, hfe: null, coreTime: 0 };
    if (bytes) {
      result.raw = writer.convertDisk(bytes, change.name, 'raw');
      result.hfe = writer.convertDisk(bytes, change.name, 'hfe');
    }
    result.coreTime = performance.now() - started;
    const buffers = [bytes, result.raw?.bytes, result.hfe?.bytes].filter(Boolean).map((b) => b.buffer);
    return handOver(result, buffers);
  },
};

serve(methods);
