// Bundles the page with esbuild around the wasm modules that CMake built:
//   node bundle.mjs WASM_DIR SITE_DIR
// writes the served page (index.html; d88cut.js, the page with the core's
// worker inside; each module's wasm, and each other module's worker script)
// and the single file d88cut.html, which carries every module inline (the
// wasm as base64) so that it runs when opened from file://.
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { build } from 'esbuild';

const [wasmDir, siteDir] = process.argv.slice(2).map((dir) => resolve(dir));
if (process.argv.length !== 4) {
  console.error('Usage: node bundle.mjs WASM_DIR SITE_DIR');
  process.exit(1);
}
const source = (name) => new URL(`src/${name}`, import.meta.url).pathname;

// The page's modules: each a wasm module of web/CMakeLists.txt (NAME.wasm,
// with its loader NAME.js) and the script of the Web Worker that runs it,
// bundled around that loader. The page fetches the first with itself, and
// each other one the first time it needs it (src/modules.js).
const modules = [
  { name: 'd88cut-core', worker: 'worker.js' },
  { name: 'd88cut-report', worker: 'reportWorker.js' },
  { name: 'd88cut-compare', worker: 'compareWorker.js' },
  { name: 'd88cut-write', worker: 'writerWorker.js' },
];

// An import of 'd88cut-modules' is what the page carries of each module
// (carried: by name, its worker's script and its wasm as base64, either
// left out to be fetched); one of 'd88cut-NAME', that module's loader.
function imports(carried) {
  return {
    name: 'd88cut-imports',
    setup(build) {
      build.onResolve({ filter: /^d88cut-modules$/ }, () => ({ path: 'modules', namespace: 'd88cut-modules' }));
      build.onLoad({ filter: /.*/, namespace: 'd88cut-modules' }, () => ({ contents: JSON.stringify(carried), loader: 'json' }));
      build.onResolve({ filter: /^d88cut-[\w-]+$/ }, ({ path }) => ({ path: join(wasmDir, `${path}.js`) }));
    },
  };
}

// A classic script, so that the single file runs from file:// as well.
async function bundle(entry, carried = {}) {
  const result = await build({
    entryPoints: [source(entry)],
    bundle: true,
    format: 'iife',
    minify: true,
    target: 'chrome100',
    write: false,
    plugins: [imports(carried)],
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

const scripts = Object.fromEntries(await Promise.all(modules.map(async ({ name, worker }) => [name, await bundle(worker)])));
const wasmFile = (name) => join(wasmDir, `${name}.wasm`);

// The served page carries the first module's worker script, so that a new
// worker for every file costs no request; every wasm and every other
// worker script is a file of its own.
const [first, ...later] = modules.map(({ name }) => name);
const served = await bundle('main.js', { [first]: { script: scripts[first] }, ...Object.fromEntries(later.map((name) => [name, {}])) });
writeFileSync(join(siteDir, 'd88cut.js'), served);
for (const name of [first, ...later]) copyFileSync(wasmFile(name), join(siteDir, `${name}.wasm`));
for (const name of later) writeFileSync(join(siteDir, `${name}.js`), scripts[name]);
writeFileSync(join(siteDir, 'index.html'), page('<script src="d88cut.js" defer></script>'));

const single = await bundle('main.js', Object.fromEntries(Object.entries(scripts).map(([name, script]) =>
  [name, { script, wasm: readFileSync(wasmFile(name)).toString('base64') }])));
// Inside an inline script, "</script" would end it early.
if (/<\/script/i.test(single)) throw new Error('the inline bundle holds "</script"');
writeFileSync(join(siteDir, 'd88cut.html'), page(`<script>${single}</script>`));
console.log(`page written to ${siteDir}/: index.html (served) and d88cut.html (single file)`);
