// The page in headless Chromium against the native programs: every file it
// gives out equals what d88cut writes, its report says what d88info --json
// says, bad input and failures leave it working, a report of 150 MB leaves
// it responsive, and the single file runs from file://.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { unzipSync } from 'fflate';
import { choose, compareWith, downloads, dropOn, launch, longestTask, openPage, serve, waitForState } from './browser.mjs';
import { makeImages, nativeCut, nativeDiff, nativeFiles, nativeJson, nativeJsonText, siteDir, workDir } from './native.mjs';

let images;
let server;
let browser;
let download;

before(async () => {
  // Fresh profiles, downloads and images for every run.
  rmSync(workDir, { recursive: true, force: true });
  images = makeImages();
  server = await serve(siteDir);
  browser = await launch(workDir);
  download = await downloads(browser, join(workDir, 'downloads'));
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The page's links: the files, then the zip.
async function links(page) {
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

function assertSameFiles(actual, expected, where) {
  assert.deepEqual([...actual.keys()], [...expected.keys()], `${where}: file names in d88cut's order`);
  for (const [name, bytes] of expected) {
    assert.ok(Buffer.from(actual.get(name)).equals(bytes), `${where}: ${name} differs from d88cut's`);
  }
}

// What the page's JSON and d88info --json must agree on: everything but the
// image's name, which is a path for one and a file name for the other. The
// hashes too: the page's come from its own hashing libraries.
function comparable(document) {
  const { name, path, ...image } = document.images[0];
  return { format_version: document.format_version, version: document.version, image };
}

// The cut table's rows: name, outcome and the code of the first unread
// sector's reason, as the page shows them and as a report gives them.
function cutRows(page) {
  return page.$$eval('#cuts tr[data-role=cut]', (trs) =>
    trs.map((tr) => [tr.dataset.name, tr.dataset.outcome, tr.querySelector('td[data-reason]')?.dataset.reason ?? null]),
  );
}

function reportRows(document) {
  return document.images[0].cuts.map((cut) => [cut.name, cut.outcome, cut.first_unread?.reason ?? null]);
}

// The hash table's rows as the page shows them: what each is of, then size,
// CRC32, MD5 and SHA-1.
function hashRows(page) {
  return page.$$eval('#hashes tr[data-of]', (trs) => trs.map((tr) => [tr.dataset.of, ...[...tr.cells].slice(1).map((td) => td.textContent)]));
}

// The rows d88info's hashes make, with the disk shown: the image, every disk
// and its content, disk 0's cuts written, the files of the disk shown.
function nativeHashRows(document, shown) {
  const [image] = document.images;
  const row = (of, h) => [of, String(h.size ?? ''), h.crc32 ?? '', h.md5 ?? '', h.sha1];
  const rows = [row('image', image.hashes)];
  for (const disk of image.disks) rows.push(row(`disk:${disk.index}`, disk.hashes), row(`content:${disk.index}`, { sha1: disk.content_sha1 }));
  if (shown === 0) for (const cut of image.cuts) if (cut.hashes) rows.push(row(`cut:${cut.name}`, cut.hashes));
  for (const file of image.disks[shown].file_system?.files ?? []) rows.push(row(`file:${shown}:${file.output_name}`, file.hashes));
  return rows;
}

const statusText = (page) => page.$eval('#status', (node) => node.textContent);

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
async function checkDone(page, image) {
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
    assertSameFiles(zippedFiles, written, `disk ${disk.index}'s files in the zip`);
    if (disks.length > 1) await page.select('#disk', String(disk.index));
    const rows = await fileRows(page);
    assert.deepEqual(rows.map((row) => row.name), [...written.keys()], `disk ${disk.index}: the file table`);
    const linked = new Map();
    for (const { name, link } of rows) linked.set(name, (await download(link)).bytes);
    assertSameFiles(linked, written, `disk ${disk.index}'s files on their links`);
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

describe('the served page', () => {
  // The reader, the file systems, the map, the hashes and the comparison of
  // two images, fetched before the page can read an image: 112 KB, gzipped.
  test('is under 120 KB gzipped', () => {
    const files = readdirSync(siteDir).filter((name) => name !== 'd88cut.html');
    assert.deepEqual(files.sort(), ['d88cut-core.wasm', 'd88cut.js', 'index.html']);
    const total = files.reduce((sum, name) => sum + gzipSync(readFileSync(join(siteDir, name)), { level: 9 }).length, 0);
    assert.ok(total < 120 * 1000, `${total} bytes gzipped`);
  });

  test('has one file input until an image is shown, and is reached by the keyboard', async () => {
    const { page, problems } = await openPage(browser, server.url);
    // The second, to compare with, is hidden.
    assert.deepEqual(await page.$$eval('input[type=file]', (inputs) => inputs.map((node) => node.checkVisibility())), [true, false]);
    for (let i = 0; i < 5 && !(await page.evaluate(() => document.activeElement?.type === 'file')); i++) {
      await page.keyboard.press('Tab');
    }
    assert.equal(await page.evaluate(() => document.activeElement?.type), 'file');
    assert.deepEqual(problems, []);
    await page.close();
  });

  for (const which of ['sample', 'damaged']) {
    test(`gives the ${which} image's files as d88cut writes them, and its report as d88info does`, async () => {
      const { page, problems, lateRequests } = await openPage(browser, server.url);
      assert.equal(await choose(page, images[which]), 'done');
      await checkDone(page, images[which]);
      if (which === 'sample') {
        // At the size of a common laptop screen, a sector chosen.
        await page.setViewport({ width: 1280, height: 900 });
        await (await page.$('[data-role=map] [data-track="40"][data-r="12"]')).click();
        await page.waitForSelector('[data-role=sector-view][data-offset] pre');
        // The click scrolled the window to the cell; the map scrolls in its box.
        await page.evaluate(() => window.scrollTo(0, 0));
        const shot = join(workDir, 'done.png');
        await page.screenshot({ path: shot });
        console.log(`screenshot of the done state, a sector chosen: ${shot}`);
      }
      assert.deepEqual(problems, []);
      assert.deepEqual(lateRequests, [], 'nothing fetched after the page loaded');
      await page.close();
    });
  }

  test('says what is wrong with bad input and then takes a good image', async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    const cases = [
      ['empty', /empty/],
      ['text', /no D88 image/],
      ['longText', /No file can be cut/],
      ['huge', /larger than [\d,]+ bytes/],
    ];
    for (const [which, message] of cases) {
      assert.equal(await choose(page, images[which]), 'error', which);
      assert.match(await page.$eval('#status', (node) => node.textContent), message, which);
      assert.equal((await page.$$('a[download]')).length, 0, `${which}: no download links`);
      assert.equal(await choose(page, images.sample), 'done', `the sample after ${which}`);
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });

  test('shows why each cut stopped as d88info reports it', async () => {
    const { page, problems } = await openPage(browser, server.url);
    // PROG's first unread sector in each image, as the page words it.
    const cases = [
      ['whole', ''],
      ['trackAbsent', 'track 3 C 1 H 1 R 1 N 1 (track absent)'],
      ['sectorNotFound', 'track 3 C 1 H 1 R 5 N 1 (sector not found)'],
      ['sectorShort', 'track 3 C 1 H 1 R 5 N 1 (sector holds only 100 bytes)'],
      ['dataCutShort', "track 3 C 1 H 1 R 5 N 1 (the image ends after 50 of the sector's 256 bytes)"],
    ];
    for (const [which, prog] of cases) {
      const image = images.stops[which];
      assert.equal(await choose(page, image), 'done', which);
      assert.deepEqual(await cutRows(page), reportRows(nativeJson(image)), which);
      assert.equal(await page.$eval('#cuts tr[data-name=PROG] td:last-child', (td) => td.textContent), prog, which);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('ends a file that fails at any stage in the error state, and reads the next one', async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    // A test-only failure of the worker for the next file chosen, at the core's
    // reading, the map or the zip.
    const failNext = (stage) => page.evaluate((at) => (window.d88cutTestFault = at), stage);
    for (const stage of ['core', 'map', 'zip']) {
      await failNext(stage);
      assert.equal(await choose(page, images.sample), 'error', stage);
      assert.match(await statusText(page), /could not be processed/, stage);
      assert.equal((await page.$$('a[download]')).length, 0, `${stage}: no download links`);
      assert.equal(await choose(page, images.damaged), 'done', `the next image after a failure at ${stage}`);
    }
    // A file chosen while the failing one is read is read after it.
    await failNext('map');
    const [input] = await page.$$('input[type=file]');
    await input.uploadFile(images.damaged);
    await input.uploadFile(images.sample);
    await page.waitForFunction(() => /^sample\.d88: 19 of 19/.test(document.getElementById('status').textContent));
    assert.equal(await waitForState(page, ['done']), 'done');
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });

  test('reads an image of a 150 MB report in the worker, the page kept responsive', async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    const session = await page.createCDPSession();
    // DOM nodes left once garbage is collected: the page keeps nothing of a
    // file it has shown once the next is read.
    const liveNodes = async () => {
      await session.send('HeapProfiler.collectGarbage');
      return (await session.send('Memory.getDOMCounters')).nodes;
    };
    assert.equal(await choose(page, images.sample), 'done');
    const nodesBefore = await liveNodes();

    const report = JSON.parse(nativeJsonText(images.amplifying));
    // The page's own report: the same document, written the same compact way.
    const reportSize = Buffer.byteLength(`${JSON.stringify(report)}\n`);
    await longestTask(page);
    const started = Date.now();
    assert.equal(await choose(page, images.amplifying), 'done');
    const done = Date.now() - started;
    // The handle would keep the map's nodes alive.
    await (await page.waitForSelector('[data-role=map] svg [data-track]', { timeout: 30000 })).dispose();
    const drawn = Date.now() - started;
    const longest = await longestTask(page);
    console.log(`amplifying image (${reportSize} bytes of JSON): done in ${done} ms, map drawn in ${drawn} ms, ` +
      `longest main-thread task ${longest.toFixed(0)} ms`);
    // A report parsed on the main thread held it over a second; 100 ms is
    // the aim. The map's one <svg> of 5,412 cells, the most a map holds, is
    // laid out in about 100 to 140 ms here.
    assert.ok(longest < 250, `the main thread was held ${longest} ms`);

    assert.deepEqual(await cutRows(page), reportRows(report));
    const disks = await page.$$eval('#disks tr:has(td)', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    // Every disk's 164 tracks are there.
    assert.deepEqual(
      disks.map(([index, , offset, size, , tracks]) => [index, offset, size, tracks]),
      report.images[0].disks.map((disk) => [String(disk.index), String(disk.offset), String(disk.size_field), '164']),
    );
    // The report is too large to hand out: the page says so, and the zip
    // holds the files alone.
    const leftOut = () => page.$eval('#report-left-out', (node) => (node.hidden ? '' : node.textContent));
    assert.match(await leftOut(), new RegExp(`${reportSize.toLocaleString('en')} bytes.*without report\\.json`));
    await page.select('#language', 'ja');
    assert.match(await leftOut(), /report\.json を入れていません/);
    await page.select('#language', 'en');
    const { zip } = await links(page);
    const entries = unzipSync((await download(zip)).bytes);
    assertSameFiles(new Map(Object.entries(entries)), nativeCut(images.amplifying), 'files in the zip');

    assert.equal(await choose(page, images.sample), 'done', 'the sample after the amplifying image');
    assert.equal(await leftOut(), '');
    // The map alone was over 6,000 nodes; the few over are those the
    // test's element handles hold.
    const nodesAfter = await liveNodes();
    assert.ok(nodesAfter < nodesBefore + 100, `${nodesAfter} DOM nodes after the next image, ${nodesBefore} before`);
    // The worker that read the image has been ended; one waits for the next.
    for (let i = 0; i < 50 && page.workers().length !== 1; i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(page.workers().length, 1, 'workers alive');
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });

  test('takes an image dropped on the drop zone', async () => {
    const { page, problems } = await openPage(browser, server.url);
    const zone = await (await page.$('#drop')).boundingBox();
    const at = { x: zone.x + zone.width / 2, y: zone.y + zone.height / 2 };
    const data = { items: [], files: [images.sample], dragOperationsMask: 1 };
    const session = await page.createCDPSession();
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await session.send('Input.dispatchDragEvent', { type, ...at, data });
    }
    assert.equal(await waitForState(page, ['done', 'error']), 'done');
    assert.equal((await links(page)).names.length, 19);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// What the details pane shows: its sector's offset and size, the dump's
// bytes and text, and its facts by their English names.
function readPane() {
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

const place = 'Place in the track (file order, from 0)';

// The dump's lines as bytes and as text: offset, two spaces, 16 bytes in
// hex separated by spaces (47 characters), two spaces, the text.
function parseDump(dump) {
  const lines = dump === '' ? [] : dump.split('\n');
  const bytes = [];
  let text = '';
  lines.forEach((line, i) => {
    const at = line.indexOf('  ');
    assert.equal(parseInt(line.slice(0, at), 16), i * 16, `offset of line ${i}`);
    bytes.push(...line.slice(at + 2, at + 2 + 47).trim().split(' ').map((h) => parseInt(h, 16)));
    text += line.slice(at + 2 + 47 + 2);
  });
  return { bytes: Buffer.from(bytes), text };
}

// Clicks every cell of the map shown, and every sector's button in a cell
// of several, and gives what the pane showed each time with the cell's own
// attributes.
function clickEveryCell(page) {
  return page.evaluate((readPaneSource) => {
    const read = new Function(`return (${readPaneSource})()`);
    const seen = [];
    for (const cell of document.querySelectorAll('[data-role=map] svg [data-track]')) {
      cell.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      const own = { track: Number(cell.dataset.track), r: Number(cell.dataset.r), index: cell.dataset.index ?? null };
      const buttons = () => document.querySelectorAll('[data-role=sector-view] .choices button');
      if (buttons().length === 0) seen.push({ ...own, ...read() });
      for (let i = 0; i < buttons().length; i++) {
        buttons()[i].click();
        seen.push({ ...own, choice: i, ...read() });
      }
    }
    return seen;
  }, readPane.toString());
}

// Every sector a disk lists has its cell, whose pane shows its offset, size,
// ID, header bytes and cuts as d88info --json gives them and the bytes the
// image holds there; every missing sector has a cell with no sector.
function checkCells(seen, disk, image) {
  const hex = (v) => `0x${v.toString(16).toUpperCase().padStart(2, '0')}`;
  const listed = new Map();
  const missing = [];
  for (const track of disk.tracks) {
    track.sectors?.forEach((s, i) => listed.set(`${track.index}:${i}`, s));
    for (const r of track.missing_sectors ?? []) missing.push(`${track.index}:${r}`);
  }
  const shown = new Map(seen.filter((c) => c.offset !== null).map((c) => [`${c.track}:${c.facts[place]}`, c]));
  assert.deepEqual([...shown.keys()].sort(), [...listed.keys()].sort(), `disk ${disk.index}: the sectors shown`);
  for (const [key, s] of listed) {
    const c = shown.get(key);
    const where = `disk ${disk.index} sector ${key}`;
    assert.deepEqual([c.offset, c.size], [s.data_offset, s.data_size], where);
    if (c.choice === undefined) assert.deepEqual([c.r, c.index], [s.r, key.split(':')[1]], `${where}: the cell's own attributes`);
    assert.ok(parseDump(c.dump).bytes.equals(image.subarray(s.data_offset, s.data_offset + s.data_present)), `${where}: bytes`);
    assert.deepEqual(
      [c.facts['C / H / R / N'], c.facts.Density, c.facts['Deleted mark'], c.facts.Status, c.facts['Read by']],
      [`${s.c} / ${s.h} / ${s.r} / ${s.n}`, hex(s.density), hex(s.deleted), hex(s.status), s.cuts.join(', ') || 'none'],
      where,
    );
  }
  const empty = seen.filter((c) => c.offset === null);
  assert.deepEqual(empty.map((c) => `${c.track}:${c.r}`).sort(), missing.sort(), `disk ${disk.index}: the missing sectors`);
  for (const c of empty) assert.match(c.text, new RegExp(`Sector ${c.r} is missing from track ${c.track}`));
}

// A cut's sectors as the map's cells name them: track and place in it.
function cutCells(disk, cut) {
  const places = new Map();
  for (const track of disk.tracks) track.sectors?.forEach((s, i) => places.set(`${track.index}:${s.data_offset}`, i));
  return cut.sectors.map((s) => `${s.track}:${places.get(`${s.track}:${s.data_offset}`)}`).sort();
}

const pickedCells = (page) =>
  page.$$eval('[data-role=map] svg [data-picked]', (cells) => cells.map((c) => `${c.dataset.track}:${c.dataset.index}`).sort());

describe('the map', () => {
  test("shows every sector of every disk with d88info's facts and the image's bytes", async () => {
    const { page, problems } = await openPage(browser, server.url);
    for (const which of ['sample', 'damaged', 'wide']) {
      assert.equal(await choose(page, images[which]), 'done', which);
      const image = readFileSync(images[which]);
      const { disks } = nativeJson(images[which]).images[0];
      for (const disk of disks) {
        if (disks.length > 1) await page.select('#disk', String(disk.index));
        const seen = await clickEveryCell(page);
        checkCells(seen, disk, image);
        // The cut table is disk 0's alone.
        assert.equal(await page.$eval('#cuts', (table) => table.hidden), disk.index !== 0, `${which} disk ${disk.index}`);
      }
      if (which !== 'wide') continue;
      // Sectors 33 to 40 share one cell; sector 1 holds every byte value,
      // shown as ASCII, half-width katakana or a dot.
      const shared = (await clickEveryCell(page)).filter((c) => c.choice !== undefined);
      assert.deepEqual(shared.map((c) => Number(c.facts['C / H / R / N'].split(' / ')[2])), [33, 34, 35, 36, 37, 38, 39, 40]);
      await (await page.$('[data-role=map] [data-track="0"][data-r="1"]')).click();
      const text = Array.from({ length: 256 }, (_, b) =>
        b >= 0x20 && b <= 0x7e ? String.fromCharCode(b) : b >= 0xa1 && b <= 0xdf ? String.fromCharCode(0xff61 + b - 0xa1) : '.');
      assert.equal(parseDump((await page.evaluate(readPane)).dump).text, text.join(''));
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('moves the choice from cell to cell with the arrow keys, Home and End', async () => {
    const { page, problems } = await openPage(browser, server.url);
    assert.equal(await choose(page, images.damaged), 'done');
    const [disk] = nativeJson(images.damaged).images[0].disks;
    const offsetOf = (track, r, repeat = 0) =>
      disk.tracks.find((t) => t.index === track).sectors.filter((s) => s.r === r)[repeat].data_offset;
    const cases = [
      // from track, r; key; to track, r; its data offset, null for a missing sector
      [10, 6, 'ArrowRight', 10, 7, null],
      [10, 7, 'ArrowRight', 10, 8, offsetOf(10, 8)],
      [10, 16, 'ArrowRight', 10, 3, offsetOf(10, 3, 1)],
      [10, 2, 'ArrowLeft', 10, 1, offsetOf(10, 1)],
      [56, 3, 'ArrowDown', 58, 3, offsetOf(58, 3)],
      [58, 3, 'ArrowUp', 56, 3, offsetOf(56, 3)],
      [0, 1, 'ArrowUp', 0, 1, offsetOf(0, 1)],
      [10, 9, 'Home', 10, 1, offsetOf(10, 1)],
      [0, 5, 'End', 0, 16, offsetOf(0, 16)],
    ];
    for (const [track, r, key, toTrack, toR, offset] of cases) {
      const where = `${key} from track ${track} sector ${r}`;
      await (await page.$(`[data-role=map] [data-track="${track}"][data-r="${r}"]`)).click();
      await page.keyboard.press(key);
      const focused = await page.evaluate(() => [Number(document.activeElement.dataset.track), Number(document.activeElement.dataset.r)]);
      assert.deepEqual(focused, [toTrack, toR], where);
      assert.equal((await page.evaluate(readPane)).offset, offset, where);
    }
    // Tab reaches the chosen cell, which Enter shows again.
    await page.$eval('#language', (node) => node.focus());
    let focused = null;
    for (let i = 0; i < 10 && !focused; i++) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement.dataset.track ?? null);
    }
    assert.equal(focused, '0');
    await page.keyboard.press('Enter');
    assert.equal((await page.evaluate(readPane)).offset, offsetOf(0, 16));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('picking a cut marks its sectors and only those, and chooses its first unread sector', async () => {
    const { page, problems } = await openPage(browser, server.url);
    for (const which of ['sample', 'damaged']) {
      assert.equal(await choose(page, images[which]), 'done', which);
      const { disks, cuts } = nativeJson(images[which]).images[0];
      for (const cut of cuts) {
        const where = `${which} ${cut.name}`;
        const row = await page.$(`#cuts [data-role=cut][data-name="${cut.name}"]`);
        await row.click();
        assert.deepEqual(await pickedCells(page), cutCells(disks[0], cut), where);
        const pane = await page.evaluate(readPane);
        const unread = cut.first_unread;
        if (unread?.reason === 'sector_short' || unread?.reason === 'data_cut_short') {
          const sector = disks[0].tracks.find((t) => t.index === unread.track).sectors.find((s) => s.r === unread.r);
          assert.equal(pane.offset, sector.data_offset, where);
        } else if (unread?.reason === 'sector_not_found') {
          assert.match(pane.text, new RegExp(`Sector ${unread.r} is missing from track ${unread.track}`), where);
        } else if (unread?.reason === 'track_absent') {
          assert.match(pane.text, new RegExp(`^${cut.name}: track ${unread.track} .*\\(track absent\\)$`), where);
        }
        // Picked again, it is dropped.
        await row.click();
        assert.deepEqual(await pickedCells(page), [], `${where} dropped`);
      }
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the file systems', () => {
  test("gives every disk's files as d88cut --files writes them, on their links and in the zip", async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    for (const which of ['fat2hd', 'fat144', 'n88', 'hu', 'short', 'twoDisks']) {
      assert.equal(await choose(page, images.fs[which]), 'done', which);
      await checkDone(page, images.fs[which]);
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });

  test('picking a file marks its sectors and only those, colours the map by files, and chooses its first unread sector', async () => {
    const { page, problems } = await openPage(browser, server.url);
    const layer = () => page.evaluate(() => document.querySelector('input[name=layer]:checked')?.value ?? null);
    const layerOffered = () => page.$eval('#layer', (node) => node.checkVisibility());
    // The choice of colouring is offered where the disk has cuts written and files.
    for (const [which, diskIndex, offered] of [['fat2hd', 0, false], ['short', 0, true], ['twoDisks', 0, true], ['twoDisks', 1, false]]) {
      assert.equal(await choose(page, images.fs[which]), 'done', which);
      const disk = nativeJson(images.fs[which]).images[0].disks[diskIndex];
      if (diskIndex > 0) await page.select('#disk', String(diskIndex));
      assert.equal(await layerOffered(), offered, `${which} disk ${diskIndex}: the choice of colouring`);
      for (const file of disk.file_system.files) {
        const where = `${which} disk ${diskIndex} ${file.output_name}`;
        const row = await page.$(`#fs-files [data-role=file][data-name="${file.output_name}"]`);
        await row.click();
        // A sector the disk lacks has no place, and no cell.
        const cells = file.sectors.filter((s) => s.index >= 0).map((s) => `${s.track}:${s.index}`).sort();
        assert.deepEqual(await pickedCells(page), cells, where);
        const unread = file.first_unread;
        if (unread) assert.match((await page.evaluate(readPane)).text, new RegExp(`Sector ${unread.r} is missing from track ${unread.track}`), where);
        await row.click();
        assert.deepEqual(await pickedCells(page), [], `${where} dropped`);
      }
      if (which !== 'twoDisks' || diskIndex !== 0) continue;
      // A disk with cuts and files: the map is coloured by the kind picked.
      await (await page.$('#fs-files [data-role=file]')).click();
      assert.equal(await layer(), 'files');
      const [prog] = nativeJson(images.fs[which]).images[0].cuts;
      await (await page.$(`#cuts [data-role=cut][data-name=PROG]`)).click();
      assert.equal(await layer(), 'cuts');
      assert.deepEqual(await pickedCells(page), cutCells(disk, prog));
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// The difference map shown and the summary, as the page shows them: each
// cell's track, sector number and state, each bar of a track one image
// holds alone, and the summary's facts, per disk.
function comparison(page) {
  return page.evaluate(() => {
    const numbers = (node) => (node?.textContent.match(/\d[\d,]*/g) ?? []).map((n) => Number(n.replace(/,/g, '')));
    const names = (node, fact, key) => [...node.querySelectorAll(`[data-fact=${fact}]`)].map((li) => li.dataset[key]);
    const svg = document.querySelector('[data-role=map] svg');
    return {
      cells: [...svg.querySelectorAll('rect[data-state]')].map((c) => [Number(c.dataset.track), Number(c.dataset.r), c.dataset.state]),
      bars: [...svg.querySelectorAll('rect[data-kind^=only]')].map((bar) => [Number(bar.dataset.row), bar.dataset.kind]),
      exit: Number(document.querySelector('#summary [data-fact=verdict]').dataset.exit),
      verdict: document.querySelector('#summary [data-fact=verdict]').textContent,
      disks: [...document.querySelectorAll('#summary [data-disk]')].map((disk) => ({
        index: Number(disk.dataset.disk),
        header: names(disk, 'header', 'field'),
        only_in_a: numbers(disk.querySelector('[data-fact=tracks_only_in_a]')),
        only_in_b: numbers(disk.querySelector('[data-fact=tracks_only_in_b]')),
        sectors: numbers(disk.querySelector('[data-fact=sectors]')),
        files: names(disk, 'file', 'name'),
      })),
      cuts: names(document, 'cut', 'name'),
    };
  });
}

const diffStates = ['same', 'data_differs', 'id_or_flags_differ', 'only_in_a', 'only_in_b'];

// The comparison of a and b shown against d88diff --json's: its exit status,
// each disk's header fields, tracks of one image, files, the cuts, and every
// cell of each disk's map in the state the JSON gives its sector (same where
// it lists none), a cell for each sector of the tracks both hold (the
// JSON's, or d88info's of A for a track it does not list); the summary's
// counts of sectors by state are those of the cells.
async function checkComparison(page, a, b, which) {
  const { status, json } = nativeDiff(a, b);
  const sectorsOfA = new Map(nativeJson(a).images[0].disks.map((d) => [d.index, new Map(d.tracks.map((t) => [t.index, t.sectors.length]))]));
  let seen = await comparison(page);
  assert.equal(seen.exit, status, `${which}: the exit status`);
  assert.deepEqual(seen.cuts, json.cuts.map((cut) => cut.name), `${which}: the cuts`);
  assert.deepEqual(seen.disks.map((d) => d.index), json.disks.map((d) => d.index), `${which}: the disks`);
  for (const disk of json.disks) {
    const where = `${which} disk ${disk.index}`;
    if (disk.index > 0) {
      await page.select('#disk', String(disk.index));
      seen = await comparison(page);
    }
    const shown = seen.disks[disk.index];
    const presence = (p) => disk.tracks.filter((t) => t.presence === p).map((t) => t.index);
    assert.deepEqual(shown.header, disk.header.map((f) => f.field), `${where}: the header`);
    assert.deepEqual([shown.only_in_a, shown.only_in_b], [presence('only_in_a'), presence('only_in_b')], `${where}: the tracks`);
    assert.deepEqual(seen.bars, [...presence('only_in_a').map((t) => [t, 'only_in_a']), ...presence('only_in_b').map((t) => [t, 'only_in_b'])]
      .sort(([x], [y]) => x - y), `${where}: the bars`);
    assert.deepEqual(shown.files, json.files.filter((f) => f.disk === disk.index).map((f) => f.output_name), `${where}: the files`);
    const listed = new Map(disk.tracks.map((t) => [t.index, t]));
    const expected = new Map();
    for (const t of disk.tracks) for (const s of t.sectors) expected.set(`${t.index}:${(s.a ?? s.b).r}`, s.state);
    const perTrack = new Map();
    for (const [track, r, state] of seen.cells) {
      assert.equal(state, expected.get(`${track}:${r}`) ?? 'same', `${where} track ${track} sector ${r}`);
      expected.delete(`${track}:${r}`);
      perTrack.set(track, (perTrack.get(track) ?? 0) + 1);
    }
    assert.deepEqual([...expected.keys()], [], `${where}: the JSON's sectors have their cells`);
    const cellsOf = (track) => {
      const t = listed.get(track);
      if (t) return t.presence === 'both' ? t.same_sectors + t.sectors.length : 0;
      return sectorsOfA.get(disk.index)?.get(track) ?? 0;
    };
    for (const track of new Set([...perTrack.keys(), ...(sectorsOfA.get(disk.index)?.keys() ?? [])])) {
      assert.equal(perTrack.get(track) ?? 0, disk.in_a && disk.in_b ? cellsOf(track) : 0, `${where} track ${track}: its cells`);
    }
    const counts = diffStates.map((code) => seen.cells.filter(([, , state]) => state === code).length);
    assert.deepEqual(shown.sectors, disk.in_a && disk.in_b ? counts : [], `${where}: the counts`);
  }
  return seen;
}

describe('comparing', () => {
  test("shows each pair's differences as d88diff --json gives them", async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    for (const [which, [a, b]] of Object.entries(images.pairs)) {
      assert.equal(await choose(page, a), 'done', which);
      assert.equal(await compareWith(page, b), 'done', which);
      const seen = await checkComparison(page, a, b, which);
      if (which === 'same') assert.match(seen.verdict, /^No difference/);
      if (which === 'byte') {
        const core = await page.evaluate(() => performance.getEntriesByName('d88cut:compare-core').at(-1).detail);
        console.log(`two standard disks compared in the core in ${core.toFixed(1)} ms`);
      }
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });

  test('says which image cannot be compared and why, takes one dropped, and goes back to the image', async () => {
    const { page, problems } = await openPage(browser, server.url);
    const [a, b] = images.pairs.byte;
    assert.equal(await choose(page, a), 'done');
    // The image's own map: a cell per sector, none of them a difference.
    const ownMap = () => page.$$eval('[data-role=map] svg rect[data-track]', (cells) => [cells.length, cells.filter((c) => c.dataset.state).length]);
    const cases = [
      ['text', /^notes\.txt cannot be compared: This is no D88 image/],
      ['empty', /^empty\.d88 cannot be compared: The file is empty/],
      ['huge', /^huge\.d88 cannot be compared: The file is larger than/],
    ];
    for (const [which, message] of cases) {
      assert.equal(await compareWith(page, images[which]), 'error', which);
      assert.match(await statusText(page), message, which);
      assert.deepEqual(await ownMap(), [80 * 16, 0], which);
    }
    await page.evaluate(() => (window.d88cutTestFault = 'core'));
    assert.equal(await compareWith(page, b), 'error');
    assert.match(await statusText(page), /^BYTE-B\.d88 cannot be compared: The image could not be processed/);
    // Dropped on the second zone.
    assert.equal(await dropOn(page, '#compare-drop', b), 'done');
    assert.equal(await page.$$eval('[data-role=map] svg rect[data-state=data_differs]', (cells) => cells.length), 1);
    assert.equal(await page.$eval('#cuts', (node) => node.checkVisibility()), false, 'the tables make way for the summary');
    await page.click('#back');
    assert.equal(await waitForState(page, ['done']), 'done');
    assert.deepEqual(await ownMap(), [80 * 16, 0]);
    assert.deepEqual(await page.$$eval('#summary, #cuts', (nodes) => nodes.map((node) => node.checkVisibility())), [false, true]);
    assert.match(await statusText(page), /^BYTE-A\.d88: 19 of 19 files cut/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('waits for the hashes of the image shown, one with nothing to cut, before comparing it', async () => {
    const { page, problems } = await openPage(browser, server.url);
    // The sample dropped on the second zone the moment the image is shown,
    // while its worker still hashes it.
    await page.evaluate((base64) => {
      const file = new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'sample.d88');
      new MutationObserver((_, observer) => {
        if (document.body.dataset.state !== 'error') return;
        observer.disconnect();
        const dataTransfer = new DataTransfer();
        dataTransfer.items.add(file);
        document.getElementById('compare-drop').dispatchEvent(new DragEvent('drop', { dataTransfer, cancelable: true }));
      }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    }, readFileSync(images.sample).toString('base64'));
    await (await page.$('#image')).uploadFile(images.nothingToCut);
    assert.equal(await waitForState(page, ['done']), 'done');
    assert.match(await statusText(page), /compared with sample\.d88/);
    await page.click('#back');
    assert.deepEqual(await hashRows(page), nativeHashRows(nativeJson(images.nothingToCut), 0));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("shows the chosen sector's comparison in the pane, and moves with the arrow keys", async () => {
    const { page, problems } = await openPage(browser, server.url);
    const [a, b] = images.pairs.all;
    assert.equal(await choose(page, a), 'done');
    assert.equal(await compareWith(page, b), 'done');
    const paneOf = async (track, r) => {
      await (await page.$(`[data-role=map] [data-track="${track}"][data-r="${r}"]`)).click();
      return (await page.evaluate(readPane)).facts;
    };
    const facts = (id, state, fields, bytes) =>
      ({ 'ID in A': id, 'ID in B': id, State: state, 'Fields that differ': fields, 'Bytes that differ': bytes });
    assert.deepEqual(await paneOf(11, 5), facts('5 / 1 / 5 / 1', 'ID or flags differ', 'status: 0x00 in A, 0x10 in B', 'none'));
    assert.deepEqual(await paneOf(3, 3), facts('1 / 1 / 3 / 1', 'data differs', 'none', '1 byte differs, first at offset 17'));
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.r), '4');
    assert.deepEqual((await page.evaluate(readPane)).facts, facts('1 / 1 / 4 / 1', 'same', 'none', 'none'));
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the single file', () => {
  test('works from file:// with the worker and the wasm inline', async () => {
    const url = `file://${join(siteDir, 'd88cut.html')}`;
    const { page, problems, lateRequests } = await openPage(browser, url);
    assert.equal(await choose(page, images.text), 'error');
    assert.equal(await choose(page, images.damaged), 'done');
    await checkDone(page, images.damaged);
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });
});

// An English word: one with a lower-case letter (cut names and
// abbreviations such as ID and C/H/R/N are upper-case).
const english = /[A-Za-z]*[a-z][A-Za-z]*[A-Za-z]/;

// The words the page shows on the map, its legend, the pane (its dump left
// out) and the summary of a comparison, each text node's apart, the styles'
// left out; and the offset of the sector the pane shows.
function shownWords(page) {
  return page.evaluate(() => {
    const texts = (node) => {
      if (!node) return '';
      const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
      const found = [];
      while (walker.nextNode()) {
        if (walker.currentNode.parentNode.localName !== 'style') found.push(walker.currentNode.textContent);
      }
      return found.join(' ');
    };
    const pane = document.querySelector('[data-role=sector-view]');
    const svg = document.querySelector('[data-role=map] svg');
    return {
      legend: texts(document.getElementById('legend')),
      map: `${texts(svg)} ${svg.getAttribute('aria-label')}`,
      pane: [...pane.children].filter((node) => node.tagName !== 'PRE').map(texts).join(' '),
      // A program's name is no word.
      summary: texts(document.getElementById('summary')).replaceAll('d88diff', ''),
      offset: pane.dataset.offset,
    };
  });
}

describe('the language', () => {
  test('follows the browser and can be switched, the map and the pane with it', async () => {
    const japanese = await launch(workDir, { lang: 'ja' });
    try {
      const { page, problems } = await openPage(japanese, server.url);
      const heading = () => page.$eval('h1', (node) => [document.documentElement.lang, node.textContent]);
      const [lang, text] = await heading();
      assert.equal(lang, 'ja');
      assert.match(text, /ディスクイメージ/);
      assert.equal(await choose(page, images.text), 'error');
      assert.match(await page.$eval('#status', (node) => node.textContent), /D88 イメージではありません/);

      // The map's words, the legend's and the pane's, a sector chosen and a
      // cut picked: no English word (one with a lower-case letter; the cut
      // names and abbreviations such as ID and C/H/R/N are upper-case).
      assert.equal(await choose(page, images.damaged), 'done');
      await (await page.$('[data-role=map] [data-track="3"][data-r="5"]')).click();
      const words = () => shownWords(page);
      const ja = await words();
      for (const where of ['legend', 'map', 'pane']) assert.doesNotMatch(ja[where], english, where);
      for (const word of ['欠落', 'データ不足', '重複した ID', '切り出しで最初に読めなかったセクタ']) assert.ok(ja.legend.includes(word), word);
      assert.match(ja.map, /トラック 57: ありません/);
      assert.match(ja.pane, /^トラック 3 セクタ 5 .*データサイズ 100 バイト.*ファイル内のオフセット 16,480 .*状態 データ不足$/);

      // A disk's file system: the legend of its areas and the pane's file
      // and area, in Japanese too.
      assert.equal(await choose(page, images.fs.fat2hd), 'done');
      await (await page.$('[data-role=map] [data-track="0"][data-r="1"]')).click();
      const fs = await words();
      for (const where of ['legend', 'map', 'pane']) assert.doesNotMatch(fs[where], english, `file system: ${where}`);
      assert.match(fs.legend, /ファイルシステム自身のセクタ \(ブートセクタ、FAT、ディレクトリ\)/);
      assert.match(fs.pane, /ファイル なし 領域 ブートセクタ/);
      await (await page.$('#fs-files [data-role=file][data-name="GAME.EXE"]')).click();
      assert.match(await page.$eval('#fs-files [data-name="GAME.EXE"]', (tr) => tr.textContent), /^2GAME {4}\.EXEGAME\.EXE20000データ完全ダウンロード$/);

      // Switched, the same sector in English, the image not read again.
      await page.select('#language', 'en');
      assert.deepEqual(await heading(), ['en', 'd88cut: the files of a D88 disk image']);
      const en = await words();
      assert.equal(en.offset, fs.offset);
      assert.match(en.legend, /the file system’s own sectors \(boot sector, FAT, directory\)/);
      assert.match(en.pane, /^Track 0, sector 1 .*File none Area boot sector/);
      assert.deepEqual(problems, []);
    } finally {
      await japanese.close();
    }
  });

  test('compares in Japanese: no English word on the map, its legend, the pane or the summary', async () => {
    const japanese = await launch(workDir, { lang: 'ja' });
    try {
      const { page, problems } = await openPage(japanese, server.url);
      const seen = [];
      for (const which of ['all', 'file']) {
        const [a, b] = images.pairs[which];
        assert.equal(await choose(page, a), 'done', which);
        assert.equal(await compareWith(page, b), 'done', which);
        await (await page.$('[data-role=map] svg rect[data-state]:not([data-state=same])')).click();
        seen.push(await shownWords(page));
      }
      for (const [i, words] of seen.entries()) {
        for (const where of ['legend', 'map', 'pane', 'summary']) assert.doesNotMatch(words[where], english, `${i}: ${where}`);
      }
      const [all, file] = seen;
      for (const word of ['データが異なる', 'ID かフラグが異なる', 'A だけ']) assert.ok(all.legend.includes(word), word);
      assert.match(all.map, /トラック 20: A だけ \(16 セクタ\)/);
      assert.match(all.pane, /^トラック 3 セクタ 3 A の ID 1 \/ 1 \/ 3 \/ 1 .*異なるバイト 1 バイトが異なります \(最初はオフセット 17\)$/);
      assert.match(all.summary, /イメージは異なります.*名前: A は "TEST"、B は "OTHER" ライトプロテクト: A は 0x00、B は 0x10 .*このディスクは B だけにあります。/);
      assert.match(file.summary, /ファイル GAME\.BIN: /);
      assert.deepEqual(problems, []);
    } finally {
      await japanese.close();
    }
  });
});
