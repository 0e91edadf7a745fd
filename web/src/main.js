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
import { intake } from './intake.js';
import { wireMap } from './mapView.js';
import { ModuleError, loadModule, loadedModule } from './modules.js';
import { showFormats, wireNewDisk } from './newDisk.js';
import { render } from './pageView.js';
import { drawingsDone } from './parts.js';
import { wirePutFiles } from './putFiles.js';
import { $, doneOnceDrawn, page, setState, shownView } from './state.js';
import { WorkerError, workerClient } from './workerClient.js';

/** @typedef {import('./workerClient.js').WorkerClient} WorkerClient */

let pending = null;  // what was asked for while the worker was busy, done next

// Every file is read by a worker of its own, started from the core's
// module (modules.js: the worker's script, bundled into this one, and the
// wasm, fetched with the page and compiled once): ending a worker gives back
// at once all the memory its file needed. Its hashes and zip are made next
// by a worker of the report's module, and a comparison by one of the
// comparison's, each module fetched the first time it is needed.
const CORE = 'd88cut-core';
const REPORT = 'd88cut-report';
const COMPARE = 'd88cut-compare';
/** @typedef {{ client: WorkerClient, ready: Promise<void> }} ModuleWorker */
// By module, the worker started for the next file: the core's and, once
// its module is loaded, the report's, so that neither waits for a worker
// to start.
/** @type {Map<string, ModuleWorker>} */
const spares = new Map();
/** @type {ModuleWorker | null} */
let busy = null;  // the worker given the file shown or its comparison, until it is done

// A worker of a module loaded. One whose module cannot start is ended;
// while the page loads, that fails the page's wait for it.
function startWorker(name) {
  const { url, wasm } = loadedModule(name);
  const client = workerClient(url);
  // The core's workers answer d88new's formats, for the "New disk" choice.
  const ready = client.start(wasm).then((formats) => {
    if (name === CORE) showFormats(formats);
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

// A worker of the module called name for a job: its spare, or a new one.
function takeWorker(name) {
  const spare = spares.get(name);
  spares.delete(name);
  return spare && !spare.client.ended ? spare : startWorker(name);
}

// Starts a spare worker of each module that has one and is loaded, where
// there is none.
function startSpares() {
  for (const name of [CORE, REPORT]) {
    if (loadedModule(name) && !(spares.get(name) && !spares.get(name).client.ended)) spares.set(name, startWorker(name));
  }
}

// Gives a job to a worker of the module called name, and ends the worker
// once the job is done or failed: fresh spares wait for the next file. A
// failure anywhere fails the file or the comparison; a worker ended
// because another file was chosen fails nothing.
async function run(job, name) {
  const worker = takeWorker(name);
  busy = worker;
  try {
    await worker.ready;
    await job(worker);
  } catch (error) {
    if (busy === worker) fail();
    // A fault of the page's own is not hidden.
    if (!(error instanceof WorkerError)) throw error;
  } finally {
    // The worker given the file shown is ended, and the next ones started,
    // once its answer is drawn.
    if (busy === worker) await drawingsDone();
    worker.client.end();
    if (busy === worker) {
      busy = null;
      startSpares();
      settle();
    }
  }
}

// The comment of each short file's zip entry, by disk and place in its
// file system's files; null for a whole file.
function shortFileComments(diskFiles) {
  return diskFiles.map((fs) => fs?.files.map(({ bytes, length }) => (bytes.length < length ? shortFileComment(bytes.length, length) : null)) ?? null);
}

// Reads a file with the core's worker and shows its result; then, for a
// file read done or with nothing to cut, its hashes and, for a file it cut,
// its zip, from a worker of the report's module, which takes the core's
// place as the file's worker once the file is drawn: the core's is ended
// first, and its memory goes. A report module that cannot be loaded leaves
// the file shown without them.
async function readFile(worker, file) {
  // The first time, the report's module is fetched while the core reads.
  const reportModule = loadModule(REPORT).then(() => null, (error) => error);
  const result = await worker.client.read(file.file);
  file.result = result;
  file.view = { disk: 0, selection: null, pick: null, layer: null };
  performance.mark('d88cut:core', { detail: result.coreTime });
  if (result.status !== 'done') setState('error');
  linksAfterPaint(file);
  settle();
  if (result.status !== 'done' && result.status !== 'nothing_to_cut') return;
  await drawingsDone();
  // Another file was chosen meanwhile.
  if (busy !== worker) return;
  worker.client.end();
  const failure = await reportModule;
  if (busy !== worker) return;
  if (failure) {
    file.result.reportFailed = failure.module;
    doneOnceDrawn();
    return;
  }
  Object.assign(worker, takeWorker(REPORT));
  await worker.ready;
  const hashed = await worker.client.hash(file.file);
  file.result.hashed = hashed;
  performance.measure('d88cut:chosen-to-hashes', { start: page.chosenAt });
  settle();
  if (result.status !== 'done') return;
  const { zip, reportLeftOut } = await worker.client.zip(file.name, result.files, result.diskFiles, shortFileComments(result.diskFiles));
  addZip(zip);
  file.result.reportLeftOut = reportLeftOut;
  file.zipped = true;
  doneOnceDrawn();
  settle();
}

// Compares the file shown with another: done once its map is drawn whole.
async function compareFiles({ client }, file, other) {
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
function failed(name, why) {
  return { name, result: { ...why, tables: null, files: [] }, urls: { files: [] }, objectUrls: [] };
}

// Ends the current file, or the comparison it waits for, and the page's
// wait for it, in the error state. A module that could not be loaded
// (error, a ModuleError) is named.
function fail(error) {
  const why = error instanceof ModuleError ? { status: 'module_failed', module: error.module } : { status: 'failed' };
  const { current } = page;
  if (current?.compare && !current.compare.result) {
    current.compare.result = why;
    return setState('error');
  }
  const name = current?.name ?? '';
  dropCurrent();
  page.current = failed(name, why);
  setState('error');
}

// Runs job on a worker of the module called name (see run), once the
// module is loaded; one that cannot be loaded fails the file or the
// comparison, and is tried again the next time.
function runOn(name, job) {
  loadModule(name).then(
    () => run(job, name),
    (error) => {
      fail(error);
      settle();
    },
  );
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
  runOn(CORE, (worker) => readFile(worker, current));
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
  runOn(COMPARE, (worker) => compareFiles(worker, current, other));
}

// The first of the files chosen or dropped is the image.
intake($('drop'), ([file]) => choose(file));
intake($('compare-drop'), ([file]) => compareWith(file));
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

// The core is fetched with the page, which is ready once its first worker is.
loadModule(CORE).then(
  () => {
    startSpares();
  },
  (error) => {
    fail(error);
    render();
  },
);
render();
