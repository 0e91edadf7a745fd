// The details of the file picked in the file table, shown in the pane
// above the sector chosen: its names, type, size, attributes, Hu-BASIC
// addresses, date, its chain of clusters (from the report), the sectors the
// map model gives it and, when it is short, where and why it stopped, with
// its download. Every value is the core's.
import { sectorField } from './map.js';
import { fileLink } from './render.js';
import { element } from './sector.js';

// Addresses as d88info writes them: 0x and four upper-case hex digits.
export const hex4 = (value) => `0x${value.toString(16).toUpperCase().padStart(4, '0')}`;

// The entry's date to the minute, as d88info writes it: a space between day
// and time.
export const dateShown = (date) => date.replace('T', ' ').slice(0, 16);

// Numbers as runs of consecutive ones, in the order given: "12–15, 40".
export function runsText(numbers, separator) {
  const runs = [];
  for (const n of numbers) {
    const last = runs.at(-1);
    if (last && n === last[1] + 1) last[1] = n;
    else runs.push([n, n]);
  }
  return runs.map(([from, to]) => (from === to ? String(from) : `${from}–${to}`)).join(separator);
}

// The sectors of run on the map, track by track in the map's order, each
// track with its side and its sectors' R in order.
function sectorsOf(model, index, run) {
  const sideOf = new Map(model.rows.map((row) => [row.track, row.head]));
  const byTrack = new Map();
  for (const cell of index.cells) {
    for (const entry of cell.sectors) {
      if (!entry[sectorField.files]?.includes(run)) continue;
      if (!byTrack.has(cell.row)) byTrack.set(cell.row, { side: sideOf.get(cell.row), rs: [] });
      byTrack.get(cell.row).rs.push(entry[sectorField.r]);
    }
  }
  for (const { rs } of byTrack.values()) rs.sort((a, b) => a - b);
  return byTrack;
}

// Where a short file stopped: at its first unread sector, or at the end of
// the last cluster of its chain that was its own (or before any), and why.
function stoppedText(file, { unreadText, reasonText }, td) {
  if (file.first_unread) return unreadText(file.first_unread);
  return td.stoppedAt(file.bytes_read, file.clusters.at(-1) ?? null, reasonText);
}

/**
 * @param {import('../core/WebApi').FileRow} file
 * @param {{ model: object, index: object, linked: boolean, unreadText: (s: object) => string, reasonText: string, fileOutcome: string }} where
 */
export function fileDetails(file, where, t) {
  const { model, index, linked, fileOutcome } = where;
  const td = t.details;
  const run = model.files.findIndex((r) => r.name === file.output_name);
  const byTrack = run >= 0 ? sectorsOf(model, index, run) : new Map();
  const count = [...byTrack.values()].reduce((sum, { rs }) => sum + rs.length, 0);
  const flags = ['read_only', 'hidden', 'system'].filter((flag) => file[flag]).map((flag) => td.flags[flag]);
  const rows = [
    [td.stored, file.stored],
    [td.output, file.output_name],
    [td.type, t.fileTypes[file.type] ?? file.type],
    [td.size, td.bytes(file.length, file.size)],
    [td.attributes, `0x${file.attributes.toString(16).toUpperCase().padStart(2, '0')}` + (flags.length ? ` (${flags.join(t.listSeparator)})` : '')],
  ];
  if (file.load_address !== null && file.load_address !== undefined) {
    rows.push([td.load, hex4(file.load_address)], [td.exec, hex4(file.exec_address)]);
  }
  if (file.date) rows.push([td.date, dateShown(file.date)]);
  rows.push([td.outcome, fileOutcome]);
  if (file.outcome === 'short') rows.push([td.stopped, stoppedText(file, where, td)]);
  rows.push([td.clusters, file.clusters.length ? runsText(file.clusters, t.listSeparator) : td.noClusters]);
  rows.push([td.sectors, td.sectorCount(count)]);
  const list = element('dl');
  for (const [term, value] of rows) list.append(element('dt', {}, term), element('dd', {}, String(value)));
  const tracks = element('ul', { class: 'file-sectors' },
    [...byTrack].map(([track, { side, rs }]) => element('li', {}, td.onTrack(track, side, runsText(rs, t.listSeparator)))));
  const base = file.output_name.slice(file.output_name.lastIndexOf('/') + 1);
  const link = linked ? fileLink(file.output_name, base, td.download(base)) : element('p', { class: 'hint' }, td.linkComing);
  return element('section', { 'data-role': 'file-details', 'data-name': file.output_name, class: 'file-details' },
    [element('h2', {}, td.heading(file.output_name)), list, link, tracks]);
}
