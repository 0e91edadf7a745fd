// The page: hands the chosen image to the worker and shows what comes back:
// the map of a disk beside the details of the sector chosen on it, then the
// tables; or, once another image is chosen to compare it with, the map of a
// disk's differences beside the details of a sector's, then the summary.
// The document's data-state tells tests and styles where it stands:
// loading, ready, working, done or error.
import { renderDiffLegend, renderSummary } from './compare.js';
import { languages, preferredLanguage, textsFor } from './i18n.js';
import { frameCell, indexCells, layers, mapParts, neighbour, sectorOf, stateCodes } from './map.js';
import { renderCuts, renderDisks, renderDownloads, renderFiles, renderHashes, swatch, unreadText } from './render.js';
import { clearSector, showComparison, showSector } from './sector.js';

const $ = (id) => document.getElementById(id);
const drop = $('drop');
const languageSelect = $('language');
const mapBox = $('map-box');
const pane = $('sector');

let language = preferredLanguage(navigator.languages ?? [navigator.language]);
let state = 'loading';
// The file last chosen: its name, the worker's result (the tables' rows,
// the files, the maps and the image's bytes), the object URLs of its files
// and zip, and what is shown of it: the disk, its map's cells, the sector
// chosen and the cut picked; and the comparison with another image, if one
// was chosen (compare: its name, the worker's result, its view). Nothing of
// a file is kept once the next is chosen.
let current = null;
let chosenAt = 0;
let shown = {};  // what the page shows now: the file, disk and language of the map and tables
let linksShown = {};  // the same for the download links
let pending = null;  // what was asked for while the worker was busy, done next

function setState(next) {
  state = next;
  document.body.dataset.state = next;
}

// The view shown: the comparison's once it is there, else the file's.
const shownView = () => current?.compare?.view ?? current?.view;

function compareStatus(t) {
  const { name, result } = current.compare;
  if (state === 'working') return t.compare.working(name);
  if (state === 'done') return t.compare.done(current.name, name);
  const error = t.errors[result.status] ?? t.errors.failed;
  return t.compare.failed(result.side === 'a' ? current.name : name, typeof error === 'function' ? error(result.maxImageSize) : error);
}

function statusText(t) {
  if (state === 'loading') return t.loading;
  if (current?.compare) return compareStatus(t);
  if (state === 'ready') return t.ready;
  if (state === 'working') return t.working(current.name);
  if (state === 'done') {
    const files = current.result.diskFiles.reduce((sum, fs) => sum + (fs?.files.length ?? 0), 0);
    return t.done(current.name, current.result.files.length, current.result.tables.cuts.length, files);
  }
  const { status, maxImageSize } = current.result;
  const error = t.errors[status] ?? t.errors.failed;
  return typeof error === 'function' ? error(maxImageSize) : error;
}

