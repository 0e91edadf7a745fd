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
let current = null;  // { name, result, urls } of the last file answered
let chosenAt = 0;
let pending = null;  // a file chosen while the worker was busy, taken next
let urls = [];

function setState(next) {
  state = next;
  document.body.dataset.state = next;
}

function statusText(t) {
  if (state === 'loading') return t.loading;
  if (state === 'ready') return t.ready;
  if (state === 'working') return t.working(current.name);
  const { result } = current;
  if (state === 'done') return t.done(current.name, result.files.length, JSON.parse(result.json).images[0].cuts.length);
  const error = t.errors[result.status] ?? t.errors.failed;
  return typeof error === 'function' ? error(result.maxImageSize) : error;
}

function render() {
  const t = textsFor(language);
  document.documentElement.lang = language;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  $('status').textContent = statusText(t);

  const result = current?.result;
  const report = state !== 'working' && result?.json ? JSON.parse(result.json).images[0] : null;
  $('result').hidden = !report;
  // Links of an earlier file are gone with its revoked URLs.
  if (current?.urls && report) renderDownloads($('downloads'), current.urls, t);
  else $('downloads').replaceChildren();
  if (!report) return;
  renderDisks($('disks'), report, t);
  renderCuts($('cuts'), report, t);
  $('map').innerHTML = result.map;
}

function objectUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  urls.push(url);
  return url;
}

const worker = INLINE_WORKER
  ? new Worker(URL.createObjectURL(new Blob([INLINE_WORKER], { type: 'text/javascript' })))
  : new Worker('d88cut-worker.js');

worker.onmessage = ({ data }) => {
  if (data.type === 'ready') {
    setState('ready');
  } else if (data.type === 'failed') {
    current = { name: '', result: { status: 'failed' } };
    setState('error');
  } else {
    const { result } = data;
    current.result = result;
    if (result.status === 'done') {
      current.urls = {
        files: result.files.map(({ name, bytes }) => ({ name, url: objectUrl(bytes, 'application/octet-stream') })),
        zip: { name: result.zip.name, url: objectUrl(result.zip.bytes, 'application/zip') },
      };
    }
    setState(result.status === 'done' ? 'done' : 'error');
  }
  render();
  if (state === 'done' || state === 'error') {
    const start = chosenAt;
    requestAnimationFrame(() => performance.measure('d88cut:chosen-to-table', { start }));
  }
  if (pending && state !== 'loading') choose(pending);
};

function choose(file) {
  if (!file) return;
  if (state === 'loading' || state === 'working') {
    pending = file;
    return;
  }
  pending = null;
  chosenAt = performance.now();
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  current = { name: file.name, result: null };
  setState('working');
  render();
  worker.postMessage({ file });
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
