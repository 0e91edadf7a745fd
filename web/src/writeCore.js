// The module that makes and changes disks (core/WriteApi.h), loaded as the
// reading core is (core.js), but only once the page first makes or changes a
// disk: fetched when served, inlined by esbuild in the single file. This is
// the one place that knows how it is loaded.
import createWriter from 'd88cut-write';
import inlineWasm from 'd88cut-write-wasm';

// The compiled module: source is one compiled before, or else the served
// wasm file's URL.
export async function compileWriter(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (inlineWasm) return WebAssembly.compile(inlineWasm);
  const response = await fetch(source);
  if (!response.ok) throw new Error(`${source}: HTTP ${response.status}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// An instance with the embind functions of core/WriteApi.h on it.
export function instantiateWriter(wasm) {
  return new Promise((resolve, reject) => {
    createWriter({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

