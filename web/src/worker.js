// The Web Worker that runs the wasm core, so that reading a large image never
// blocks the page. It answers each file with the core's result (report, map
// and files), then, for a file it cut, with the zip of them all.
import { zipSync } from 'fflate';
import { loadCore } from './core.js';

let core = loadCore();

function zipName(imageName) {
  const base = imageName.replace(/\.[^.]*$/, '') || 'image';
  return `${base}-files.zip`;
}

async function handle(file) {
  const { maxImageSize, cut } = await core;
  // A file too large for the core is refused before its bytes are read.
  if (file.size > maxImageSize) return { status: 'too_large', maxImageSize, files: [] };
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    return { status: 'unreadable', files: [] };
  }
  const started = performance.now();
  const result = cut(bytes, file.name);
  performance.measure('d88cut:core', { start: started });
  return result;
}

// The files exactly as d88cut writes them and the JSON report, in one zip.
function zip(result, imageName) {
  const entries = Object.fromEntries(result.files.map((f) => [f.name, f.bytes]));
  entries['report.json'] = new TextEncoder().encode(result.json);
  return { name: zipName(imageName), bytes: zipSync(entries) };
}

// Every answer carries the id of the file it is for.
self.onmessage = async ({ data: { file, id } }) => {
  let result;
  try {
    result = await handle(file);
  } catch {
    // An abort leaves the module unusable: the next file gets a fresh one.
    core = loadCore();
    result = { status: 'failed', files: [] };
  }
  // Copied, not handed over: the zip is made from the same bytes afterwards.
  self.postMessage({ type: 'result', id, result });
  // The map is drawn once the page has the tables.
  if (result.json) self.postMessage({ type: 'map', id, map: (await core).map() });
  if (result.status === 'done') {
    const archive = zip(result, file.name);
    self.postMessage({ type: 'zip', id, zip: archive }, [archive.bytes.buffer]);
  }
};

core.then(
  () => self.postMessage({ type: 'ready' }),
  () => self.postMessage({ type: 'failed' }),
);
