// The page: hands the chosen image to the worker and shows what comes back:
// the map of a disk beside the details of the sector chosen on it, then the
// tables. The document's data-state tells tests and styles where it stands:
// loading, ready, working, done or error.
import { languages, preferredLanguage, textsFor } from './i18n.js';
import { frameCell, indexCells, mapSvg, neighbour, sectorOf, stateCodes } from './map.js';
import { renderCuts, renderDisks, renderDownloads, swatch, unreadText } from './render.js';
import { clearSector, showSector } from './sector.js';

const $ = (id) => document.getElementById(id);
const input = $('image');
const drop = $('drop');
const languageSelect = $('language');
const mapBox = $('map-box');
const pane = $('sector');

let language = preferredLanguage(navigator.languages ?? [navigator.language]);
let state = 'loading';
// The file last chosen: its name, the worker's result (the tables' rows,
// the files, the maps and the image's bytes), the object URLs of its files
// and zip, and what is shown of it: the disk, its map's cells, the sector
// chosen and the cut picked. Nothing of a file is kept once the next is
// chosen.
let current = null;
let chosenAt = 0;
let shown = {};  // what the page shows now: the file, disk and language of the map and tables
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

// The map model of disk, parsed the first time it is shown.
function modelOf(disk) {
  const { result } = current;
  result.models ??= [];
  result.models[disk] ??= JSON.parse(new TextDecoder().decode(result.maps[disk]));
  return result.models[disk];
}

function render() {
  const t = textsFor(language);
  document.documentElement.lang = language;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  $('status').textContent = statusText(t);

  const tables = current?.result?.tables;
  const hasMap = Boolean(tables && current.result.maps?.length);
  $('result').hidden = !tables;
  document.body.classList.toggle('has-result', Boolean(tables));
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
  // The map and the tables are made again only for another file, disk or
  // language.
  if (!tables) return;
  const view = current.view;
  if (shown.file === current && shown.disk === view.disk && shown.language === language) return;
  shown = { file: current, disk: view.disk, language };
  renderDisks($('disks'), tables.disks, t);
  const diskSelect = $('disk');
  $('disk-choice').hidden = tables.disks.length < 2;
  diskSelect.replaceChildren(...tables.disks.map((disk) => new Option(t.diskOption(disk), disk.index)));
  diskSelect.value = String(view.disk);
  if (hasMap) drawMap(t);
  // The cuts are disk 0's; another disk has none.
  const onDisk = view.disk === 0;
  $('cuts').hidden = !onDisk;
  $('cuts-note').textContent = onDisk ? t.pickHint : t.noCutsOnDisk(view.disk);
  if (onDisk) {
    const model = hasMap ? modelOf(0) : null;
    const runs = model ? model.cuts.map(({ label, colour }) => ({ label, colour: model.palette[colour] })) : [];
    renderCuts($('cuts'), tables.cuts, t, runs);
  }
  markPicked();
}

// The map of the disk shown, in the page's language, its cells indexed for
// the selection, the keyboard and the cut picked.
function drawMap(t) {
  const { view } = current;
  const model = modelOf(view.disk);
  const index = indexCells(model);
  $('map-heading').textContent = t.map.heading(model.disk, current.name, model.listed_tracks);
  renderLegend(model, t);
  mapBox.innerHTML = mapSvg(model, index.cells, t);
  const elements = mapBox.querySelectorAll('rect[data-track]');
  index.cells.forEach((cell, i) => (cell.element = elements[i]));
  view.model = model;
  view.index = index;
  view.tabStop = null;
  view.byElement = new Map(index.cells.map((cell) => [cell.element, cell]));
  // One cell is reached by Tab: the one chosen, else the first.
  const chosen = view.selection && index.grid.get(view.selection.row)?.get(view.selection.column);
  if (chosen) select(chosen, view.selection.choice, {});
  else {
    view.selection = null;
    clearSector(pane, t);
    view.tabStop = index.cells[0]?.element;
    view.tabStop?.setAttribute('tabindex', '0');
  }
}

function renderLegend(model, t) {
  const item = (mark, text) => {
    const node = document.createElement('li');
    node.append(mark, text);
    return node;
  };
  const mark = (text, kind) => {
    const node = document.createElement('span');
    node.className = `mark ${kind}`;
    node.textContent = text;
    return node;
  };
  const entries = model.legend.cuts.map((cut) => {
    const { label, colour, name } = model.cuts[cut];
    return item(swatch(label, model.palette[colour]), name);
  });
  for (const code of model.legend.states) {
    const info = model.states.find((s) => s.code === code);
    entries.push(item(mark(info.mark, info.no_sector ? 'missing' : ''), t.map.states[code]));
  }
  if (model.legend.unread) entries.push(item(mark('!', 'unread'), t.map.unread));
  $('legend').replaceChildren(...entries);
}

