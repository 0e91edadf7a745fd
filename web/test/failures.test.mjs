// Bad input, failures of the worker at any stage and a report of 150 MB:
// each leaves the page working and responsive, holding nothing of a file
// it showed before.
import assert from 'node:assert/strict';
import { unzipSync } from 'fflate';
import { describe, test } from 'node:test';
import { choose, longestTask, openPage, waitForState } from './browser.mjs';
import { nativeCut, nativeJsonText } from './native.mjs';
import { assertFetchedOnce, assertSameFiles, browser, cutRows, download, failNext, images, links, reportRows, server, setUp, statusText } from './shared.mjs';

setUp('failures');

describe('bad input, failures and a large report', () => {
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
    assertFetchedOnce(lateRequests, ['d88cut-report']);
    await page.close();
  });

  test('ends a file that fails at any stage in the error state, and reads the next one', async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    // The worker fails the next file chosen at one of its requests: the
    // start of the report's worker that takes over from the core's (on the
    // page's first image, before there is a spare one), its reading, its
    // hashes or its zip.
    for (const stage of ['start', 'read', 'hash', 'zip']) {
      await failNext(page, stage);
      assert.equal(await choose(page, images.sample), 'error', stage);
      assert.match(await statusText(page), /could not be processed/, stage);
      assert.equal((await page.$$('a[download]')).length, 0, `${stage}: no download links`);
      assert.equal(await choose(page, images.damaged), 'done', `the next image after a failure at ${stage}`);
    }
    // A file chosen while the failing one is read is read after it.
    await failNext(page, 'read');
    const [input] = await page.$$('input[type=file]');
    await input.uploadFile(images.damaged);
    await input.uploadFile(images.sample);
    await page.waitForFunction(() => /^sample\.d88: 19 of 19/.test(document.getElementById('status').textContent));
    assert.equal(await waitForState(page, ['done']), 'done');
    // The worker started for the next image cannot start its core: it is
    // ended, and the next image is read by another. (The image chosen meanwhile
    // is no D88 image, so that no report's worker starts for it.)
    await failNext(page, 'start');
    assert.equal(await choose(page, images.text), 'error');
    await page.waitForFunction(() => window.failing.ended);
    assert.equal(await choose(page, images.sample), 'done', 'the next image after a worker that could not start');
    assert.deepEqual(problems, []);
    assertFetchedOnce(lateRequests, ['d88cut-report']);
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
    // The workers that read the image have been ended; the core's and the
    // report's wait for the next.
    for (let i = 0; i < 50 && page.workers().length !== 2; i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(page.workers().length, 2, 'workers alive');
    assert.deepEqual(problems, []);
    assertFetchedOnce(lateRequests, ['d88cut-report']);
    await page.close();
  });
});
