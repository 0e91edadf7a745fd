// What the page made or changed, to take away: the whole image as .d88,
// and disk 0 as a raw image and as an HFE file where d88conv makes them,
// with what disk 0 fits beside them; the refusal of the last change, and
// the way back to the image as opened.
import { backToOpened, baseName } from './changes.js';
import { textsFor } from './i18n.js';
import { fitsText } from './render.js';
import { element } from './sector.js';
import { $, page } from './state.js';

let urls = [];
let shown = {};

function link(role, bytes, name, text) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  return element('a', { href: url, download: name, 'data-role': role }, text);
}

function refusalText(refusal, t, language) {
  if (refusal.module) return textsFor(language).errors.module_failed(refusal);
  return refusal.failed ? t.failed : t.refusal(refusal);
}

export function renderWriting() {
  const { written, refusal, language, current } = page;
  const t = textsFor(language).write;
  const media = written && current?.result?.tables?.disks[0]?.media;
  $('writing').dataset.answered = String(page.answered);
  $('put-drop').hidden = !current?.result?.tables;
  const refusalBox = $('refusal');
  refusalBox.hidden = !refusal;
  refusalBox.textContent = refusal ? refusalText(refusal, t, language) : '';
  if (shown.written === written && shown.language === language && shown.media === media) return;
  shown = { written, language, media };
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  const box = $('written');
  box.hidden = !written;
  if (!written) return box.replaceChildren();
  const base = baseName(written.name);
  const parts = [link('download-image', written.bytes, `${base}.d88`, t.image(`${base}.d88`))];
  for (const [kind, extension] of [['raw', 'img'], ['hfe', 'hfe']]) {
    const made = written[kind];
    if (made?.bytes) parts.push(link(`download-${kind}`, made.bytes, `${base}.${extension}`, t[kind](`${base}.${extension}`)));
    else if (made?.refusal) parts.push(element('span', { class: 'note' }, t.notMade[kind](refusalText(made.refusal, t, language))));
  }
  if (media) parts.push(element('span', { 'data-role': 'media' }, t.media(fitsText(media, textsFor(language)))));
  if (page.opened) {
    const back = element('button', { type: 'button', 'data-role': 'back-to-opened' }, t.back(page.opened.name));
    back.addEventListener('click', backToOpened);
    parts.push(back);
  }
  box.replaceChildren(...parts);
}
