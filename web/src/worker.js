// The Web Worker that runs the wasm core, so that reading a large image never
// blocks the page. Each worker reads one file, or compares two, and is then
// ended by the page, which starts another for the next: whatever memory a
// file needed (a wasm module's memory only grows) goes with its worker at
// once.
//
// The page calls the methods of the table at the end (see workerClient.js):
// start, then read, hash and zip for a file, or compare for two. The whole
// report stays here: the page gets only what it shows, the tables' fields,
// the files, each disk's map model and the zip, and the image's bytes back,
// to show any sector's from.
import { zipSync } from 'fflate';
import { compileCore, instantiateCore } from './core.js';

/** @typedef {import('../core/WebApi').Core} Core */
/** @typedef {import('../core/WebApi').Tables} Tables */
/** @typedef {import('../core/WebApi').WorkerMethods} WorkerMethods */

/** @type {Core} */
let core = null;
// The names of the file systems the core reads, by code.
let fileSystemNames = {};
// What a file's zip is made of, from its read on: its name, its cuts' and
// its files' bytes, and from its hash on the JSON report and its size.
let kept = null;

function zipName(imageName) {
  const base = imageName.replace(/\.[^.]*$/, '') || 'image';
  return `${base}-files.zip`;
}

// A disk's file system as its table shows it, field by field as the core's
// JSON gives it.
function fileSystemRows(fs) {
  const { type, geometry, cluster_size, clusters, clusters_in_use, clusters_free, listing } = fs;
  return {
    type, name: fileSystemNames[type] ?? type, geometry, cluster_size, clusters, clusters_in_use, clusters_free, listing,
    files: fs.files.map(({ name, extension, output_name, size, length, type: fileType, attributes, read_only, hidden, system,
      load_address, exec_address, date, outcome, reason, bytes_read, first_unread, hashes, clusters }) => ({
      stored: `${name.text}.${extension.text}`,
      output_name,
      size,
      length,
      type: fileType,
      attributes,
      read_only,
      hidden,
      system,
      load_address,
      exec_address,
      date,
      outcome,
      reason,
      bytes_read,
      first_unread: first_unread ?? null,
      hashes,
      clusters,
    })),
  };
}

// The rows of the page's tables, field by field as the core's JSON gives
// them; the tracks' own entries stay here, only their number goes.
/** @returns {Tables | null} */
function tables(outline) {
  if (!outline) return null;
  const [image] = JSON.parse(outline).images;
  return {
    hashes: image.hashes,
    file_system_names: Object.values(fileSystemNames),
    disks: image.disks.map((disk) => ({
      index: disk.index,
      name: disk.name.text,
      offset: disk.offset,
      size_field: disk.size_field,
      media_type: disk.media_type,
      present_tracks: disk.tracks.filter((track) => track.state === 'present').length,
      media: disk.media,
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
// one is there), and, unless it was too large to be handed out, the JSON
// report, in one zip. A short file's zero fill is not made (a disk's
// entries may record sizes far past the disk): its entry holds the bytes
// read, with the page's comment (comments[disk][i]) that says so.
function zip(result, imageName, comments) {
  const entries = Object.fromEntries(result.files.map((f) => [f.name, f.bytes]));
  result.diskFiles.forEach((fs, disk) => {
    if (!fs) return;
    const folder = filesFolder(disk);
    for (const path of fs.directories) entries[`${folder}/${path}/`] = new Uint8Array(0);
    fs.files.forEach(({ path, bytes }, i) => {
      const comment = comments[disk]?.[i];
      entries[`${folder}/${path}`] = comment ? [bytes, { comment }] : bytes;
    });
  });
  if (result.report) entries['report.json'] = result.report;
  return { name: zipName(imageName), bytes: zipSync(entries) };
}

// An answer's buffers, handed over to the page rather than copied.
/** @type {WeakMap<object, Transferable[]>} */
const handedOver = new WeakMap();

/**
 * @template {object} T
 * @param {T} value
 * @param {Transferable[]} buffers
 * @returns {T}
 */
function handOver(value, buffers) {
  handedOver.set(value, buffers);
  return value;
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

/** @type {WorkerMethods} */
const methods = {
  // Makes the core ready from the served wasm file's URL, or from the module
  // an earlier worker compiled; answers the compiled module, for the next.
  async start(source) {
    const wasm = await compileCore(source);
    core = await instantiateCore(wasm);
    fileSystemNames = core.fileSystemNames();
    return wasm;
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
    const result = { status, maxImageSize, tables: tables(outline), files, diskFiles, maps, image: bytes.buffer, coreTime };
    kept = { name: file.name, files, diskFiles };
    // The files are copied, not handed over: the zip is made from the same
    // bytes afterwards. The image and the maps are handed over.
    return handOver(result, [result.image, ...maps.map((map) => map.buffer)]);
  },

  // The tables again, with the hashes, for a file read done or with nothing
  // to cut; the JSON report is written with them, once the page has what
  // it shows.
  hash() {
    const { outline, report, reportSize } = core.takeReport();
    Object.assign(kept, { report, reportSize });
    return tables(outline);
  },

  // The zip of a file read done and hashed, and, when the report is left
  // out of it, the report's size and the limit; comments as zip() takes them.
  zip(comments) {
    const { name, files, diskFiles, report, reportSize } = kept;
    kept = null;
    const archive = zip({ files, diskFiles, report }, name, comments);
    const reportLeftOut = report ? null : { size: reportSize, limit: core.reportLimit() };
    return handOver({ zip: archive, reportLeftOut }, [archive.bytes.buffer]);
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

// Every request of the page is answered once: with its method's value, or,
// whatever failed on the way, with the error.
self.onmessage = async ({ data: { id, method, args } }) => {
  try {
    if (!Object.hasOwn(methods, method)) throw new Error(`the worker has no method ${method}`);
    const value = await methods[method](...args);
    self.postMessage({ id, value }, handedOver.get(value) ?? []);
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};
