// What the page tests share: each test file's browser and images, the
// failures a test makes the worker answer, and the readers of what the page
// shows and gives out, held against the native programs.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { unzipSync } from 'fflate';
import { after, before } from 'node:test';
import { downloads, launch, serve } from './browser.mjs';
import { makeImages, nativeCut, nativeFiles, nativeJson, siteDir, workDir } from './native.mjs';
import { languages, textsFor } from '../src/i18n.js';

// The test file's images, the built site served, and a browser whose
// profile and downloads lie in the file's own folder of workDir, dir; and
// download, which takes a link's download (see browser.mjs). Set by setUp
// before the file's tests.
export let dir;
export let images;
export let server;
export let browser;
export let download;

// Makes them afresh for the test file's tests, area naming its folder.
export function setUp(area) {
  before(async () => {
    dir = join(workDir, area);
    rmSync(dir, { recursive: true, force: true });
    images = makeImages();
    server = await serve(siteDir);
    browser = await launch(dir);
    download = await downloads(browser, join(dir, 'downloads'));
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });
}

// Makes the worker fail the page's next request of method (start, read,
// hash, zip or compare): on its way the request is renamed to a method the
// worker does not have, which the worker answers on its one error path.
// The page itself has no way to ask for a failure. window.failing.ended
// tells once the page has ended the worker made to fail.
export function failNext(page, method) {
  return page.evaluate((name) => {
    if (!window.failing) {
      window.failing = {};
      const { postMessage, terminate } = Worker.prototype;
      Worker.prototype.postMessage = function (message, ...rest) {
        if (message?.method !== window.failing.method) return postMessage.call(this, message, ...rest);
        Object.assign(window.failing, { method: null, worker: this });
        return postMessage.call(this, { ...message, method: `${message.method}, made to fail` }, ...rest);
      };
      Worker.prototype.terminate = function () {
        if (this === window.failing.worker) window.failing.ended = true;
        return terminate.call(this);
      };
    }
    Object.assign(window.failing, { method: name, worker: null, ended: false });
  }, method);
}

// The page's links: the files, then the zip.
export async function links(page) {
  const anchors = await page.$$('#downloads a[download]');
  const names = await Promise.all(anchors.map((a) => a.evaluate((node) => node.download)));
  const zipAt = names.findIndex((name) => name.endsWith('.zip'));
  assert.ok(zipAt >= 0, `a zip link among ${names}`);
  return {
    files: anchors.filter((_, i) => i !== zipAt),
    names: names.filter((_, i) => i !== zipAt),
    zip: anchors[zipAt],
  };
}

// The files the page gives out against those d88cut writes, by name. A file
// of a file system that is short (files: the report's, by output name) the
// page gives as its bytes read, which d88cut follows with zeros up to its
// length.
export function assertSameFiles(actual, expected, where, files = []) {
  assert.deepEqual([...actual.keys()], [...expected.keys()], `${where}: file names in d88cut's order`);
  const short = new Map(files.filter((f) => f.bytes_read < f.length).map((f) => [f.output_name, f]));
  for (const [name, bytes] of expected) {
    const given = Buffer.from(actual.get(name));
    const file = short.get(name);
    if (!file) {
      assert.ok(given.equals(bytes), `${where}: ${name} differs from d88cut's`);
      continue;
    }
    assert.equal(bytes.length, file.length, `${where}: ${name}: d88cut writes its length`);
    assert.ok(given.equals(bytes.subarray(0, file.bytes_read)), `${where}: ${name} is not d88cut's bytes read`);
    assert.ok(bytes.subarray(file.bytes_read).every((b) => b === 0), `${where}: ${name}: d88cut's rest is not zero`);
  }
}

// The comment of every entry of a zip, by name, from its central directory.
export function zipComments(zip) {
  const bytes = Buffer.from(zip);
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0, 'the zip has its end record');
  const comments = new Map();
  let at = bytes.readUInt32LE(end + 16);
  for (let i = 0; i < bytes.readUInt16LE(end + 10); ++i) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'a central directory entry');
    const [name, extra, comment] = [28, 30, 32].map((field) => bytes.readUInt16LE(at + field));
    const nameEnd = at + 46 + name;
    comments.set(bytes.toString('utf8', at + 46, nameEnd), bytes.toString('utf8', nameEnd + extra, nameEnd + extra + comment));
    at = nameEnd + extra + comment;
  }
  return comments;
}

