// Files put into disk 0 of the image shown, chosen on the put zone's input
// or dropped on it or on the file table, in the order given, each dated by
// its lastModified in the browser's local time. Where disk 0's file system
// records types (N88-BASIC, Hu-BASIC), each file's type is asked first,
// preset as d88put gives it, and on Hu-BASIC its load and execution
// addresses; on the others the files go in at once.
import { applyChange, showFailure, shownImage } from './changes.js';
import { textsFor } from './i18n.js';
import { intake } from './intake.js';
import { element } from './sector.js';
import { $, page } from './state.js';
import { writerClient } from './writer.js';

// The local time's fields of a moment, as the page's clock gives them.
export function localParts(ms) {
  const at = new Date(ms);
  return {
    year: at.getFullYear(), month: at.getMonth() + 1, day: at.getDate(),
    hour: at.getHours(), minute: at.getMinutes(), second: at.getSeconds(),
  };
}

// The files waiting for their types: { files, fileSystem, types }, or null.
let asking = null;

// Puts files in, each with its fields (type, load, exec: null where not
// asked), read before the form goes.
async function put(files, fields = () => ({ type: null, load: null, exec: null })) {
  const change = files.map((file) => ({ file, date: localParts(file.lastModified), ...fields(file) }));
  asking = null;
  renderPutForm();
  const { image, name } = shownImage();
  return applyChange({ op: 'put', image, name, files: change });
}

async function take(fileList) {
  const files = [...fileList];
  if (!files.length || !page.current?.result?.tables || page.changing) return;
  const { image } = shownImage();
  let defaults;
  try {
    defaults = await (await writerClient()).putDefaults(image, files.map((file) => file.name));
  } catch (error) {
    return showFailure(error);
  }
  const { fileSystem, types } = defaults;
  if (!types.length) return put(files);
  asking = { files, fileSystem, types };
  renderPutForm();
}

const field = (role, name) => document.querySelector(`[data-role=${role}][data-name="${CSS.escape(name)}"]`);

function confirm() {
  const { files, fileSystem } = asking;
  const text = (role, file) => (fileSystem === 'hu_basic' ? field(role, file.name).value.trim() || null : null);
  return put(files, (file) => ({ type: field('put-type', file.name).value, load: text('put-load', file), exec: text('put-exec', file) }));
}

// The form of the files waiting: a row per file with its type and, on
// Hu-BASIC, its addresses; a button puts them in, another drops them.
export function renderPutForm() {
  const form = $('put-form');
  if (!asking || page.current?.result?.tables == null) {
    asking = null;
    form.replaceChildren();
    form.hidden = true;
    return;
  }
  if (form.dataset.language === page.language && form.childElementCount) return;
  const t = textsFor(page.language).write;
  const hu = asking.fileSystem === 'hu_basic';
  const rows = asking.files.map((file, i) => {
    const type = element('select', { 'data-role': 'put-type', 'data-name': file.name, 'aria-label': t.type },
      ['bas', 'asc', 'bin'].map((code) => new Option(t.types[code], code, false, code === asking.types[i])));
    const address = (role, label) => element('input', { type: 'text', 'data-role': role, 'data-name': file.name, 'aria-label': label, placeholder: '0x0000', size: '8' });
    return element('tr', {}, [
      element('td', {}, file.name),
      element('td', {}, type),
      ...(hu ? [element('td', {}, address('put-load', t.load)), element('td', {}, address('put-exec', t.exec))] : []),
    ]);
  });
  const header = element('tr', {}, [t.file, t.type, ...(hu ? [t.load, t.exec] : [])].map((label) => element('th', { scope: 'col' }, label)));
  const go = element('button', { type: 'button', 'data-role': 'put-confirm' }, t.confirm);
  const drop = element('button', { type: 'button' }, t.cancel);
  go.addEventListener('click', confirm);
  drop.addEventListener('click', () => {
    asking = null;
    renderPutForm();
  });
  form.replaceChildren(element('h3', {}, t.asking(asking.files.length)), element('table', {}, [header, ...rows]), go, drop);
  form.dataset.language = page.language;
  form.hidden = false;
}

export function wirePutFiles() {
  intake($('put-drop'), take, [$('put-drop'), $('fs-block')]);
}
