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
import { choose, downloads, launch, longestTask, openPage, serve, waitForState } from './browser.mjs';
import { makeImages, nativeCut, nativeJson, nativeJsonText, siteDir, workDir } from './native.mjs';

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
  const anchors = await page.$$('a[download]');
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
// image's name, which is a path for one and a file name for the other.
function comparable(document) {
  const { name, path, ...image } = withoutHashes(document).images[0];
  return { format_version: document.format_version, version: document.version, image };
}

// The document without the hashes, which come from the native build's
// hashing library and which the page's core does not carry.
function withoutHashes(document) {
  const images = document.images.map(({ hashes, ...image }) => ({
    ...image,
    disks: image.disks.map(({ hashes: _h, content_sha1: _c, ...disk }) => disk),
    cuts: image.cuts.map(({ hashes: _h, ...cut }) => cut),
  }));
  return { ...document, images };
}

// The cut table's rows: name, outcome and the code of the first unread
// sector's reason, as the page shows them and as a report gives them.
function cutRows(page) {
  return page.$$eval('#cuts tr[class]', (trs) =>
    trs.map((tr) => [tr.cells[0].textContent, tr.className, tr.cells[3].dataset.reason ?? null]),
  );
}

function reportRows(document) {
  return document.images[0].cuts.map((cut) => [cut.name, cut.outcome, cut.first_unread?.reason ?? null]);
}

const statusText = (page) => page.$eval('#status', (node) => node.textContent);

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
  assertSameFiles(entries, expected, 'files in the zip');
  const json = JSON.parse(Buffer.from(report).toString('utf8'));
  assert.deepEqual(comparable(json), comparable(nativeJson(image)));

  // The cut table shows each cut's outcome and reason as the report gives them.
  assert.deepEqual(await cutRows(page), reportRows(json));
  // The map is the core's SVG, inline, with hover titles.
  await page.waitForSelector('#map[aria-busy=false] svg title', { timeout: 5000 });
}

describe('the served page', () => {
  test('is under 80 KB gzipped', () => {
    const files = readdirSync(siteDir).filter((name) => name !== 'd88cut.html');
    assert.deepEqual(files.sort(), ['d88cut-core.wasm', 'd88cut.js', 'index.html']);
    const total = files.reduce((sum, name) => sum + gzipSync(readFileSync(join(siteDir, name)), { level: 9 }).length, 0);
    assert.ok(total < 80 * 1000, `${total} bytes gzipped`);
  });

  test('has one file input, and is reached by the keyboard', async () => {
    const { page, problems } = await openPage(browser, server.url);
    assert.equal((await page.$$('input[type=file]')).length, 1);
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
        const shot = join(workDir, 'done.png');
        await page.screenshot({ path: shot, fullPage: true });
        console.log(`screenshot of the done state: ${shot}`);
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
      assert.equal(await page.$eval('#cuts tr[class] td:nth-child(4)', (td) => td.textContent), prog, which);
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
    const reportSize = Buffer.byteLength(`${JSON.stringify(withoutHashes(report))}\n`);
    await longestTask(page);
    const started = Date.now();
    assert.equal(await choose(page, images.amplifying), 'done');
    const done = Date.now() - started;
    await page.waitForSelector('#map[aria-busy=false]', { timeout: 30000 });
    const drawn = Date.now() - started;
    const longest = await longestTask(page);
    console.log(`amplifying image (${reportSize} bytes of JSON): done in ${done} ms, map drawn in ${drawn} ms, ` +
      `longest main-thread task ${longest.toFixed(0)} ms`);
    // A report parsed on the main thread held it over a second, and the map
    // put in at once 0.4 s; 100 ms is the aim, measured at up to about 70.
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
    // The map alone was over 30,000 nodes; the few over are those the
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

describe('the language', () => {
  test('follows the browser and can be switched', async () => {
    const japanese = await launch(workDir, { lang: 'ja' });
    try {
      const { page, problems } = await openPage(japanese, server.url);
      const heading = () => page.$eval('h1', (node) => [document.documentElement.lang, node.textContent]);
      const [lang, text] = await heading();
      assert.equal(lang, 'ja');
      assert.match(text, /ディスクイメージ/);
      assert.equal(await choose(page, images.text), 'error');
      assert.match(await page.$eval('#status', (node) => node.textContent), /D88 イメージではありません/);
      await page.select('#language', 'en');
      assert.deepEqual(await heading(), ['en', 'd88cut: the files of a D88 disk image']);
      assert.match(await page.$eval('#status', (node) => node.textContent), /no D88 image/);
      assert.deepEqual(problems, []);
    } finally {
      await japanese.close();
    }
  });
});
