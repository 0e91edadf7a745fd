// Disks made and changed in the page, held against d88new, d88put, d88rm
// and d88conv run on the same files with the same dates: the browser's time
// zone and the programs' TZ are one zone with a daylight-saving rule, and
// the files are dated on both sides of its change.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { describe, test } from 'node:test';
import { choose, openPage, waitForState } from './browser.mjs';
import { nativeBuild, siteDir } from './native.mjs';
import { assertFetchedOnce, browser, dir, images, server, setUp } from './shared.mjs';

setUp('write');

const zone = 'Europe/Berlin';
const tool = (name) => join(nativeBuild, 'tool', name);
const env = { ...process.env, TZ: zone };
delete env.SOURCE_DATE_EPOCH;

// The files put in, written into at, where the programs run, so that a
// refusal names a file as the page does: a text, a BASIC program and a
// binary, dated the evening before Berlin's clocks went forward in 2024
// (23:30 CET) and the night after (03:30 CEST), so that a clock off by the
// rule's hour records another time. Answers their names.
function inputs(at) {
  mkdirSync(at, { recursive: true });
  const files = [
    ['HELLO.TXT', Buffer.from('Hello, disk.\r\n'.repeat(30)), '2024-03-30T22:30:10Z'],
    ['PROG.BAS', Buffer.from(Array.from({ length: 700 }, (_, i) => (i * 7) & 0xff)), '2024-03-31T01:30:20Z'],
    ['GAME.BIN', Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 13 + 5) & 0xff)), '2024-07-01T10:11:12Z'],
  ];
  return files.map(([name, bytes, date]) => {
    const path = join(at, name);
    writeFileSync(path, bytes);
    utimesSync(path, new Date(date), new Date(date));
    return name;
  });
}

// A folder of the test's own, made empty.
function freshFolder(...parts) {
  const folder = join(dir, ...parts);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  return folder;
}

// A program run beside image (so that its lines name the image as the page
// does) in the zone: its exit status and its line on standard error.
function run(program, args, cwd) {
  const result = spawnSync(tool(program), args, { cwd, env, encoding: 'utf8' });
  if (result.error) throw result.error;
  return { status: result.status, line: result.stderr.trim() };
}

// The line without the program's name, as the page shows it.
const words = (line) => line.replace(/^d88\w+: /, '');

const answered = (page) => page.$eval('#writing', (node) => Number(node.dataset.answered));

// Does what act does to the page and waits for the change's answer and, when
// it made an image, for that image to be shown.
async function change(page, act) {
  const before = await answered(page);
  await act(before);
  await page.waitForFunction((n) => Number(document.querySelector('#writing').dataset.answered) > n, { timeout: 30000 }, before);
  return waitForState(page, ['done', 'error', 'ready']);
}

// The bytes behind a download link, and the name it downloads under; null
// when there is no such link.
function linked(page, role) {
  return page.evaluate(async (r) => {
    const link = document.querySelector(`a[download][data-role=${r}]`);
    if (!link) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return { name: link.download, bytes: Array.from(bytes) };
  }, role).then((found) => found && { name: found.name, bytes: Buffer.from(found.bytes) });
}

const refusal = (page) => page.$eval('[data-role=refusal]', (node) => (node.hidden ? '' : node.textContent));
const fileRows = (page) => page.$$eval('#fs-files tr[data-role=file]', (rows) => rows.map((row) => row.dataset.name));
// What the page shows of disk 0's file system: its summary and the first
// rows of its table (a long table is drawn in parts).
const fileSystemShown = (page) => page.evaluate(() => ({
  note: document.querySelector('#fs-note').textContent,
  rows: [...document.querySelectorAll('#fs-files tr[data-role=file]')].slice(0, 50).map((row) => row.dataset.name),
}));

// Makes a new disk of format and waits for it to be shown as an image
// opened: a blank disk of a file system may have nothing to cut.
async function newDisk(page, format) {
  assert.notEqual(await change(page, () => page.select('select[data-role=new-disk]', format)), 'ready', format);
  assert.equal(await page.$eval('#result', (node) => node.hidden), false, format);
}

// Puts the files of work into disk 0 of the image shown through the put
// input; fields gives a file's type and addresses where the page asks.
async function putIn(page, work, names, fields = {}) {
  return change(page, async (before) => {
    await (await page.$('input[data-role=put-files]')).uploadFile(...names.map((name) => join(work, name)));
    await page.waitForFunction((n) => document.querySelector('[data-role=put-confirm]') ||
      Number(document.querySelector('#writing').dataset.answered) > n, { timeout: 30000 }, before);
    const button = await page.$('[data-role=put-confirm]');
    if (!button) return;
    for (const [name, { type, load, exec }] of Object.entries(fields)) {
      if (type) await page.select(`[data-role=put-type][data-name="${name}"]`, type);
      if (load) await page.type(`[data-role=put-load][data-name="${name}"]`, load);
      if (exec) await page.type(`[data-role=put-exec][data-name="${name}"]`, exec);
    }
    await button.click();
  });
}

