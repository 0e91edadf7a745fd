// Draws a disk's map from the core's map model (report/MapJson.h) as one
// <svg>, in the page's language, coloured by one of its two kinds of runs
// (the cuts, or the files of the disk's file system), and keeps track of its
// cells for the selection, the keyboard and the run picked. The difference
// map of a comparison (report/DiffMapJson.h), of the same shape, is drawn
// the same way, each cell filled by its state. What a cell holds, its
// states, areas, colours, runs and labels all come from the model; this
// module only places them and words them.

// Sizes in pixels.
const cellWidth = 24;
const cellHeight = 16;
const labelWidth = 78;  // "T163 C81 H1" left of each row
const top = 18;  // the column labels
const noteWidth = 180;  // the runs that start in a row, right of it
const stripeLimit = 4;

// The fields of a sector in the model, by name.
export const sectorField = {
  index: 0, c: 1, h: 2, r: 3, n: 4, count: 5, density: 6, deleted: 7, status: 8,
  dataSize: 9, dataOffset: 10, present: 11, states: 12, cuts: 13, files: 14, area: 15,
};

export function sectorOf(entry) {
  const f = sectorField;
  return {
    index: entry[f.index], c: entry[f.c], h: entry[f.h], r: entry[f.r], n: entry[f.n], count: entry[f.count],
    density: entry[f.density], deleted: entry[f.deleted], status: entry[f.status], dataSize: entry[f.dataSize],
    dataOffset: entry[f.dataOffset], present: entry[f.present], states: entry[f.states], cuts: entry[f.cuts],
    files: entry[f.files], area: entry[f.area],
  };
}

// The two kinds of runs a map can be coloured by, each with where the model
// keeps its runs, a cell's and a row's.
export const layers = {
  cuts: { runs: 'cuts', outlines: 'outlines', starting: 'starting', unread: 'unread' },
  files: { runs: 'files', outlines: 'file_outlines', starting: 'file_starting', unread: 'file_unread' },
  // The difference map has no runs.
  diff: {},
};

// The areas of a file system drawn as such: its own structures, and what
// belongs to no file without being free.
const systemAreas = new Set(['boot', 'fat', 'directory', 'id', 'reserved']);

