// The page's texts in English and Japanese. Functions take the values the
// core reported and only place them in a sentence.
const texts = {
  en: {
    title: 'd88cut: the files of a D88 disk image',
    language: 'Language',
    intro: 'Choose or drop a D88 image. It is read here in your browser; nothing is uploaded.',
    choose: 'Choose a D88 image, or drop it here',
    loading: 'Loading…',
    ready: 'Ready.',
    working: (name) => `Reading ${name}…`,
    done: (name, written, total) => `${name}: ${written} of ${total} files cut.`,
    disks: 'Disks',
    cuts: 'Cuts',
    files: 'Files',
    map: 'Map of the first disk',
    allFiles: 'All files (zip)',
    reportLeftOut: (size, limit) =>
      `The JSON report is ${size.toLocaleString('en')} bytes, more than the page hands out ` +
      `(${limit.toLocaleString('en')}): the zip holds the files without report.json. d88info --json writes it.`,
    diskHeader: ['Disk', 'Name', 'Offset', 'Size', 'Media type', 'Tracks'],
    cutHeader: ['File', 'Length', 'Outcome', 'First unread sector'],
    whole: 'whole',
    short: (read) => `short: ${read} bytes read, the rest is zero`,
    not_written: 'not written',
    unread: (s) => `track ${s.track} C ${s.c} H ${s.h} R ${s.r} N ${s.n}`,
    reasons: {
      track_absent: () => 'track absent',
      sector_not_found: () => 'sector not found',
      sector_short: (s) => `sector holds only ${s.data_present} bytes`,
      data_cut_short: (s) => `the image ends after ${s.data_present} of the sector's ${s.data_size} bytes`,
      read_error: () => 'read error',
    },
    errors: {
      empty: 'The file is empty.',
      too_large: (max) => `The file is larger than ${max.toLocaleString('en')} bytes; no D88 image is that large.`,
      no_disk: 'This is no D88 image: it is shorter than one 688-byte disk header.',
      nothing_to_cut: 'No file can be cut from this image: none of the runs starts on a readable sector.',
      unreadable: 'The file could not be read.',
      failed: 'The image could not be processed.',
    },
  },
  ja: {
    title: 'd88cut: D88 ディスクイメージのファイル',
    language: '言語',
    intro: 'D88 イメージを選ぶか、ここへドロップしてください。ブラウザの中で読み、どこへも送りません。',
    choose: 'D88 イメージを選ぶ、またはここへドロップ',
    loading: '読み込み中…',
    ready: '準備ができました。',
    working: (name) => `${name} を読んでいます…`,
    done: (name, written, total) => `${name}: ${total} 個中 ${written} 個のファイルを切り出しました。`,
    disks: 'ディスク',
    cuts: '切り出し',
    files: 'ファイル',
    map: '最初のディスクのマップ',
    allFiles: 'すべてのファイル (zip)',
    reportLeftOut: (size, limit) =>
      `JSON レポートは ${size.toLocaleString('ja')} バイトで、このページが渡せる大きさ ` +
      `(${limit.toLocaleString('ja')} バイト) を超えています。zip には report.json を入れていません。d88info --json で書き出せます。`,
    diskHeader: ['ディスク', '名前', 'オフセット', 'サイズ', 'メディア種別', 'トラック'],
    cutHeader: ['ファイル', '長さ', '結果', '最初に読めなかったセクタ'],
    whole: '完全',
    short: (read) => `不足: ${read} バイト読めました。残りは 0 です`,
    not_written: '書き出しなし',
    unread: (s) => `トラック ${s.track} C ${s.c} H ${s.h} R ${s.r} N ${s.n}`,
    reasons: {
      track_absent: () => 'トラックがありません',
      sector_not_found: () => 'セクタが見つかりません',
      sector_short: (s) => `セクタには ${s.data_present} バイトしかありません`,
      data_cut_short: (s) => `イメージがセクタの ${s.data_size} バイト中 ${s.data_present} バイト目で終わっています`,
      read_error: () => '読み込みエラー',
    },
    errors: {
      empty: 'ファイルが空です。',
      too_large: (max) => `ファイルが ${max.toLocaleString('ja')} バイトを超えています。D88 イメージとしては大きすぎます。`,
      no_disk: 'D88 イメージではありません。688 バイトのディスクヘッダより短いファイルです。',
      nothing_to_cut: 'このイメージからはファイルを切り出せません。どの範囲も最初のセクタが読めません。',
      unreadable: 'ファイルを読めませんでした。',
      failed: 'イメージを処理できませんでした。',
    },
  },
};

export const languages = Object.keys(texts);

// The first of the browser's languages the page has texts for, else English.
export function preferredLanguage(browserLanguages) {
  for (const tag of browserLanguages) {
    const base = tag.toLowerCase().split('-')[0];
    if (languages.includes(base)) return base;
  }
  return 'en';
}

export function textsFor(language) {
  return texts[language] ?? texts.en;
}
