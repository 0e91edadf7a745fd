// The map of the disk shown, or of a comparison's differences, beside the
// details of the sector chosen on it: its drawing, a few rows at a time,
// its legend, the choice of a cell by pointer and keyboard, and the cut or
// file picked in the tables, marked on it.
import { renderDiffLegend } from './compare.js';
import { textsFor } from './i18n.js';
import { frameCell, indexCells, layers, mapParts, neighbour, sectorOf, stateCodes } from './map.js';
import { fileLinksOf } from './downloads.js';
import { fileDetails } from './fileDetails.js';
import { fileOutcome, swatch, unreadText } from './render.js';
import { clearSector, showComparison, showSector } from './sector.js';
import { nextPart } from './parts.js';
import { $, doneOnceDrawn, modelOf, page, shownView } from './state.js';

const mapBox = $('map-box');
const pane = $('sector');
const filePane = $('file-pane');

// The page's render() and settle(), given by wireMap.
let hooks = null;

// A kind of runs' labels and colours, as the tables show them.
export function runsOf(model, layer) {
  return model[layers[layer].runs].map(({ label, colour }) => ({ label, colour: model.palette[colour] }));
}

// Whether the map can be coloured by that layer: a cut written, or a file
// system, whose areas it shows even before a file is put in.
export function hasRuns(model, layer) {
  return layer === 'cuts' ? model.cuts.some((cut) => cut.outcome !== 'not_written') : model.file_system !== null;
}

// A disk with a file system opens on its files, a new one too; the fixed
// cuts read places that are likely not this disk's files.
export function defaultLayer(model) {
  return model && hasRuns(model, 'files') ? 'files' : 'cuts';
}

// The map of the disk shown, in the page's language, its cells indexed for
// the selection, the keyboard and the run picked. Its rows come in parts,
// the first at once and each further one a frame later (see mapParts); once
// all are in, the sector chosen before is chosen again and the map is
// complete.
export function drawMap(t) {
  const view = shownView();
  const { current } = page;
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
  const { head, middle, count, part, tail } = mapParts(model, index.cells, words, view.diff ? 'diff' : view.layer);
  const drawing = { complete: false };
  Object.assign(view, { model, index, drawing, byElement: new Map(), tabStop: null, lit: [] });
  const first = count > 0 ? part(0) : { cellsHtml: '', marksHtml: '', cells: [], defs: '' };
  mapBox.innerHTML = head + first.cellsHtml + middle + first.marksHtml + tail;
  const svg = mapBox.firstElementChild;
  svg.querySelector('defs').innerHTML = first.defs;
  const groups = { cells: svg.querySelector('g.cells'), marks: svg.querySelector('g.marks') };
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
  // Each further part in a frame of its own, before the tables' parts.
  const afterPaint = (run) => nextPart(run, { first: true });
  const more = () => {
    if (shownView() !== view || view.drawing !== drawing) return;
    if (next < count) {
      const { cellsHtml, marksHtml, cells, defs } = part(next++);
      const range = document.createRange();
      range.selectNodeContents(svg);
      const fragment = range.createContextualFragment(cellsHtml);
      if (defs) svg.querySelector('defs').append(range.createContextualFragment(defs));
      const elements = fragment.querySelectorAll('rect[data-track]');
      groups.cells.append(fragment);
      attach({ cells }, elements);
      groups.marks.append(range.createContextualFragment(marksHtml));
      afterPaint(more);
      return;
    }
    drawing.complete = true;
    // For tests: the map is drawn whole.
    svg.setAttribute('data-complete', '');
    const selected = view.selection && index.grid.get(view.selection.row)?.get(view.selection.column);
    if (selected?.element && view.tabStop !== selected.element) frame(selected, false);
    mapComplete();
  };
  if (count > 1) afterPaint(more);
  else more();
}

