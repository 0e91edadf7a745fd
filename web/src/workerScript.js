// The URL of the worker's script, which this bundle carries (WORKER_SCRIPT,
// see bundle.mjs): made once, so that the script is in the bundle once and a
// new worker costs no request.
export const workerUrl = URL.createObjectURL(new Blob([WORKER_SCRIPT], { type: 'text/javascript' }));
