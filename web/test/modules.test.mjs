// The modules the page fetches the first time it needs them (the report's,
// with the hashes and the zip, and the comparison's): a module used once
// works offline after, and one that could not be fetched is named in the
// page's words while the page goes on reading images.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { choose, compareWith, openPage } from './browser.mjs';
import { nativeJson } from './native.mjs';
import { assertFetchedOnce, browser, cutRows, hashRows, images, links, nativeHashRows, reportRows, server, setUp, statusText } from './shared.mjs';

setUp('modules');

// What the page shows of a comparison: the summary's words and every cell
// of the difference map with its state.
const comparisonShown = (page) =>
  page.evaluate(() => ({
    summary: document.getElementById('summary').textContent,
    cells: [...document.querySelectorAll('[data-role=map] svg rect[data-state]')].map((c) => `${c.dataset.track}:${c.dataset.r}:${c.dataset.state}`),
  }));

// A read done: its cut table and hash table against d88info --json's, and
// its zip link.
async function assertRead(page, image) {
  assert.equal(await choose(page, image), 'done', image);
  const native = nativeJson(image);
  assert.deepEqual(await cutRows(page), reportRows(native), image);
  assert.deepEqual(await hashRows(page), nativeHashRows(native, 0), image);
  assert.ok((await links(page)).zip, `${image}: the zip's link`);
}

const hashNote = (page) => page.$eval('#hash-note', (node) => node.textContent);

// Each test's page has no HTTP cache, which would hand the browser a module
// fetched by another page: what works offline is what the page itself kept.
async function openUncached() {
  const opened = await openPage(browser, server.url);
  await opened.page.setCacheEnabled(false);
  return opened;
}

describe('modules fetched on first use', () => {
  test('work offline once used: an image read and two compared, online and then offline', async () => {
    const { page, problems, lateRequests } = await openUncached();
    const [a, b] = images.pairs.all;
    await assertRead(page, a);
    assert.equal(await compareWith(page, b), 'done');
    const online = await comparisonShown(page);
    assert.ok(online.cells.some((cell) => !cell.endsWith(':same')), 'the pair differs');

    await page.setOfflineMode(true);
    await assertRead(page, images.damaged);
    await assertRead(page, a);
    assert.equal(await compareWith(page, b), 'done');
    assert.deepEqual(await comparisonShown(page), online);
    await page.setOfflineMode(false);
    assertFetchedOnce(lateRequests, ['d88cut-report', 'd88cut-compare']);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('one that could not be fetched is named, in both languages, and the page goes on reading', async () => {
    const { page, problems } = await openUncached();
    await page.setOfflineMode(true);
    // The image is shown and its files given out; its hashes and zip, the
    // report module's, are not there.
    assert.equal(await choose(page, images.sample), 'done');
    assert.equal((await page.$$('#downloads a[download]')).length, 19, 'the cuts, without the zip');
    assert.equal(await page.$$eval('[data-role=map] svg [data-track]', (nodes) => nodes.length), 80 * 16);
    assert.deepEqual(await hashRows(page), []);
    assert.equal(await hashNote(page), 'The page could not fetch its module d88cut-report; check the connection and try again.');
    await page.select('#language', 'ja');
    assert.equal(await hashNote(page), 'ページのモジュール d88cut-report を取得できませんでした。接続を確かめて、もう一度試してください。');
    await page.select('#language', 'en');

    const [a, b] = images.pairs.byte;
    assert.equal(await compareWith(page, b), 'error');
    assert.equal(await statusText(page),
      'BYTE-B.d88 cannot be compared: The page could not fetch its module d88cut-compare; check the connection and try again.');
    assert.equal(await choose(page, a), 'done', 'an image read after the comparison failed');

    // Back online, each is fetched when next needed.
    await page.setOfflineMode(false);
    await assertRead(page, images.damaged);
    assert.equal(await choose(page, a), 'done');
    assert.equal(await compareWith(page, b), 'done');
    // The only problems are the fetches that failed offline.
    assert.ok(problems.length > 0);
    for (const problem of problems) assert.match(problem, /d88cut-(report|compare)\.(js|wasm)$|Failed to load resource/, problem);
    await page.close();
  });
});