// The map model of disk, of the file or of the comparison, parsed the first
// time it is shown.
function modelOf(disk, result = current.result) {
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
  $('compare-drop').hidden = !tables;
  $('compare-choose').textContent = t.compare.choose;
  document.body.classList.toggle('has-result', Boolean(tables));
  // The links too are made again only when they or the language change,
  // so that a link stays the same element while it is there.
  const urls = current?.urls;
  if (linksShown.urls !== urls || linksShown.language !== language) {
    linksShown = { urls, language };
    if (urls?.files.length || urls?.zip) renderDownloads($('downloads'), urls, t);
    else $('downloads').replaceChildren();
  }
  const leftOut = current?.result?.reportLeftOut;
  $('report-left-out').hidden = !leftOut;
  $('report-left-out').textContent = leftOut ? t.reportLeftOut(leftOut.size, leftOut.limit) : '';
  // The map and the tables are made again only for another file, disk or
  // language.
  if (!tables) return;
  const diff = current.compare?.view;
  $('tables').hidden = Boolean(diff);
  $('summary').hidden = !diff;
  $('back').hidden = !diff;
  if (diff) return renderComparison(t, diff);
  const view = current.view;
  const model = hasMap ? modelOf(view.disk) : null;
  view.layer ??= defaultLayer(model);
  const fileLinks = fileLinksOf(view.disk);
  // The tables lie below the map: they are made once it is painted, and
  // made again only for another file, disk or language, or the file
  // table's links, so that a row stays the same element while it is there.
  const ready = Boolean(current.linksReady);
  const sameDisk = shown.file === current && shown.disk === view.disk && shown.language === language;
  if (!sameDisk || shown.layer !== view.layer) {
    const diskSelect = $('disk');
    $('disk-choice').hidden = tables.disks.length < 2;
    diskSelect.replaceChildren(...tables.disks.map((disk) => new Option(t.diskOption(disk), disk.index)));
    diskSelect.value = String(view.disk);
    $('layer-cuts').textContent = t.layers.cuts;
    $('layer-files').textContent = t.layers.files;
    $('layer').hidden = !(model && hasRuns(model, 'cuts') && hasRuns(model, 'files'));
    for (const radio of document.querySelectorAll('input[name=layer]')) radio.checked = radio.value === view.layer;
    if (hasMap) drawMap(t);
  }
  const hashed = current.result.hashed;
  if (hashed && (!sameDisk || shown.hashed !== hashed)) renderHashes($('hashes'), hashed, view.disk, t);
  else if (!hashed) $('hashes').replaceChildren();
  $('hash-note').textContent = hashed ? t.hashNote : t.hashing;
  if (ready && (!sameDisk || !shown.ready)) {
    renderDisks($('disks'), tables.disks, t);
    // The cuts are disk 0's; another disk has none.
    const onDisk = view.disk === 0;
    $('cuts').hidden = !onDisk;
    $('cuts-note').textContent = onDisk ? t.pickHint : t.noCutsOnDisk(view.disk);
    if (onDisk) renderCuts($('cuts'), tables.cuts, t, model ? runsOf(model, 'cuts') : []);
    else $('cuts').replaceChildren();
  }
  if (ready && (!sameDisk || !shown.ready || shown.fileLinks !== fileLinks)) {
    const fs = tables.disks[view.disk]?.file_system;
    $('fs-files').hidden = !fs;
    $('fs-note').textContent = fs ? t.fsSummary(fs) : t.noFileSystem(view.disk);
    if (fs) renderFiles($('fs-files'), fs, t, model ? runsOf(model, 'files') : [], fileLinks);
    else $('fs-files').replaceChildren();
  }
  shown = { file: current, disk: view.disk, language, layer: view.layer, ready, fileLinks, hashed };
  markPicked();
}

// The comparison: the map of the disk chosen, the disks to choose from and
// the summary, made again only for another comparison, disk or language.
function renderComparison(t, view) {
  if (shown.view === view && shown.disk === view.disk && shown.language === language) return;
  const { summary } = current.compare.result;
  $('disk-choice').hidden = summary.disks.length < 2;
  $('disk').replaceChildren(...summary.disks.map((disk) => new Option(t.compare.diskOption(disk), disk.index)));
  $('disk').value = String(view.disk);
  $('layer').hidden = true;
  $('back').textContent = t.compare.back(current.name);
  renderSummary($('summary'), summary, t);
  drawMap(t);
  shown = { view, disk: view.disk, language };
}

// A kind of runs' labels and colours, as the tables show them.
function runsOf(model, layer) {
  return model[layers[layer].runs].map(({ label, colour }) => ({ label, colour: model.palette[colour] }));
}

// Whether the map has runs of that kind to colour it by: a cut written, or
// a file.
function hasRuns(model, layer) {
  return layer === 'cuts' ? model.cuts.some((cut) => cut.outcome !== 'not_written') : model.files.length > 0;
}

function defaultLayer(model) {
  return model && !hasRuns(model, 'cuts') && hasRuns(model, 'files') ? 'files' : 'cuts';
}

