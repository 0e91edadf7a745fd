// Figures, not tests: the served page's gzipped transfer size, and for the
// sample image the time from file chosen to cut table shown, the wasm core's
// time alone and native d88cut's time for the same cuts.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { choose, launch, openPage, serve } from './browser.mjs';
import { makeImages, nativeBuild, siteDir, workDir } from './native.mjs';

const runs = 20;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

let total = 0;
for (const name of ['index.html', 'd88cut.js', 'd88cut-worker.js', 'd88cut-core.wasm']) {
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
  const [worker] = page.workers();
  const shown = [];
  const core = [];
  for (let i = 0; i < runs; i++) {
    await choose(page, images.sample);
    shown.push(await page.evaluate(() => performance.getEntriesByName('d88cut:chosen-to-table').at(-1).duration));
    core.push(await worker.evaluate(() => performance.getEntriesByName('d88cut:core').at(-1).duration));
  }
  console.log(`file chosen to cut table shown, median of ${runs}: ${median(shown).toFixed(1)} ms`);
  console.log(`wasm core (report, map and the 19 cuts), median of ${runs}: ${median(core).toFixed(2)} ms`);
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