async function remove(page, path) {
  page.once('dialog', (dialog) => dialog.accept());
  return change(page, () => page.click(`[data-role=delete][data-name="${path}"]`));
}

// A page in the zone, for a fresh start.
async function zonedPage() {
  const opened = await openPage(browser, server.url);
  await opened.page.emulateTimezone(zone);
  return opened;
}

// d88conv's raw image and HFE file of disk 0 of image, each null where it
// refuses: the page's links are there exactly where these are.
function converted(image, work) {
  const out = {};
  for (const [kind, extension] of [['raw', 'img'], ['hfe', 'hfe']]) {
    const target = join(work, `out.${extension}`);
    rmSync(target, { force: true });
    const { status } = run('d88conv', [basename(image), target], work);
    out[kind] = status === 0 ? readFileSync(target) : null;
  }
  return out;
}

async function checkDownloads(page, image, work, base, where) {
  assert.deepEqual((await linked(page, 'download-image'))?.bytes, readFileSync(image), `${where}: the image`);
  assert.equal((await linked(page, 'download-image')).name, `${base}.d88`, where);
  const expected = converted(image, work);
  for (const [kind, role, extension] of [['raw', 'download-raw', 'img'], ['hfe', 'download-hfe', 'hfe']]) {
    const got = await linked(page, role);
    assert.equal(Boolean(got), Boolean(expected[kind]), `${where}: a ${kind} link where d88conv makes one`);
    if (!got) continue;
    assert.equal(got.name, `${base}.${extension}`, where);
    assert.ok(got.bytes.equals(expected[kind]), `${where}: the ${kind} bytes`);
  }
}

// The formats of d88new's help, in its order.
function nativeFormats() {
  const help = execFileSync(tool('d88new'), ['--help'], { encoding: 'utf8' });
  return [...help.matchAll(/^  ([a-z0-9-]+(?:, [a-z0-9-]+)*)\s/gm)].flatMap((m) => m[1].split(', ')).filter((f) => !f.startsWith('-'));
}

