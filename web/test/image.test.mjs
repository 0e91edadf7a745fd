// The page in headless Chromium against the native programs: the served
// page's size and first view, every file it gives out for an image equal to
// what d88cut writes and its report to what d88info --json says, the cut
// table's reasons, an image dropped, and the single file from file://.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { describe, test } from 'node:test';
import { choose, compareWith, openPage, waitForState } from './browser.mjs';
import { nativeJson, siteDir, workDir } from './native.mjs';
import { assertFetchedOnce, browser, checkDone, cutRows, images, links, reportRows, server, setUp } from './shared.mjs';

setUp('image');

describe('the served page', () => {
  // What the browser fetches before a file is chosen: the page, its script and the core's wasm
  // (the reader, the file systems, the map, what each disk fits, the file details, the page's
  // side of making and changing disks). The hashes with the report and the zip, the comparison,
  // and making and changing disks are modules of their own, fetched the first time they are
  // needed.
  test('fetches under 100 KB gzipped before a file is chosen, and no module for later', async () => {
    const { page, problems, firstLoad } = await openPage(browser, server.url);
    const fetched = await Promise.all(firstLoad.map(async (response) => [new URL(response.url()).pathname, await response.buffer()]));
    assert.deepEqual(fetched.map(([path]) => path).sort(), ['/', '/d88cut-core.wasm', '/d88cut.js']);
    const total = fetched.reduce((sum, [, bytes]) => sum + gzipSync(bytes, { level: 9 }).length, 0);
    console.log(`fetched before a file is chosen: ${total} bytes gzipped`);
    assert.ok(total < 100 * 1000, `${total} bytes gzipped`);
    // The site holds the rest, each module's worker script and wasm.
    const site = readdirSync(siteDir).filter((name) => name !== 'd88cut.html').sort();
    assert.deepEqual(site, ['d88cut-compare.js', 'd88cut-compare.wasm', 'd88cut-core.wasm', 'd88cut-report.js', 'd88cut-report.wasm',
      'd88cut-write.js', 'd88cut-write.wasm', 'd88cut.js', 'index.html']);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('has one file input until an image is shown, and is reached by the keyboard', async () => {
    const { page, problems } = await openPage(browser, server.url);
    // The second, to compare with, and the third, to put files in, are hidden.
    assert.deepEqual(await page.$$eval('input[type=file]', (inputs) => inputs.map((node) => node.checkVisibility())), [true, false, false]);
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
      assertFetchedOnce(lateRequests, ['d88cut-report']);
      await page.close();
    });
  }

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

  test('shows what each disk fits as d88info --json decides it', async () => {
    const { page, problems } = await openPage(browser, server.url);
    for (const which of ['sample', 'damaged', 'fs']) {
      for (const image of which === 'fs' ? Object.values(images.fs) : [images[which]]) {
        assert.equal(await choose(page, image), 'done', image);
        const shown = await page.$$eval('#disks tr:has(td)', (trs) =>
          trs.map((tr) => {
            const fits = tr.cells[tr.cells.length - 1];
            return { raw: fits.dataset.raw, hfe: fits.dataset.hfe, drive: fits.dataset.drive, text: fits.textContent };
          }));
        const disks = nativeJson(image).images[0].disks;
        assert.deepEqual(
          shown.map(({ raw, hfe, drive }) => ({ raw, hfe, drive })),
          disks.map(({ media }) => ({ raw: media.raw.reason ?? 'fits', hfe: media.hfe.reason ?? 'fits', drive: media.drive.reason ?? 'fits' })),
          image,
        );
        // The class, and the geometry where the disk is regular, lead the words.
        for (const [i, { media }] of disks.entries()) {
          const g = media.geometry;
          const lead = { '2d': '2D', '2dd': '2DD', '2hd': '2HD', other: 'other' }[media.class] +
            (g ? `, ${g.cylinders} × ${g.heads} × ${g.sectors_per_track} × ${g.sector_size}` : '') + ': ';
          assert.ok(shown[i].text.startsWith(lead), `${image} disk ${i}: ${shown[i].text}`);
        }
      }
    }
    assert.deepEqual(problems, []);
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
  test('reads and compares from file:// with every module inline', async () => {
    const url = `file://${join(siteDir, 'd88cut.html')}`;
    const { page, problems, lateRequests } = await openPage(browser, url);
    assert.equal(await choose(page, images.text), 'error');
    assert.equal(await choose(page, images.damaged), 'done');
    await checkDone(page, images.damaged);
    const [a, b] = images.pairs.byte;
    assert.equal(await choose(page, a), 'done');
    assert.equal(await compareWith(page, b), 'done');
    assert.equal(await page.$$eval('[data-role=map] svg rect[data-state=data_differs]', (cells) => cells.length), 1);
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });
});
