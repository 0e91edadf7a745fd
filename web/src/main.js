// The page: hands the chosen image to the worker and shows what comes back.
// The document's data-state tells tests and styles where it stands:
// loading, ready, working, done or error.
import { languages, preferredLanguage, textsFor } from './i18n.js';
import { renderCuts, renderDisks, renderDownloads } from './render.js';

const $ = (id) => document.getElementById(id);
const input = $('image');
const drop = $('drop');
const languageSelect = $('language');

let language = preferredLanguage(navigator.languages ?? [navigator.language]);
let state = 'loading';
// The file last chosen: its name, the worker's result (the tables' rows, the
// files) and the object URLs of its files and zip. Nothing of a file is kept
// once the next is chosen.
let current = null;
let chosenAt = 0;
let tablesShown = {};  // the tables on the page and their language
let linksShown = {};  // the same for the download links
let pending = null;  // a file chosen while the worker was busy, taken next

function setState(next) {
  state = next;
  document.body.dataset.state = next;
}

function statusText(t) {
  if (state === 'loading') return t.loading;
  if (state === 'ready') return t.ready;
  if (state === 'working') return t.working(current.name);
  if (state === 'done') return t.done(current.name, current.result.files.length, current.result.tables.cuts.length);
  const { status, maxImageSize } = current.result;
  const error = t.errors[status] ?? t.errors.failed;
  return typeof error === 'function' ? error(maxImageSize) : error;
}

function render() {
  const t = textsFor(language);
  document.documentElement.lang = language;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  $('status').textContent = statusText(t);

  const tables = current?.result?.tables;
  $('result').hidden = !tables;
  // The links too are made again only when they or the language change,
  // so that a link stays the same element while it is there.
  const urls = current?.urls;
  if (linksShown.urls !== urls || linksShown.language !== language) {
    linksShown = { urls, language };
    if (urls?.files.length) renderDownloads($('downloads'), urls, t);
    else $('downloads').replaceChildren();
  }
  const leftOut = current?.result?.reportLeftOut;
  $('report-left-out').hidden = !leftOut;
  $('report-left-out').textContent = leftOut ? t.reportLeftOut(leftOut.size, leftOut.limit) : '';
  // The tables are made again only for another file or language: a page
  // that holds a large map lays out again whatever changes above it.
  if (!tables || (tablesShown.tables === tables && tablesShown.language === language)) return;
  tablesShown = { tables, language };
  renderDisks($('disks'), tables.disks, t);
  renderCuts($('cuts'), tables.cuts, t);
}

// The download links of the current file's files. Each object URL costs a
// round trip to the browser, so they are made once the tables are painted.
function makeFileLinks() {
  if (current.urls.files.length || !current.result?.files.length) return;
  const files = current.result.files.map(({ name, bytes }) => ({
    name,
    url: objectUrl(bytes, 'application/octet-stream'),
  }));
  current.urls = { ...current.urls, files };
}

function linksAfterPaint(file) {
  requestAnimationFrame(() => {
    performance.measure('d88cut:chosen-to-table', { start: chosenAt });
    setTimeout(() => {
      if (current !== file) return;
      makeFileLinks();
      render();
    });
  });
}

// The map comes after the tables, in pieces of whole elements, one a frame,
// each drawn as a layer of its own over the first: the same <svg> root
// around every piece, so that a new piece leaves the earlier ones as they
// were drawn, and a map of thousands of sectors never holds the page for
// long. A file chosen meanwhile ends it.
function showMap({ root, parts }, file) {
  const box = $('map');
  box.replaceChildren();
  box.setAttribute('aria-busy', 'true');
  let next = 0;
  const add = () => {
    if (current !== file) return;
    box.insertAdjacentHTML('beforeend', `${root}${parts[next++]}</svg>`);
    if (next < parts.length) requestAnimationFrame(add);
    else box.setAttribute('aria-busy', 'false');
  };
  add();
}

// Forgets the current file: its links, its map and its URLs' blobs.
function dropCurrent() {
  for (const url of current?.objectUrls ?? []) URL.revokeObjectURL(url);
  $('map').replaceChildren();
  $('map').removeAttribute('aria-busy');
  current = null;
  tablesShown = {};
  linksShown = {};
}

