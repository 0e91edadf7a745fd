// The page in headless Chromium against the native programs: every file it
// gives out equals what d88cut writes, its report says what d88info --json
// says, bad input leaves it working, and the single file runs from file://.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { unzipSync } from 'fflate';
import { choose, downloads, launch, openPage, serve, waitForState } from './browser.mjs';
import { makeImages, nativeCut, nativeJson, siteDir, workDir } from './native.mjs';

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
  const { name, path, ...image } = document.images[0];
  return { format_version: document.format_version, version: document.version, image };
}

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

  // The cut table shows each cut's outcome as the report gives it.
  const rows = await page.$$eval('#cuts tr[class]', (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.className]));
  assert.deepEqual(rows, json.images[0].cuts.map((cut) => [cut.name, cut.outcome]));
  // The map is the core's SVG, inline, with hover titles.
  await page.waitForSelector('#map svg title', { timeout: 5000 });
}

describe('the served page', () => {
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
