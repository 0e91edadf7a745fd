// The current file's downloads: an object URL for each of its cuts, for
// each file of a disk's file system and for the zip. Each object URL costs a
// round trip to the browser, so they are made once the map is painted, and
// all are revoked with the file.
import { $, page } from './state.js';
import { renderDownloads } from './render.js';

/** @typedef {import('../core/WebApi').ZipAnswer} ZipAnswer */

function objectUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  page.current.objectUrls.push(url);
  return url;
}

// The links of the current file's cuts.
export function makeFileLinks() {
  const { current } = page;
  current.linksReady = true;
  if (current.urls.files.length || !current.result?.files.length) return;
  const files = current.result.files.map(({ name, bytes }) => ({
    name,
    url: objectUrl(bytes, 'application/octet-stream'),
  }));
  current.urls = { ...current.urls, files };
}

// The links of a disk's file-system files, by output name, made the first
// time the disk's file table is shown with links; null until the cuts' are
// made, and for a disk without files.
export function fileLinksOf(disk) {
  const { current } = page;
  if (!current.linksReady) return null;
  const fs = current.result.diskFiles?.[disk];
  if (!fs) return null;
  current.urls.diskFiles ??= [];
  current.urls.diskFiles[disk] ??= new Map(fs.files.map(({ path, bytes }) => [path, objectUrl(bytes, 'application/octet-stream')]));
  return current.urls.diskFiles[disk];
}

// The zip's link, with the cuts' if they are not there yet.
/** @param {ZipAnswer['zip']} zip */
export function addZip(zip) {
  makeFileLinks();
  const { current } = page;
  current.urls = { ...current.urls, zip: { name: zip.name, url: objectUrl(zip.bytes, 'application/zip') } };
}

// The links, made again only when they or the language change, so that a
// link stays the same element while it is there.
export function renderLinks(t) {
  const urls = page.current?.urls;
  if (page.linksShown.urls === urls && page.linksShown.language === page.language) return;
  page.linksShown = { urls, language: page.language };
  if (urls?.files.length || urls?.zip) renderDownloads($('downloads'), urls, t);
  else $('downloads').replaceChildren();
}

export function revokeLinks() {
  for (const url of page.current?.objectUrls ?? []) URL.revokeObjectURL(url);
  page.linksShown = {};
}
