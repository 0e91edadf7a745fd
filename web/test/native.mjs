// The native programs the page is checked against, and the test images made
// by the project's image builder, from a native build tree.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const top = resolve(new URL('../..', import.meta.url).pathname);
export const nativeBuild = resolve(process.env.D88_NATIVE_BUILD ?? join(top, 'build'));
export const siteDir = resolve(process.env.D88_SITE ?? join(top, 'build-web/site'));
export const workDir = resolve(process.env.D88_WEB_TEST_DIR ?? join(top, 'build-web/test'));

const program = (dir, name) => join(nativeBuild, dir, name);

// Every file d88cut writes for image, by name in the order it announces them.
export function nativeCut(image) {
  const dir = join(workDir, 'native', image.replace(/[^\w.-]/g, '_'));
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  const out = execFileSync(program('tool', 'd88cut'), [image], { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const names = [...out.matchAll(/^cutting \.\.\. (\S+)$/gm)].map((m) => m[1]);
  return new Map(names.map((name) => [name, readFileSync(join(dir, name))]));
}

export function nativeJson(image) {
  const out = execFileSync(program('tool', 'd88info'), ['--json', image], { encoding: 'utf8', maxBuffer: 1 << 28 });
  return JSON.parse(out);
}

// The images the tests choose: two from the image builder and the bad inputs.
export function makeImages() {
  const dir = join(workDir, 'images');
  mkdirSync(dir, { recursive: true });
  const images = {
    sample: join(dir, 'sample.d88'),
    damaged: join(dir, 'damaged.d88'),
    empty: join(dir, 'empty.d88'),
    text: join(dir, 'notes.txt'),
    longText: join(dir, 'long-notes.txt'),
    huge: join(dir, 'huge.d88'),
  };
  execFileSync(program('tests', 'd88-sample-image'), [images.sample]);
  execFileSync(program('tests', 'd88-damaged-image'), [images.damaged]);
  writeFileSync(images.empty, '');
  writeFileSync(images.text, 'These are notes, not a disk image.\n');
  writeFileSync(images.longText, 'These are notes, not a disk image.\n'.repeat(200));
  // 200 MB of zeros, sparse on disk.
  writeFileSync(images.huge, '');
  truncateSync(images.huge, 200 * 1000 * 1000);
  return images;
}
