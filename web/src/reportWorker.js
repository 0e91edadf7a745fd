// The Web Worker of the report's module (core/ReportApi.h), fetched by the
// page the first time it reads an image: once the page shows what the core
// read, it hashes the image and writes its whole JSON report, then makes the
// zip. Like the core's worker it serves one file and is then ended by the
// page: start, then hash and zip. The whole report stays here: the page
// gets the tables again, with the hashes, and the zip.
import createReport from 'd88cut-report';
import { zipSync } from 'fflate';
import { hashing } from './hashing.js';
import { tables } from './tables.js';
import { handOver, instantiate, serve } from './workerSide.js';

/** @typedef {import('../core/ReportApi').ReportCore} ReportCore */
/** @typedef {import('../core/ReportApi').ReportWorkerMethods} ReportWorkerMethods */

/** @type {ReportCore} */
let core = null;
// The JSON report and its size, from the file's hash on.
let kept = null;

function zipName(imageName) {
  const base = imageName.replace(/\.[^.]*$/, '') || 'image';
  return `${base}-files.zip`;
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

/** @type {ReportWorkerMethods} */
const methods = {
  // Makes the report's module ready from its module, compiled by the page.
  // It hashes through the page's hashing functions.
  async start(wasm) {
    core = await instantiate(createReport, wasm, { hashing });
  },

  // The tables of a file read done or with nothing to cut, with the
  // hashes; the JSON report is written with them.
  async hash(file) {
    const { outline, report, reportSize } = core.writeReport(new Uint8Array(await file.arrayBuffer()), file.name);
    kept = { report, reportSize };
    return tables(outline, core.fileSystemNames());
  },

  // The zip of a file read done and hashed, of the cuts (files) and the
  // disks' files (diskFiles) the core read, and, when the report is left
  // out of it, the report's size and the limit; comments as zip() takes
  // them.
  zip(name, files, diskFiles, comments) {
    const { report, reportSize } = kept;
    kept = null;
    const archive = zip({ files, diskFiles, report }, name, comments);
    const reportLeftOut = report ? null : { size: reportSize, limit: core.reportLimit() };
    return handOver({ zip: archive, reportLeftOut }, [archive.bytes.buffer]);
  },
};

serve(methods);
