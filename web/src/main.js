// The page: hands the chosen image to the worker and shows what comes back.
// The document's data-state tells tests and styles where it stands:
// loading, ready, working, done or error.
import { languages, preferredLanguage, textsFor } from './i18n.js';
import { renderCuts, renderDisks, renderDownloads } from './render.js';

const $ = (id) => document.getElementById(id);
const input = $('image');
const drop = $('drop');
const languageSelect = $('language');

let language = preferredLanguage(navigator.languages ?? [navigator.language]);
let state = 'loading';
// The file last chosen: its name, the worker's result, the report parsed from
// the result's JSON, and the object URLs of its files and zip.
let current = null;
let chosenAt = 0;
let pending = null;  // a file chosen while the worker was busy, taken next
let chosen = 0;  // the id of the file last handed to the worker

function setState(next) {
  state = next;
  document.body.dataset.state = next;
}

function statusText(t) {
  if (state === 'loading') return t.loading;
  if (state === 'ready') return t.ready;
  if (state === 'working') return t.working(current.name);
  if (state === 'done') return t.done(current.name, current.result.files.length, current.report.cuts.length);
  const { status, maxImageSize } = current.result;
  const error = t.errors[status] ?? t.errors.failed;
  return typeof error === 'function' ? error(maxImageSize) : error;
}

function render() {
  const t = textsFor(language);
  document.documentElement.lang = language;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  $('status').textContent = statusText(t);

  const report = current?.report;
  $('result').hidden = !report;
  if (current?.urls.files.length) renderDownloads($('downloads'), current.urls, t);
  else $('downloads').replaceChildren();
  if (!report) return;
  renderDisks($('disks'), report, t);
  renderCuts($('cuts'), report, t);
}

// The download links of the current file's files. Each object URL costs a
// round trip to the browser, so they are made once the tables are painted.
function makeFileLinks() {
  if (current.urls.files.length || !current.result?.files.length) return;
  current.urls.files = current.result.files.map(({ name, bytes }) => ({
    name,
    url: objectUrl(bytes, 'application/octet-stream'),
  }));
}

function linksAfterPaint(file) {
  requestAnimationFrame(() => {
    performance.measure('d88cut:chosen-to-table', { start: chosenAt });
    setTimeout(() => {
      if (current !== file) return;
      makeFileLinks();
      render();
    });
  });
}

function objectUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  current.objectUrls.push(url);
  return url;
}

const worker = INLINE_WORKER
  ? new Worker(URL.createObjectURL(new Blob([INLINE_WORKER], { type: 'text/javascript' })))
  : new Worker('d88cut-worker.js');

// The worker answers each file with its result, and for a file it cut
// with the zip after it.
worker.onmessage = ({ data }) => {
  // An answer for a file chosen before the current one is dropped.
  if (data.id !== undefined && data.id !== chosen) return;
  if (data.type === 'ready') {
    setState('ready');
  } else if (data.type === 'failed') {
    current = { name: '', result: { status: 'failed' }, report: null, urls: { files: [] }, objectUrls: [] };
    setState('error');
  } else if (data.type === 'result') {
    const { result } = data;
    current.result = result;
    current.report = result.json ? JSON.parse(result.json).images[0] : null;
    if (result.status !== 'done') setState('error');
    linksAfterPaint(current);
  } else if (data.type === 'map') {
    // The map is large: it comes after the tables, and goes in as it is.
    $('map').innerHTML = data.map;
  } else if (data.type === 'zip') {
    makeFileLinks();
    current.urls.zip = { name: data.zip.name, url: objectUrl(data.zip.bytes, 'application/zip') };
    setState('done');
  }
  render();
  if (pending && state !== 'loading' && state !== 'working') choose(pending);
};

function choose(file) {
  if (!file) return;
  if (state === 'loading' || state === 'working') {
    pending = file;
    return;
  }
  pending = null;
  chosenAt = performance.now();
  for (const url of current?.objectUrls ?? []) URL.revokeObjectURL(url);
  current = { name: file.name, result: null, report: null, urls: { files: [] }, objectUrls: [] };
  $('map').replaceChildren();
  setState('working');
  render();
  worker.postMessage({ file, id: ++chosen });
}

input.addEventListener('change', () => {
  choose(input.files[0]);
  // The same file chosen again must fire change again.
  input.value = '';
});

drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  choose(event.dataTransfer.files[0]);
});
// A file dropped beside the zone must not replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

languageSelect.value = language;
languageSelect.addEventListener('change', () => {
  if (languages.includes(languageSelect.value)) language = languageSelect.value;
  render();
});

render();
