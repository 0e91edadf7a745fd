// Shows where the page stands: the status, the tables of the file shown
// with its map, or the summary of a comparison with the map of its
// differences. Each part is made again only when what it shows changes.
import { renderSummary } from './compare.js';
import { fileLinksOf, renderLinks } from './downloads.js';
import { textsFor } from './i18n.js';
import { defaultLayer, drawMap, hasRuns, markPicked, runsOf, showPickedFile } from './mapView.js';
import { renderWriting } from './imageDownloads.js';
import { renderPutForm } from './putFiles.js';
import { renderCuts, renderDisks, renderFiles, renderHashes } from './render.js';
import { $, modelOf, page } from './state.js';

function compareStatus(t) {
  const { current, state } = page;
  const { name, result } = current.compare;
  if (state === 'working') return t.compare.working(name);
  if (state === 'done') return t.compare.done(current.name, name);
  const error = t.errors[result.status] ?? t.errors.failed;
  return t.compare.failed(result.side === 'a' ? current.name : name, typeof error === 'function' ? error(result) : error);
}

function statusText(t) {
  const { current, state } = page;
  if (state === 'loading') return t.loading;
  if (current?.compare) return compareStatus(t);
  if (state === 'ready') return t.ready;
  if (state === 'working') return t.working(current.name);
  if (state === 'done') {
    const fs = current.result.tables.disks[current.view?.disk ?? 0]?.file_system;
    if (fs) return t.doneFs(current.name, t.fsStatus(fs.name, fs.files.length), current.result.files.length, current.result.tables.cuts.length);
    const files = current.result.diskFiles.reduce((sum, fs) => sum + (fs?.files.length ?? 0), 0);
    return t.done(current.name, current.result.files.length, current.result.tables.cuts.length, files);
  }
  const error = t.errors[current.result.status] ?? t.errors.failed;
  return typeof error === 'function' ? error(current.result) : error;
}

export function render() {
  const { current, language, shown } = page;
  const t = textsFor(language);
  // Set even to the same value, the root's lang restyles the whole document.
  if (document.documentElement.lang !== language) document.documentElement.lang = language;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  $('status').textContent = statusText(t);

  const tables = current?.result?.tables;
  const hasMap = Boolean(tables && current.result.maps?.length);
  $('result').hidden = !tables;
  if (!tables) showPickedFile();
  $('compare-drop').hidden = !tables;
  $('compare-choose').textContent = t.compare.choose;
  document.body.classList.toggle('has-result', Boolean(tables));
  renderLinks(t);
  renderWriting();
  renderPutForm();
  const leftOut = current?.result?.reportLeftOut;
  $('report-left-out').hidden = !leftOut;
  $('report-left-out').textContent = leftOut ? t.reportLeftOut(leftOut.size, leftOut.limit) : '';
  // The map and the tables are made again only for another file, disk or
  // language.
  if (!tables) return;
  const diff = current.compare?.view;
  $('tables').hidden = Boolean(diff);
  $('summary').hidden = !diff;
  $('back').hidden = !diff;
  $('file-pane').hidden = Boolean(diff);
  if (diff) return renderComparison(t, diff);
  const view = current.view;
  const model = hasMap ? modelOf(view.disk) : null;
  view.layer ??= defaultLayer(model);
  const fileLinks = fileLinksOf(view.disk);
  // The tables lie below the map: they are made once it is painted, and
  // made again only for another file, disk or language, or the file
  // table's links, so that a row stays the same element while it is there.
  const ready = Boolean(current.linksReady);
  const sameDisk = shown.file === current && shown.disk === view.disk && shown.language === language;
  if (!sameDisk || shown.layer !== view.layer) {
    const diskSelect = $('disk');
    $('disk-choice').hidden = tables.disks.length < 2;
    diskSelect.replaceChildren(...tables.disks.map((disk) => new Option(t.diskOption(disk), disk.index)));
    diskSelect.value = String(view.disk);
    $('layer-cuts').textContent = t.layers.cuts;
    $('layer-files').textContent = t.layers.files;
    $('layer').hidden = !(model && hasRuns(model, 'cuts') && hasRuns(model, 'files'));
    for (const radio of document.querySelectorAll('input[name=layer]')) radio.checked = radio.value === view.layer;
    if (hasMap) drawMap(t);
    // A disk's files come before the fixed cuts when it has a file system.
    const fsFirst = Boolean(tables.disks[view.disk]?.file_system);
    if (fsFirst !== ($('fs-block').nextElementSibling === $('cuts-block'))) {
      if (fsFirst) $('cuts-block').before($('fs-block'));
      else $('fs-block').before($('cuts-block'));
    }
  }
  const hashed = current.result.hashed;
  if (hashed && (!sameDisk || shown.hashed !== hashed)) renderHashes($('hashes'), hashed, view.disk, t);
  else if (!hashed) $('hashes').replaceChildren();
  const { reportFailed } = current.result;
  $('hash-note').textContent = hashed ? t.hashNote : reportFailed ? t.errors.module_failed({ module: reportFailed }) : t.hashing;
  if (ready && (!sameDisk || !shown.ready)) {
    renderDisks($('disks'), tables.disks, t);
    // The cuts are disk 0's; another disk has none.
    const onDisk = view.disk === 0;
    $('cuts').hidden = !onDisk;
    const cutsNote = tables.disks[view.disk]?.file_system ? t.cutsNoteFs : t.cutsNote;
    $('cuts-note').textContent = onDisk ? `${cutsNote} ${t.pickHint}` : t.noCutsOnDisk(view.disk);
    if (onDisk) renderCuts($('cuts'), tables.cuts, t, model ? runsOf(model, 'cuts') : []);
    else $('cuts').replaceChildren();
  }
  if (ready && (!sameDisk || !shown.ready || shown.fileLinks !== fileLinks)) {
    const fs = tables.disks[view.disk]?.file_system;
    $('fs-files').hidden = !fs;
    $('fs-note').textContent = fs ? t.fsSummary(fs) : t.noFileSystem(view.disk, tables.file_system_names);
    if (fs) renderFiles($('fs-files'), fs, t, model ? runsOf(model, 'files') : [], fileLinks);
    else $('fs-files').replaceChildren();
  }
  page.shown = { file: current, disk: view.disk, language, layer: view.layer, ready, fileLinks, hashed };
  markPicked();
  showPickedFile();
}

// The comparison: the map of the disk chosen, the disks to choose from and
// the summary, made again only for another comparison, disk or language.
function renderComparison(t, view) {
  const { current, language, shown } = page;
  if (shown.view === view && shown.disk === view.disk && shown.language === language) return;
  const { summary } = current.compare.result;
  $('disk-choice').hidden = summary.disks.length < 2;
  $('disk').replaceChildren(...summary.disks.map((disk) => new Option(t.compare.diskOption(disk), disk.index)));
  $('disk').value = String(view.disk);
  $('layer').hidden = true;
  $('back').textContent = t.compare.back(current.name);
  renderSummary($('summary'), summary, t);
  drawMap(t);
  page.shown = { view, disk: view.disk, language };
}
