// The native programs the page is checked against, and the test images made
// by the project's image builder, from a native build tree.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';

const top = resolve(new URL('../..', import.meta.url).pathname);
export const nativeBuild = resolve(process.env.D88_NATIVE_BUILD ?? join(top, 'build'));
export const siteDir = resolve(process.env.D88_SITE ?? join(top, 'build-web/site'));
export const workDir = resolve(process.env.D88_WEB_TEST_DIR ?? join(top, 'build-web/test'));

const program = (dir, name) => join(nativeBuild, dir, name);

// Every file d88cut writes for image, by name in the order it announces them.
export function nativeCut(image) {
  const dir = join(workDir, 'native', image.replace(/[^\w.-]/g, '_'));
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  const out = execFileSync(program('tool', 'd88cut'), [image], { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const names = [...out.matchAll(/^cutting \.\.\. (\S+)$/gm)].map((m) => m[1]);
  return new Map(names.map((name) => [name, readFileSync(join(dir, name))]));
}

// Every file d88cut --files --disk N writes for image, by the path it
// announces, in its order. Its exit status says whether every file was read
// whole, and is not judged here.
export function nativeFiles(image, disk) {
  const dir = join(workDir, 'native-files', `${image.replace(/[^\w.-]/g, '_')}-${disk}`);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  const run = spawnSync(program('tool', 'd88cut'), ['--files', '--disk', String(disk), image], { cwd: dir, encoding: 'utf8' });
  if (run.error) throw run.error;
  const paths = [...run.stdout.matchAll(/^cutting \.\.\. (.+)$/gm)].map((m) => m[1]);
  return new Map(paths.map((path) => [path, readFileSync(join(dir, path))]));
}

// d88diff --json's document for images a and b and its exit status. It is
// run beside them, so that the paths it reports are the file names the page
// has.
export function nativeDiff(a, b) {
  const run = spawnSync(program('tool', 'd88diff'), ['--json', '--', basename(a), basename(b)], { cwd: dirname(a), encoding: 'utf8' });
  if (run.error) throw run.error;
  return { status: run.status, json: JSON.parse(run.stdout) };
}

// d88info --json's document for image, as it prints it. It is run beside
// the image, so that the path it reports is the file name the page has.
export function nativeJsonText(image) {
  return execFileSync(program('tool', 'd88info'), ['--json', '--', basename(image)], {
    cwd: dirname(image),
    encoding: 'utf8',
    maxBuffer: 1 << 28,
  });
}

export function nativeJson(image) {
  return JSON.parse(nativeJsonText(image));
}

// A one-disk D88 image written byte by byte: tracks maps a track index to
// its sectors in file order, each {r, data} and optionally the header's
// density, deleted and status bytes (C and H from the track index, size code
// 1, the data size field the data's length), laid out in track order. cutAt, when given, ends the file that many bytes into the data of
// the last track's last sector; the disk's size field still counts them all.
// name and writeProtect are the header's.
function d88Image(tracks, { cutAt, name = 'TEST', writeProtect = 0 } = {}) {
  const header = Buffer.alloc(0x2b0);
  header.write(name, 0);
  header[0x1a] = writeProtect;
  const records = [];
  let offset = header.length;
  let lastData = 0;
  for (const [track, sectors] of [...tracks].sort(([a], [b]) => a - b)) {
    header.writeUInt32LE(offset, 0x20 + 4 * track);
    for (const { r, data, density = 0, deleted = 0, status = 0 } of sectors) {
      const record = Buffer.alloc(16 + data.length);
      record.set([track >> 1, track & 1, r, 1], 0);
      record.writeUInt16LE(sectors.length, 4);
      record.set([density, deleted, status], 6);
      record.writeUInt16LE(data.length, 14);
      record.set(data, 16);
      records.push(record);
      lastData = offset + 16;
      offset += record.length;
    }
  }
  header.writeUInt32LE(offset, 0x1c);
  const image = Buffer.concat([header, ...records]);
  return cutAt === undefined ? image : image.subarray(0, lastData + cutAt);
}

// Sectors 1 to 16 of 256 bytes, each filled with its own byte.
function standardTrack(track) {
  return Array.from({ length: 16 }, (_, i) => ({ r: i + 1, data: Buffer.alloc(256, track * 16 + i) }));
}

// Tracks 0 to last of standard tracks, as d88Image takes them.
function standardTracks(last) {
  return new Map(Array.from({ length: last + 1 }, (_, t) => [t, standardTrack(t)]));
}

// PROG reads from track 0 sector 2 through track 5: one image for every way
// its run can end, at track 3 sector 5 (C 1 H 1 R 5) or at the start of
// track 3, so that the page's cut table can be held against d88info's. The
// other cuts start on tracks these images do not hold.
function stopImages() {
  const whole = standardTracks(5);
  const trackAbsent = standardTracks(2);
  const sectorNotFound = standardTracks(5);
  sectorNotFound.set(3, standardTrack(3).filter(({ r }) => r !== 5));
  const sectorShort = standardTracks(5);
  sectorShort.get(3)[4].data = Buffer.alloc(100, 0x55);
  const dataCutShort = standardTracks(3);
  dataCutShort.set(3, standardTrack(3).slice(0, 5));
  return {
    whole: d88Image(whole),
    trackAbsent: d88Image(trackAbsent),
    sectorNotFound: d88Image(sectorNotFound),
    sectorShort: d88Image(sectorShort),
    dataCutShort: d88Image(dataCutShort, { cutAt: 50 }),
  };
}

// Pairs of images to compare, A and B: B an edited copy of A, 80 standard
// tracks: one data byte changed (in a sector PROG reads), a track removed,
// the disk renamed and write-protected, a sector's status byte set, a
// second disk added; a copy; and all of those edits at once.
function comparePairs() {
  const base = d88Image(standardTracks(79));
  const edited = (edit, options) => {
    const tracks = standardTracks(79);
    edit(tracks);
    return d88Image(tracks, options);
  };
  const byte = (tracks) => (tracks.get(3)[2].data[17] ^= 0xff);
  const track = (tracks) => tracks.delete(20);
  const status = (tracks) => (tracks.get(11)[4].status = 0x10);
  const header = { name: 'OTHER', writeProtect: 0x10 };
  return {
    byte: [base, edited(byte)],
    track: [base, edited(track)],
    header: [base, edited(() => {}, header)],
    status: [base, edited(status)],
    disk: [base, Buffer.concat([base, base])],
    same: [base, Buffer.from(base)],
    all: [base, Buffer.concat([edited((t) => [byte, track, status].forEach((f) => f(t)), header), base])],
  };
}

// Track 0 of sectors 1 to 40: past the 16 standard columns and 16 of their
// own, sectors 33 to 40 share the map's last column, in one cell. Sector 1
// holds every byte value once, for the dump's text; sectors 2 to 4 carry a
// density, a deleted mark and a status; track 1 is standard.
function wideImage() {
  const track0 = Array.from({ length: 40 }, (_, i) => ({ r: i + 1, data: Buffer.alloc(256, 0x30 + (i % 64)) }));
  track0[0].data = Buffer.from(Array.from({ length: 256 }, (_, i) => i));
  Object.assign(track0[1], { density: 0x40 });
  Object.assign(track0[2], { deleted: 0x10 });
  Object.assign(track0[3], { status: 0xb0 });
  return d88Image(new Map([[0, track0], [1, standardTrack(1)]]));
}

// 64 disks whose 164 track entries all point at one chain of 65 sector
// headers: 127 KB that d88info reports in 150 MB of JSON, every track
// listing 64 sectors, and whose first disk's map holds over 10,000 cells.
// The chain starts with track 0's sector 2, so that PROG reads 256 bytes of
// it and the image is cut; the other 64 headers hold no data.
function amplifyingImage() {
  const chain = [{ r: 2, data: Buffer.alloc(256, 0xa5) }];
  for (let r = 18; chain.length < 65; r++) chain.push({ r, data: Buffer.alloc(0) });
  const disk = Buffer.alloc(0x2b0 + 65 * 16 + 256);
  disk.write('AMPLIFY', 0);
  disk.writeUInt32LE(disk.length, 0x1c);
  let at = 0x2b0;
  for (let t = 0; t < 164; t++) disk.writeUInt32LE(at, 0x20 + 4 * t);
  for (const { r, data } of chain) {
    disk.set([0, 0, r, 1], at);
    disk.writeUInt16LE(chain.length, at + 4);
    disk.writeUInt16LE(data.length, at + 14);
    disk.set(data, at + 16);
    at += 16 + data.length;
  }
  return Buffer.concat(Array(64).fill(disk));
}

// A copy of image in which the header of the second sector of disk 0's
// file named path, as d88info --json lists it, carries another sector
// number, so that the file stops there with that sector not found.
function withFileSectorLost(image, path) {
  const bytes = Buffer.from(readFileSync(image));
  const [disk] = nativeJson(image).images[0].disks;
  const lost = disk.file_system.files.find((f) => f.output_name === path).sectors[1];
  const sector = disk.tracks.find((t) => t.index === lost.track).sectors[lost.index];
  bytes[sector.data_offset - 16 + 2] = 0xee;
  return bytes;
}

// A Hu-BASIC 2D image whose file at path has its chain broken after its
// first cluster: the second cluster's byte in the FAT (logical sector 14, a
// byte per cluster) marks it free.
function withChainBroken(image, path) {
  const bytes = Buffer.from(readFileSync(image));
  const [disk] = nativeJson(image).images[0].disks;
  const [fat] = disk.file_system.areas.find((area) => area.kind === 'fat').sectors;
  const sector = disk.tracks.find((t) => t.index === fat.track).sectors[fat.index];
  const [, second] = disk.file_system.files.find((f) => f.output_name === path).clusters;
  bytes[sector.data_offset + second] = 0x00;
  return bytes;
}

// The images the tests choose: two from the image builder, the bad inputs,
// one for every way a cut can stop, one whose track holds 40 sectors, one of
// each file system the tool reads (the builder's too), a disk with a file
// cut short by a sector lost and one by its chain broken, two disks with a file system each and one whose files record
// sizes far past it, the pairs to compare, and the amplifying image.
export function makeImages() {
  const dir = join(workDir, 'images');
  mkdirSync(dir, { recursive: true });
  const images = {
    sample: join(dir, 'sample.d88'),
    damaged: join(dir, 'damaged.d88'),
    empty: join(dir, 'empty.d88'),
    text: join(dir, 'notes.txt'),
    longText: join(dir, 'long-notes.txt'),
    huge: join(dir, 'huge.d88'),
  };
  execFileSync(program('tests', 'd88-sample-image'), [images.sample]);
  execFileSync(program('tests', 'd88-damaged-image'), [images.damaged]);
  writeFileSync(images.empty, '');
  writeFileSync(images.text, 'These are notes, not a disk image.\n');
  writeFileSync(images.longText, 'These are notes, not a disk image.\n'.repeat(200));
  // 200 MB of zeros, sparse on disk.
  writeFileSync(images.huge, '');
  truncateSync(images.huge, 200 * 1000 * 1000);
  images.stops = {};
  for (const [which, bytes] of Object.entries(stopImages())) {
    images.stops[which] = join(dir, `stop-${which}.d88`);
    writeFileSync(images.stops[which], bytes);
  }
  images.wide = join(dir, 'wide.d88');
  writeFileSync(images.wide, wideImage());
  // Every track but those a cut starts on (0, 39 to 59 and 73): none can
  // be cut, and 569 KB to hash.
  images.nothingToCut = join(dir, 'nothing-to-cut.d88');
  const tracks = standardTracks(163);
  for (const t of [0, ...Array.from({ length: 21 }, (_, i) => 39 + i), 73]) tracks.delete(t);
  writeFileSync(images.nothingToCut, d88Image(tracks));
  execFileSync(program('tests', 'd88-fs-images'), [dir]);
  execFileSync(program('tests', 'd88-fs-images'), ['--bench', dir]);
  images.fs = {
    fat2hd: join(dir, 'fat12-2hd.d88'),
    fat144: join(dir, 'fat12-1440.d88'),
    n88: join(dir, 'n88-2d.d88'),
    hu: join(dir, 'hu-2d.d88'),
    short: join(dir, 'hu-short.d88'),
    chainBroken: join(dir, 'hu-chain-broken.d88'),
    twoDisks: join(dir, 'n88-and-hu.d88'),
    // 2,500 entries that each record 1.35 MB and hold no cluster.
    hollow: join(dir, 'fat12-hollow.d88'),
  };
  writeFileSync(images.fs.short, withFileSectorLost(images.fs.hu, 'GAME.BIN'));
  writeFileSync(images.fs.chainBroken, withChainBroken(images.fs.hu, 'GAME.BIN'));
  writeFileSync(images.fs.twoDisks, Buffer.concat([readFileSync(images.fs.n88), readFileSync(images.fs.hu)]));
  // Upper-case names: the Japanese page's test takes a word with a
  // lower-case letter for English.
  images.pairs = {};
  for (const [which, pair] of Object.entries(comparePairs())) {
    images.pairs[which] = pair.map((bytes, i) => {
      const path = join(dir, `${which.toUpperCase()}-${'AB'[i]}.d88`);
      writeFileSync(path, bytes);
      return path;
    });
  }
  images.pairs.file = [images.fs.hu, images.fs.short];
  images.amplifying = join(dir, 'amplifying.d88');
  writeFileSync(images.amplifying, amplifyingImage());
  return images;
}

// A 1.44 MB FAT12 disk of count small files, made by mtools in dir: ten
// directories of count / 10 files (the root holds only 224 entries), each
// file its own name as its bytes, dated 2024-05-06 07:08. Its raw sectors
// (80 cylinders, 2 heads, 18 sectors of 512 bytes) are laid into a D88
// image track by track.
export function manyFilesImage(dir, count) {
  const work = join(dir, 'many-files');
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  const raw = join(work, 'disk.img');
  const env = { ...process.env, MTOOLS_SKIP_CHECK: '1', TZ: 'UTC' };
  execFileSync('mformat', ['-C', '-f', '1440', '-i', raw, '::'], { env });
  const folders = 10;
  for (let d = 0; d < folders; d++) {
    const folder = join(work, `D${d}`);
    mkdirSync(folder);
    const names = [];
    for (let i = d; i < count; i += folders) {
      const name = `F${String(i).padStart(4, '0')}.TXT`;
      const path = join(folder, name);
      writeFileSync(path, name);
      const at = new Date(Date.UTC(2024, 4, 6, 7, 8));
      utimesSync(path, at, at);
      names.push(path);
    }
    execFileSync('mmd', ['-i', raw, `::/D${d}`], { env });
    execFileSync('mcopy', ['-m', '-i', raw, ...names, `::/D${d}/`], { env });
  }
  const bytes = readFileSync(raw);
  const tracks = 160;
  const sectors = 18;
  const header = Buffer.alloc(0x2b0);
  header.write('MANY', 0);
  header[0x1b] = 0x20;
  const records = [];
  let offset = header.length;
  for (let track = 0; track < tracks; track++) {
    header.writeUInt32LE(offset, 0x20 + 4 * track);
    for (let s = 0; s < sectors; s++) {
      const record = Buffer.alloc(16 + 512);
      record.set([track >> 1, track & 1, s + 1, 2], 0);
      record.writeUInt16LE(sectors, 4);
      record.writeUInt16LE(512, 14);
      bytes.copy(record, 16, (track * sectors + s) * 512, (track * sectors + s + 1) * 512);
      records.push(record);
      offset += record.length;
    }
  }
  header.writeUInt32LE(offset, 0x1c);
  const image = join(dir, `many-${count}.d88`);
  writeFileSync(image, Buffer.concat([header, ...records]));
  return image;
}
