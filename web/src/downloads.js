// The current file's downloads: an object URL for each of its cuts, for
// each file of a disk's file system and for the zip. Each object URL costs a
// round trip to the browser, so they are made once the map is painted, and
// all are revoked with the file.
import { $, page } from './state.js';
import { renderDownloads } from './render.js';

/** @typedef {import('../core/ReportApi').ZipAnswer} ZipAnswer */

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

// The links of a disk's file-system files: has(path) tells whether the file
// is there to link, url(path) makes its object URL the first time it is
// asked for. A disk may hold thousands of files, and each URL costs the
// browser about a millisecond, so a file's is made only when its link is
// pointed at, focused or followed (see wireFileLinks). null until the cuts'
// links are made, and for a disk without files.
export function fileLinksOf(disk) {
  const { current } = page;
  if (!current.linksReady) return null;
  const fs = current.result.diskFiles?.[disk];
  if (!fs) return null;
  current.urls.diskFiles ??= [];
  if (!current.urls.diskFiles[disk]) {
    const bytesOf = new Map(fs.files.map(({ path, bytes }) => [path, bytes]));
    const urls = new Map();
    current.urls.diskFiles[disk] = {
      has: (path) => bytesOf.has(path),
      url(path) {
        if (!urls.has(path)) urls.set(path, objectUrl(bytesOf.get(path), 'application/octet-stream'));
        return urls.get(path);
      },
    };
  }
  return current.urls.diskFiles[disk];
}

// Gives a file's link (a[data-file-link], its path, on the disk shown) its
// object URL before the browser follows it: on the pointer coming down on
// it, on its focus, and in the click itself, which the browser follows only
// after its listeners ran.
export function wireFileLinks() {
  const give = (event) => {
    const link = event.target.closest?.('a[data-file-link]');
    const view = page.current?.view;
    if (!link || link.dataset.linked || !view) return;
    const links = fileLinksOf(view.disk);
    if (!links?.has(link.dataset.fileLink)) return;
    link.href = links.url(link.dataset.fileLink);
    link.dataset.linked = '';
  };
  for (const type of ['pointerdown', 'focusin', 'contextmenu', 'click']) document.addEventListener(type, give, true);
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