// Chooses a cell: the pane shows it (its sector of that place among the
// cell's), the frame moves to it, and it becomes the cell Tab reaches.
function select(cell, choice = 0, { focus = false, started } = {}) {
  const { view } = current;
  const t = textsFor(language);
  view.tabStop?.setAttribute('tabindex', '-1');
  view.tabStop = cell.element;
  view.selection = { row: cell.row, column: cell.column, choice };
  cell.element.setAttribute('tabindex', '0');
  if (focus) cell.element.focus();
  frameCell(mapBox.firstElementChild, cell);
  const model = view.model;
  const sectors = cell.sectors.map(sectorOf);
  showSector(pane, {
    track: cell.row,
    r: cell.sectors.length ? sectors[0].r : model.columns[cell.column].keys[0][0],
    sectors,
    choice: Math.min(choice, Math.max(sectors.length - 1, 0)),
    names: (cuts) => cuts.map((cut) => model.cuts[cut].name).join(t.listSeparator),
    states: (mask) => stateCodes(model, mask).map((code) => t.map.states[code]),
    image: current.result.image,
    onChoose: (i) => select(cell, i, {}),
  }, t);
  if (started !== undefined) {
    requestAnimationFrame(() => setTimeout(() => performance.measure('d88cut:click-to-pane', { start: started })));
  }
}

function unselect() {
  const { view } = current;
  view.selection = null;
  frameCell(mapBox.firstElementChild, null);
}

// Scrolls the map's box, and it alone, so that a cell is in view.
function reveal(cell) {
  const box = mapBox.getBoundingClientRect();
  const at = cell.element.getBoundingClientRect();
  if (at.top < box.top || at.bottom > box.bottom) mapBox.scrollTop += at.top - box.top - box.height / 3;
  if (at.left < box.left || at.right > box.right) mapBox.scrollLeft += at.left - box.left - box.width / 3;
}

mapBox.addEventListener('click', (event) => {
  const cell = current?.view?.byElement?.get(event.target);
  if (cell) select(cell, 0, { focus: true, started: event.timeStamp });
});

mapBox.addEventListener('keydown', (event) => {
  const view = current?.view;
  const cell = view?.byElement?.get(event.target);
  if (!cell) return;
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    select(cell, 0, { started: event.timeStamp });
    return;
  }
  const next = neighbour(view.index.grid, cell, event.key);
  if (next) {
    event.preventDefault();
    select(next, 0, { focus: true, started: event.timeStamp });
  } else if (/^(Arrow|Home|End)/.test(event.key)) {
    event.preventDefault();
  }
});

// Picks a cut, or drops the pick when it is picked already: its cells, and
// only those, carry data-picked, the others are dimmed, and its first unread
// sector, if the map has a cell for it, is chosen.
function pick(kind, name) {
  const { view } = current;
  view.pick = view.pick?.kind === kind && view.pick.name === name ? null : { kind, name };
  markPicked();
  if (!view.pick || !view.model) return;
  const cut = view.model.cuts.findIndex((c) => c.name === name);
  const unread = view.model.unread.find(([of]) => of === cut);
  const cell = unread && view.index.grid.get(unread[1])?.get(unread[2]);
  if (cell) {
    const choice = Math.max(0, cell.sectors.findIndex((s) => sectorOf(s).index === unread[3]));
    select(cell, choice, {});
    reveal(cell);
    return;
  }
  const first = view.index.cells.find((c) => c.element.hasAttribute('data-picked'));
  if (first) reveal(first);
  // A first unread sector the map has no cell for, on an absent track: in words.
  const firstUnread = current.result.tables.cuts.find((c) => c.name === name)?.first_unread;
  if (firstUnread) {
    const t = textsFor(language);
    unselect();
    clearSector(pane, t, `${name}: ${unreadText(firstUnread, t)}`);
  }
}

function markPicked() {
  const view = current?.view;
  if (!view?.index) return;
  const cut = view.pick?.kind === 'cut' ? view.model.cuts.findIndex((c) => c.name === view.pick.name) : -1;
  for (const cell of view.index.cells) cell.element.toggleAttribute('data-picked', cut >= 0 && cell.cuts.includes(cut));
  mapBox.firstElementChild?.classList.toggle('picking', cut >= 0);
  for (const row of document.querySelectorAll('#cuts tr[data-role=cut]')) {
    row.classList.toggle('picked', view.pick?.kind === 'cut' && row.dataset.name === view.pick.name);
  }
}

function rowPicked(event) {
  const row = event.target.closest?.('tr[data-role]');
  if (!row || event.target.closest('a') || !current?.view) return;
  if (event.type === 'keydown') {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
  }
  pick(row.dataset.role, row.dataset.name);
}
for (const type of ['click', 'keydown']) $('cuts').addEventListener(type, rowPicked);

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && current?.view?.pick) pick(current.view.pick.kind, current.view.pick.name);
});

$('disk').addEventListener('change', (event) => {
  const disk = Number(event.target.value);
  if (!current?.view || disk === current.view.disk) return;
  current.view = { disk, selection: null, pick: null };
  render();
});

// The download links of the current file's files. Each object URL costs a
// round trip to the browser, so they are made once the map is painted.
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
    performance.measure('d88cut:chosen-to-map', { start: chosenAt });
    setTimeout(() => {
      if (current !== file) return;
      makeFileLinks();
      render();
    });
  });
}

// Forgets the current file: its links, its map, its URLs' blobs and bytes.
function dropCurrent() {
  for (const url of current?.objectUrls ?? []) URL.revokeObjectURL(url);
  mapBox.replaceChildren();
  $('legend').replaceChildren();
  pane.replaceChildren();
  current = null;
  shown = {};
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

// The worker answers its file with the result, and for a file it cut the
// zip, or from any point on with an error; then with the end.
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
    current.view = { disk: 0, selection: null, pick: null };
    performance.mark('d88cut:core', { detail: result.coreTime });
    if (result.status !== 'done') setState('error');
    linksAfterPaint(current);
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
  // A worker still busy with the last file is not waited for.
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
