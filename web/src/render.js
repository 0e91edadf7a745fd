// Turns the rows the worker took from the core's report into the page's
// tables and links. Every value shown comes from the report as the core
// wrote it.
import { nextPart } from './parts.js';

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  for (const child of [].concat(children)) node.append(child);
  return node;
}

function headerRow(labels) {
  return element('tr', {}, labels.map((label) => element('th', { scope: 'col' }, label)));
}

// A long table is drawn in parts: the first rows at once, each further part
// in a frame of its own (see parts.js), so that no task of the page's holds
// it long.
// A table made again stops the drawing of its last rows. done, if given,
// runs with each part's rows once they are in. A table of more than
// longRows is laid out as rows of a fixed grid (class long, see style.css),
// whose rows out of view the browser skips: a table's own layout takes
// every row again for each part added.
const partRows = 50;
const longRows = 300;
const drawings = new WeakMap();

function fillInParts(table, header, count, makeRow, done) {
  const drawing = {};
  drawings.set(table, drawing);
  table.classList.toggle('long', count > longRows);
  const part = (from) => {
    const rows = [];
    for (let i = from; i < Math.min(count, from + partRows); i++) rows.push(makeRow(i));
    return rows;
  };
  // A long table's parts each in a row group of their own, which the
  // browser lays out as one box while it is out of view.
  const long = count > longRows;
  const group = (rows) => (long ? [element('tbody', {}, rows)] : rows);
  const first = part(0);
  table.replaceChildren(long ? element('thead', {}, header) : header, ...group(first));
  done?.(first);
  const more = (from) => {
    if (from >= count) return;
    nextPart(() => {
      if (drawings.get(table) !== drawing) return;
      const rows = part(from);
      table.append(...group(rows));
      done?.(rows);
      more(from + partRows);
    });
  };
  more(partRows);
}

function cell(value, numeric = false) {
  return element('td', numeric ? { class: 'number' } : {}, String(value));
}

const targets = ['raw', 'hfe', 'drive'];

// What the disk fits, in the page's words for the core's codes.
export function fitsText(media, t) {
  const g = media.geometry;
  const shape = g ? `, ${g.cylinders} × ${g.heads} × ${g.sectors_per_track} × ${g.sector_size}` : '';
  const words = targets.map((target) => {
    const fit = media[target];
    if (fit.fits) return t.fits.yes(t.fits.targets[target]);
    const reason = t.fits.reasons[fit.detail ?? fit.reason] ?? fit.reason;
    return t.fits.no(t.fits.targets[target], fit.track === null ? reason : t.fits.onTrack(reason, fit.track));
  });
  return `${t.fits.classes[media.class]}${shape}: ${words.join('; ')}`;
}

// The same in a cell; each target's code (fits, or the reason) stays on the
// cell for tests.
function fitsCell(media, t) {
  const codes = Object.fromEntries(targets.map((target) => [`data-${target}`, media[target].reason ?? 'fits']));
  return element('td', codes, fitsText(media, t));
}

export function renderDisks(table, disks, t) {
  table.replaceChildren(
    headerRow(t.diskHeader),
    ...disks.map((disk) =>
      element('tr', {}, [
        cell(disk.index, true),
        cell(disk.name),
        cell(disk.offset, true),
        cell(disk.size_field, true),
        cell(`0x${disk.media_type.toString(16).padStart(2, '0').toUpperCase()}`),
        cell(disk.present_tracks, true),
        fitsCell(disk.media, t),
      ]),
    ),
  );
}

function outcomeText(cut, t) {
  return cut.outcome === 'short' ? t.short(cut.bytes_read) : t[cut.outcome];
}

export function unreadText(sector, t) {
  const reason = t.reasons[sector.reason];
  return `${t.unread(sector)} (${reason ? reason(sector) : sector.reason})`;
}

// A run's label on its colour, as the map shows it.
export function swatch(label, colour) {
  return element('span', { class: 'swatch', style: `background:${colour}` }, label);
}

