// The details pane: the facts the core gave a sector of the map, and its
// bytes as they stand in the image, as a hex dump.

// A byte as the dump's text column shows it: printable ASCII as it is, the
// half-width katakana of 0xA1 to 0xDF as U+FF61 to U+FF9F, a dot for the rest.
function shown(byte) {
  if (byte >= 0x20 && byte <= 0x7e) return String.fromCharCode(byte);
  if (byte >= 0xa1 && byte <= 0xdf) return String.fromCharCode(0xff61 + byte - 0xa1);
  return '.';
}

const hex = (value, digits = 2) => value.toString(16).toUpperCase().padStart(digits, '0');

// 16 bytes a line: the offset in the sector, the bytes in hex separated by
// spaces, then the bytes as text.
export function hexDump(bytes) {
  const lines = [];
  const digits = bytes.length > 0x10000 ? 6 : 4;
  for (let at = 0; at < bytes.length; at += 16) {
    const line = bytes.subarray(at, at + 16);
    let codes = '';
    let text = '';
    for (let i = 0; i < line.length; i++) {
      codes += (i ? ' ' : '') + hex(line[i]);
      text += shown(line[i]);
    }
    lines.push(`${hex(at, digits)}  ${codes.padEnd(47)}  ${text}`);
  }
  return lines.join('\n');
}

export function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  node.append(...[].concat(children));
  return node;
}

function facts(list, rows) {
  list.replaceChildren(...rows.flatMap(([term, value]) => [element('dt', {}, term), element('dd', {}, String(value))]));
}

// Shows no sector: a hint, or the words given.
export function clearSector(pane, t, words = t.sector.hint) {
  delete pane.dataset.offset;
  delete pane.dataset.size;
  pane.replaceChildren(element('p', { class: 'hint' }, words));
}

// The shared column's cell holds several sectors: one button each, by its
// number.
function choices(numbers, choice, onChoose, ts) {
  if (numbers.length < 2) return [];
  const buttons = numbers.map((r, i) => {
    const button = element('button', { type: 'button', 'aria-pressed': String(i === choice) }, `${r}`);
    button.addEventListener('click', () => onChoose(i));
    return button;
  });
  return [element('p', { class: 'choices' }, [ts.sectorsHere(numbers.length), ' ', ...buttons])];
}

// Shows one cell: a missing sector, or one of its sectors (choice, its place
// among them) with its facts and bytes. names(list) words the cuts that read
// it, fileNames(list) the files that occupy it and areaName(code) its area
// (both null without a file system); image is the whole image file's bytes.
export function showSector(pane, { track, r, sectors, choice, names, fileNames, areaName, states, image, onChoose }, t) {
  const ts = t.sector;
  if (sectors.length === 0) {
    delete pane.dataset.offset;
    delete pane.dataset.size;
    pane.replaceChildren(element('h2', {}, ts.missingHeading(track, r)), element('p', {}, ts.missing(track, r)));
    return;
  }
  const s = sectors[choice];
  pane.dataset.offset = String(s.dataOffset);
  pane.dataset.size = String(s.dataSize);
  const children = [element('h2', {}, ts.heading(track, s)), ...choices(sectors.map((other) => other.r), choice, onChoose, ts)];
  const list = element('dl');
  const stateWords = states(s.states);
  facts(list, [
    [ts.track, ts.trackValue(track)],
    [ts.chrn, `${s.c} / ${s.h} / ${s.r} / ${s.n}`],
    [ts.place, s.index],
    [ts.count, s.count],
    [ts.density, `0x${hex(s.density)}`],
    [ts.deleted, `0x${hex(s.deleted)}`],
    [ts.status, `0x${hex(s.status)}`],
    [ts.dataSize, ts.bytes(s.dataSize)],
    [ts.present, ts.bytes(s.present)],
    [ts.offset, `${s.dataOffset.toLocaleString(t.locale)} (0x${hex(s.dataOffset, 1)})`],
    [ts.cuts, names(s.cuts) || ts.none],
    // On a disk with a file system: the files that occupy it, and its area.
    ...(fileNames ? [[ts.files, fileNames(s.files) || ts.none], [ts.area, areaName(s.area) || ts.none]] : []),
    [ts.state, stateWords.length ? stateWords.join(t.listSeparator) : ts.ok],
  ]);
  children.push(list);
  const bytes = new Uint8Array(image, s.dataOffset, s.present);
  if (s.present < s.dataSize) children.push(element('p', { class: 'note' }, ts.bytesShown(s.present, s.dataSize)));
  children.push(element('pre', { class: 'dump', 'aria-label': ts.dump }, hexDump(bytes)));
  pane.replaceChildren(...children);
}

// The fields of a sector's header in the difference map's model, by name.
const diffField = { c: 0, h: 1, r: 2, n: 3, density: 4, deleted: 5, status: 6 };
const flag = (field) => field === 'density' || field === 'deleted' || field === 'status';

// Shows one cell of the difference map: of its sectors (choice, its place
// among them) the ID in each image, its state, the header fields that
// differ and the bytes. states(mask) words a state mask.
export function showComparison(pane, { track, sectors, choice, states, onChoose }, t) {
  const tc = t.compare;
  const [mask, a, b, fields, data] = sectors[choice];
  const shown = a ?? b;
  const id = (side) => (side ? side.slice(0, 4).join(' / ') : tc.pane.none);
  const value = (field, side) => (flag(field) ? `0x${hex(side[diffField[field]])}` : side[diffField[field]]);
  const changes = fields.map((field) => `${tc.fields[field]}: ${tc.sides(value(field, a), value(field, b))}`);
  const list = element('dl');
  facts(list, [
    [tc.pane.idA, id(a)],
    [tc.pane.idB, id(b)],
    [tc.pane.state, states(mask).join(t.listSeparator)],
    [tc.pane.fields, changes.join(t.listSeparator) || tc.pane.none],
    [tc.pane.bytes, data ? tc.bytesDiffer(...data) : tc.pane.none],
  ]);
  delete pane.dataset.offset;
  delete pane.dataset.size;
  pane.replaceChildren(element('h2', {}, t.sector.heading(track, { r: shown[diffField.r] })),
    ...choices(sectors.map(([, x, y]) => (x ?? y)[diffField.r]), choice, onChoose, t.sector), list);
}