// The map of the disk shown, in the page's language, its cells indexed for
// the selection, the keyboard and the run picked. Its rows come in parts,
// the first at once and each further one a frame later (see mapParts); once
// all are in, the sector chosen before is chosen again and the map is
// complete.
function drawMap(t) {
  const view = shownView();
  const { compare } = current;
  const model = view.diff ? modelOf(view.disk, compare.result) : modelOf(view.disk);
  const index = indexCells(model);
  if (view.diff) {
    $('map-heading').textContent = t.compare.heading(model.disk, current.name, compare.name);
    renderDiffLegend($('legend'), model, t);
  } else {
    $('map-heading').textContent = t.map.heading(model.disk, current.name, model.listed_tracks);
    renderLegend(model, t, view.layer);
  }
  const words = view.diff ? { map: { ...t.map, ...t.compare.map } } : t;
  const { head, count, part, tail } = mapParts(model, index.cells, words, view.diff ? 'diff' : view.layer);
  const drawing = { complete: false };
  Object.assign(view, { model, index, drawing, byElement: new Map(), tabStop: null });
  const first = count > 0 ? part(0) : { html: '', cells: [], defs: '' };
  mapBox.innerHTML = head + first.html + tail;
  const svg = mapBox.firstElementChild;
  svg.querySelector('defs').innerHTML = first.defs;
  const attach = ({ cells }, elements) => {
    cells.forEach((cell, i) => {
      cell.element = elements[i];
      view.byElement.set(elements[i], cell);
    });
    markPicked(cells);
  };
  attach(first, svg.querySelectorAll('rect[data-track]'));
  // The sector chosen before is shown again at once, framed once drawn.
  const chosen = view.selection && index.grid.get(view.selection.row)?.get(view.selection.column);
  view.tabStop = index.cells[0]?.element;
  view.tabStop?.setAttribute('tabindex', '0');
  if (chosen) select(chosen, view.selection.choice, {});
  else {
    view.selection = null;
    clearSector(pane, t, view.diff ? t.compare.hint : undefined);
  }
  let next = 1;
  // Each further part once the last one is painted.
  const afterPaint = (run) => requestAnimationFrame(() => setTimeout(run));
  const more = () => {
    if (shownView() !== view || view.drawing !== drawing) return;
    if (next < count) {
      const { html, cells, defs } = part(next++);
      const range = document.createRange();
      range.selectNodeContents(svg);
      const fragment = range.createContextualFragment(html);
      attach({ cells }, fragment.querySelectorAll('rect[data-track]'));
      if (defs) svg.querySelector('defs').append(range.createContextualFragment(defs));
      svg.querySelector('.selected').before(fragment);
      afterPaint(more);
      return;
    }
    drawing.complete = true;
    const selected = view.selection && index.grid.get(view.selection.row)?.get(view.selection.column);
    if (selected?.element && view.tabStop !== selected.element) frame(selected, false);
    mapComplete();
  };
  if (count > 1) afterPaint(more);
  else more();
}

// The legend of the runs the map is coloured by, then of the areas (for the
// files) and the states, as the model lists them. A long list of files is
// cut short: the file table repeats every label.
const legendFiles = 40;

function renderLegend(model, t, layer) {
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
  const { legend } = model;
  const runs = model[layers[layer].runs];
  const listed = layer === 'files' ? legend.files : legend.cuts;
  const entries = listed.slice(0, layer === 'files' ? legendFiles : undefined).map((run) => {
    const { label, colour, name } = runs[run];
    return item(swatch(label, model.palette[colour]), name);
  });
  if (layer === 'files' && listed.length > legendFiles) entries.push(item('', t.map.moreFiles(listed.length - legendFiles)));
  if (layer === 'files') {
    const drawn = legend.areas.filter((code) => code !== 'free');
    const own = drawn.filter((code) => code !== 'unowned').map((code) => t.map.areas[code]);
    if (own.length) entries.push(item(mark('\u00a0', 'area'), `${t.map.systemArea} (${own.join(t.listSeparator)})`));
    if (drawn.includes('unowned')) entries.push(item(mark('\u00a0', 'unowned'), t.map.areas.unowned));
  }
  for (const code of legend.states) {
    const info = model.states.find((s) => s.code === code);
    entries.push(item(mark(info.mark, info.no_sector ? 'missing' : ''), t.map.states[code]));
  }
  const unread = layer === 'files' ? legend.file_unread : legend.unread;
  if (unread) entries.push(item(mark('!', 'unread'), layer === 'files' ? t.map.fileUnread : t.map.unread));
  $('legend').replaceChildren(...entries);
}