// What the zip entry of a short file says, in every language of the page.
export const shortEntryComment = (read, length) =>
  languages.map((language) => textsFor(language).zipShort(read, length)).join('\n');

// What the page's JSON and d88info --json must agree on: everything but the
// image's name, which is a path for one and a file name for the other. The
// hashes too: the page's come from its own hashing libraries.
function comparable(document) {
  const { name, path, ...image } = document.images[0];
  return { format_version: document.format_version, version: document.version, image };
}

// The cut table's rows: name, outcome and the code of the first unread
// sector's reason, as the page shows them and as a report gives them.
export function cutRows(page) {
  return page.$$eval('#cuts tr[data-role=cut]', (trs) =>
    trs.map((tr) => [tr.dataset.name, tr.dataset.outcome, tr.querySelector('td[data-reason]')?.dataset.reason ?? null]),
  );
}

export function reportRows(document) {
  return document.images[0].cuts.map((cut) => [cut.name, cut.outcome, cut.first_unread?.reason ?? null]);
}

// The hash table's rows as the page shows them: what each is of, then size,
// CRC32, MD5 and SHA-1.
export function hashRows(page) {
  return page.$$eval('#hashes tr[data-of]', (trs) => trs.map((tr) => [tr.dataset.of, ...[...tr.cells].slice(1).map((td) => td.textContent)]));
}

// The rows d88info's hashes make, with the disk shown: the image, every disk
// and its content, disk 0's cuts written, the whole files of the disk shown.
export function nativeHashRows(document, shown) {
  const [image] = document.images;
  const row = (of, h) => [of, String(h.size ?? ''), h.crc32 ?? '', h.md5 ?? '', h.sha1];
  const rows = [row('image', image.hashes)];
  for (const disk of image.disks) rows.push(row(`disk:${disk.index}`, disk.hashes), row(`content:${disk.index}`, { sha1: disk.content_sha1 }));
  if (shown === 0) for (const cut of image.cuts) if (cut.hashes) rows.push(row(`cut:${cut.name}`, cut.hashes));
  for (const file of image.disks[shown].file_system?.files ?? []) if (file.hashes) rows.push(row(`file:${shown}:${file.output_name}`, file.hashes));
  return rows;
}

export const statusText = (page) => page.$eval('#status', (node) => node.textContent);

