// The types of the writer's answers (the embind functions of WriteApi.h as
// WriteApi.cpp builds them) and of the worker's answers made of them.

// Why a change was refused: the file the line names, the words after that
// name (d88put's, d88rm's or d88conv's line without the program's name), and
// the kind of refusal, for the page's words in another language.
export interface Refusal {
  file: string;
  why: string;
  kind: string;
}

// The bytes made, or why none were.
export interface Made {
  bytes: Uint8Array | null;
  refusal: Refusal | null;
}

// A file put in: its name and bytes, its date as the local time's fields,
// its type ("bas", "asc", "bin", or null for the default) and its Hu-BASIC
// addresses as --load and --exec take them, or null.
export interface PutFile {
  name: string;
  bytes: Uint8Array;
  date: { year: number; month: number; day: number; hour: number; minute: number; second: number };
  type: 'bas' | 'asc' | 'bin' | null;
  load: string | null;
  exec: string | null;
}

export interface Writer {
  newDisk(format: string): Made;
  // The file system's code on disk 0, null for none, and the default type of
  // each name where the file system records types.
  putDefaults(image: Uint8Array, names: string[]): { fileSystem: string | null; types: ('bas' | 'asc' | 'bin')[] };
  putFiles(image: Uint8Array, imageName: string, files: PutFile[]): Made;
  removeFile(image: Uint8Array, imageName: string, path: string): Made;
  convertDisk(image: Uint8Array, imageName: string, kind: 'raw' | 'hfe'): Made;
}

// ---- The worker's ----

// What the page asks to make or change: a new disk, files put into disk 0 of
// image (each File with what PutFile takes beside its bytes), a file deleted.
export type Change =
  | { op: 'new'; format: string; name: string }
  | { op: 'put'; image: ArrayBuffer; name: string; files: ({ file: File } & Omit<PutFile, 'name' | 'bytes'>)[] }
  | { op: 'remove'; image: ArrayBuffer; name: string; path: string };

// change's answer: the image made, or the refusal; with it disk 0 as a raw
// image and as an HFE file, each made or refused as d88conv does.
export interface ChangeResult extends Made {
  raw: Made | null;
  hfe: Made | null;
  // The writer's time for the change and the conversions, in ms.
  coreTime: number;
}

export interface WriterMethods {
  // wasm: the writer's module, compiled by the page.
  start(wasm: WebAssembly.Module): Promise<void>;
  putDefaults(image: ArrayBuffer, names: string[]): { fileSystem: string | null; types: ('bas' | 'asc' | 'bin')[] };
  change(change: Change): Promise<ChangeResult>;
}