// Makes a drawn cell the one framed and the one Tab reaches.
function frame(cell, focus) {
  const view = shownView();
  view.tabStop?.setAttribute('tabindex', '-1');
  view.tabStop = cell.element;
  cell.element.setAttribute('tabindex', '0');
  if (focus) cell.element.focus();
  frameCell(mapBox.firstElementChild, cell);
}

// Chooses a cell: the pane shows it (its sector of that place among the
// cell's) and, once the cell is drawn, the frame moves to it and it becomes
// the cell Tab reaches.
function select(cell, choice = 0, { focus = false, started } = {}) {
  const view = shownView();
  const t = textsFor(language);
  view.selection = { row: cell.row, column: cell.column, choice };
  if (cell.element) frame(cell, focus);
  const model = view.model;
  const sectors = view.diff ? cell.sectors : cell.sectors.map(sectorOf);
  if (view.diff) {
    showComparison(pane, {
      track: cell.row,
      sectors,
      choice: Math.min(choice, sectors.length - 1),
      states: (mask) => stateCodes(model, mask).map((code) => t.compare.states[code]),
      onChoose: (i) => select(cell, i, {}),
    }, t);
  } else showSector(pane, {
    track: cell.row,
    r: cell.sectors.length ? sectors[0].r : model.columns[cell.column].keys[0][0],
    sectors,
    choice: Math.min(choice, Math.max(sectors.length - 1, 0)),
    names: (cuts) => cuts.map((cut) => model.cuts[cut].name).join(t.listSeparator),
    fileNames: model.file_system ? (files) => files.map((file) => model.files[file].name).join(t.listSeparator) : null,
    areaName: (area) => (area ? t.map.areas[area] : ''),
    states: (mask) => stateCodes(model, mask).map((code) => t.map.states[code]),
    image: current.result.image,
    onChoose: (i) => select(cell, i, {}),
  }, t);
  if (started !== undefined) {
    requestAnimationFrame(() => setTimeout(() => performance.measure('d88cut:click-to-pane', { start: started })));
  }
}

function unselect() {
  const view = shownView();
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
  const cell = shownView()?.byElement?.get(event.target);
  if (cell) select(cell, 0, { focus: true, started: event.timeStamp });
});

mapBox.addEventListener('keydown', (event) => {
  const view = shownView();
  const cell = view?.byElement?.get(event.target);
  if (!cell) return;
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    select(cell, 0, { started: event.timeStamp });
    return;
  }
  const next = neighbour(view.index.grid, cell, event.key);
  if (next?.element) {
    event.preventDefault();
    select(next, 0, { focus: true, started: event.timeStamp });
  } else if (/^(Arrow|Home|End)/.test(event.key)) {
    event.preventDefault();
  }
});

// The kind of run a table row picks: a cut, or a file.
const layerOf = { cut: 'cuts', file: 'files' };

