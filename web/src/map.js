// Draws a disk's map from the core's map model (report/MapJson.h) as one
// <svg>, in the page's language, and keeps track of its cells for the
// selection, the keyboard and the cut picked. What a cell holds, its states,
// colours, cuts, runs and labels all come from the model; this module only
// places them and words them.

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
  dataSize: 9, dataOffset: 10, present: 11, states: 12, cuts: 13,
};

export function sectorOf(entry) {
  const f = sectorField;
  return {
    index: entry[f.index], c: entry[f.c], h: entry[f.h], r: entry[f.r], n: entry[f.n], count: entry[f.count],
    density: entry[f.density], deleted: entry[f.deleted], status: entry[f.status], dataSize: entry[f.dataSize],
    dataOffset: entry[f.dataOffset], present: entry[f.present], states: entry[f.states], cuts: entry[f.cuts],
  };
}

const escape = (text) => String(text).replace(/[&<>"]/g, (ch) => `&${{ '&': 'amp', '<': 'lt', '>': 'gt', '"': 'quot' }[ch]};`);

// The codes of the states a mask holds, in the model's order.
export function stateCodes(model, mask) {
  return model.states.filter((_, i) => mask & (1 << i)).map((state) => state.code);
}

function keyText([r, repeat]) {
  return repeat > 0 ? `${r}+${repeat}` : String(r);
}

// A model's cells in drawing order, each {row, column, states, cuts, sectors}
// with row the track, and a grid of them by track and column.
export function indexCells(model) {
  const cells = [];
  const grid = new Map();
  for (const row of model.rows) {
    if (row.kind !== 'present') continue;
    const line = new Map();
    for (const [column, states, cuts, sectors] of row.cells) {
      const cell = { row: row.track, column, states, cuts, sectors, at: cells.length };
      cells.push(cell);
      line.set(column, cell);
    }
    grid.set(row.track, line);
  }
  return { cells, grid };
}

// The SVG text of the map. cells is indexCells(model).cells; each cell is
// drawn in that order, so that the nth cell element is cells[n].
export function mapSvg(model, cells, t) {
  const columns = model.columns.length;
  const gridRight = labelWidth + columns * cellWidth;
  const width = gridRight + noteWidth;
  const height = top + model.rows.length * cellHeight + 4;
  const x = (column) => labelWidth + column * cellWidth;
  const y = (track) => top + track * cellHeight;
  const out = [];
  const stripes = new Map();  // "0-2": the id of a gradient striped with colours 0 and 2
  const fillOf = (cuts) => {
    if (cuts.length === 0) return ' class="c s"';
    if (cuts.length === 1) return ` class="c k${model.cuts[cuts[0]].colour}"`;
    const colours = cuts.slice(0, stripeLimit).map((cut) => model.cuts[cut].colour);
    const key = colours.join('-');
    if (!stripes.has(key)) stripes.set(key, colours);
    return ` class="c" fill="url(#g${key})"`;
  };

  for (let i = 0; i < columns; i++) {
    const column = model.columns[i];
    const label = column.shared
      ? `…<title>${escape(t.map.shared(column.keys.map(keyText).join(', ')))}</title>`
      : keyText(column.keys[0]);
    out.push(`<text x="${x(i) + cellWidth / 2}" y="${top - 5}" class="m">${label}</text>`);
  }
  for (const row of model.rows) {
    out.push(`<text x="${labelWidth - 4}" y="${y(row.track) + cellHeight - 5}" class="e">${escape(t.map.row(row))}</text>`);
    if (row.kind !== 'present') {
      out.push(`<rect x="${labelWidth}" y="${y(row.track)}" width="${gridRight - labelWidth - 1}" height="${cellHeight - 1}" ` +
        `class="a"><title>${escape(t.map[row.kind](row.track))}</title></rect>`);
    }
  }
  for (const cell of cells) {
    const cx = x(cell.column);
    const cy = y(cell.row);
    const first = cell.sectors[0];
    const place = first ? ` data-r="${first[sectorField.r]}" data-index="${first[sectorField.index]}"` :
      ` data-r="${model.columns[cell.column].keys[0][0]}"`;
    const fill = first ? fillOf(cell.cuts) : ' class="c x"';
    out.push(`<rect x="${cx}" y="${cy}" width="${cellWidth - 1}" height="${cellHeight - 1}"${fill} ` +
      `data-track="${cell.row}"${place} tabindex="-1"/>`);
  }
  // The marks of each cell's first two states, at its right: one text
  // element a row, each character placed on its own, since a map may have
  // thousands of marks and every element costs the page's layout.
  const marks = new Map();  // track: [[x, character], ...]
  for (const cell of cells) {
    const text = [...stateCodes(model, cell.states).slice(0, 2).map((code) => model.states.find((s) => s.code === code).mark).join('')];
    if (!text.length) continue;
    const line = marks.get(cell.row) ?? marks.set(cell.row, []).get(cell.row);
    const right = x(cell.column) + cellWidth - 2;
    text.forEach((ch, i) => line.push([right - (text.length - i) * 5, ch]));
  }
  for (const [track, line] of marks) {
    out.push(`<text x="${line.map(([at]) => at).join(' ')}" y="${y(track) + cellHeight - 5}" class="k">` +
      `${escape(line.map(([, ch]) => ch).join(''))}</text>`);
  }
  // Each run's span in a row is outlined, and named by its label at its
  // first cell; the runs that start in a row are named in full at its right.
  for (const row of model.rows) {
    if (row.kind !== 'present') continue;
    const labels = new Map();  // column: the labels of the spans starting there
    for (const [cut, firstColumn, lastColumn] of row.outlines) {
      out.push(`<rect x="${x(firstColumn)}" y="${y(row.track)}" width="${(lastColumn - firstColumn + 1) * cellWidth - 1}" ` +
        `height="${cellHeight - 1}" class="o"/>`);
      labels.set(firstColumn, [...(labels.get(firstColumn) ?? []), model.cuts[cut].label]);
    }
    for (const [column, names] of labels) {
      out.push(`<text x="${x(column) + 2}" y="${y(row.track) + cellHeight - 5}" class="b">${names.join(',')}</text>`);
    }
    if (row.starting.length) {
      const names = row.starting.map((cut) => `${model.cuts[cut].label} ${model.cuts[cut].name}`).join('  ');
      out.push(`<text x="${gridRight + 6}" y="${y(row.track) + cellHeight - 5}">${escape(names)}</text>`);
    }
  }
  for (const [cut, track, column] of model.unread) {
    out.push(`<rect x="${x(column)}" y="${y(track)}" width="${cellWidth - 1}" height="${cellHeight - 1}" class="u">` +
      `<title>${escape(t.map.unreadOf(model.cuts[cut].name))}</title></rect>` +
      `<text x="${x(column) + cellWidth / 2}" y="${y(track) + cellHeight - 5}" class="m u">!</text>`);
  }
  out.push('<rect class="selected" width="0" height="0"/>');

  const style = [
    'text{font-size:9px;fill:#000;pointer-events:none}',
    '.m{text-anchor:middle}.e{text-anchor:end}.b{font-weight:bold;paint-order:stroke;stroke:#fff;stroke-width:2px}',
    '.k{font-size:8px}',
    '.c{stroke:#fff;cursor:pointer}.s{fill:#ddd}.x{fill:#fff;stroke:#666;stroke-dasharray:2 2}',
    '.a{fill:#f4f4f4;stroke:#bbb;stroke-dasharray:4 2}',
    '.o{fill:none;stroke:#000;stroke-width:1.5;pointer-events:none}',
    `.u{fill:none;stroke:${model.unread_colour};stroke-width:3;pointer-events:none}text.u{fill:#000;stroke:none}`,
    '.selected{fill:none;stroke:#000;stroke-width:3;pointer-events:none}',
    ...model.palette.map((colour, i) => `.k${i}{fill:${colour}}`),
  ];
  const gradients = [...stripes].map(([key, colours]) => {
    const stops = colours.flatMap((colour, i) => {
      const from = (i / colours.length) * 100;
      const to = ((i + 1) / colours.length) * 100;
      const hex = model.palette[colour];
      return [`<stop offset="${from}%" stop-color="${hex}"/>`, `<stop offset="${to}%" stop-color="${hex}"/>`];
    });
    return `<linearGradient id="g${key}" x1="0" y1="0" x2="0" y2="1">${stops.join('')}</linearGradient>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" ` +
    `font-family="sans-serif" role="grid" aria-label="${escape(t.map.title(model.disk, model.listed_tracks))}">` +
    `<style>${style.join('')}</style><defs>${gradients.join('')}</defs>${out.join('')}</svg>`;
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
