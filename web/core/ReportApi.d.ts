// The types of the report module's answers, the embind functions of
// ReportApi.h as ReportApi.cpp builds them, and of its worker's answers
// (web/src/reportWorker.js).
import type { Tables } from './WebApi';

export interface WriteReportAnswer {
  // readImage's outline with the hashes, or null when the image is refused
  // or cannot be read.
  outline: string | null;
  // d88info --json's whole document as UTF-8 bytes, or null when there is
  // none or it passes reportLimit().
  report: Uint8Array | null;
  // The whole document's size in bytes, 0 when there is none.
  reportSize: number;
}

export interface CompareImagesAnswer {
  status: CompareStatus;
  // The image that could not be read, null when done.
  side: 'a' | 'b' | null;
  // When done, d88diff --json's document, else null.
  report: string | null;
  // When done, one per disk of the comparison: its difference map
  // (report/DiffMapJson.h) as JSON, UTF-8 bytes; else empty.
  maps: Uint8Array[];
}

export interface ReportCore {
  reportLimit(): number;
  fileSystemNames(): Record<string, string>;
  writeReport(bytes: Uint8Array, name: string): WriteReportAnswer;
}

// zip's answer: the cuts, the files and the JSON report in one zip; when
// the report is left out, its size and the limit it passed.
export interface ZipAnswer {
  zip: { name: string; bytes: Uint8Array };
  reportLeftOut: { size: number; limit: number } | null;
}

// The report's worker's methods, each a request of the page answered once.
export interface ReportWorkerMethods {
  // wasm: the report's module, compiled by the page.
  start(wasm: WebAssembly.Module): Promise<void>;
  // The tables again, with the hashes, of a file read done or with nothing
  // to cut.
  hash(file: File): Promise<Tables | null>;
  // After a read done, and its hash: name the image's, files and diskFiles
  // the core's read answered. comments: per disk (null without a file
  // system), per file of its diskFiles, the comment of a short file's entry,
  // or null for a whole one.
  zip(name: string, files: import('./WebApi').CutFile[], diskFiles: (import('./WebApi').DiskFiles | null)[],
    comments: ((string | null)[] | null)[]): ZipAnswer;
}