// The cut table: a row per cut with its map label, each row picked by a
// click or Enter (see main.js). runs gives each cut's label and colour.
export function renderCuts(table, cuts, t, runs) {
  table.replaceChildren(
    headerRow(t.cutHeader),
    ...cuts.map((cut, i) =>
      element('tr', { class: cut.outcome, 'data-role': 'cut', 'data-name': cut.name, 'data-outcome': cut.outcome, tabindex: '0' }, [
        element('td', {}, runs[i] ? swatch(runs[i].label, runs[i].colour) : ''),
        cell(cut.name),
        cell(cut.length, true),
        cell(outcomeText(cut, t)),
        // The reason's code as the core gave it, beside its text.
        element('td', cut.first_unread ? { 'data-reason': cut.first_unread.reason } : {},
          cut.first_unread ? unreadText(cut.first_unread, t) : ''),
      ]),
    ),
  );
}

// One link per file, each downloading under its name, and one for the zip
// once it is there.
export function renderDownloads(container, urls, t) {
  const links = urls.files.map(({ name, url }) => element('a', { href: url, download: name }, name));
  if (urls.zip) links.push(element('a', { href: urls.zip.url, download: urls.zip.name, class: 'zip' }, t.allFiles));
  container.replaceChildren(...links);
}

// The link of a file of the disk shown, which gets its object URL only when
// it is used (see wireFileLinks in downloads.js).
export function fileLink(path, name, text) {
  return element('a', { href: '#', download: name, 'data-file-link': path }, text);
}

// A file's outcome: whole, or short with the bytes read and why.
export function fileOutcome(file, t) {
  if (file.outcome === 'whole') return t.whole;
  const why = file.reason === 'sector_unreadable' && file.first_unread
    ? unreadText(file.first_unread, t)
    : t.fileReasons[file.reason] ?? file.reason;
  return t.fileShort(file.bytes_read, why);
}

// The file table of a disk's file system: a row per file with its map
// label, the name as stored, the output name, its size, type and outcome,
// and its link once there is one (links: see fileLinksOf). Rows are
// picked as the cut table's are.
export function renderFiles(table, fs, t, runs, links, done) {
  const base = (path) => path.slice(path.lastIndexOf('/') + 1);
  fillInParts(table, headerRow(t.fileHeader), fs.files.length, (i) => {
    const file = fs.files[i];
    const linked = links?.has(file.output_name);
    return element('tr', { class: file.outcome, 'data-role': 'file', 'data-name': file.output_name, tabindex: '0' }, [
      element('td', {}, runs[i] ? swatch(runs[i].label, runs[i].colour) : ''),
      element('td', { class: 'stored' }, file.stored),
      cell(file.output_name),
      cell(file.length, true),
      cell(t.fileTypes[file.type] ?? file.type),
      cell(fileOutcome(file, t)),
      element('td', {}, linked ? fileLink(file.output_name, base(file.output_name), t.download) : ''),
    ]);
  }, done);
}

// The hash table: the image, every disk (its bytes, then its sectors alone),
// the cuts written and the files of the disk shown, each row with the size,
// CRC32, MD5 and SHA-1 the core computed. A disk's content digest is a
// SHA-1 alone. data-of names the row for tests: image, disk:N, content:N,
// cut:NAME or file:N:PATH.
export function renderHashes(table, tables, disk, t) {
  const row = (of, label, hashes) =>
    element('tr', { 'data-of': of }, [
      cell(label),
      cell(hashes.size ?? '', true),
      element('td', { class: 'hash' }, hashes.crc32 ?? ''),
      element('td', { class: 'hash' }, hashes.md5 ?? ''),
      element('td', { class: 'hash' }, hashes.sha1),
    ]);
  const rows = [['image', t.hashOf.image, tables.hashes]];
  for (const d of tables.disks) {
    rows.push([`disk:${d.index}`, t.hashOf.disk(d.index), d.hashes], [`content:${d.index}`, t.hashOf.content(d.index), { sha1: d.content_sha1 }]);
  }
  if (disk === 0) {
    for (const cut of tables.cuts) if (cut.hashes) rows.push([`cut:${cut.name}`, t.hashOf.cut(cut.name), cut.hashes]);
  }
  // A short file has no hashes, as a cut not written has none.
  for (const file of tables.disks[disk]?.file_system?.files ?? []) {
    if (file.hashes) rows.push([`file:${disk}:${file.output_name}`, t.hashOf.file(file.output_name), file.hashes]);
  }
  fillInParts(table, headerRow(t.hashHeader), rows.length, (i) => row(...rows[i]));
}
