// Figures, not tests: the served page's gzipped transfer size; for the
// sample image the time from file chosen to cut table shown, the wasm core's
// time alone and native d88cut's time for the same cuts; for the amplifying
// image (a 150 MB report) the times, the main thread's longest task and the
// memory of the page's renderer process before, with and after it.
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

let total = 0;
for (const name of ['index.html', 'd88cut.js', 'd88cut-core.wasm']) {
  const bytes = readFileSync(join(siteDir, name));
  const gzipped = gzipSync(bytes, { level: 9 }).length;
  total += gzipped;
  console.log(`${name}: ${bytes.length} bytes, ${gzipped} gzipped`);
}
console.log(`served page, gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KiB)`);

const images = makeImages();
const server = await serve(siteDir);
const browser = await launch(workDir);
try {
  const { page } = await openPage(browser, server.url);
  const shown = [];
  const core = [];
  for (let i = 0; i < runs; i++) {
    await choose(page, images.sample);
    shown.push(await page.evaluate(() => performance.getEntriesByName('d88cut:chosen-to-table').at(-1).duration));
    core.push(await page.evaluate(() => performance.getEntriesByName('d88cut:core').at(-1).detail));
  }
  console.log(`file chosen to cut table shown, median of ${runs}: ${median(shown).toFixed(1)} ms`);
  console.log(`wasm core (report, map and the 19 cuts), median of ${runs}: ${median(core).toFixed(2)} ms`);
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
  await fresh.page.waitForSelector('#map[aria-busy=false]', { timeout: 60000 });
  const drawn = Date.now() - started;
  const table = await fresh.page.evaluate(() => performance.getEntriesByName('d88cut:chosen-to-table').at(-1).duration);
  const longest = await longestTask(fresh.page);
  const withImage = rendererMemory();
  await choose(fresh.page, images.sample);
  await sleep(1000);
  const after = rendererMemory();
  console.log(`amplifying image: cut table shown ${table.toFixed(0)} ms, done ${done} ms, map drawn ${drawn} ms`);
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
