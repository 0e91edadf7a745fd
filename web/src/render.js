// Turns the core's report into the page's tables and links. Every value shown
// comes from the report as the core wrote it.

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  for (const child of [].concat(children)) node.append(child);
  return node;
}

function headerRow(labels) {
  return element('tr', {}, labels.map((label) => element('th', { scope: 'col' }, label)));
}

function cell(value, numeric = false) {
  return element('td', numeric ? { class: 'number' } : {}, String(value));
}

export function renderDisks(table, image, t) {
  table.replaceChildren(
    headerRow(t.diskHeader),
    ...image.disks.map((disk) =>
      element('tr', {}, [
        cell(disk.index, true),
        cell(disk.name),
        cell(disk.offset, true),
        cell(disk.size, true),
        cell(disk.media_type),
        cell(disk.tracks.length, true),
      ]),
    ),
  );
}

function outcomeText(cut, t) {
  return cut.outcome === 'short' ? t.short(cut.bytes_read) : t[cut.outcome];
}

export function renderCuts(table, image, t) {
  table.replaceChildren(
    headerRow(t.cutHeader),
    ...image.cuts.map((cut) =>
      element('tr', { class: cut.outcome }, [
        cell(cut.name),
        cell(cut.length, true),
        cell(outcomeText(cut, t)),
        cell(cut.first_unread ? t.unread(cut.first_unread) : ''),
      ]),
    ),
  );
}

// One link per file and one for the zip, each downloading under its name.
export function renderDownloads(container, urls, t) {
  container.replaceChildren(
    ...urls.files.map(({ name, url }) => element('a', { href: url, download: name }, name)),
    element('a', { href: urls.zip.url, download: urls.zip.name, class: 'zip' }, t.allFiles),
  );
}
