// The Web Worker that compares two images with the comparison's wasm module
// (core/CompareApi.h), fetched by the page the first time two images are
// compared. Like the core's worker (worker.js) it serves one request and is
// then ended by the page: start, then compare. The d88diff --json document
// stays here; the page gets the summary's fields and each disk's difference
// map.
import createCompare from 'd88cut-compare';
import { handOver, instantiate, serve } from './workerSide.js';

/** @typedef {import('../core/CompareApi').CompareCore} CompareCore */
/** @typedef {import('../core/CompareApi').CompareWorkerMethods} CompareWorkerMethods */

/** @type {CompareCore} */
let core = null;

// What the page's summary of a comparison shows, field by field as d88diff
// --json gives it, with each disk's sectors counted by state as its
// difference map counts them; the document's sectors stay here, the maps
// show them.
function summary(report, maps) {
  const { differs, disks, cuts, files } = JSON.parse(report);
  const decoder = new TextDecoder();
  return {
    differs,
    disks: disks.map(({ index, in_a, in_b, header, tracks }, i) => {
      const { states, counts } = JSON.parse(decoder.decode(maps[i]));
      const only = (presence) => tracks.filter((t) => t.presence === presence).map((t) => t.index);
      return {
        index, in_a, in_b, header,
        tracks_only_in_a: only('only_in_a'),
        tracks_only_in_b: only('only_in_b'),
        counts: in_a && in_b ? Object.fromEntries(states.map((state, s) => [state.code, counts[s]])) : null,
      };
    }),
    cuts,
    files,
  };
}

/** @type {CompareWorkerMethods} */
const methods = {
  // Makes the comparison ready from its module, compiled by the page.
  async start(wasm) {
    core = await instantiate(createCompare, wasm);
  },

  // Compares the file with the other one. A side that cannot be read is
  // named, "a" or "b".
  async compare(file, other) {
    const maxImageSize = core.maxImageSize();
    const refuse = (status, side) => ({ status, side, maxImageSize, maps: [] });
    const bytes = [];
    for (const [i, f] of [file, other].entries()) {
      if (f.size > maxImageSize) return refuse('too_large', 'ab'[i]);
      try {
        bytes.push(new Uint8Array(await f.arrayBuffer()));
      } catch {
        return refuse('unreadable', 'ab'[i]);
      }
    }
    const started = performance.now();
    const { status, side, report, maps } = core.compareImages(bytes[0], file.name, bytes[1], other.name);
    const coreTime = performance.now() - started;
    const result = { status, side, maxImageSize, summary: report && summary(report, maps), maps, coreTime };
    return handOver(result, maps.map((map) => map.buffer));
  },
};

serve(methods);
