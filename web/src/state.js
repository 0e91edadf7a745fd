// Where the page stands, shared by its modules. The document's data-state
// tells tests and styles: loading, ready, working, done or error.
import { preferredLanguage } from './i18n.js';

/** @typedef {import('../core/CompareApi').CompareResult} CompareResult */
/** @typedef {import('../core/WebApi').ReadResult} ReadResult */
/** @typedef {import('../core/WebApi').Tables} Tables */
/** @typedef {import('../core/ReportApi').ZipAnswer} ZipAnswer */
/** @typedef {{ name: string, url: string }} Link */
// What the page holds of a file that failed, or of its comparison: with
// the module that could not be loaded, when that was why.
/** @typedef {{ status: 'failed' } | { status: 'module_failed', module: string }} Failure */
/** @typedef {Omit<Partial<ReadResult>, 'status'> & Failure} FailedRead */
/** @typedef {Omit<Partial<CompareResult>, 'status'> & Failure} FailedComparison */
// What the page adds to a file's result: its hashes, whether its report was
// left out of the zip, the report's module when it could not be loaded, and
// its map models as parsed.
/** @typedef {{ hashed?: Tables | null, reportLeftOut?: ZipAnswer['reportLeftOut'], reportFailed?: string, models?: object[] }} Taken */

/**
 * @typedef {object} Current
 * @property {string} name
 * @property {File} [file]
 * @property {((ReadResult | FailedRead) & Taken) | null} result
 * @property {{ files: Link[], zip?: Link, diskFiles?: { has: (path: string) => boolean, url: (path: string) => string }[] }} urls
 * @property {string[]} objectUrls
 * @property {object} [view]
 * @property {{ name: string, result: CompareResult | FailedComparison | null, view: object | null } | null} [compare]
 * @property {string} [ownState]  the state to go back to from the comparison
 * @property {boolean} [linksReady]
 * @property {boolean} [zipped]
 * @property {boolean} [mapDrawn]
 */

export const $ = (id) => document.getElementById(id);

export const page = {
  language: preferredLanguage(navigator.languages ?? [navigator.language]),
  state: 'loading',
  // The file last chosen: its name, the worker's result (the tables' rows,
  // the files, the maps and the image's bytes), the object URLs of its
  // files and zip, and what is shown of it: the disk, its map's cells, the
  // sector chosen and the cut picked; and the comparison with another image,
  // if one was chosen (compare: its name, the worker's result, its view).
  // Nothing of a file is kept once the next is chosen.
  /** @type {Current | null} */
  current: null,
  chosenAt: 0,
  // The image as opened, or made as a new disk: a File, kept while the page
  // changes it, to go back to.
  /** @type {File | null} */
  opened: null,
  // What the last change made: the image's name and bytes, and disk 0 as a
  // raw image and an HFE file, each made or refused (WriteApi.d.ts's
  // ChangeResult); null for an image as opened.
  written: null,
  refusal: null,  // the last change's refusal, until the next change or file
  changing: false,  // a change asked of the writer and not answered yet
  answered: 0,  // the changes answered, made or refused (#writing's data-answered)
  shown: {},  // what the page shows now: the file, disk and language of the map and tables
  linksShown: {},  // the same for the download links
};

export function setState(next) {
  page.state = next;
  document.body.dataset.state = next;
}

// The view shown: the comparison's once it is there, else the file's.
export const shownView = () => page.current?.compare?.view ?? page.current?.view;

// The map model of disk, of the file or of the comparison, parsed the first
// time it is shown.
/** @param {{ maps?: Uint8Array[], models?: object[] }} [result] */
export function modelOf(disk, result = page.current.result) {
  result.models ??= [];
  result.models[disk] ??= JSON.parse(new TextDecoder().decode(result.maps[disk]));
  return result.models[disk];
}

// A file is done once its zip is there (or the report's module that makes
// it could not be loaded) and its map drawn whole; a comparison once its
// map is.
export function doneOnceDrawn() {
  const { current } = page;
  const drawing = shownView()?.drawing;
  const there = current.compare ? current.compare.view : current.zipped || current.result?.reportFailed;
  if (there && (!drawing || drawing.complete) && page.state === 'working') setState('done');
}
