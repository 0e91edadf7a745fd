// The wasm core behind core/WebApi.h: hands it an image's bytes and takes the
// report, the map and the files back out of its memory.
import createCore from 'd88cut-core';

// D88WebStatus in core/WebApi.h, by value.
const statuses = ['done', 'empty', 'too_large', 'no_disk', 'nothing_to_cut'];

export async function loadCore() {
  const module = await createCore();
  const call = {
    maxImageSize: module.cwrap('d88_max_image_size', 'number', []),
    input: module.cwrap('d88_input', 'number', ['number']),
    run: module.cwrap('d88_run', 'number', ['string']),
    json: module.cwrap('d88_json', 'string', []),
    map: module.cwrap('d88_map', 'string', []),
    fileCount: module.cwrap('d88_file_count', 'number', []),
    fileName: module.cwrap('d88_file_name', 'string', ['number']),
    fileData: module.cwrap('d88_file_data', 'number', ['number']),
    fileSize: module.cwrap('d88_file_size', 'number', ['number']),
  };
  const maxImageSize = call.maxImageSize();

  // Reads one image: bytes is a Uint8Array, name the file's name.
  function cut(bytes, name) {
    const address = call.input(bytes.length);
    if (address === 0) return { status: 'too_large', maxImageSize };
    // The heap may have grown in d88_input: take the view after the call.
    module.HEAPU8.set(bytes, address);
    const status = statuses[call.run(name)] ?? 'failed';
    const files = [];
    for (let i = 0; i < call.fileCount(); i++) {
      const data = call.fileData(i);
      files.push({ name: call.fileName(i), bytes: module.HEAPU8.slice(data, data + call.fileSize(i)) });
    }
    return { status, maxImageSize, json: call.json(), files };
  }

  return { maxImageSize, cut, map: () => call.map() };
}
