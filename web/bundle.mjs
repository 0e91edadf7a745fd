// Bundles the page with esbuild around the wasm core that CMake built:
//   node bundle.mjs WASM_DIR SITE_DIR
// writes the served page (index.html, d88cut.js with the worker's script
// inside, d88cut-core.wasm, and the worker that makes and changes disks,
// d88cut-write.js with d88cut-write.wasm, fetched on first use) and the
// single file d88cut.html, which carries both workers and their wasm inline
// (base64, by esbuild's binary loader) so that it runs when opened from
// file://.
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { build } from 'esbuild';

const [wasmDir, siteDir] = process.argv.slice(2).map((dir) => resolve(dir));
if (process.argv.length !== 4) {
  console.error('Usage: node bundle.mjs WASM_DIR SITE_DIR');
  process.exit(1);
}
const source = (name) => new URL(`src/${name}`, import.meta.url).pathname;

// The wasm modules: the reading core, and the one that makes and changes
// disks (loaded on first use).
const modules = ['d88cut-core', 'd88cut-write'];

// The worker's import of a module's wasm bytes: the file itself when inlined,
// else a module whose default is null, which makes the worker fetch the
// served file.
function wasmBytes(inline) {
  return {
    name: 'd88cut-wasm',
    setup(build) {
      build.onResolve({ filter: /^d88cut-(core|write)-wasm$/ }, ({ path }) =>
        inline ? { path: join(wasmDir, `${path.replace(/-wasm$/, '')}.wasm`) } : { path: 'none', namespace: 'd88cut-wasm' },
      );
      build.onLoad({ filter: /.*/, namespace: 'd88cut-wasm' }, () => ({ contents: 'export default null;' }));
    },
  };
}

// A classic script, so that the single file runs from file:// as well.
// workerScript and writerScript, given, are the workers' scripts the bundle
// carries; the served page's writerScript is null, for the page to fetch
// d88cut-write.js.
async function bundle(entry, { inlineWasm = false, workerScript, writerScript } = {}) {
  const result = await build({
    entryPoints: [source(entry)],
    bundle: true,
    format: 'iife',
    minify: true,
    target: 'chrome100',
    write: false,
    alias: Object.fromEntries(modules.map((name) => [name, join(wasmDir, `${name}.js`)])),
    loader: { '.wasm': 'binary' },
    plugins: [wasmBytes(inlineWasm)],
    define: workerScript === undefined ? {} : { WORKER_SCRIPT: JSON.stringify(workerScript), WRITER_SCRIPT: JSON.stringify(writerScript) },
    logLevel: 'warning',
  });
  return result.outputFiles[0].text;
}

function page(script) {
  const template = readFileSync(source('index.html'), 'utf8');
  const style = readFileSync(source('style.css'), 'utf8');
  return template.replace('/*STYLE*/', () => style).replace('<!--SCRIPT-->', () => script);
}

rmSync(siteDir, { recursive: true, force: true });
mkdirSync(siteDir, { recursive: true });

// The page starts its workers from the worker's script it carries, so that
// a new worker for every file costs no request. The worker that makes and
// changes disks is fetched, with its wasm, when the page first needs it.
const served = await bundle('main.js', { workerScript: await bundle('worker.js'), writerScript: null });
writeFileSync(join(siteDir, 'd88cut.js'), served);
writeFileSync(join(siteDir, 'd88cut-write.js'), await bundle('writerWorker.js'));
for (const name of modules) copyFileSync(join(wasmDir, `${name}.wasm`), join(siteDir, `${name}.wasm`));
writeFileSync(join(siteDir, 'index.html'), page('<script src="d88cut.js" defer></script>'));

const single = await bundle('main.js', {
  workerScript: await bundle('worker.js', { inlineWasm: true }),
  writerScript: await bundle('writerWorker.js', { inlineWasm: true }),
});
// Inside an inline script, "</script" would end it early.
if (/<\/script/i.test(single)) throw new Error('the inline bundle holds "</script"');
writeFileSync(join(siteDir, 'd88cut.html'), page(`<script>${single}</script>`));
console.log(`page written to ${siteDir}/: index.html (served) and d88cut.html (single file)`);
