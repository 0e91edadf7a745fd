// What the page opens on, the pane of a picked file, and its layout on a
// laptop's and a phone's screen, clicked by real pointer events: the file
// table and the map coloured by files where a disk holds a file system,
// each file's details as d88info --json gives them, and every row in reach.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { choose, openPage } from './browser.mjs';
import { nativeFiles, nativeJson } from './native.mjs';
import { browser, download, images, server, setUp, statusText } from './shared.mjs';
import { textsFor } from '../src/i18n.js';

setUp('view');

const checkedLayer = (page) => page.evaluate(() => document.querySelector('input[type=radio][data-role=layer]:checked')?.value ?? null);
// Which table comes first: the file table's block or the cut table's.
const firstTable = (page) =>
  page.evaluate(() => (document.getElementById('fs-block').compareDocumentPosition(document.getElementById('cuts-block')) & Node.DOCUMENT_POSITION_FOLLOWING ? 'files' : 'cuts'));
const cutsNote = (page) => page.$eval('#cuts-note', (node) => node.textContent);
const hex4 = (n) => `0x${n.toString(16).toUpperCase().padStart(4, '0')}`;

// Scrolls the window so that the row stands at the top of it, where a map
// kept in view would stand over it, and clicks its middle with the mouse.
async function pointerClick(page, row) {
  await row.evaluate((tr) => tr.scrollIntoView({ block: 'start' }));
  const box = await row.boundingBox();
  await page.mouse.click(box.x + Math.min(box.width / 2, 40), box.y + box.height / 2);
}

