// Figures, not tests: how smooth long lists stay. For a disk of 2,500 files
// and the amplifying image of 64 disks, the longest main-thread task while
// they are shown, as the browser's 'longtask' entries measure it (0: none of
// 50 ms), and for the disk the longest task of picking a row, of colouring
// the map by the other layer and back, and of scrolling the page through
// the file table (the aims: under 100 ms, and under 50 ms for a pick). Run by
// the figures stage: `node --test test/smooth.figures.mjs`.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { choose, longestTask, openPage } from './browser.mjs';
import { manyFilesImage } from './native.mjs';
import { browser, dir, images, server, setUp } from './shared.mjs';

setUp('smooth');

// Waits until the file table and the hash table are drawn whole, then two
// frames more, so that every task of the drawing has ended.
async function drawnWhole(page, files, hashRows) {
  await page.waitForFunction(
    (f, h) => document.querySelectorAll('#fs-files tr[data-role=file]').length === f && document.querySelectorAll('#hashes tr[data-of]').length === h,
    { timeout: 30000 },
    files,
    hashRows,
  );
  await twoFrames(page);
}

const twoFrames = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 50)))));

// Clicks a row with the mouse and waits until the frames after it are done:
// the longest task of the pick alone, the row scrolled to and drawn before.
async function pickRow(page, row) {
  await row.evaluate((tr) => tr.scrollIntoView({ block: 'center' }));
  await twoFrames(page);
  await longestTask(page);
  const box = await row.boundingBox();
  await page.mouse.click(box.x + 20, box.y + box.height / 2);
  await twoFrames(page);
  assert.equal(await row.evaluate((tr) => tr.hasAttribute('data-picked')), true);
  return longestTask(page);
}

describe('long lists', () => {
  test('a disk of 2,500 files: drawn, then three rows picked', async () => {
    const image = manyFilesImage(dir, 2500);
    const { page, problems } = await openPage(browser, server.url);
    await page.setViewport({ width: 1280, height: 800 });
    await longestTask(page);
    assert.equal(await choose(page, image), 'done');
    // The image, its disk and content, and every file.
    await drawnWhole(page, 2500, 3 + 2500);
    const shown = await longestTask(page);
    console.log(`2,500 files: longest main-thread task ${shown} ms`);
    for (const at of [0, 1249, 2499]) {
      const row = (await page.$$('#fs-files tr[data-role=file]'))[at];
      console.log(`2,500 files: picking row ${at}, longest task ${await pickRow(page, row)} ms`);
    }
    await longestTask(page);
    for (const layer of ['cuts', 'files']) {
      await page.$eval(`input[name=layer][value=${layer}]`, (radio) => radio.click());
      await twoFrames(page);
    }
    console.log(`2,500 files: the map coloured by cuts and back, longest task ${await longestTask(page)} ms`);
    await page.evaluate(() => window.scrollTo(0, 0));
    await twoFrames(page);
    await longestTask(page);
    const bottom = await page.$eval('#fs-files', (table) => table.getBoundingClientRect().bottom + window.scrollY);
    for (let y = 0; y < bottom; y += 2000) {
      await page.mouse.wheel({ deltaY: 2000 });
      await twoFrames(page);
    }
    console.log(`2,500 files: scrolling the page through the file table, longest task ${await longestTask(page)} ms`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the amplifying image of 64 disks: drawn', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await page.setViewport({ width: 1280, height: 800 });
    await longestTask(page);
    assert.equal(await choose(page, images.amplifying), 'done');
    await page.waitForFunction(() => document.querySelectorAll('#hashes tr[data-of]').length > 128, { timeout: 30000 });
    await twoFrames(page);
    const shown = await longestTask(page);
    console.log(`amplifying image: longest main-thread task ${shown} ms`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