const escape = (text) => String(text).replace(/[&<>"]/g, (ch) => `&${{ '&': 'amp', '<': 'lt', '>': 'gt', '"': 'quot' }[ch]};`);

// The codes of the states a mask holds, in the model's order.
export function stateCodes(model, mask) {
  return model.states.filter((_, i) => mask & (1 << i)).map((state) => state.code);
}

function keyText([r, repeat]) {
  return repeat > 0 ? `${r}+${repeat}` : String(r);
}

// A model's cells in drawing order, each {row, column, states, cuts, files,
// sectors} with row the track, and a grid of them by track and column.
export function indexCells(model) {
  const cells = [];
  const grid = new Map();
  for (const row of model.rows) {
    if (!row.cells) continue;
    const line = new Map();
    for (const c of row.cells) {
      // A difference map's cell, [column, state mask, sectors], has no runs.
      const [column, states, cuts, sectors, files] = c.length === 3 ? [c[0], c[1], [], c[2], []] : c;
      const cell = { row: row.track, column, states, cuts, files, sectors, at: cells.length };
      cells.push(cell);
      line.set(column, cell);
    }
    grid.set(row.track, line);
  }
  return { cells, grid };
}

// The area a cell's sectors are in, when they agree on one the map draws.
function areaOf(cell) {
  const areas = new Set(cell.sectors.map((s) => s[sectorField.area]));
  const [area] = areas;
  return areas.size === 1 && (systemAreas.has(area) || area === 'unowned') ? area : null;
}

// The rows of each part of the map: whole rows, as many as make about
// partElements elements, each cell one, each run's outline one (the label's
// span), each first unread sector two, and each row a few of its own (its
// label, its marks, its outlines' path and labels' text, its notes). A frame
// that takes in a part lays out and paints about that many new elements,
// whatever the disk.
const partElements = 600;

function partsOf(model, layer) {
  const kind = layers[layer];
  const parts = [];
  let rows = [];
  let size = 0;
  const unread = new Map();
  for (const [, track] of model[kind.unread] ?? []) unread.set(track, (unread.get(track) ?? 0) + 1);
  for (const row of model.rows) {
    const weight = 5 + (row.cells?.length ?? 0) + (row[kind.outlines]?.length ?? 0) + 2 * (unread.get(row.track) ?? 0);
    if (rows.length > 0 && size + weight > partElements) {
      parts.push(rows);
      rows = [];
      size = 0;
    }
    rows.push(row);
    size += weight;
  }
  if (rows.length > 0) parts.push(rows);
  return parts;
}

// The SVG text of the map, coloured by the runs of layer (cuts or files),
// in parts of whole rows: head (the root's opening tag, its style, the
// column labels and the opening of the cells' group), count parts, each made
// by part(i) as {cellsHtml, marksHtml, cells, defs}: the cell elements of
// some rows, their other elements (labels, marks, outlines, notes), the
// cells drawn in them, in order, so that the nth cell element of a part is
// its cells[n], and the gradients its striped cells need that no earlier
// part made; middle (the end of the cells' group, the veil that dims them
// while a run is picked, the group of copies of the picked cells drawn over
// it, and the opening of the group of the other elements); and tail (its
// end, the selection frame and the end). cells is indexCells(model).cells.
// The page puts the first part in with the head, middle and tail, and each
// further part's two texts in their groups once the last is painted, so that
// the rows in view are drawn first and no frame lays out thousands of
// cells. A pick dims the map by showing the veil and copying its few cells
// over it: no cell's own style changes, so no frame restyles thousands.
export function mapParts(model, cells, t, layer = 'cuts') {
  const kind = layers[layer];
  const runs = kind.runs && model[kind.runs];
  const columns = model.columns.length;
  const gridRight = labelWidth + columns * cellWidth;
  const width = gridRight + noteWidth;
  const height = top + model.rows.length * cellHeight + 4;
  const x = (column) => labelWidth + column * cellWidth;
  const y = (track) => top + track * cellHeight;
  const stripes = new Map();  // "0-2": the colours of a gradient striped with colours 0 and 2
  const fillOf = (cell) => {
    if (!runs) {
      const state = 31 - Math.clz32(cell.states);
      return ` class="c d${state}" data-state="${model.states[state].code}"`;
    }
    const held = cell[kind.runs];
    if (held.length === 0) {
      const area = layer === 'files' ? areaOf(cell) : null;
      return area === null ? ' class="c s"' : area === 'unowned' ? ' class="c w"' : ' class="c y"';
    }
    if (held.length === 1) return ` class="c k${runs[held[0]].colour}"`;
    const colours = held.slice(0, stripeLimit).map((run) => runs[run].colour);
    const key = colours.join('-');
    if (!stripes.has(key)) stripes.set(key, colours);
    return ` class="c" fill="url(#g${key})"`;
  };
  const marksOf = new Map(model.states.map((state, i) => [1 << i, state.mark]));
  const cellsOf = new Map();  // track: its cells, in drawing order
  for (const cell of cells) (cellsOf.get(cell.row) ?? cellsOf.set(cell.row, []).get(cell.row)).push(cell);
  const unreadOf = new Map();  // track: its unread marks
  for (const mark of model[kind.unread] ?? []) (unreadOf.get(mark[1]) ?? unreadOf.set(mark[1], []).get(mark[1])).push(mark);

  // One row's elements: its cells into cellsOut; into out its label (or,
  // for a row that is a state, its bar), its cells' marks, its runs'
  // outlines and labels, the names of the runs that start in it, and the
  // first unread sectors in it, all drawn over the cells.
  const rowHtml = (row, cellsOut, out) => {
    const top = y(row.track);
    const base = top + cellHeight - 5;
    out.push(`<text x="${labelWidth - 4}" y="${base}" class="e">${escape(t.map.row(row))}</text>`);
    if (!row.cells) {
      // A row whose kind is a state (a track only one image holds) is filled as that state.
      const state = model.states.findIndex((s) => s.code === row.kind);
      out.push(`<rect x="${labelWidth}" y="${top}" width="${gridRight - labelWidth - 1}" height="${cellHeight - 1}" ` +
        `class="${state < 0 ? 'a' : `d${state}`}" data-kind="${row.kind}" data-row="${row.track}">` +
        `<title>${escape(t.map[row.kind](row.track, row.sectors))}</title></rect>`);
    }
    const rowCells = cellsOf.get(row.track) ?? [];
    // The marks of each cell's first two states, at its right: one text
    // element a row, each character placed on its own, since a map may have
    // thousands of marks and every element costs the page's layout.
    const marks = [];
    for (const cell of rowCells) {
      const first = cell.sectors[0];
      const place = runs && first ? ` data-r="${first[sectorField.r]}" data-index="${first[sectorField.index]}"` :
        ` data-r="${model.columns[cell.column].keys[0][0]}"`;
      const fill = first || !runs ? fillOf(cell) : ' class="c x"';
      // The cells' size is the style's: thousands of attributes fewer to parse.
      cellsOut.push(`<rect x="${x(cell.column)}" y="${top}"${fill} data-track="${cell.row}"${place} tabindex="-1"/>`);
      const text = [];
      for (let bit = 1; bit <= cell.states && text.length < 2; bit <<= 1) if (cell.states & bit) text.push(...marksOf.get(bit));
      const right = x(cell.column) + cellWidth - 2;
      text.slice(0, 2).forEach((ch, i, all) => marks.push([right - (all.length - i) * 5, ch]));
    }
    if (marks.length) {
      out.push(`<text x="${marks.map(([at]) => at).join(' ')}" y="${base}" class="k">` +
        `${escape(marks.map(([, ch]) => ch).join(''))}</text>`);
    }
    if (!row.cells) return;
    if (row.order_differs) out.push(`<text x="${gridRight + 6}" y="${base}">${escape(t.map.orderDiffers)}</text>`);
    // A row's outlines are one path and their labels one text: a disk of
    // thousands of files has an outline and a label for each, and every
    // element costs a frame its style, layout and paint.
    const labels = new Map();  // column: the labels of the spans starting there
    const frames = [];
    for (const [run, firstColumn, lastColumn] of row[kind.outlines] ?? []) {
      frames.push(`M${x(firstColumn)} ${top}h${(lastColumn - firstColumn + 1) * cellWidth - 1}v${cellHeight - 1}` +
        `H${x(firstColumn)}z`);
      labels.set(firstColumn, [...(labels.get(firstColumn) ?? []), runs[run].label]);
    }
    if (frames.length) out.push(`<path d="${frames.join('')}" class="o"/>`);
    if (labels.size) {
      const spans = [...labels].map(([column, names]) => `<tspan x="${x(column) + 2}">${escape(names.join(','))}</tspan>`);
      out.push(`<text y="${base}" class="b">${spans.join('')}</text>`);
    }
    if (row[kind.starting]?.length) {
      const names = row[kind.starting].map((run) => `${runs[run].label} ${runs[run].name}`).join('  ');
      out.push(`<text x="${gridRight + 6}" y="${base}">${escape(names)}</text>`);
    }
    for (const [run, , column] of unreadOf.get(row.track) ?? []) {
      out.push(`<rect x="${x(column)}" y="${top}" width="${cellWidth - 1}" height="${cellHeight - 1}" class="u">` +
        `<title>${escape(t.map.unreadOf(runs[run].name))}</title></rect>` +
        `<text x="${x(column) + cellWidth / 2}" y="${base}" class="m u">!</text>`);
    }
  };
  const gradientOf = (key, colours) => {
    const stops = colours.flatMap((colour, i) => {
      const hex = model.palette[colour];
      return [`<stop offset="${(i / colours.length) * 100}%" stop-color="${hex}"/>`,
        `<stop offset="${((i + 1) / colours.length) * 100}%" stop-color="${hex}"/>`];
    });
    return `<linearGradient id="g${key}" x1="0" y1="0" x2="0" y2="1">${stops.join('')}</linearGradient>`;
  };
  const made = new Set();  // the gradients made so far
  const parts = partsOf(model, layer);
  const part = (i) => {
    const cellsOut = [];
    const out = [];
    const rows = parts[i];
    for (const row of rows) rowHtml(row, cellsOut, out);
    const defs = [...stripes].filter(([key]) => !made.has(key)).map(([key, colours]) => {
      made.add(key);
      return gradientOf(key, colours);
    });
    return { cellsHtml: cellsOut.join(''), marksHtml: out.join(''), cells: rows.flatMap((row) => cellsOf.get(row.track) ?? []), defs: defs.join('') };
  };

  const labelsHtml = model.columns.map((column, i) => {
    const label = column.shared
      ? `…<title>${escape(t.map.shared(column.keys.map(keyText).join(', ')))}</title>`
      : keyText(column.keys[0]);
    return `<text x="${x(i) + cellWidth / 2}" y="${top - 5}" class="m">${label}</text>`;
  });
  const style = [
    'text{font-size:9px;fill:#000;pointer-events:none}',
    '.m{text-anchor:middle}.e{text-anchor:end}.b{font-weight:bold;paint-order:stroke;stroke:#fff;stroke-width:2px}',
    '.k{font-size:8px}',
    `.c{width:${cellWidth - 1}px;height:${cellHeight - 1}px;stroke:#fff;cursor:pointer}.s{fill:#ddd}`,
    '.x{fill:#fff;stroke:#666;stroke-dasharray:2 2}.y{fill:#8a8a8a}.w{fill:#f3e3e3}',
    '.a{fill:#f4f4f4;stroke:#bbb;stroke-dasharray:4 2}',
    '.o{fill:none;stroke:#000;stroke-width:1.5;pointer-events:none}',
    `.u{fill:none;stroke:${model.unread_colour};stroke-width:3;pointer-events:none}text.u{fill:#000;stroke:none}`,
    '.selected{fill:none;stroke:#000;stroke-width:3;pointer-events:none}',
    // White at three quarters over a cell shows it as a quarter of its colour.
    '.dim{fill:#fff;fill-opacity:.75}.dim,.lit{pointer-events:none}',
    ...(model.palette ?? []).map((colour, i) => `.k${i}{fill:${colour}}`),
    ...model.states.map((state, i) => (state.colour ? `.d${i}{fill:${state.colour}}` : '')),
  ];
  const head = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" ` +
    `font-family="sans-serif" role="grid" aria-label="${escape(t.map.title(model.disk, model.listed_tracks))}">` +
    `<style>${style.join('')}</style><defs></defs>${labelsHtml.join('')}<g class="cells">`;
  const middle = `</g><rect class="dim" x="${labelWidth}" y="${top}" width="${columns * cellWidth}" ` +
    `height="${model.rows.length * cellHeight}" display="none"/><g class="lit"></g><g class="marks">`;
  return { head, middle, count: parts.length, part, tail: '</g><rect class="selected" width="0" height="0"/></svg>' };
}

// The selection frame over a cell.
export function frameCell(svg, cell) {
  const frame = svg.querySelector('.selected');
  if (!cell) {
    frame.setAttribute('width', 0);
    frame.setAttribute('height', 0);
    return;
  }
  frame.setAttribute('x', labelWidth + cell.column * cellWidth - 1);
  frame.setAttribute('y', top + cell.row * cellHeight - 1);
  frame.setAttribute('width', cellWidth + 1);
  frame.setAttribute('height', cellHeight + 1);
}

// The cell an arrow key leads to from cell, or null: along its row to the
// next column that has a cell, or along its column to the next track that
// has one.
export function neighbour(grid, cell, key) {
  const line = grid.get(cell.row);
  if (key === 'ArrowLeft' || key === 'ArrowRight') {
    const step = key === 'ArrowLeft' ? -1 : 1;
    const columns = [...line.keys()].sort((a, b) => a - b);
    return line.get(columns[columns.indexOf(cell.column) + step]) ?? null;
  }
  if (key === 'ArrowUp' || key === 'ArrowDown') {
    const tracks = [...grid.keys()];
    const step = key === 'ArrowUp' ? -1 : 1;
    for (let i = tracks.indexOf(cell.row) + step; i >= 0 && i < tracks.length; i += step) {
      const found = grid.get(tracks[i]).get(cell.column);
      if (found) return found;
    }
    return null;
  }
  if (key === 'Home' || key === 'End') {
    const columns = [...line.keys()].sort((a, b) => a - b);
    return line.get(key === 'Home' ? columns[0] : columns.at(-1));
  }
  return null;
}
