// The page's texts in English and Japanese. Functions take the values the
// core reported and only place them in a sentence.
const texts = {
  en: {
    locale: 'en',
    listSeparator: ', ',
    diskChoice: 'Disk',
    diskOption: (disk) => `${disk.index}: ${disk.name}`,
    noCutsOnDisk: (disk) => `Disk ${disk} has no cuts: d88cut cuts disk 0 only.`,
    pickHint: 'Pick a row to see its sectors on the map.',
    map: {
      title: (disk, tracks) => `Map of disk ${disk}: ${tracks} tracks`,
      heading: (disk, name, tracks) => `Disk ${disk} of ${name}: ${tracks} tracks`,
      row: (row) => `T${row.track} C${row.cylinder} H${row.head}`,
      shared: (keys) => `sectors sharing this column: ${keys}`,
      absent: (track) => `track ${track}: absent`,
      past_disk_size: (track) => `track ${track}: entry past the disk size, read as absent`,
      unreadOf: (run) => `${run}: first unread sector`,
      unread: 'first sector a cut could not read',
      fileUnread: 'first sector a file could not read',
      areas: {
        boot: 'boot sector', fat: 'FAT', directory: 'directory', id: 'ID sector', reserved: 'reserved',
        free: 'free', unowned: 'in use by no file',
      },
      systemArea: 'the file system’s own sectors',
      moreFiles: (n) => `and ${n} more files: see the file table`,
      noCut: 'read by no cut',
      states: {
        missing: 'missing',
        short_data: 'short data',
        other_size_code: 'other size code',
        repeated_id: 'repeated ID',
        other_id: "ID other than the track's C/H",
        deleted: 'deleted data',
        status: 'non-zero status',
      },
    },
    sector: {
      hint: 'Click a sector on the map, or move to it with the arrow keys, to see its bytes here.',
      heading: (track, s) => `Track ${track}, sector ${s.r}`,
      missingHeading: (track, r) => `Track ${track}, sector ${r}`,
      missing: (track, r) => `Sector ${r} is missing from track ${track}: the track has no header for it.`,
      sectorsHere: (n) => `${n} sectors share this cell:`,
      track: 'Track',
      trackValue: (track) => `${track}`,
      chrn: 'C / H / R / N',
      place: 'Place in the track (file order, from 0)',
      count: 'Sectors in the track, as its header says',
      density: 'Density',
      deleted: 'Deleted mark',
      status: 'Status',
      dataSize: 'Data size',
      present: 'Data in the image',
      bytes: (n) => `${n.toLocaleString('en')} bytes`,
      offset: 'Offset in the file',
      cuts: 'Read by',
      files: 'File',
      area: 'Area',
      none: 'none',
      state: 'State',
      ok: 'ok',
      bytesShown: (present, size) => `Only ${present} of its ${size} bytes are in the image; those are shown.`,
      dump: 'The sector’s bytes',
    },
    layer: 'Colour by',
    layers: { cuts: 'cuts', files: 'files' },
    fsFiles: 'Files of the disk’s file system',
    noFileSystem: (disk, names) => `Disk ${disk} holds no file system this page knows (${names.join(', ')}).`,
    fsSummary: (fs) =>
      `${fs.name}: ` +
      `${fs.geometry.cylinders} cylinders, ${fs.geometry.heads} heads, ${fs.geometry.sectors_per_track} sectors of ` +
      `${fs.geometry.sector_size} bytes a track; ${fs.clusters} clusters of ${fs.cluster_size} bytes, ` +
      `${fs.clusters_in_use} in use, ${fs.clusters_free} free` +
      (fs.listing === 'whole' ? '.' : '; the listing is incomplete: a directory could not be read whole.'),
    fileHeader: ['No.', 'Stored as', 'Output name', 'Size', 'Type', 'Outcome', 'File'],
    download: 'download',
    fileTypes: { data: 'data', basic: 'BASIC program', binary: 'machine code', ascii: 'text', directory: 'directory' },
    fileShort: (read, why) => `short: ${read} bytes read (${why})`,
    zipShort: (read, length) =>
      `short: only ${read.toLocaleString('en')} of its ${length.toLocaleString('en')} bytes could be read; ` +
      'this entry holds the bytes read, and d88cut --files writes the rest as zeros.',
    fileReasons: {
      loop: 'its chain loops back on itself',
      cross_linked: 'its chain runs into a cluster another entry holds',
      out_of_range: "its chain points past the disk's clusters",
      free: 'its chain runs into a free cluster',
      reserved: 'its chain runs into a reserved cluster',
      chain_shorter_than_size: 'its chain ends before its size',
      size_past_disk: 'its size is past the disk',
    },
    title: 'd88cut: the files of a D88 disk image',
    language: 'Language',
    intro: 'Choose or drop a D88 image. It is read here in your browser; nothing is uploaded.',
    choose: 'Choose a D88 image, or drop it here',
    loading: 'Loading…',
    ready: 'Ready.',
    working: (name) => `Reading ${name}…`,
    done: (name, written, total, files) =>
      `${name}: ${written} of ${total} files cut` + (files ? `; ${files} files in its file systems.` : '.'),
    disks: 'Disks',
    cuts: 'Cuts',
    files: 'Downloads',
    allFiles: 'All files (zip)',
    reportLeftOut: (size, limit) =>
      `The JSON report is ${size.toLocaleString('en')} bytes, more than the page hands out ` +
      `(${limit.toLocaleString('en')}): the zip holds the files without report.json. d88info --json writes it.`,
    diskHeader: ['Disk', 'Name', 'Offset', 'Size', 'Media type', 'Tracks'],
    hashes: 'Hashes',
    hashNote: 'A disk’s bytes hash as a file of that disk alone would; its content is a SHA-1 of its sectors alone, ' +
      'whatever the disk’s name, write-protect byte and sector order (the README gives the bytes).',
    hashing: 'Computing the hashes…',
    hashHeader: ['Of', 'Size', 'CRC32', 'MD5', 'SHA-1'],
    hashOf: {
      image: 'the image file', disk: (n) => `disk ${n}`, content: (n) => `disk ${n}, its content`,
      cut: (name) => `cut ${name}`, file: (path) => `file ${path}`,
    },
    cutHeader: ['No.', 'File', 'Length', 'Outcome', 'First unread sector'],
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
      nothing_to_cut:
        'No file can be cut from this image: none of the runs starts on a readable sector, and no disk holds a file system with a file.',
      unreadable: 'The file could not be read.',
      failed: 'The image could not be processed.',
    },
    // Comparing the image shown with another.
    compare: {
      choose: 'Compare with another image',
      working: (name) => `Comparing with ${name}…`,
      done: (a, b) => `${a} compared with ${b}.`,
      failed: (name, why) => `${name} cannot be compared: ${why}`,
      back: (name) => `Back to ${name}`,
      heading: (disk, a, b) => `Disk ${disk}: A ${a}, B ${b}`,
      diskOption: (disk) => `${disk.index}${disk.in_a && disk.in_b ? '' : ` (only in ${disk.in_a ? 'A' : 'B'})`}`,
      hint: 'Click a sector on the map, or move to it with the arrow keys, to see how it differs.',
      map: {
        title: (disk) => `Differences of disk ${disk}`,
        only_in_a: (track, n) => `track ${track}: only in A (${n} sectors)`,
        only_in_b: (track, n) => `track ${track}: only in B (${n} sectors)`,
        neither: (track) => `track ${track}: in neither image`,
        orderDiffers: 'stored in another order',
      },
      states: {
        same: 'same', data_differs: 'data differs', id_or_flags_differ: 'ID or flags differ',
        only_in_a: 'only in A', only_in_b: 'only in B',
      },
      summary: 'What differs',
      differ: 'The images differ (d88diff would exit with status 1).',
      same: 'No difference: the images are the same (d88diff would exit with status 0).',
      disk: (n) => `Disk ${n}`,
      diskOnlyIn: (side) => `This disk is only in ${side}.`,
      fields: {
        name: 'name', write_protect: 'write-protect', media_type: 'media type', size_field: 'size',
        c: 'C', h: 'H', r: 'R', n: 'N', density: 'density', deleted: 'deleted mark', status: 'status',
      },
      sides: (a, b) => `${a} in A, ${b} in B`,
      tracks_only_in_a: (list) => `Tracks only in A: ${list}.`,
      tracks_only_in_b: (list) => `Tracks only in B: ${list}.`,
      sectors: (list) => `Sectors of the tracks both hold: ${list}.`,
      count: (n, state) => `${n.toLocaleString('en')} ${state}`,
      bytesDiffer: (n, first) => `${n} ${n === 1 ? 'byte differs' : 'bytes differ'}${first >= 0 ? `, first at offset ${first}` : ''}`,
      cuts: 'Cuts that differ',
      outcome: (word, read) => `${word} (${read} bytes read)`,
      outcomes: { whole: 'whole', short: 'short', not_written: 'not written' },
      sizes: (a, b) => `${a} bytes in A, ${b} in B`,
      file: (path, what) => `File ${path}: ${what}`,
      pane: {
        idA: 'ID in A', idB: 'ID in B', state: 'State', fields: 'Fields that differ', bytes: 'Bytes that differ', none: 'none',
      },
    },
  },
  ja: {
    locale: 'ja',
    listSeparator: '、',
    diskChoice: 'ディスク',
    diskOption: (disk) => `${disk.index}: ${disk.name}`,
    noCutsOnDisk: (disk) => `ディスク ${disk} には切り出しがありません。d88cut が切り出すのはディスク 0 だけです。`,
    pickHint: '行を選ぶと、そのセクタがマップに示されます。',
    map: {
      title: (disk, tracks) => `ディスク ${disk} のマップ: ${tracks} トラック`,
      heading: (disk, name, tracks) => `${name} のディスク ${disk}: ${tracks} トラック`,
      row: (row) => `T${row.track} C${row.cylinder} H${row.head}`,
      shared: (keys) => `この列を共有するセクタ: ${keys}`,
      absent: (track) => `トラック ${track}: ありません`,
      past_disk_size: (track) => `トラック ${track}: エントリがディスクサイズを超えているため、ないものとして読みます`,
      unreadOf: (run) => `${run}: 最初に読めなかったセクタ`,
      unread: '切り出しで最初に読めなかったセクタ',
      fileUnread: 'ファイルで最初に読めなかったセクタ',
      areas: {
        boot: 'ブートセクタ', fat: 'FAT', directory: 'ディレクトリ', id: 'ID セクタ', reserved: '予約',
        free: '空き', unowned: 'どのファイルのものでもない使用中',
      },
      systemArea: 'ファイルシステム自身のセクタ',
      moreFiles: (n) => `ほか ${n} 個のファイル (ファイルの表を参照)`,
      noCut: 'どの切り出しも読まないセクタ',
      states: {
        missing: '欠落',
        short_data: 'データ不足',
        other_size_code: '別のサイズコード',
        repeated_id: '重複した ID',
        other_id: 'トラックと異なる C/H の ID',
        deleted: '削除データ',
        status: 'ステータスが 0 以外',
      },
    },
    sector: {
      hint: 'マップのセクタをクリックするか、矢印キーで移動すると、そのバイト列がここに表示されます。',
      heading: (track, s) => `トラック ${track} セクタ ${s.r}`,
      missingHeading: (track, r) => `トラック ${track} セクタ ${r}`,
      missing: (track, r) => `トラック ${track} にはセクタ ${r} がありません。そのセクタヘッダがありません。`,
      sectorsHere: (n) => `このセルには ${n} 個のセクタがあります:`,
      track: 'トラック',
      trackValue: (track) => `${track}`,
      chrn: 'C / H / R / N',
      place: 'トラック内の位置 (ファイル順、0 から)',
      count: 'ヘッダが示すトラックのセクタ数',
      density: '記録密度',
      deleted: '削除マーク',
      status: 'ステータス',
      dataSize: 'データサイズ',
      present: 'イメージ内のデータ',
      bytes: (n) => `${n.toLocaleString('ja')} バイト`,
      offset: 'ファイル内のオフセット',
      cuts: '読む切り出し',
      files: 'ファイル',
      area: '領域',
      none: 'なし',
      state: '状態',
      ok: '正常',
      bytesShown: (present, size) => `${size} バイト中 ${present} バイトだけがイメージにあります。その分を表示しています。`,
      dump: 'セクタのバイト列',
    },
    layer: '色分け',
    layers: { cuts: '切り出し', files: 'ファイル' },
    fsFiles: 'ディスクのファイルシステムのファイル',
    noFileSystem: (disk, names) => `ディスク ${disk} には、このページが読めるファイルシステム (${names.join('、')}) がありません。`,
    fsSummary: (fs) =>
      `${fs.name}: ` +
      `${fs.geometry.cylinders} シリンダ、${fs.geometry.heads} ヘッド、1 トラック ${fs.geometry.sectors_per_track} セクタ ` +
      `(${fs.geometry.sector_size} バイト)。クラスタ ${fs.clusters} 個 (${fs.cluster_size} バイト)、` +
      `使用中 ${fs.clusters_in_use}、空き ${fs.clusters_free}` +
      (fs.listing === 'whole' ? '。' : '。ディレクトリを読み切れなかったため、一覧は不完全です。'),
    fileHeader: ['番号', '格納名', '出力名', 'サイズ', '種類', '結果', 'ファイル'],
    download: 'ダウンロード',
    fileTypes: { data: 'データ', basic: 'BASIC プログラム', binary: '機械語', ascii: 'テキスト', directory: 'ディレクトリ' },
    fileShort: (read, why) => `不足: ${read} バイト読めました (${why})`,
    zipShort: (read, length) =>
      `不足: ${length.toLocaleString('ja')} バイト中 ${read.toLocaleString('ja')} バイトしか読めませんでした。` +
      'この項目には読めたバイトだけを入れています。d88cut --files は残りを 0 で書き出します。',
    fileReasons: {
      loop: 'チェーンが自分自身に戻っています',
      cross_linked: 'チェーンが他のエントリのクラスタに入り込んでいます',
      out_of_range: 'チェーンがディスクのクラスタの外を指しています',
      free: 'チェーンが空きクラスタに入り込んでいます',
      reserved: 'チェーンが予約クラスタに入り込んでいます',
      chain_shorter_than_size: 'チェーンがサイズより先に終わっています',
      size_past_disk: 'サイズがディスクより大きいです',
    },
    title: 'd88cut: D88 ディスクイメージのファイル',
    language: '言語',
    intro: 'D88 イメージを選ぶか、ここへドロップしてください。ブラウザの中で読み、どこへも送りません。',
    choose: 'D88 イメージを選ぶ、またはここへドロップ',
    loading: '読み込み中…',
    ready: '準備ができました。',
    working: (name) => `${name} を読んでいます…`,
    done: (name, written, total, files) =>
      `${name}: ${total} 個中 ${written} 個のファイルを切り出しました。` + (files ? `ファイルシステムに ${files} 個のファイルがあります。` : ''),
    disks: 'ディスク',
    cuts: '切り出し',
    files: 'ダウンロード',
    allFiles: 'すべてのファイル (zip)',
    reportLeftOut: (size, limit) =>
      `JSON レポートは ${size.toLocaleString('ja')} バイトで、このページが渡せる大きさ ` +
      `(${limit.toLocaleString('ja')} バイト) を超えています。zip には report.json を入れていません。d88info --json で書き出せます。`,
    diskHeader: ['ディスク', '名前', 'オフセット', 'サイズ', 'メディア種別', 'トラック'],
    hashes: 'ハッシュ',
    hashNote: 'ディスクのハッシュは、そのディスクだけのファイルと同じバイトのものです。内容のハッシュはセクタだけの SHA-1 で、' +
      'ディスク名、書き込み禁止のバイト、セクタの並び順には左右されません（バイト列は README にあります）。',
    hashing: 'ハッシュを計算しています…',
    hashHeader: ['対象', 'サイズ', 'CRC32', 'MD5', 'SHA-1'],
    hashOf: {
      image: 'イメージファイル', disk: (n) => `ディスク ${n}`, content: (n) => `ディスク ${n} の内容`,
      cut: (name) => `切り出し ${name}`, file: (path) => `ファイル ${path}`,
    },
    cutHeader: ['番号', 'ファイル', '長さ', '結果', '最初に読めなかったセクタ'],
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
      nothing_to_cut: 'このイメージからはファイルを切り出せません。どの範囲も最初のセクタが読めず、ファイルのあるファイルシステムもありません。',
      unreadable: 'ファイルを読めませんでした。',
      failed: 'イメージを処理できませんでした。',
    },
    compare: {
      choose: '別のイメージと比較',
      working: (name) => `${name} と比較しています…`,
      done: (a, b) => `${a} と ${b} を比較しました。`,
      failed: (name, why) => `${name} とは比較できません: ${why}`,
      back: (name) => `${name} に戻る`,
      heading: (disk, a, b) => `ディスク ${disk}: A ${a}、B ${b}`,
      diskOption: (disk) => `${disk.index}${disk.in_a && disk.in_b ? '' : ` (${disk.in_a ? 'A' : 'B'} だけ)`}`,
      hint: 'マップのセクタをクリックするか、矢印キーで移動すると、その違いがここに表示されます。',
      map: {
        title: (disk) => `ディスク ${disk} の違い`,
        only_in_a: (track, n) => `トラック ${track}: A だけ (${n} セクタ)`,
        only_in_b: (track, n) => `トラック ${track}: B だけ (${n} セクタ)`,
        neither: (track) => `トラック ${track}: どちらにもありません`,
        orderDiffers: '格納順が異なります',
      },
      states: {
        same: '同じ', data_differs: 'データが異なる', id_or_flags_differ: 'ID かフラグが異なる',
        only_in_a: 'A だけ', only_in_b: 'B だけ',
      },
      summary: '違い',
      differ: 'イメージは異なります (d88diff の終了ステータスは 1)。',
      same: '違いはありません。イメージは同じです (d88diff の終了ステータスは 0)。',
      disk: (n) => `ディスク ${n}`,
      diskOnlyIn: (side) => `このディスクは ${side} だけにあります。`,
      fields: {
        name: '名前', write_protect: 'ライトプロテクト', media_type: 'メディア種別', size_field: 'サイズ',
        c: 'C', h: 'H', r: 'R', n: 'N', density: '記録密度', deleted: '削除マーク', status: 'ステータス',
      },
      sides: (a, b) => `A は ${a}、B は ${b}`,
      tracks_only_in_a: (list) => `A だけにあるトラック: ${list}`,
      tracks_only_in_b: (list) => `B だけにあるトラック: ${list}`,
      sectors: (list) => `両方にあるトラックのセクタ: ${list}`,
      count: (n, state) => `${state} ${n.toLocaleString('ja')}`,
      bytesDiffer: (n, first) => `${n} バイトが異なります${first >= 0 ? ` (最初はオフセット ${first})` : ''}`,
      cuts: '異なる切り出し',
      outcome: (word, read) => `${word} (${read} バイト読めました)`,
      outcomes: { whole: '完全', short: '不足', not_written: '書き出しなし' },
      sizes: (a, b) => `A は ${a} バイト、B は ${b} バイト`,
      file: (path, what) => `ファイル ${path}: ${what}`,
      pane: {
        idA: 'A の ID', idB: 'B の ID', state: '状態', fields: '異なるフィールド', bytes: '異なるバイト', none: 'なし',
      },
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

// What the zip entry of a short file says of it, in every language of the
// page: read of its length bytes could be read, and only those are zipped.
export function shortFileComment(read, length) {
  return languages.map((language) => texts[language].zipShort(read, length)).join('\n');
}