// The time from the file chosen to the map drawn whole is measured once, when
// the frame that drew it is done.
function mapComplete() {
  const file = page.current;
  if (!file.mapDrawn) {
    file.mapDrawn = true;
    requestAnimationFrame(() => setTimeout(() => performance.measure('d88cut:chosen-to-map-complete', { start: page.chosenAt })));
  }
  doneOnceDrawn();
  // Not at once: the map may be drawn whole inside render().
  queueMicrotask(hooks.settle);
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
  const t = textsFor(page.language);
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
    image: page.current.result.image,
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

// Scrolls the map's box, and it alone, so that a cell is in view: in the
// next frame, whose own layout its measures then use, rather than in a
// layout of their own while a click is handled.
function revealSoon(cell) {
  requestAnimationFrame(() => {
    if (cell.element?.isConnected) reveal(cell);
  });
}

function reveal(cell) {
  const box = mapBox.getBoundingClientRect();
  const at = cell.element.getBoundingClientRect();
  if (at.top < box.top || at.bottom > box.bottom) mapBox.scrollTop += at.top - box.top - box.height / 3;
  if (at.left < box.left || at.right > box.right) mapBox.scrollLeft += at.left - box.left - box.width / 3;
}

// The kind of run a table row picks: a cut, or a file.
const layerOf = { cut: 'cuts', file: 'files' };

// Picks a cut or a file, or drops the pick when it is picked already: its
// cells, and only those, carry data-picked, the others are dimmed, and its
// first unread sector, if the map has a cell for it, is chosen. The map is
// coloured by the runs of its kind.
function pick(kind, name, started) {
  choosePick(kind, name);
  showPickedFile();
  if (started !== undefined) {
    requestAnimationFrame(() => setTimeout(() => performance.measure('d88cut:pick-to-pane', { start: started })));
  }
}

let detailsShown = null;  // what the details shown are of: the file, its disk, the language, its link

// Shows the details of the file picked above the sector chosen, or takes
// them away when no file is picked; made again only when what they show
// changes.
export function showPickedFile() {
  const view = page.current?.view;
  const file = view?.pick?.kind === 'file' && view.model
    ? page.current.result.tables.disks[view.disk].file_system?.files.find((f) => f.output_name === view.pick.name)
    : null;
  const linked = file ? Boolean(fileLinksOf(view.disk)?.has(file.output_name)) : false;
  const shown = file ? [page.current, view.disk, file, page.language, linked] : null;
  if (shown && detailsShown?.every((part, i) => part === shown[i])) return;
  detailsShown = shown;
  filePane.replaceChildren();
  if (!file) return;
  const t = textsFor(page.language);
  filePane.append(fileDetails(file, {
    model: view.model, index: view.index, linked, unreadText: (s) => unreadText(s, t),
    reasonText: t.fileReasons[file.reason] ?? file.reason, fileOutcome: fileOutcome(file, t),
  }, t));
}

function choosePick(kind, name) {
  const { view } = page.current;
  view.pick = view.pick?.kind === kind && view.pick.name === name ? null : { kind, name };
  if (view.pick && view.layer !== layerOf[kind]) {
    view.layer = layerOf[kind];
    hooks.render();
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
    if (cell.element) revealSoon(cell);
    return;
  }
  const [first] = view.lit;
  if (first) revealSoon(first);
  // A first unread sector the map has no cell for, on an absent track: in words.
  const rows = kind === 'cut' ? page.current.result.tables.cuts : page.current.result.tables.disks[view.disk].file_system?.files;
  const firstUnread = rows?.find((row) => (row.name ?? row.output_name) === name)?.first_unread;
  if (firstUnread) {
    const t = textsFor(page.language);
    unselect();
    clearSector(pane, t, `${name}: ${unreadText(firstUnread, t)}`);
  }
}

// A copy of a cell to draw over the veil: its place and fill, and nothing
// that makes it a cell of the map.
function litCopy(element) {
  const copy = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
  for (const name of ['x', 'y', 'class', 'fill']) {
    const value = element.getAttribute(name);
    if (value !== null) copy.setAttribute(name, value);
  }
  return copy;
}

// Marks the cells of the run picked, of the cells given or all that are
// drawn, and the row picked in the tables. A marked cell carries
// data-picked and has a copy drawn over the veil that dims the others (see
// mapParts): only the cells marked before and now are touched.
export function markPicked(cells) {
  const view = page.current?.view;
  const svg = mapBox.firstElementChild;
  if (!view?.index || page.current.compare?.view || !svg) return;
  const runs = view.pick ? layers[layerOf[view.pick.kind]].runs : null;
  const run = runs ? view.model[runs].findIndex((r) => r.name === view.pick.name) : -1;
  const lit = svg.querySelector('g.lit');
  if (!cells) {
    for (const cell of view.lit) cell.element.removeAttribute('data-picked');
    view.lit = [];
    lit.replaceChildren();
  }
  if (run >= 0) {
    const copies = [];
    for (const cell of cells ?? view.index.cells) {
      if (!cell.element || !cell[runs].includes(run)) continue;
      cell.element.setAttribute('data-picked', '');
      view.lit.push(cell);
      copies.push(litCopy(cell.element));
    }
    lit.append(...copies);
  }
  const veil = svg.querySelector('.dim');
  const shown = run >= 0 ? 'inline' : 'none';
  if (veil.getAttribute('display') !== shown) veil.setAttribute('display', shown);
  if (cells) return;
  // Only the row picked before and the one picked now change.
  for (const row of document.querySelectorAll('tr[data-picked]')) {
    row.classList.remove('picked');
    row.removeAttribute('data-picked');
  }
  if (!view.pick) return;
  const table = view.pick.kind === 'cut' ? $('cuts') : $('fs-files');
  const row = [...table.rows].find((r) => r.dataset.name === view.pick.name);
  row?.classList.add('picked');
  row?.toggleAttribute('data-picked', Boolean(row));
}

function rowPicked(event) {
  const row = event.target.closest?.('tr[data-role]');
  if (!row || event.target.closest('a') || !page.current?.view) return;
  if (event.type === 'keydown') {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
  }
  pick(row.dataset.role, row.dataset.name, event.timeStamp);
}

// Takes the page's render() and settle(), and listens to the map, the
// tables' rows and Escape, which drops the pick.
export function wireMap(given) {
  hooks = given;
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
  for (const type of ['click', 'keydown']) {
    $('cuts').addEventListener(type, rowPicked);
    $('fs-files').addEventListener(type, rowPicked);
  }
  document.addEventListener('keydown', (event) => {
    const view = page.current?.view;
    if (event.key === 'Escape' && view?.pick && !page.current.compare?.view) pick(view.pick.kind, view.pick.name);
  });
}
