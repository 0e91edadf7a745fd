// The "New disk" choice: one option per format of d88new, as the core
// lists them; choosing one makes that disk and shows it as an image opened,
// named after its format.
import { applyChange } from './changes.js';
import { $ } from './state.js';

export function showFormats(formats) {
  const select = $('new-disk');
  if (select.options.length) return;
  select.replaceChildren(...formats.map((format) => new Option(format, format)));
  // No format chosen, so that choosing any one is a change.
  select.selectedIndex = -1;
  select.disabled = false;
}

export function wireNewDisk() {
  const select = $('new-disk');
  select.addEventListener('change', () => {
    const format = select.value;
    select.selectedIndex = -1;
    if (format) applyChange({ op: 'new', format, name: `${format}.d88` });
  });
}
