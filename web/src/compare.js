// The comparison's own parts of the page: the summary of what differs and
// the difference map's legend. Every fact comes from d88diff --json's
// document or the core's difference maps as the worker took them; this
// module only words them.
import { element } from './sector.js';

const hex = (value) => `0x${value.toString(16).toUpperCase().padStart(2, '0')}`;

function headerValue(field, value) {
  if (field === 'name') return `"${value.text}"`;
  return field === 'size_field' ? String(value) : hex(value);
}

function cutText({ name, a, b, differing_bytes, first_offset }, tc) {
  const outcome = (side) => tc.outcome(tc.outcomes[side.outcome], side.bytes_read);
  const bytes = differing_bytes > 0 ? `; ${tc.bytesDiffer(differing_bytes, first_offset)}` : '';
  return `${name}: ${tc.sides(outcome(a), outcome(b))}${bytes}`;
}

function fileText(file, tc) {
  if (file.state !== 'data_differs') return tc.file(file.output_name, tc.states[file.state]);
  const sizes = file.size_a === file.size_b ? '' : `; ${tc.sizes(file.size_a, file.size_b)}`;
  return tc.file(file.output_name, tc.bytesDiffer(file.differing_bytes, file.first_offset) + sizes);
}

// The summary: whether the images differ at all, as d88diff's exit status
// says it; per disk the header fields that differ, the tracks only one
// image holds, the sectors by state and the files that differ; then the
// cuts that differ. Each line carries data-fact, what it tells.
export function renderSummary(box, { differs, disks, cuts, files }, t) {
  const tc = t.compare;
  const line = (fact, text, attributes = {}) => element('li', { 'data-fact': fact, ...attributes }, text);
  const parts = [
    element('h2', {}, tc.summary),
    element('p', { 'data-fact': 'verdict', 'data-exit': differs ? '1' : '0' }, differs ? tc.differ : tc.same),
  ];
  for (const disk of disks) {
    const lines = disk.header.map((f) =>
      line('header', `${tc.fields[f.field]}: ${tc.sides(headerValue(f.field, f.a), headerValue(f.field, f.b))}`, { 'data-field': f.field }));
    if (!disk.in_a || !disk.in_b) lines.push(line('disk', tc.diskOnlyIn(disk.in_a ? 'A' : 'B')));
    for (const fact of ['tracks_only_in_a', 'tracks_only_in_b']) {
      if (disk[fact].length) lines.push(line(fact, tc[fact](disk[fact].join(t.listSeparator))));
    }
    if (disk.counts) {
      const counts = Object.entries(disk.counts).map(([state, n]) => tc.count(n, tc.states[state]));
      lines.push(line('sectors', tc.sectors(counts.join(t.listSeparator))));
    }
    for (const file of files.filter((f) => f.disk === disk.index)) lines.push(line('file', fileText(file, tc), { 'data-name': file.output_name }));
    parts.push(element('div', { 'data-disk': disk.index }, [element('h3', {}, tc.disk(disk.index)), element('ul', {}, lines)]));
  }
  if (cuts.length) {
    parts.push(element('h3', {}, tc.cuts), element('ul', {}, cuts.map((cut) => line('cut', cutText(cut, tc), { 'data-name': cut.name }))));
  }
  box.replaceChildren(...parts);
}

// The states the difference map shows, each on its colour with its mark.
export function renderDiffLegend(list, model, t) {
  list.replaceChildren(...model.legend.states.map((code) => {
    const { mark, colour } = model.states.find((s) => s.code === code);
    return element('li', {}, [element('span', { class: 'mark', style: `background:${colour}` }, mark || '\u00a0'), t.compare.states[code]]);
  }));
}
