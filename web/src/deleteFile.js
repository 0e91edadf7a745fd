// A delete button on each row of disk 0's file table, deleting the file as
// d88rm IMAGE PATH does once the user confirms it. The rows are drawn in
// parts (render.js), so each row gets its button as it comes in.
import { applyChange, shownImage } from './changes.js';
import { textsFor } from './i18n.js';
import { element } from './sector.js';
import { $, page } from './state.js';

function addButtons(rows) {
  if (page.current?.view?.disk !== 0) return;
  const t = textsFor(page.language).write;
  for (const row of rows) {
    if (row.querySelector('[data-role=delete]')) continue;
    const path = row.dataset.name;
    // Its word is its label, which the style shows: the row's text stays
    // the file's.
    const button = element('button', { type: 'button', class: 'delete', 'data-role': 'delete', 'data-name': path, 'aria-label': t.delete });
    button.addEventListener('click', async (event) => {
      // The row is not picked by the click that deletes it.
      event.stopPropagation();
      if (page.changing || !window.confirm(t.confirmDelete(path))) return;
      const { image, name } = shownImage();
      applyChange({ op: 'remove', image, name, path });
    });
    row.lastElementChild.append(button);
  }
}

// The file rows among the nodes a mutation added, or within them.
const rowsIn = (node) =>
  node.nodeType !== Node.ELEMENT_NODE ? [] : node.matches('tr[data-role=file]') ? [node] : [...node.querySelectorAll('tr[data-role=file]')];

export function wireDeleteFile() {
  // Only the rows each part adds are looked at, so that a long table costs
  // one look a row.
  new MutationObserver((records) => addButtons(records.flatMap((record) => [...record.addedNodes].flatMap(rowsIn))))
    .observe($('fs-files'), { childList: true, subtree: true });
}
