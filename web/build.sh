#!/bin/sh
# Builds the page into build-web/site/: the served index.html with d88cut.js
# (the worker inside) and d88cut-core.wasm, and the single file d88cut.html.
# Needs Debian's emscripten and Node with npm; run from anywhere.
# Arguments go to CMake, e.g. -DD88_WERROR=ON.
set -eu
cd "$(dirname "$0")/.."
# emcc's optimiser needs Debian's acorn, which this Node does not find alone.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# -O2 with little inlining: measured here on a 1.44 MB disk, the core takes
# 21 ms so and 42 ms at -Os, for 57 KB of wasm gzipped against 55 (64 KB at
# plain -O2, which is no quicker; -O3 is larger still).
emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -mllvm -inline-threshold=25" "$@"
cmake --build build-web/wasm --parallel
if [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
  (cd web && npm ci)
fi
node web/bundle.mjs build-web/wasm/web build-web/site