// The files of the page's modules fetched after it loaded (lateRequests,
// from openPage) are those of the modules named, each fetched once, and
// nothing else was fetched.
export function assertFetchedOnce(lateRequests, modules) {
  const names = lateRequests.map((url) => new URL(url).pathname.replace(/^\//, '')).sort();
  assert.deepEqual(names, modules.flatMap((name) => [`${name}.js`, `${name}.wasm`]).sort(), 'the modules fetched after the page loaded');
}

// Where the zip holds a disk's files: disk 0's below files/, another's
// below files-diskN/.
const filesFolder = (disk) => (disk === 0 ? 'files' : `files-disk${disk}`);

// The file table's rows: the output names, and each row's link.
async function fileRows(page) {
  const rows = await page.$$('#fs-files [data-role=file]');
  return Promise.all(rows.map(async (row) => ({ name: await row.evaluate((tr) => tr.dataset.name), link: await row.$('a[download]') })));
}

// Everything the page gives out for image: each cut on its link and each
// file of every disk's file system on its row's link as d88cut (--files
// --disk N) writes them, all of them in the zip with the JSON report as
// d88info --json writes it; the cut table and the map as the report has
// them.
export async function checkDone(page, image) {
  const expected = nativeCut(image);
  const { files, names, zip } = await links(page);
  assert.deepEqual(names, [...expected.keys()]);

  const downloaded = new Map();
  for (const anchor of files) {
    const { name, bytes } = await download(anchor);
    downloaded.set(name, bytes);
  }
  assertSameFiles(downloaded, expected, 'downloaded files');

  const zipped = await download(zip);
  assert.match(zipped.name, /\.zip$/);
  const entries = new Map(Object.entries(unzipSync(zipped.bytes)));
  const comments = zipComments(zipped.bytes);
  const report = entries.get('report.json');
  assert.ok(report, 'the zip holds report.json');
  entries.delete('report.json');
  const json = JSON.parse(Buffer.from(report).toString('utf8'));
  const native = nativeJson(image);
  assert.deepEqual(comparable(json), comparable(native));

  const { disks } = json.images[0];
  for (const disk of disks) {
    const folder = `${filesFolder(disk.index)}/`;
    const inFolder = new Map([...entries].filter(([path]) => path.startsWith(folder)));
    for (const path of inFolder.keys()) entries.delete(path);
    if (!disk.file_system) {
      assert.equal(inFolder.size, 0, `disk ${disk.index}: nothing in ${folder}`);
      continue;
    }
    // The files, in the zip and on their links; the directories are entries
    // of their own.
    const written = nativeFiles(image, disk.index);
    const zippedFiles = new Map([...inFolder].filter(([path]) => !path.endsWith('/')).map(([path, bytes]) => [path.slice(folder.length), bytes]));
    const { files } = disk.file_system;
    assertSameFiles(zippedFiles, written, `disk ${disk.index}'s files in the zip`, files);
    // A short file's entry says it holds the bytes read; a whole one's says nothing.
    for (const file of files) {
      const short = file.bytes_read < file.length;
      assert.equal(comments.get(`${folder}${file.output_name}`), short ? shortEntryComment(file.bytes_read, file.length) : '',
        `disk ${disk.index}: ${file.output_name}'s comment in the zip`);
    }
    if (disks.length > 1) await page.select('#disk', String(disk.index));
    const rows = await fileRows(page);
    assert.deepEqual(rows.map((row) => row.name), [...written.keys()], `disk ${disk.index}: the file table`);
    const linked = new Map();
    for (const { name, link } of rows) linked.set(name, (await download(link)).bytes);
    assertSameFiles(linked, written, `disk ${disk.index}'s files on their links`, files);
  }
  for (const disk of disks) {
    if (disks.length > 1) await page.select('#disk', String(disk.index));
    assert.deepEqual(await hashRows(page), nativeHashRows(native, disk.index), `disk ${disk.index}: the hash table`);
  }
  if (disks.length > 1) await page.select('#disk', '0');
  assertSameFiles(entries, expected, 'cuts in the zip');

  // The cut table shows each cut's outcome and reason as the report gives them.
  assert.deepEqual(await cutRows(page), reportRows(json));
  // The map is one <svg>, a cell for every sector listed and every missing one.
  const cells = disks[0].tracks.reduce((sum, t) => sum + (t.sectors?.length ?? 0) + (t.missing_sectors?.length ?? 0), 0);
  assert.equal(await page.$$eval('[data-role=map] svg', (svgs) => svgs.length), 1);
  assert.equal(await page.$$eval('[data-role=map] svg [data-track]', (nodes) => nodes.length), cells);
}

// What the details pane shows: its sector's offset and size, the dump's
// bytes and text, and its facts by their English names.
export function readPane() {
  const pane = document.querySelector('[data-role=sector-view]');
  const dump = pane.querySelector('pre')?.textContent ?? null;
  return {
    offset: pane.dataset.offset === undefined ? null : Number(pane.dataset.offset),
    size: pane.dataset.size === undefined ? null : Number(pane.dataset.size),
    dump,
    text: pane.textContent,
    facts: Object.fromEntries([...pane.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
  };
}


// A cut's sectors as the map's cells name them: track and place in it.
export function cutCells(disk, cut) {
  const places = new Map();
  for (const track of disk.tracks) track.sectors?.forEach((s, i) => places.set(`${track.index}:${s.data_offset}`, i));
  return cut.sectors.map((s) => `${s.track}:${places.get(`${s.track}:${s.data_offset}`)}`).sort();
}

export const pickedCells = (page) =>
  page.$$eval('[data-role=map] svg [data-picked]', (cells) => cells.map((c) => `${c.dataset.track}:${c.dataset.index}`).sort());
