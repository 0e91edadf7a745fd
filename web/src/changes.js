// A disk made or changed: the writer's worker is asked, and what it made
// becomes the image shown, read again as a file opened; a refusal is shown
// in words and the image shown stays as it is. The image as opened is kept,
// so that going back to it is one click.
import { ModuleError } from './modules.js';
import { page } from './state.js';
import { WorkerError } from './workerClient.js';
import { writerClient } from './writer.js';

/** @typedef {import('../core/WriteApi').Change} Change */

const hooks = { open: null, reopen: null, render: null };

// open(file) shows a file as main.js does a file chosen, without taking it
// for the image as opened; reopen() shows the image as opened again;
// render() shows where the page stands.
export function wireChanges({ open, reopen, render }) {
  Object.assign(hooks, { open, reopen, render });
}

// Back to the image as opened, or the disk as made.
export const backToOpened = () => hooks.reopen();

// The name of a file without its extension, for the downloads' names.
export const baseName = (name) => name.replace(/\.[^.]*$/, '') || 'image';

// The bytes of the image shown, as the reading worker read them (the file
// itself may have changed since), and its name, for a change of disk 0.
export function shownImage() {
  const { current } = page;
  return { image: current.result.image, name: current.name };
}

// The refusal that stands for a writer that failed: its module not loaded
// (named), or its worker stopped. A fault of the page's own is not hidden.
function failure(error) {
  if (error instanceof ModuleError) return { failed: true, module: error.module };
  if (error instanceof WorkerError) return { failed: true };
  throw error;
}

// Shows a writer that failed before a change was asked of it.
export function showFailure(error) {
  page.refusal = failure(error);
  hooks.render();
}

// Makes one change at a time; one asked for while another runs is dropped.
/** @param {Change} change */
export async function applyChange(change) {
  if (page.changing) return;
  page.changing = true;
  // The image as opened is kept as the bytes read, to go back to whatever
  // becomes of its file.
  const { current } = page;
  if (!page.written && current?.result?.image) page.opened = new File([current.result.image], current.name);
  page.refusal = null;
  hooks.render();
  let result;
  try {
    result = await (await writerClient()).change(change);
  } catch (error) {
    result = { refusal: failure(error) };
  } finally {
    page.changing = false;
  }
  performance.mark('d88cut:change-core', { detail: result.coreTime ?? 0 });
  if (result.refusal) {
    page.refusal = result.refusal;
  } else {
    const file = new File([result.bytes], change.name, { type: 'application/octet-stream' });
    if (change.op === 'new') page.opened = file;
    page.written = { name: change.name, bytes: result.bytes, raw: result.raw, hfe: result.hfe };
    hooks.open(file);
  }
  page.answered += 1;
  hooks.render();
}
