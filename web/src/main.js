// The page: hands the chosen image to a worker and shows what comes back:
// the map of a disk beside the details of the sector chosen on it, then the
// tables; or, once another image is chosen to compare it with, the map of a
// disk's differences beside the details of a sector's, then the summary.
// This module asks the workers and takes what the user chooses; the others
// show it (pageView.js, mapView.js) and keep where the page stands
// (state.js).
import { wireChanges } from './changes.js';
import { wireDeleteFile } from './deleteFile.js';
import { addZip, makeFileLinks, revokeLinks, wireFileLinks } from './downloads.js';
import { languages, shortFileComment } from './i18n.js';
import { wireMap } from './mapView.js';
import { showFormats, wireNewDisk } from './newDisk.js';
import { render } from './pageView.js';
import { wirePutFiles } from './putFiles.js';
import { $, doneOnceDrawn, page, setState, shownView } from './state.js';
import { WorkerError, workerClient } from './workerClient.js';
import { workerUrl } from './workerScript.js';

/** @typedef {import('./workerClient.js').WorkerClient} WorkerClient */

let pending = null;  // what was asked for while the worker was busy, done next

// Every file is read by a worker of its own, started from the worker's
// script bundled into this one: ending a worker gives back at once all the
// memory its file needed. The first worker compiles the core from the served
// wasm file (the single file carries it inline) and hands the compiled module
// back; every later worker starts from that, so nothing is fetched again.
/** @type {string | WebAssembly.Module} */
let wasm = new URL('d88cut-core.wasm', document.baseURI).href;
/** @typedef {{ client: WorkerClient, ready: Promise<void> }} CoreWorker */
/** @type {CoreWorker | null} */
let spare = null;  // the worker started for the next file
/** @type {CoreWorker | null} */
let busy = null;  // the worker given the file shown or its comparison, until it is done

// A worker whose core cannot start is ended; while the page loads, that
// fails the page's wait for it.
function startWorker() {
  const client = workerClient(workerUrl);
  const ready = client.start(wasm).then(({ wasm: module, blankFormats }) => {
    wasm = module;
    showFormats(blankFormats);
  });
  ready.then(
    () => {
      if (page.state === 'loading') setState('ready');
    },
    () => {
      client.end();
      if (page.state === 'loading') fail();
    },
  ).finally(settle);
  return { client, ready };
}

// Gives a job to the spare worker, or to a new one when that has ended, and
// ends the worker once the job is done or failed: a fresh one waits for the
// next file. A failure anywhere fails the file or the comparison; a worker
// ended because another file was chosen fails nothing.
async function run(job) {
  const worker = spare && !spare.client.ended ? spare : startWorker();
  spare = null;
  busy = worker;
  try {
    await worker.ready;
    await job(worker.client);
  } catch (error) {
    if (busy === worker) fail();
    // A fault of the page's own is not hidden.
    if (!(error instanceof WorkerError)) throw error;
  } finally {
    worker.client.end();
    if (busy === worker) {
      busy = null;
      spare = startWorker();
      settle();
    }
  }
}

// The comment of each short file's zip entry, by disk and place in its
// file system's files; null for a whole file.
function shortFileComments(diskFiles) {
  return diskFiles.map((fs) => fs?.files.map(({ bytes, length }) => (bytes.length < length ? shortFileComment(bytes.length, length) : null)) ?? null);
}

// Reads a file: shows its result, then its hashes, then, for a file it
// cut, its zip.
async function readFile(client, file) {
  const result = await client.read(file.file);
  file.result = result;
  file.view = { disk: 0, selection: null, pick: null, layer: null };
  performance.mark('d88cut:core', { detail: result.coreTime });
  if (result.status !== 'done') setState('error');
  linksAfterPaint(file);
  settle();
  if (result.status !== 'done' && result.status !== 'nothing_to_cut') return;
  const hashed = await client.hash();
  file.result.hashed = hashed;
  performance.measure('d88cut:chosen-to-hashes', { start: page.chosenAt });
  settle();
  if (result.status !== 'done') return;
  const { zip, reportLeftOut } = await client.zip(shortFileComments(result.diskFiles));
  addZip(zip);
  file.result.reportLeftOut = reportLeftOut;
  file.zipped = true;
  doneOnceDrawn();
  settle();
}

// Compares the file shown with another: done once its map is drawn whole.
async function compareFiles(client, file, other) {
  const result = await client.compare(file.file, other);
  file.compare.result = result;
  performance.mark('d88cut:compare-core', { detail: result.coreTime });
  if (result.status === 'done') file.compare.view = { disk: 0, selection: null, diff: true };
  else setState('error');
  settle();
}

