// The types of the core's answers, the embind functions of WebApi.h as
// WebApi.cpp builds them, and of the worker's answers to the page
// (web/src/worker.js), which are made of them; the report's module and the
// comparison's have theirs in ReportApi.d.ts and CompareApi.d.ts. The
// page's modules refer to them in JSDoc, e.g.
// @typedef {import('../core/WebApi').ReadResult}.

// ---- The core: what createCore's instance offers ----

// readImage's status: "done", or why no file was cut.
export type ReadStatus = 'done' | 'empty' | 'too_large' | 'no_disk' | 'cannot_read' | 'nothing_to_cut';

// A file as d88cut writes it.
export interface CutFile {
  name: string;
  bytes: Uint8Array;
}

// A disk's file system as d88cut --files --disk N writes it: its files at
// their relative paths, in the listing's order, and every directory it makes.
// Each file's bytes are those read; length is what d88cut writes, longer for
// a short file whose rest it writes as zeros, which are not made here.
export interface DiskFiles {
  files: { path: string; bytes: Uint8Array; length: number }[];
  directories: string[];
}

export interface ReadImageAnswer {
  status: ReadStatus;
  // For done and nothing_to_cut: d88info --json's document without the
  // hashes and the lists of sectors; else null.
  outline: string | null;
  // One per disk: its map model (report/MapJson.h) as JSON, UTF-8 bytes;
  // empty unless done or nothing_to_cut.
  maps: Uint8Array[];
  // Empty unless done.
  files: CutFile[];
  // One per disk, null for a disk without a file system; empty unless done.
  diskFiles: (DiskFiles | null)[];
}

export interface Core {
  maxImageSize(): number;
  // The names of the file systems the core reads, by code, in the order it tries them.
  fileSystemNames(): Record<string, string>;
  // d88new's formats, by name, in its order.
  blankFormats(): string[];
  readImage(bytes: Uint8Array, name: string): ReadImageAnswer;
}

// ---- The fields of d88info's and d88diff's JSON the page's tables show ----

// Bytes of the image as the report gives them.
export interface Text {
  hex: string;
  text: string;
}

export interface Hashes {
  size: number;
  crc32: string;
  md5: string;
  sha1: string;
}

// A sector address, and for a cut's first unread sector why it was not read.
export interface FirstUnread {
  track: number;
  c: number;
  h: number;
  r: number;
  n: number;
  reason: 'track_absent' | 'sector_not_found' | 'sector_short' | 'data_cut_short' | 'read_error';
  data_size?: number;
  data_present?: number;
}

export interface CutRow {
  name: string;
  length: number;
  outcome: 'whole' | 'short' | 'not_written';
  bytes_read: number;
  first_unread: FirstUnread | null;
  // Once hashed; null for a cut that writes no file.
  hashes?: Hashes | null;
}

export interface FileRow {
  // The name as stored, NAME.EXT.
  stored: string;
  output_name: string;
  size: number | null;
  length: number;
  type: string;
  // The directory entry's attribute byte and the flags read from it.
  attributes: number;
  read_only: boolean;
  hidden: boolean;
  system: boolean;
  // Hu-BASIC's load and execution addresses; null on other file systems.
  load_address: number | null;
  exec_address: number | null;
  // "YYYY-MM-DDTHH:MM:SS" as the entry holds it; null when it holds none.
  date: string | null;
  outcome: 'whole' | 'short';
  reason: string | null;
  bytes_read: number;
  first_unread: FirstUnread | null;
  // Once hashed; null for a short file, whose zero fill is not hashed.
  hashes?: Hashes | null;
  // Its chain of clusters in order, as far as it is the file's.
  clusters: number[];
}

export interface FileSystemRows {
  type: 'fat12' | 'n88_basic' | 'hu_basic';
  // As people write it: "FAT12".
  name: string;
  geometry: { cylinders: number; heads: number; sectors_per_track: number; sector_size: number };
  cluster_size: number;
  clusters: number;
  clusters_in_use: number;
  clusters_free: number;
  listing: 'whole' | 'sector_unreadable' | 'directory_chain_broken';
  files: FileRow[];
}

// Whether a disk fits a target, as d88info --json's media gives it.
export interface TargetFit {
  fits: boolean;
  reason: null | 'controller_error' | 'deleted_data' | 'mixed_density' | 'other_data_size' | 'repeated_id' |
    'track_too_long' | 'media_byte_disagrees' | 'second_disk' | 'not_regular';
  detail?: 'no_track' | 'track_absent' | 'uneven' | 'mixed_sizes' | 'sector_numbers' | 'other_id' | 'other_density';
  track: number | null;
}

// What a disk fits: its class, its geometry when regular, the rate it is
// taken at, and each target's answer.
export interface MediaFit {
  class: '2d' | '2dd' | '2hd' | 'other';
  geometry: { cylinders: number; heads: number; sectors_per_track: number; sector_size: number; fm: boolean } | null;
  bit_rate: number;
  rpm: number;
  raw: TargetFit;
  hfe: TargetFit;
  drive: TargetFit;
}

export interface DiskRow {
  index: number;
  name: string;
  offset: number;
  size_field: number;
  media_type: number;
  present_tracks: number;
  media: MediaFit;
  file_system: FileSystemRows | null;
  // Once hashed.
  hashes?: Hashes;
  content_sha1?: string;
}

// The rows of the page's tables, from an outline.
export interface Tables {
  // Once hashed.
  hashes?: Hashes;
  // Every file system the core reads, by name, in the order it tries them.
  file_system_names: string[];
  disks: DiskRow[];
  cuts: CutRow[];
}

// ---- The worker's answers ----

// read's answer. A file too large for the core, or that could not be read
// from the disk, is refused: then only status, maxImageSize and the empty
// tables, files and diskFiles are there.
export interface ReadResult {
  status: ReadStatus | 'unreadable';
  maxImageSize: number;
  tables: Tables | null;
  files: CutFile[];
  diskFiles: (DiskFiles | null)[];
  maps?: Uint8Array[];
  // The image file's bytes, to show any sector's from.
  image?: ArrayBuffer;
  // The core's time for readImage, in ms.
  coreTime?: number;
}

// The core's worker's methods, each a request of the page answered once.
export interface CoreWorkerMethods {
  // wasm: the core's module, compiled by the page; answers d88new's formats.
  start(wasm: WebAssembly.Module): Promise<string[]>;
  read(file: File): Promise<ReadResult>;
}

// The methods of every worker of the page's modules, for the page's side of
// them (web/src/workerClient.js).
export type WorkerMethods = CoreWorkerMethods &
  import('./ReportApi').ReportWorkerMethods &
  import('./CompareApi').CompareWorkerMethods &
  import('./WriteApi').WriterMethods;
