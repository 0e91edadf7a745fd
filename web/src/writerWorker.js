// The Web Worker that makes and changes disks (core/WriteApi.h), kept by the
// page from its first change on (writer.js). It is a script of its own,
// fetched when served and carried by the single file, so that a page that
// never makes a disk never loads it.
//
// The page calls the methods of the table below: startWriter, then
// putDefaults and change as often as it likes.
import { answerRequests, handOver } from './workerAnswers.js';
import { compileWriter, instantiateWriter } from './writeCore.js';

/** @typedef {import('../core/WriteApi').Writer} Writer */
/** @typedef {import('../core/WriteApi').WriterMethods} WriterMethods */

/** @type {Writer} */
let writer = null;

/** @type {WriterMethods} */
const methods = {
  // Makes the writer ready from the served wasm file's URL, or from the
  // module an earlier worker compiled; answers the compiled module.
  async startWriter(source) {
    const wasm = await compileWriter(source);
    writer = await instantiateWriter(wasm);
    return wasm;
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

answerRequests(methods);
