// Figures, not tests: the served page's gzipped transfer size before a file
// is chosen, and each module's fetched on first use; for the
// sample image and a 1.44 MB FAT12 disk the time from file chosen to the
// map's first rows painted, to the whole map and to the hashes, and the wasm
// core's time alone; the time from a click on a sector to the details pane
// painted; native d88cut's time for the sample's cuts; for the amplifying image (a
// 150 MB report) the times, the main thread's longest task and the memory
// of the page's renderer process before, with and after it. At a window of
// 1280 x 900.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { choose, launch, longestTask, openPage, serve } from './browser.mjs';
import { makeImages, nativeBuild, siteDir, workDir } from './native.mjs';

const runs = 20;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The resident memory of the largest renderer process of the browser whose
// profile lies in workDir, in MB: the page's, the only one that holds
// anything; null where /proc cannot tell.
function rendererMemory() {
  let largest = null;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!command.includes('--type=renderer') || command.includes('--top-chrome-webui')) continue;
      if (!command.includes(workDir)) continue;
      const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      largest = Math.max(largest ?? 0, kb / 1024);
    } catch {
      // A process that ended meanwhile.
    }
  }
  return largest === null ? 'n/a' : `${largest.toFixed(0)} MB`;
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

// What the page fetches before a file is chosen, then each module it
// fetches on first use.
for (const [what, names] of [
  ['served page before a file is chosen', ['index.html', 'd88cut.js', 'd88cut-core.wasm']],
  ['report module, on the first image read', ['d88cut-report.js', 'd88cut-report.wasm']],
  ['comparison module, on the first comparison', ['d88cut-compare.js', 'd88cut-compare.wasm']],
]) {
  let total = 0;
  for (const name of names) {
    const bytes = readFileSync(join(siteDir, name));
    const gzipped = gzipSync(bytes, { level: 9 }).length;
    total += gzipped;
    console.log(`${name}: ${bytes.length} bytes, ${gzipped} gzipped`);
  }
  console.log(`${what}, gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KiB)`);
}

const images = makeImages();
const server = await serve(siteDir);
const browser = await launch(workDir);
try {
  const { page } = await openPage(browser, server.url);
  await page.setViewport({ width: 1280, height: 900 });
  const last = (name) =>
    page.evaluate((n) => {
      const entry = performance.getEntriesByName(n).at(-1);
      return { duration: entry?.duration, detail: entry?.detail };
    }, name);
  for (const [label, image] of [['sample', images.sample], ['1.44 MB FAT12 disk', images.fs.fat144]]) {
    const shown = [];
    const whole = [];
    const core = [];
    const hashed = [];
    for (let i = 0; i < runs; i++) {
      await choose(page, image);
      await sleep(100);
      shown.push((await last('d88cut:chosen-to-map')).duration);
      whole.push((await last('d88cut:chosen-to-map-complete')).duration);
      core.push((await last('d88cut:core')).detail);
      hashed.push((await last('d88cut:chosen-to-hashes')).duration);
    }
    console.log(`${label}: file chosen to the map's first rows painted, median of ${runs}: ${median(shown).toFixed(1)} ms; ` +
      `to the whole map: ${median(whole).toFixed(1)} ms; wasm core (report, maps, cuts and files): ${median(core).toFixed(2)} ms; ` +
      `to the hashes (in the worker, after the map): ${median(hashed).toFixed(1)} ms`);
  }
  // Clicks on sectors of the sample, each timed from the click's event to
  // the pane painted (the frame after it).
  await choose(page, images.sample);
  const clicks = [];
  for (let i = 0; i < runs; i++) {
    const cell = await page.$(`[data-role=map] [data-track="${i % 40}"][data-r="${1 + (i % 16)}"]`);
    await cell.click();
    await sleep(100);
    clicks.push((await last('d88cut:click-to-pane')).duration);
    await cell.dispose();
  }
  console.log(`click on a sector to the details pane painted, median of ${runs}: ${median(clicks).toFixed(1)} ms ` +
    `(fastest ${Math.min(...clicks).toFixed(1)}, slowest ${Math.max(...clicks).toFixed(1)})`);
  await page.close();

  const fresh = await openPage(browser, server.url);
  const session = await fresh.page.createCDPSession();
  const collected = async () => {
    await session.send('HeapProfiler.collectGarbage');
    await sleep(500);
    return rendererMemory();
  };
  await choose(fresh.page, images.sample);
  await sleep(1000);
  const before = rendererMemory();
  await longestTask(fresh.page);
  const started = Date.now();
  await choose(fresh.page, images.amplifying);
  const done = Date.now() - started;
  const drawn = Date.now() - started;
  const table = await fresh.page.evaluate(() => performance.getEntriesByName('d88cut:chosen-to-map').at(-1).duration);
  const longest = await longestTask(fresh.page);
  const withImage = rendererMemory();
  await choose(fresh.page, images.sample);
  await sleep(1000);
  const after = rendererMemory();
  console.log(`amplifying image: map's first rows painted ${table.toFixed(0)} ms, done (map whole, zip made) ${done} ms`);
  console.log(`amplifying image: main thread's longest task ${longest.toFixed(0)} ms (0: none of 50 ms)`);
  console.log(`page's renderer: ${before} with the sample, ${withImage} with the amplifying image, ` +
    `${after} with the sample next, ${await collected()} once garbage is collected`);
} finally {
  await browser.close();
  server.close();
}

const scratch = join(workDir, 'figures');
mkdirSync(scratch, { recursive: true });
const native = [];
for (let i = 0; i < runs; i++) {
  const started = process.hrtime.bigint();
  execFileSync(join(nativeBuild, 'tool', 'd88cut'), [images.sample], { cwd: scratch, stdio: 'ignore' });
  native.push(Number(process.hrtime.bigint() - started) / 1e6);
}
console.log(`native d88cut, whole process, median of ${runs}: ${median(native).toFixed(2)} ms`);
