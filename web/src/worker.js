// The Web Worker that runs the wasm core, so that reading a large image never
// blocks the page. Each worker reads one file, or compares two, and is then
// ended by the page, which starts another for the next: whatever memory a
// file needed (a wasm module's memory only grows) goes with its worker at
// once.
//
// The whole report stays here: the page gets only what it shows, the
// tables' fields, the files, each disk's map model and the zip, and the
// image's bytes back, to show any sector's from. A file is answered with a
// result, then the tables again with the hashes, then for a file it cut the
// zip (the JSON report in it, written only then), then the end; any failure on the way is answered with an
// error, then the end.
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

// A disk's file system as its table shows it, field by field as the core's
// JSON gives it.
function fileSystemRows(fs) {
  const { type, geometry, cluster_size, clusters, clusters_in_use, clusters_free, listing } = fs;
  return {
    type, geometry, cluster_size, clusters, clusters_in_use, clusters_free, listing,
    files: fs.files.map(({ name, extension, output_name, size, length, type: fileType, outcome, reason, bytes_read, first_unread, hashes }) => ({
      stored: `${name.text}.${extension.text}`,
      output_name,
      size,
      length,
      type: fileType,
      outcome,
      reason,
      bytes_read,
      first_unread: first_unread ?? null,
      hashes,
    })),
  };
}

// The rows of the page's tables, field by field as the core's JSON gives
// them; the tracks' own entries stay here, only their number goes.
function tables(outline) {
  if (!outline) return null;
  const [image] = JSON.parse(outline).images;
  return {
    hashes: image.hashes,
    disks: image.disks.map((disk) => ({
      index: disk.index,
      name: disk.name.text,
      offset: disk.offset,
      size_field: disk.size_field,
      media_type: disk.media_type,
      present_tracks: disk.tracks.filter((track) => track.state === 'present').length,
      file_system: disk.file_system && fileSystemRows(disk.file_system),
      hashes: disk.hashes,
      content_sha1: disk.content_sha1,
    })),
    cuts: image.cuts.map(({ name, length, outcome, bytes_read, first_unread, hashes }) => ({
      name,
      length,
      outcome,
      bytes_read,
      first_unread,
      hashes,
    })),
  };
}

// Where a disk's files go in the zip: disk 0's below files/, another's
// below files-diskN/, each at the path d88cut --files (--disk N) writes.
function filesFolder(disk) {
  return disk === 0 ? 'files' : `files-disk${disk}`;
}

// The cuts exactly as d88cut writes them, the files of every disk's file
// system as d88cut --files does (their directories too, so that an empty
// one is there) and, unless it was too large to be handed out, the JSON
// report, in one zip.
function zip(result, imageName) {
  const entries = Object.fromEntries(result.files.map((f) => [f.name, f.bytes]));
  result.diskFiles.forEach((fs, disk) => {
    if (!fs) return;
    const folder = filesFolder(disk);
    for (const path of fs.directories) entries[`${folder}/${path}/`] = new Uint8Array(0);
    for (const { path, bytes } of fs.files) entries[`${folder}/${path}`] = bytes;
  });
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
  const refuse = (status) =>
    post({ type: 'result', result: { status, maxImageSize, tables: null, files: [], diskFiles: [] } });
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
  const coreTime = performance.now() - started;

  const { status, files, diskFiles, maps } = answer;
  failAt('map', fault);
  const result = {
    status,
    maxImageSize,
    tables: tables(answer.outline),
    files,
    diskFiles,
    // Each disk's map model, JSON as UTF-8 bytes, parsed by the page for
    // the disk it shows.
    maps,
    image: bytes.buffer,
    coreTime,
  };
  bytes = null;
  // The files are copied, not handed over: the zip is made from the same
  // bytes afterwards. The image and the maps are handed over.
  post({ type: 'result', result }, [result.image, ...maps.map((map) => map.buffer)]);
  if (status !== 'done' && status !== 'nothing_to_cut') return;
  // The hashes and the JSON report are made once the page has what it shows.
  const { outline, report, reportSize } = instance.takeReport();
  post({ type: 'hashes', tables: tables(outline) });
  if (status !== 'done') return;
  failAt('zip', fault);
  const archive = zip({ files, diskFiles, report }, file.name);
  // Set when the report is left out of the zip: its size and the limit.
  const reportLeftOut = report ? null : { size: reportSize, limit: instance.reportLimit() };
  post({ type: 'zip', zip: archive, reportLeftOut }, [archive.bytes.buffer]);
}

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

// Compares the file with the other one: answered with a result, or an
// error, then the end. A side that cannot be read is named, "a" or "b".
async function compare({ file, other, fault }) {
  const post = (message, transfer) => self.postMessage(message, transfer ?? []);
  const instance = await core;
  const maxImageSize = instance.maxImageSize();
  const refuse = (status, side) => post({ type: 'compared', result: { status, side, maxImageSize, maps: [] } });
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
  failAt('core', fault);
  const { status, side, report, maps } = instance.compareImages(bytes[0], file.name, bytes[1], other.name);
  const coreTime = performance.now() - started;
  const result = { status, side, maxImageSize, summary: report && summary(report, maps), maps, coreTime };
  post({ type: 'compared', result }, maps.map((map) => map.buffer));
}

// The page's first message starts the core; the second is the file, or the
// two files to compare.
self.onmessage = ({ data }) => {
  if (data.type === 'start') {
    core = start(data.wasm);
    // A core that did not start fails the file too, in handle.
    core.catch(() => {});
    return;
  }
  (data.other ? compare : handle)(data)
    .catch((error) => self.postMessage({ type: 'error', message: String(error) }))
    .finally(() => self.postMessage({ type: 'end' }));
};
