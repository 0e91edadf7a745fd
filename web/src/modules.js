// The page's modules (bundle.mjs lists them): each a wasm module and the
// script of the Web Worker that runs it. A module is fetched once, the first
// time the page asks for it, and kept: its worker's script as an object URL
// that every new worker of it starts from, its wasm compiled, handed to each
// of them. So a module used once works offline after. What the page carries
// inline is never fetched: the core's worker script always, and in the
// single file every module whole.
import carried from 'd88cut-modules';

// How loading a module fails: module names it.
export class ModuleError extends Error {
  constructor(module, cause) {
    super(`${module} could not be loaded: ${cause}`);
    this.module = module;
  }
}

/** @type {Map<string, Promise<LoadedModule>>} */
const loading = new Map();
/** @typedef {{ url: string, wasm: WebAssembly.Module }} LoadedModule */
/** @type {Map<string, LoadedModule>} */
const loaded = new Map();

async function fetched(name, as) {
  const url = new URL(name, document.baseURI);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response[as]();
}

const decoded = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

async function fetchModule(name) {
  const { script, wasm } = carried[name];
  try {
    const [text, bytes] = await Promise.all([
      script ?? fetched(`${name}.js`, 'text'),
      wasm ? decoded(wasm) : fetched(`${name}.wasm`, 'arrayBuffer'),
    ]);
    const module = { url: URL.createObjectURL(new Blob([text], { type: 'text/javascript' })), wasm: await WebAssembly.compile(bytes) };
    loaded.set(name, module);
    return module;
  } catch (error) {
    throw new ModuleError(name, error);
  }
}

// The module called name, fetched the first time; a fetch that failed is
// tried again the next time.
/** @returns {Promise<LoadedModule>} */
export function loadModule(name) {
  if (!loading.has(name)) {
    const load = fetchModule(name);
    loading.set(name, load);
    load.catch(() => loading.delete(name));
  }
  return loading.get(name);
}

// A module once loaded, else undefined.
export const loadedModule = (name) => loaded.get(name);
