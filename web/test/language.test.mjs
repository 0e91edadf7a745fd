// The page's language: it follows the browser and can be switched, and in
// Japanese no English word is shown.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { choose, compareWith, launch, openPage } from './browser.mjs';
import { browser, dir, images, server, setUp } from './shared.mjs';

setUp('language');

// An English word: one with a lower-case letter (cut names and
// abbreviations such as ID and C/H/R/N are upper-case).
const english = /[A-Za-z]*[a-z][A-Za-z]*[A-Za-z]/;

// The words the page shows on the map, its legend, the pane (its dump left
// out) and the summary of a comparison, each text node's apart, the styles'
// left out; and the offset of the sector the pane shows.
function shownWords(page) {
  return page.evaluate(() => {
    const texts = (node) => {
      if (!node) return '';
      const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
      const found = [];
      while (walker.nextNode()) {
        if (walker.currentNode.parentNode.localName !== 'style') found.push(walker.currentNode.textContent);
      }
      return found.join(' ');
    };
    const pane = document.querySelector('[data-role=sector-view]');
    const svg = document.querySelector('[data-role=map] svg');
    return {
      legend: texts(document.getElementById('legend')),
      map: `${texts(svg)} ${svg.getAttribute('aria-label')}`,
      pane: [...pane.children].filter((node) => node.tagName !== 'PRE').map(texts).join(' '),
      // A program's name is no word.
      summary: texts(document.getElementById('summary')).replaceAll('d88diff', ''),
      offset: pane.dataset.offset,
    };
  });
}

describe('the language', () => {
  test('follows the browser and can be switched, the map and the pane with it', async () => {
    const japanese = await launch(dir, { lang: 'ja' });
    try {
      const { page, problems } = await openPage(japanese, server.url);
      const heading = () => page.$eval('h1', (node) => [document.documentElement.lang, node.textContent]);
      const [lang, text] = await heading();
      assert.equal(lang, 'ja');
      assert.match(text, /ディスクイメージ/);
      assert.equal(await choose(page, images.text), 'error');
      assert.match(await page.$eval('#status', (node) => node.textContent), /D88 イメージではありません/);

      // The map's words, the legend's and the pane's, a sector chosen and a
      // cut picked: no English word (one with a lower-case letter; the cut
      // names and abbreviations such as ID and C/H/R/N are upper-case).
      assert.equal(await choose(page, images.damaged), 'done');
      await (await page.$('[data-role=map] [data-track="3"][data-r="5"]')).click();
      const words = () => shownWords(page);
      const ja = await words();
      for (const where of ['legend', 'map', 'pane']) assert.doesNotMatch(ja[where], english, where);
      for (const word of ['欠落', 'データ不足', '重複した ID', '切り出しで最初に読めなかったセクタ']) assert.ok(ja.legend.includes(word), word);
      assert.match(ja.map, /トラック 57: ありません/);
      assert.match(ja.pane, /^トラック 3 セクタ 5 .*データサイズ 100 バイト.*ファイル内のオフセット 16,480 .*状態 データ不足$/);

      // A disk's file system: the legend of its areas and the pane's file
      // and area, in Japanese too.
      assert.equal(await choose(page, images.fs.fat2hd), 'done');
      await (await page.$('[data-role=map] [data-track="0"][data-r="1"]')).click();
      const fs = await words();
      for (const where of ['legend', 'map', 'pane']) assert.doesNotMatch(fs[where], english, `file system: ${where}`);
      assert.match(fs.legend, /ファイルシステム自身のセクタ \(ブートセクタ、FAT、ディレクトリ\)/);
      assert.match(fs.pane, /ファイル なし 領域 ブートセクタ/);
      await (await page.$('#fs-files [data-role=file][data-name="GAME.EXE"]')).click();
      assert.match(await page.$eval('#fs-files [data-name="GAME.EXE"]', (tr) => tr.textContent), /^2GAME {4}\.EXEGAME\.EXE20000データ完全ダウンロード$/);

      // Switched, the same sector in English, the image not read again.
      await page.select('#language', 'en');
      assert.deepEqual(await heading(), ['en', 'd88cut: the files of a D88 disk image']);
      const en = await words();
      assert.equal(en.offset, fs.offset);
      assert.match(en.legend, /the file system’s own sectors \(boot sector, FAT, directory\)/);
      assert.match(en.pane, /^Track 0, sector 1 .*File none Area boot sector/);
      assert.deepEqual(problems, []);
    } finally {
      await japanese.close();
    }
  });

  test('compares in Japanese: no English word on the map, its legend, the pane or the summary', async () => {
    const japanese = await launch(dir, { lang: 'ja' });
    try {
      const { page, problems } = await openPage(japanese, server.url);
      const seen = [];
      for (const which of ['all', 'file']) {
        const [a, b] = images.pairs[which];
        assert.equal(await choose(page, a), 'done', which);
        assert.equal(await compareWith(page, b), 'done', which);
        await (await page.$('[data-role=map] svg rect[data-state]:not([data-state=same])')).click();
        seen.push(await shownWords(page));
      }
      for (const [i, words] of seen.entries()) {
        for (const where of ['legend', 'map', 'pane', 'summary']) assert.doesNotMatch(words[where], english, `${i}: ${where}`);
      }
      const [all, file] = seen;
      for (const word of ['データが異なる', 'ID かフラグが異なる', 'A だけ']) assert.ok(all.legend.includes(word), word);
      assert.match(all.map, /トラック 20: A だけ \(16 セクタ\)/);
      assert.match(all.pane, /^トラック 3 セクタ 3 A の ID 1 \/ 1 \/ 3 \/ 1 .*異なるバイト 1 バイトが異なります \(最初はオフセット 17\)$/);
      assert.match(all.summary, /イメージは異なります.*名前: A は "TEST"、B は "OTHER" ライトプロテクト: A は 0x00、B は 0x10 .*このディスクは B だけにあります。/);
      assert.match(file.summary, /ファイル GAME\.BIN: /);
      assert.deepEqual(problems, []);
    } finally {
      await japanese.close();
    }
  });
});