function failed(name) {
  return { name, result: { status: 'failed', tables: null, files: [] }, urls: { files: [] }, objectUrls: [] };
}

function objectUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  current.objectUrls.push(url);
  return url;
}

// Every file is read by a worker of its own, started from the worker's
// script bundled into this one: ending a worker gives back at once all the
// memory its file needed. The first worker compiles the core from the served
// wasm file (the single file carries it inline) and hands the compiled module
// back; every later worker starts from that, so nothing is fetched again.
const workerUrl = URL.createObjectURL(new Blob([WORKER_SCRIPT], { type: 'text/javascript' }));
let wasm = new URL('d88cut-core.wasm', document.baseURI).href;
let worker = null;
let workerState = 'none';  // starting, ready (for a file) or busy (with one)
let request = null;  // the file for the worker, handed over once it is ready

function startWorker() {
  const started = new Worker(workerUrl);
  worker = started;
  workerState = 'starting';
  // What a worker ended or replaced still sends is dropped.
  started.onmessage = ({ data }) => {
    if (started === worker) answer(data);
  };
  for (const type of ['error', 'messageerror']) {
    started.addEventListener(type, () => {
      if (started === worker) broken();
    });
  }
  started.postMessage({ type: 'start', wasm });
}

function stopWorker() {
  worker?.terminate();
  worker = null;
  workerState = 'none';
}

function send(message) {
  request = message;
  if (!worker) startWorker();
  if (workerState !== 'ready') return;
  worker.postMessage(request);
  request = null;
  workerState = 'busy';
}

// Ends the current file, and the page's wait for it, in the error state.
function fail() {
  const name = current?.name ?? '';
  dropCurrent();
  current = failed(name);
  setState('error');
}

// A worker that could not start its core, run its script or take a message
// fails the file it was given; the next file starts another worker.
function broken() {
  stopWorker();
  request = null;
  if (state === 'loading' || state === 'working') fail();
  settle();
}

// The worker answers its file with the result, the map, and for a file it
// cut the zip, or from any point on with an error; then with the end.
function answer(data) {
  if (data.type === 'ready') {
    wasm = data.wasm;
    workerState = 'ready';
    if (state === 'loading') setState('ready');
    if (request) send(request);
  } else if (data.type === 'failed') {
    return broken();
  } else if (data.type === 'error') {
    fail();
  } else if (data.type === 'result') {
    const { result } = data;
    current.result = result;
    performance.mark('d88cut:core', { detail: result.coreTime });
    if (result.status !== 'done') setState('error');
    linksAfterPaint(current);
  } else if (data.type === 'map') {
    showMap(data.map, current);
  } else if (data.type === 'zip') {
    makeFileLinks();
    current.urls = { ...current.urls, zip: { name: data.zip.name, url: objectUrl(data.zip.bytes, 'application/zip') } };
    setState('done');
  } else if (data.type === 'end') {
    // A fresh worker waits for the next file.
    stopWorker();
    startWorker();
  }
  settle();
}

// Shows where the page stands, and takes a file chosen while it was busy.
function settle() {
  render();
  if (pending && state !== 'loading' && state !== 'working') choose(pending);
}

function choose(file) {
  if (!file) return;
  if (state === 'loading' || state === 'working') {
    pending = file;
    return;
  }
  pending = null;
  // A worker still sending the last file's map is not waited for.
  if (workerState === 'busy') stopWorker();
  chosenAt = performance.now();
  dropCurrent();
  current = { name: file.name, result: null, urls: { files: [] }, objectUrls: [] };
  setState('working');
  render();
  // A test makes the worker fail at one stage (core, map or zip) of the
  // next file by setting this before choosing it; the page never does.
  const fault = window.d88cutTestFault;
  delete window.d88cutTestFault;
  send({ file, fault });
}

input.addEventListener('change', () => {
  choose(input.files[0]);
  // The same file chosen again must fire change again.
  input.value = '';
});

drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  choose(event.dataTransfer.files[0]);
});
// A file dropped beside the zone must not replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

languageSelect.value = language;
languageSelect.addEventListener('change', () => {
  if (languages.includes(languageSelect.value)) language = languageSelect.value;
  render();
});

startWorker();
render();
