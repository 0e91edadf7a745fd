// The wasm core behind core/WebApi.h: compiled once per page, and
// instantiated by each worker for the one file it reads.
import createCore from 'd88cut-core';
// The wasm bytes when esbuild inlined them (the single file), else null: the
// served page's first worker fetches d88cut-core.wasm.
import inlineWasm from 'd88cut-core-wasm';
import { hashing } from './hashing.js';

// The compiled module: source is one compiled before, handed on by the page,
// or else the served wasm file's URL.
export async function compileCore(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (inlineWasm) return WebAssembly.compile(inlineWasm);
  const response = await fetch(source);
  if (!response.ok) throw new Error(`${source}: HTTP ${response.status}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// An instance of the compiled module, with the embind functions of
// core/WebApi.h on it: maxImageSize(), reportLimit(), readImage(bytes, name),
// takeReport() and compareImages(bytesA, nameA, bytesB, nameB). It hashes
// through the page's hashing functions.
export function instantiateCore(wasm) {
  return new Promise((resolve, reject) => {
    createCore({
      hashing,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}