describe('what the page opens on', () => {
  test('opens a disk with a file system on its files and names it; a disk without one on the cuts', async () => {
    const { page, problems } = await openPage(browser, server.url);
    const names = { fat12: 'FAT12', n88_basic: 'N88-BASIC', hu_basic: 'Hu-BASIC' };
    for (const which of ['fat2hd', 'n88', 'hu', 'short']) {
      assert.equal(await choose(page, images.fs[which]), 'done', which);
      const fs = nativeJson(images.fs[which]).images[0].disks[0].file_system;
      const name = images.fs[which].split('/').at(-1);
      assert.match(await statusText(page), new RegExp(`^${name.replace('.', '\\.')}: ${names[fs.type]}, ${fs.files.length} files;`), which);
      assert.equal(await firstTable(page), 'files', which);
      assert.match(await cutsNote(page), /fixed list of one title’s layout.*likely not this disk’s files/, which);
      // The map is coloured by files; where cuts were written too, they are one click away.
      const offered = await page.$eval('#layer', (node) => node.checkVisibility());
      if (offered) assert.equal(await checkedLayer(page), 'files', which);
      assert.ok((await page.$$('[data-role=map] svg [data-track]')).length > 0);
    }
    // A disk with cuts written and files: the radio buttons take the map to the cuts and back.
    assert.equal(await choose(page, images.fs.short), 'done');
    assert.equal(await checkedLayer(page), 'files');
    for (const value of ['cuts', 'files']) {
      await (await page.$(`input[type=radio][data-role=layer][value=${value}]`)).click();
      assert.equal(await checkedLayer(page), value);
    }
    // A disk without a file system opens as before: the cuts, counted.
    assert.equal(await choose(page, images.sample), 'done');
    assert.match(await statusText(page), /^sample\.d88: 19 of 19 files cut\.$/);
    assert.equal(await firstTable(page), 'cuts');
    assert.match(await cutsNote(page), /fixed list of one title’s layout/);
    assert.doesNotMatch(await cutsNote(page), /likely not/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// The details pane's facts by their English names, and its list of sectors.
const details = (page) =>
  page.$eval('[data-role=file-details]', (node) => ({
    name: node.dataset.name,
    facts: Object.fromEntries([...node.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
    tracks: [...node.querySelectorAll('.file-sectors li')].map((li) => li.textContent),
  }));

// Ascending numbers as runs: [12, 13, 14, 15, 40] is "12–15, 40".
const runs = (numbers) =>
  numbers.reduce((out, n, i) => (i > 0 && n === numbers[i - 1] + 1 ? [...out.slice(0, -1), [out.at(-1)[0], n]] : [...out, [n, n]]), [])
    .map(([a, b]) => (a === b ? `${a}` : `${a}–${b}`)).join(', ');

// A file's sectors on the map as d88info --json gives them (those with a
// place in their track), by track in order with its side and R in order.
function sectorLines(file, disk) {
  const byTrack = new Map();
  for (const s of file.sectors.filter((s) => s.index >= 0)) byTrack.set(s.track, [...(byTrack.get(s.track) ?? []), s.r]);
  return [...byTrack].sort(([a], [b]) => a - b).map(([track, rs]) =>
    `track ${track}, side ${disk.tracks.find((t) => t.index === track).head}: R ${runs(rs.sort((a, b) => a - b))}`);
}

describe('the pane of a picked file', () => {
  test("shows each file's details as d88info --json gives them, with its download", async () => {
    const { page, problems } = await openPage(browser, server.url);
    await page.setViewport({ width: 1280, height: 800 });
    const types = { data: 'data', basic: 'BASIC program', binary: 'machine code', ascii: 'text' };
    const en = textsFor('en');
    for (const which of ['hu', 'short', 'chainBroken', 'fat2hd', 'n88']) {
      assert.equal(await choose(page, images.fs[which]), 'done', which);
      const written = nativeFiles(images.fs[which], 0);
      const [disk] = nativeJson(images.fs[which]).images[0].disks;
      for (const file of disk.file_system.files) {
        const where = `${which} ${file.output_name}`;
        const row = await page.$(`#fs-files tr[data-role=file][data-name="${file.output_name}"]`);
        await pointerClick(page, row);
        assert.equal(await row.evaluate((tr) => tr.hasAttribute('data-picked')), true, `${where}: the row is marked`);
        assert.equal(await page.$$eval('#fs-files tr[data-picked], #cuts tr[data-picked]', (rows) => rows.length), 1, where);
        const { name, facts, tracks } = await details(page);
        assert.equal(name, file.output_name, where);
        assert.equal(facts['Output name'], file.output_name, where);
        assert.match(facts.Size, new RegExp(`^${file.length} bytes`), where);
        assert.equal(facts.Type, types[file.type], where);
        assert.equal(facts['Load address'], file.load_address === null ? undefined : hex4(file.load_address), where);
        assert.equal(facts['Execution address'], file.exec_address === null ? undefined : hex4(file.exec_address), where);
        assert.equal(facts.Date, file.date === null ? undefined : file.date.replace('T', ' ').slice(0, 16), where);
        if (file.date !== null) assert.match(facts.Date, /^\d{4}-\d\d-\d\d \d\d:\d\d$/, where);
        assert.match(facts.Sectors, new RegExp(`^${file.sectors.filter((s) => s.index >= 0).length} on the map`), where);
        assert.deepEqual(tracks, sectorLines(file, disk), where);
        assert.equal(facts.Clusters, file.clusters.length ? runs(file.clusters) : 'none', where);
        if (file.first_unread) assert.match(facts['Stopped at'], new RegExp(`track ${file.first_unread.track} C .* R ${file.first_unread.r} `), where);
        else if (file.outcome === 'short') {
          assert.equal(facts['Stopped at'], `the end of cluster ${file.clusters.at(-1)}, after ${file.bytes_read} bytes: ${en.fileReasons[file.reason]}`, where);
        } else assert.equal(facts['Stopped at'], undefined, where);
        const link = await page.$('[data-role=file-details] a[download]');
        // A short file's download is its bytes read: d88cut's file up to where the zeros begin.
        const expected = written.get(file.output_name).subarray(0, file.bytes_read);
        assert.ok(Buffer.from((await download(link)).bytes).equals(expected), `${where}: its download`);
      }
      // Every file is seen: a short one among them where the image has one.
      assert.equal(disk.file_system.files.some((f) => f.outcome === 'short'), which === 'short' || which === 'chainBroken', which);
      // Picked again, the file is dropped and its details go.
      const last = await page.$('#fs-files tr[data-role=file][data-picked]');
      await pointerClick(page, last);
      assert.equal(await page.$('[data-role=file-details]'), null, which);
      assert.equal(await page.$('#fs-files tr[data-picked]'), null, which);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('words the details in the page’s language', async () => {
    const { page } = await openPage(browser, server.url);
    await page.select('#language', 'ja');
    assert.equal(await choose(page, images.fs.hu), 'done');
    await pointerClick(page, await page.$('#fs-files tr[data-role=file]'));
    const { facts } = await details(page);
    assert.ok('ロードアドレス' in facts && '出力名' in facts && 'クラスタ' in facts, Object.keys(facts).join(' '));
    await page.close();
  });
});

describe('the layout', () => {
  for (const [width, height] of [[1280, 800], [1366, 768], [390, 844]]) {
    test(`at ${width} × ${height} the map takes at most about half the window, and every row is clicked and reached by keyboard`, async () => {
      const { page, problems } = await openPage(browser, server.url);
      await page.setViewport({ width, height });
      assert.equal(await choose(page, images.fs.short), 'done');
      // Side by side with the pane on a laptop, above it on a phone.
      const panel = await page.$eval(width >= 900 ? '.explorer' : '.map-pane', (node) => node.getBoundingClientRect().height);
      assert.ok(panel <= height * 0.55, `the map's panel is ${panel} px high`);
      for (const [table, role] of [['fs-files', 'file'], ['cuts', 'cut']]) {
        for (const row of await page.$$(`#${table} tr[data-role=${role}]`)) {
          const name = await row.evaluate((tr) => tr.dataset.name);
          await pointerClick(page, row);
          assert.equal(await row.evaluate((tr) => tr.hasAttribute('data-picked')), true, `${role} ${name}: clicked`);
          // Clicked again, it is dropped; Enter on it picks it again.
          await pointerClick(page, row);
          assert.equal(await row.evaluate((tr) => tr.hasAttribute('data-picked')), false, `${role} ${name}: dropped`);
          await row.focus();
          await page.keyboard.press('Enter');
          assert.equal(await row.evaluate((tr) => tr.hasAttribute('data-picked')), true, `${role} ${name}: by Enter`);
        }
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});
