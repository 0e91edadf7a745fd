#!/bin/sh
# Builds the page into build-web/site/: the served index.html with d88cut.js
# (the worker inside) and d88cut-core.wasm, and the single file d88cut.html.
# Needs Debian's emscripten and Node with npm; run from anywhere.
# Arguments go to CMake, e.g. -DD88_WERROR=ON.
set -eu
cd "$(dirname "$0")/.."
# emcc's optimiser needs Debian's acorn, which this Node does not find alone.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S . -B build-web/wasm "$@"
# As many jobs as the machine has cores; 4 where neither nproc nor getconf tells.
cmake --build build-web/wasm --parallel "$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 4)"
if [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
  (cd web && npm ci)
fi
node web/bundle.mjs build-web/wasm/web build-web/site
