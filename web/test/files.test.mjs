// The files of the disks' file systems: as d88cut --files writes them, on
// their links and in the zip, and each picked on the map.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { choose, openPage } from './browser.mjs';
import { nativeJson } from './native.mjs';
import { unzipSync } from 'fflate';
import { assertFetchedOnce, browser, checkDone, cutCells, download, images, links, pickedCells, readPane, server, setUp, shortEntryComment, zipComments } from './shared.mjs';

setUp('files');

describe('the file systems', () => {
  test("gives every disk's files as d88cut --files writes them, on their links and in the zip", async () => {
    const { page, problems, lateRequests } = await openPage(browser, server.url);
    const note = () => page.$eval('#fs-note', (node) => node.textContent);
    const names = { fat12: 'FAT12', n88_basic: 'N88-BASIC', hu_basic: 'Hu-BASIC' };
    for (const which of ['fat2hd', 'fat144', 'n88', 'hu', 'short', 'twoDisks']) {
      assert.equal(await choose(page, images.fs[which]), 'done', which);
      await checkDone(page, images.fs[which]);
      // The file system is named as people write it.
      const type = nativeJson(images.fs[which]).images[0].disks[0].file_system.type;
      assert.ok((await note()).startsWith(`${names[type]}: `), `${which}: ${await note()}`);
    }
    // A disk without one is told which file systems the page knows.
    assert.equal(await choose(page, images.sample), 'done');
    assert.equal(await note(), 'Disk 0 holds no file system this page knows (FAT12, N88-BASIC, Hu-BASIC).');
    assert.deepEqual(problems, []);
    assertFetchedOnce(lateRequests, ['d88cut-report']);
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
      await page.waitForSelector('[data-role=map] svg[data-complete]');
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

  test('zips the files of a disk whose entries record 3.3 GB as the bytes read, each short one saying so', async () => {
    const { page, problems } = await openPage(browser, server.url);
    assert.equal(await choose(page, images.fs.hollow), 'done');
    const zipped = await download((await links(page)).zip);
    const entries = unzipSync(zipped.bytes);
    const comments = zipComments(zipped.bytes);
    const { files } = nativeJson(images.fs.hollow).images[0].disks[0].file_system;
    assert.equal(files.length, 2502);
    for (const file of files) {
      const name = `files/${file.output_name}`;
      assert.equal(entries[name]?.length, file.bytes_read, name);
      assert.equal(comments.get(name), file.outcome === 'short' ? shortEntryComment(file.bytes_read, file.length) : '', name);
    }
    assert.equal(files[1].bytes_read, 1024);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
