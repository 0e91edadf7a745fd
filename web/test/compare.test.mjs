// Comparing two images: the difference map and the summary as d88diff
// --json gives them, images that cannot be compared, a comparison that
// waits for the hashes, and a sector's comparison in the pane.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { choose, compareWith, dropOn, openPage, waitForState } from './browser.mjs';
import { nativeDiff, nativeJson } from './native.mjs';
import { assertFetchedOnce, browser, failNext, hashRows, images, nativeHashRows, readPane, server, setUp, statusText } from './shared.mjs';

setUp('compare');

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
      await page.waitForSelector('[data-role=map] svg[data-complete]');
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
    assertFetchedOnce(lateRequests, ['d88cut-report', 'd88cut-compare']);
    await page.close();
  });

  test('says which image cannot be compared and why, takes one dropped, and goes back to the image', async () => {
    const { page, problems } = await openPage(browser, server.url);
    const [a, b] = images.pairs.byte;
    assert.equal(await choose(page, a), 'done');
    // The image's own map, once drawn whole (it is drawn again in parts on
    // the way back): a cell per sector, none of them a difference.
    const ownMap = async () => {
      await page.waitForSelector('[data-role=map] svg[data-complete]');
      return page.$$eval('[data-role=map] svg rect[data-track]', (cells) => [cells.length, cells.filter((c) => c.dataset.state).length]);
    };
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
    await failNext(page, 'compare');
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