// Picks a cut or a file, or drops the pick when it is picked already: its
// cells, and only those, carry data-picked, the others are dimmed, and its
// first unread sector, if the map has a cell for it, is chosen. The map is
// coloured by the runs of its kind.
function pick(kind, name) {
  const { view } = current;
  view.pick = view.pick?.kind === kind && view.pick.name === name ? null : { kind, name };
  if (view.pick && view.layer !== layerOf[kind]) {
    view.layer = layerOf[kind];
    render();
  }
  markPicked();
  if (!view.pick || !view.model) return;
  const layer = layers[layerOf[kind]];
  const run = view.model[layer.runs].findIndex((r) => r.name === name);
  const unread = view.model[layer.unread].find(([of]) => of === run);
  const cell = unread && view.index.grid.get(unread[1])?.get(unread[2]);
  if (cell) {
    const choice = Math.max(0, cell.sectors.findIndex((s) => sectorOf(s).index === unread[3]));
    select(cell, choice, {});
    if (cell.element) reveal(cell);
    return;
  }
  const first = view.index.cells.find((c) => c.element?.hasAttribute('data-picked'));
  if (first) reveal(first);
  // A first unread sector the map has no cell for, on an absent track: in words.
  const rows = kind === 'cut' ? current.result.tables.cuts : current.result.tables.disks[view.disk].file_system?.files;
  const firstUnread = rows?.find((row) => (row.name ?? row.output_name) === name)?.first_unread;
  if (firstUnread) {
    const t = textsFor(language);
    unselect();
    clearSector(pane, t, `${name}: ${unreadText(firstUnread, t)}`);
  }
}

// Marks the cells of the run picked, of the cells given or all that are
// drawn, and the row picked in the tables.
function markPicked(cells) {
  const view = current?.view;
  if (!view?.index || current.compare?.view) return;
  const runs = view.pick ? layers[layerOf[view.pick.kind]].runs : null;
  const run = runs ? view.model[runs].findIndex((r) => r.name === view.pick.name) : -1;
  for (const cell of cells ?? view.index.cells) cell.element?.toggleAttribute('data-picked', run >= 0 && cell[runs].includes(run));
  mapBox.firstElementChild?.classList.toggle('picking', run >= 0);
  if (cells) return;
  for (const row of document.querySelectorAll('tr[data-role]')) {
    row.classList.toggle('picked', view.pick?.kind === row.dataset.role && row.dataset.name === view.pick.name);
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
for (const type of ['click', 'keydown']) {
  $('cuts').addEventListener(type, rowPicked);
  $('fs-files').addEventListener(type, rowPicked);
}

for (const radio of document.querySelectorAll('input[name=layer]')) {
  radio.addEventListener('change', () => {
    if (!current?.view || !radio.checked) return;
    current.view.layer = radio.value;
    current.view.pick = null;
    render();
  });
}

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && current?.view?.pick && !current.compare?.view) pick(current.view.pick.kind, current.view.pick.name);
});

$('disk').addEventListener('change', (event) => {
  const disk = Number(event.target.value);
  if (!shownView() || disk === shownView().disk) return;
  if (current.compare?.view) current.compare.view = { disk, selection: null, diff: true };
  else current.view = { disk, selection: null, pick: null, layer: null };
  render();
});

// Back from the comparison to the file's own view, in the state it had.
$('back').addEventListener('click', () => {
  current.compare = null;
  shown = {};
  setState(current.ownState);
  render();
});

// The links of a disk's file-system files, by output name, made the first
// time the disk's file table is shown with links; null until the cuts' are
// made, and for a disk without files.
function fileLinksOf(disk) {
  if (!current.linksReady) return null;
  const fs = current.result.diskFiles?.[disk];
  if (!fs) return null;
  current.urls.diskFiles ??= [];
  current.urls.diskFiles[disk] ??= new Map(fs.files.map(({ path, bytes }) => [path, objectUrl(bytes, 'application/octet-stream')]));
  return current.urls.diskFiles[disk];
}

// The download links of the current file's files. Each object URL costs a
// round trip to the browser, so they are made once the map is painted.
function makeFileLinks() {
  current.linksReady = true;
  if (current.urls.files.length || !current.result?.files.length) return;
  const files = current.result.files.map(({ name, bytes }) => ({
    name,
    url: objectUrl(bytes, 'application/octet-stream'),
  }));
  current.urls = { ...current.urls, files };
}