// The time from the file chosen to the map painted is measured once the
// frame that drew it is done; then the file's links are made.
function linksAfterPaint(file) {
  requestAnimationFrame(() => {
    setTimeout(() => {
      performance.measure('d88cut:chosen-to-map', { start: page.chosenAt });
      if (page.current !== file) return;
      makeFileLinks();
      render();
    });
  });
}

// Forgets the current file: its links, its map, its URLs' blobs and bytes.
function dropCurrent() {
  revokeLinks();
  $('map-box').replaceChildren();
  $('legend').replaceChildren();
  $('sector').replaceChildren();
  page.current = null;
  page.shown = {};
}

/** @returns {import('./state.js').Current} */
function failed(name) {
  return { name, result: { status: 'failed', tables: null, files: [] }, urls: { files: [] }, objectUrls: [] };
}

// Ends the current file, or the comparison it waits for, and the page's
// wait for it, in the error state.
function fail() {
  const { current } = page;
  if (current?.compare && !current.compare.result) {
    current.compare.result = { status: 'failed' };
    return setState('error');
  }
  const name = current?.name ?? '';
  dropCurrent();
  page.current = failed(name);
  setState('error');
}

// Shows where the page stands, and takes a file chosen while it was busy.
function settle() {
  render();
  if (pending && page.state !== 'loading' && page.state !== 'working') pending();
}

// Whether the worker is busy: then what is asked for waits, the last of it.
function later(job) {
  if (page.state !== 'loading' && page.state !== 'working') return false;
  pending = job;
  return true;
}

// A file chosen is the image as opened; one a change made (asOpened false)
// is shown in its place, the image as opened kept to go back to.
function choose(file, asOpened = true) {
  if (!file || later(() => choose(file, asOpened))) return;
  pending = null;
  if (asOpened) Object.assign(page, { opened: file, written: null, refusal: null });
  // A worker still busy with the last file is not waited for.
  busy?.client.end();
  busy = null;
  page.chosenAt = performance.now();
  dropCurrent();
  const current = { name: file.name, file, result: null, urls: { files: [] }, objectUrls: [] };
  page.current = current;
  setState('working');
  render();
  run((client) => readFile(client, current));
}

// Compares the file shown with another: the worker is given both.
function compareWith(other) {
  const { current } = page;
  if (!other || !current?.result?.tables || later(() => compareWith(other))) return;
  // A worker still hashing the image shown (one with nothing to cut is
  // shown before) is waited for: its hashes are the image's.
  if (busy) {
    pending = () => compareWith(other);
    return;
  }
  pending = null;
  if (!current.compare) current.ownState = page.state;
  current.compare = { name: other.name, result: null, view: null };
  setState('working');
  render();
  run((client) => compareFiles(client, current, other));
}

// A file chosen on a zone's input, or dropped on the zone, is given to take.
function intake(zone, take) {
  const field = zone.querySelector('input');
  field.addEventListener('change', () => {
    take(field.files[0]);
    // The same file chosen again must fire change again.
    field.value = '';
  });
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    take(event.dataTransfer.files[0]);
  });
}
intake($('drop'), (file) => choose(file));
intake($('compare-drop'), compareWith);
// A file dropped beside the zone must not replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

wireMap({ render, settle });
wireChanges({ open: (file) => choose(file, false), reopen: () => choose(page.opened), render });
wireNewDisk();
wirePutFiles();
wireDeleteFile();
wireFileLinks();

for (const radio of document.querySelectorAll('input[name=layer]')) {
  radio.addEventListener('change', () => {
    const view = page.current?.view;
    if (!view || !radio.checked) return;
    view.layer = radio.value;
    view.pick = null;
    render();
  });
}

$('disk').addEventListener('change', (event) => {
  const disk = Number(event.target.value);
  const { current } = page;
  if (!shownView() || disk === shownView().disk) return;
  if (current.compare?.view) current.compare.view = { disk, selection: null, diff: true };
  else current.view = { disk, selection: null, pick: null, layer: null };
  render();
});

// Back from the comparison to the file's own view, in the state it had.
$('back').addEventListener('click', () => {
  page.current.compare = null;
  page.shown = {};
  setState(page.current.ownState);
  render();
});

const languageSelect = $('language');
languageSelect.value = page.language;
languageSelect.addEventListener('change', () => {
  if (languages.includes(languageSelect.value)) page.language = languageSelect.value;
  render();
});

spare = startWorker();
render();
