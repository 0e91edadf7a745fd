// The Web Worker that runs the wasm core, so that reading a large image never
// blocks the page. Each worker reads one file and is then ended by the page,
// which starts another for the next: whatever memory a file needed (a wasm
// module's memory only grows) goes with its worker at once.
//
// The whole report stays here: the page gets only what it shows, the
// tables' fields, the files, the map and the zip. A file is answered with a
// result, then the map, then for a file it cut the zip, then the end; any
// failure on the way is answered with an error, then the end.
import { zipSync } from 'fflate';
import { compileCore, instantiateCore } from './core.js';

let core = null;

// Makes the core ready and tells the page, handing it the compiled module
// for the next worker.
async function start(source) {
  try {
    const wasm = await compileCore(source);
    const instance = await instantiateCore(wasm);
    self.postMessage({ type: 'ready', wasm });
    return instance;
  } catch (error) {
    self.postMessage({ type: 'failed', message: String(error) });
    throw error;
  }
}

function zipName(imageName) {
  const base = imageName.replace(/\.[^.]*$/, '') || 'image';
  return `${base}-files.zip`;
}

// The rows of the page's tables, field by field as the core's JSON gives
// them; the tracks' own entries stay here, only their number goes.
function tables(outline) {
  if (!outline) return null;
  const [image] = JSON.parse(outline).images;
  return {
    disks: image.disks.map((disk) => ({
      index: disk.index,
      name: disk.name.text,
      offset: disk.offset,
      size_field: disk.size_field,
      media_type: disk.media_type,
      present_tracks: disk.tracks.filter((track) => track.state === 'present').length,
    })),
    cuts: image.cuts.map(({ name, length, outcome, bytes_read, first_unread }) => ({
      name,
      length,
      outcome,
      bytes_read,
      first_unread,
    })),
  };
}

// The map in pieces the page can put in one per frame, so that no piece
// holds its main thread long: the root's opening tag, then runs of the
// root's children, whole elements only, of about size characters each.
// The core escapes every "<" and ">" inside text and attribute values.
function mapParts(svg, size = 32 * 1024) {
  const begin = svg.indexOf('<svg');
  const end = svg.lastIndexOf('</svg>');
  const tag = /<(\/?)[^>]*?(\/?)>/g;
  tag.lastIndex = begin;
  tag.exec(svg);
  const root = svg.slice(begin, tag.lastIndex);
  const parts = [];
  let start = tag.lastIndex;
  let depth = 0;
  for (let match; (match = tag.exec(svg)) && match.index < end; ) {
    if (match[1]) depth--;
    else if (!match[2]) depth++;
    if (depth === 0 && tag.lastIndex - start >= size) {
      parts.push(svg.slice(start, tag.lastIndex));
      start = tag.lastIndex;
    }
  }
  parts.push(svg.slice(start, end));
  return { root, parts };
}

// The files exactly as d88cut writes them and, unless it was too large to
// be handed out, the JSON report, in one zip.
function zip(result, imageName) {
  const entries = Object.fromEntries(result.files.map((f) => [f.name, f.bytes]));
  if (result.report) entries['report.json'] = result.report;
  return { name: zipName(imageName), bytes: zipSync(entries) };
}

// A test can ask for a failure at one stage of one file (see main.js); no
// request of the page itself names one.
function failAt(stage, fault) {
  if (fault === stage) throw new Error(`failure asked for at ${stage}`);
}

async function handle({ file, fault }) {
  const post = (message, transfer) => self.postMessage(message, transfer ?? []);
  const instance = await core;
  const maxImageSize = instance.maxImageSize();
  const refuse = (status) => post({ type: 'result', result: { status, maxImageSize, tables: null, files: [] } });
  // A file too large for the core is refused before its bytes are read.
  if (file.size > maxImageSize) return refuse('too_large');
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    return refuse('unreadable');
  }
  const started = performance.now();
  failAt('core', fault);
  const answer = instance.readImage(bytes, file.name);
  bytes = null;
  const coreTime = performance.now() - started;

  const { status, files, report, reportSize, map } = answer;
  const result = {
    status,
    maxImageSize,
    tables: tables(answer.outline),
    files,
    // Set when the report is left out of the zip: its size and the limit.
    reportLeftOut: status === 'done' && !report ? { size: reportSize, limit: instance.reportLimit() } : null,
    coreTime,
  };
  // Copied, not handed over: the zip is made from the same bytes afterwards.
  post({ type: 'result', result });
  failAt('map', fault);
  // The map is drawn with the report; it goes once the page has the tables.
  if (map) post({ type: 'map', map: mapParts(map) });
  if (status !== 'done') return;
  failAt('zip', fault);
  const archive = zip(answer, file.name);
  post({ type: 'zip', zip: archive }, [archive.bytes.buffer]);
}

// The page's first message starts the core; the second is the file.
self.onmessage = ({ data }) => {
  if (data.type === 'start') {
    core = start(data.wasm);
    // A core that did not start fails the file too, in handle.
    core.catch(() => {});
    return;
  }
  handle(data)
    .catch((error) => self.postMessage({ type: 'error', message: String(error) }))
    .finally(() => self.postMessage({ type: 'end' }));
};