// The time from the file chosen to the map painted is measured once the
// frame that drew it is done.
function linksAfterPaint(file) {
  requestAnimationFrame(() => {
    setTimeout(() => {
      performance.measure('d88cut:chosen-to-map', { start: chosenAt });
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

// Ends the current file, or the comparison it waits for, and the page's
// wait for it, in the error state.
function fail() {
  if (current?.compare && !current.compare.result) {
    current.compare.result = { status: 'failed' };
    return setState('error');
  }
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
    current.view = { disk: 0, selection: null, pick: null, layer: null };
    performance.mark('d88cut:core', { detail: result.coreTime });
    if (result.status !== 'done') setState('error');
    linksAfterPaint(current);
  } else if (data.type === 'hashes') {
    current.result.hashed = data.tables;
    performance.measure('d88cut:chosen-to-hashes', { start: chosenAt });
  } else if (data.type === 'compared') {
    const { result } = data;
    current.compare.result = result;
    performance.mark('d88cut:compare-core', { detail: result.coreTime });
    // Done once its map is drawn whole.
    if (result.status === 'done') current.compare.view = { disk: 0, selection: null, diff: true };
    else setState('error');
  } else if (data.type === 'zip') {
    makeFileLinks();
    current.urls = { ...current.urls, zip: { name: data.zip.name, url: objectUrl(data.zip.bytes, 'application/zip') } };
    current.result.reportLeftOut = data.reportLeftOut;
    current.zipped = true;
    doneOnceDrawn();
  } else if (data.type === 'end') {
    // A fresh worker waits for the next file.
    stopWorker();
    startWorker();
  }
  settle();
}

// A file is done once its zip is there and its map drawn whole; a
// comparison once its map is.
function doneOnceDrawn() {
  const drawing = shownView()?.drawing;
  const there = current.compare ? current.compare.view : current.zipped;
  if (there && (!drawing || drawing.complete) && state === 'working') setState('done');
}

function mapComplete() {
  const file = current;
  if (!file.mapDrawn) {
    file.mapDrawn = true;
    requestAnimationFrame(() => setTimeout(() => performance.measure('d88cut:chosen-to-map-complete', { start: chosenAt })));
  }
  doneOnceDrawn();
  // Not at once: the map may be drawn whole inside render().
  queueMicrotask(settle);
}

// Shows where the page stands, and takes a file chosen while it was busy.
function settle() {
  render();
  if (pending && state !== 'loading' && state !== 'working') pending();
}

// Whether the worker is busy: then what is asked for waits, the last of it.
function later(job) {
  if (state !== 'loading' && state !== 'working') return false;
  pending = job;
  return true;
}

function choose(file) {
  if (!file || later(() => choose(file))) return;
  pending = null;
  // A worker still busy with the last file is not waited for.
  if (workerState === 'busy') stopWorker();
  chosenAt = performance.now();
  dropCurrent();
  current = { name: file.name, file, result: null, urls: { files: [] }, objectUrls: [] };
  setState('working');
  render();
  // A test makes the worker fail at one stage (core, map or zip) of the
  // next file by setting this before choosing it; the page never does.
  const fault = window.d88cutTestFault;
  delete window.d88cutTestFault;
  send({ file, fault });
}

// Compares the file shown with another: the worker is given both.
function compareWith(other) {
  if (!other || !current?.result?.tables || later(() => compareWith(other))) return;
  // A worker still hashing the image shown (one with nothing to cut is
  // shown before) is waited for: its hashes are the image's.
  if (workerState === 'busy') {
    pending = () => compareWith(other);
    return;
  }
  pending = null;
  if (!current.compare) current.ownState = state;
  current.compare = { name: other.name, result: null, view: null };
  setState('working');
  render();
  const fault = window.d88cutTestFault;
  delete window.d88cutTestFault;
  send({ file: current.file, other, fault });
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
intake(drop, choose);
intake($('compare-drop'), compareWith);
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
