// The Web Worker that runs the wasm core, so that reading a large image never
// blocks the page. It answers each file with the core's report, map and files,
// and the zip of all of them.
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
  if (file.size > maxImageSize) return { status: 'too_large', maxImageSize };
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    return { status: 'unreadable' };
  }
  const started = performance.now();
  const result = cut(bytes, file.name);
  performance.measure('d88cut:core', { start: started });
  if (result.status === 'done') {
    const entries = Object.fromEntries(result.files.map((f) => [f.name, f.bytes]));
    entries['report.json'] = new TextEncoder().encode(result.json);
    result.zip = { name: zipName(file.name), bytes: zipSync(entries) };
  }
  return result;
}

self.onmessage = async ({ data: { file } }) => {
  let result;
  try {
    result = await handle(file);
  } catch (error) {
    // An abort leaves the module unusable: the next file gets a fresh one.
    core = loadCore();
    result = { status: 'failed', detail: String(error) };
  }
  const buffers = [...(result.files ?? []).map((f) => f.bytes.buffer)];
  if (result.zip) buffers.push(result.zip.bytes.buffer);
  self.postMessage({ type: 'result', result }, buffers);
};

core.then(
  () => self.postMessage({ type: 'ready' }),
  (error) => self.postMessage({ type: 'failed', detail: String(error) }),
);
