// The map: every sector of every disk with d88info's facts and the image's
// bytes, the choice moved by the keyboard, and a cut picked.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { choose, openPage } from './browser.mjs';
import { nativeJson } from './native.mjs';
import { browser, cutCells, images, pickedCells, readPane, server, setUp } from './shared.mjs';

setUp('map');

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

describe('the map', () => {
  test("shows every sector of every disk with d88info's facts and the image's bytes", async () => {
    const { page, problems } = await openPage(browser, server.url);
    for (const which of ['sample', 'damaged', 'wide']) {
      assert.equal(await choose(page, images[which]), 'done', which);
      const image = readFileSync(images[which]);
      const { disks } = nativeJson(images[which]).images[0];
      for (const disk of disks) {
        if (disks.length > 1) await page.select('#disk', String(disk.index));
        // The map comes in parts: every cell is there once it is drawn whole.
        await page.waitForSelector('[data-role=map] svg[data-complete]');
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