describe('making and changing disks', () => {
  test('offers every format of d88new and makes each as d88new, d88put, d88rm and d88conv do', async () => {
    const { page, problems } = await zonedPage();
    const formats = nativeFormats();
    assert.equal(formats.length, 12);
    assert.deepEqual(await page.$$eval('select[data-role=new-disk] option', (options) => options.map((o) => o.value)), formats);
    for (const format of formats) {
      const work = freshFolder('formats', format);
      const names = inputs(work);
      const image = join(work, `${format}.d88`);
      const it = basename(image);
      assert.equal(run('d88new', ['--format', format, it], work).status, 0);

      await newDisk(page, format);
      await checkDownloads(page, image, work, format, `${format} new`);
      assert.match(await page.$eval('[data-role=media]', (node) => node.textContent), /^Disk 0: (2D|2DD|2HD|other)/, format);

      // Hu-BASIC takes a binary file's addresses, each in either form.
      const hu = format.startsWith('hu-');
      const put = hu
        ? [run('d88put', [it, names[0], names[1]], work), run('d88put', ['--load', '0xC000', '--exec', '49155', it, names[2]], work)]
        : [run('d88put', [it, ...names], work)];
      const state = await putIn(page, work, names, hu ? { 'GAME.BIN': { load: '0xC000', exec: '49155' } } : {});
      if (put.some((p) => p.status !== 0)) {
        // No file system: refused in the program's words, the disk as it was.
        assert.equal(await refusal(page), words(put[0].line), format);
        await checkDownloads(page, image, work, format, `${format} refused`);
        continue;
      }
      assert.equal(state, 'done', format);
      assert.equal(await refusal(page), '', format);
      assert.deepEqual(await fileRows(page), ['HELLO.TXT', 'PROG.BAS', 'GAME.BIN'], format);
      await checkDownloads(page, image, work, format, `${format} put`);

      assert.equal(run('d88rm', [it, 'PROG.BAS'], work).status, 0);
      assert.equal(await remove(page, 'PROG.BAS'), 'done', format);
      assert.deepEqual(await fileRows(page), ['HELLO.TXT', 'GAME.BIN'], format);
      await checkDownloads(page, image, work, format, `${format} deleted`);

      // Back to the disk as made, in one click.
      await page.click('[data-role=back-to-opened]');
      await page.waitForFunction(() => !document.querySelector('[data-role=back-to-opened]'));
      await waitForState(page, ['done', 'error']);
      assert.deepEqual(await fileRows(page), [], format);
      assert.equal(await linked(page, 'download-image'), null, format);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('puts Hu-BASIC files of the types chosen, and defaults each type as d88put does', async () => {
    const { page, problems } = await zonedPage();
    const work = freshFolder('types');
    const names = inputs(work);
    const image = join(work, 'hu-2dd.d88');
    run('d88new', ['--format', 'hu-2dd', 'hu-2dd.d88'], work);
    await newDisk(page, 'hu-2dd');
    await (await page.$('input[data-role=put-files]')).uploadFile(...names.map((name) => join(work, name)));
    await page.waitForSelector('[data-role=put-confirm]');
    const preset = await page.$$eval('select[data-role=put-type]', (selects) => selects.map((s) => [s.dataset.name, s.value]));
    assert.deepEqual(preset, [['HELLO.TXT', 'asc'], ['PROG.BAS', 'bas'], ['GAME.BIN', 'bin']]);
    // The text goes in as a binary, loaded at 0x9000.
    await page.select('[data-role=put-type][data-name="HELLO.TXT"]', 'bin');
    await page.type('[data-role=put-load][data-name="HELLO.TXT"]', '0x9000');
    await change(page, () => page.click('[data-role=put-confirm]'));
    run('d88put', ['--type', 'bin', '--load', '0x9000', 'hu-2dd.d88', names[0]], work);
    run('d88put', ['hu-2dd.d88', names[1], names[2]], work);
    await checkDownloads(page, image, work, 'hu-2dd', 'typed');
    // The details show the address in hex, as d88info does.
    await page.click('#fs-files tr[data-role=file][data-name="HELLO.TXT"]');
    assert.match(await page.$eval('[data-role=file-details]', (node) => node.textContent), /0x9000/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('refuses in the programs\' words, naming the file, and leaves the image shown as it was', async () => {
    const { page, problems } = await zonedPage();
    const work = freshFolder('refusals');
    const names = inputs(work);
    writeFileSync(join(work, 'BIG.BIN'), Buffer.alloc(400 * 1024, 0x42));
    writeFileSync(join(work, 'TOOLONGNAME.TXT'), 'x');
    const copy = (from, name) => {
      copyFileSync(from, join(work, name));
      return join(work, name);
    };
    const protectedImage = join(work, 'guarded.d88');
    run('d88new', ['--format', 'fat12-2dd', 'guarded.d88'], work);
    const guarded = readFileSync(protectedImage);
    guarded[0x1a] = 0x10;
    writeFileSync(protectedImage, guarded);
    const cases = [
      // [what, the image opened (null: a new disk of format), format, the files put]
      ['no room', null, 'hu-2d', ['BIG.BIN']],
      ['a name that does not fit', null, 'fat12-2dd', [names[0], 'TOOLONGNAME.TXT']],
      ['a damaged file system', copy(images.fs.hollow, 'fat12-hollow.d88'), null, [names[0]]],
      ['a name taken, which only --force replaces', copy(images.fs.hu, 'hu-2d.d88'), null, [names[0], names[0]]],
      ['a write-protected disk', protectedImage, null, [names[0]]],
    ];
    for (const [what, opened, format, files] of cases) {
      const image = opened ?? join(work, `${format}.d88`);
      if (opened) {
        // A blank disk has nothing to cut, and is shown all the same.
        await choose(page, opened);
        assert.equal(await page.$eval('#result', (node) => node.hidden), false, what);
      } else {
        run('d88new', ['--format', format, basename(image)], work);
        await newDisk(page, format);
      }
      // A name taken: the file is first put in as the program puts it.
      if (files[0] === files[1]) {
        assert.equal(run('d88put', [basename(image), files[0]], work).status, 0);
        await putIn(page, work, [files[0]]);
      }
      const rows = await fileSystemShown(page);
      const shown = await linked(page, 'download-image');
      const native = run('d88put', [basename(image), ...new Set(files)], work);
      assert.equal(native.status, 1, what);
      await putIn(page, work, [...new Set(files)]);
      const said = await refusal(page);
      assert.equal(said, words(native.line), what);
      assert.ok(said.startsWith(`${native.line.split(': ')[1]}: `), `${what}: names the file`);
      assert.deepEqual(await fileSystemShown(page), rows, `${what}: the image shown is unchanged`);
      assert.deepEqual((await linked(page, 'download-image'))?.bytes, shown?.bytes, what);
    }
    // A read-only file is deleted only with --force: HELLO.TXT put in, and
    // its directory entry's attribute byte (offset 11 of FAT's 32-byte
    // entry, after the 8.3 name) given the read-only bit.
    run('d88new', ['--format', 'fat12-2dd', 'locked.d88'], work);
    run('d88put', ['locked.d88', names[0]], work);
    const locked = readFileSync(join(work, 'locked.d88'));
    const entry = locked.indexOf('HELLO   TXT');
    assert.ok(entry > 0);
    locked[entry + 11] |= 0x01;
    writeFileSync(join(work, 'locked.d88'), locked);
    assert.equal(await choose(page, join(work, 'locked.d88')), 'done');
    const native = run('d88rm', ['locked.d88', 'HELLO.TXT'], work);
    assert.equal(native.status, 1);
    await remove(page, 'HELLO.TXT');
    assert.equal(await refusal(page), words(native.line), 'read-only');
    assert.deepEqual(await fileRows(page), ['HELLO.TXT']);
    // An address the page cannot take is refused naming the file.
    await newDisk(page, 'hu-2d');
    await putIn(page, work, [names[2]], { 'GAME.BIN': { load: '0x1FFFF' } });
    assert.match(await refusal(page), /^GAME\.BIN: the address "0x1FFFF" /);
    assert.deepEqual(await fileRows(page), []);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('puts 100 files in as d88put does, and says how long it took', async () => {
    const { page, problems } = await zonedPage();
    const work = freshFolder('hundred');
    const names = Array.from({ length: 100 }, (_, i) => {
      const name = `F${String(i).padStart(3, '0')}.DAT`;
      const path = join(work, name);
      writeFileSync(path, Buffer.alloc(100 + i * 37, i));
      const at = new Date(Date.UTC(2024, 9, 27, 0, i % 60, i % 59));
      utimesSync(path, at, at);
      return name;
    });
    const image = join(work, 'fat12-1440.d88');
    run('d88new', ['--format', 'fat12-1440', 'fat12-1440.d88'], work);
    assert.equal(run('d88put', ['fat12-1440.d88', ...names], work).status, 0);
    await newDisk(page, 'fat12-1440');
    const started = Date.now();
    assert.equal(await putIn(page, work, names), 'done');
    const took = Date.now() - started;
    const writer = await page.evaluate(() => performance.getEntriesByName('d88cut:change-core').at(-1).detail);
    console.log(`# 100 files put in and the image shown again: ${took} ms (the writer's part, with the raw image and HFE: ${Math.round(writer)} ms)`);
    await checkDownloads(page, image, work, 'fat12-1440', '100 files');
    assert.equal((await fileRows(page)).length, 100);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('makes and changes disks from the single file, the writer inline, fetching nothing', async () => {
    const { page, problems, lateRequests } = await openPage(browser, `file://${join(siteDir, 'd88cut.html')}`);
    await page.emulateTimezone(zone);
    const work = freshFolder('single');
    const names = inputs(work);
    run('d88new', ['--format', 'fat12-2hd', 'fat12-2hd.d88'], work);
    run('d88put', ['fat12-2hd.d88', ...names], work);
    await newDisk(page, 'fat12-2hd');
    assert.equal(await putIn(page, work, names), 'done');
    await checkDownloads(page, join(work, 'fat12-2hd.d88'), work, 'fat12-2hd', 'single file');
    assert.deepEqual(problems, []);
    assert.deepEqual(lateRequests, []);
    await page.close();
  });

  test('the writer, once used, works offline; one that could not be fetched is named', async () => {
    const { page, problems, lateRequests } = await zonedPage();
    // No HTTP cache: what works offline is what the page itself kept.
    await page.setCacheEnabled(false);
    await page.setOfflineMode(true);
    await change(page, () => page.select('select[data-role=new-disk]', 'fat12-2dd'));
    assert.equal(await refusal(page),
      'The page could not fetch its module d88cut-write; check the connection and try again.');
    assert.equal(await linked(page, 'download-image'), null);

    await page.setOfflineMode(false);
    const online = lateRequests.length;
    await newDisk(page, 'fat12-2dd');
    await page.setOfflineMode(true);
    const work = freshFolder('offline');
    const names = inputs(work);
    run('d88new', ['--format', 'hu-2d', 'hu-2d.d88'], work);
    run('d88put', ['hu-2d.d88', names[0]], work);
    await newDisk(page, 'hu-2d');
    assert.equal(await putIn(page, work, [names[0]]), 'done');
    assert.deepEqual((await linked(page, 'download-image')).bytes, readFileSync(join(work, 'hu-2d.d88')));
    await page.setOfflineMode(false);
    // Fetched once each, online: the writer, and the report's module for the
    // first disk shown.
    assertFetchedOnce(lateRequests.slice(online), ['d88cut-write', 'd88cut-report']);
    for (const problem of problems) assert.match(problem, /d88cut-write\.(js|wasm)$|Failed to load resource/, problem);
    await page.close();
  });
});
