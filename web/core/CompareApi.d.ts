// The types of the comparison module's answers, the embind functions of
// CompareApi.h as CompareApi.cpp builds them, and of its worker's answers
// (web/src/compareWorker.js).
import type { CutRow, Text } from './WebApi';

// compareImages' status: "done", or why an image could not be read.
export type CompareStatus = 'done' | 'empty' | 'too_large' | 'no_disk' | 'cannot_read';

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

export interface CompareCore {
  maxImageSize(): number;
  compareImages(bytesA: Uint8Array, nameA: string, bytesB: Uint8Array, nameB: string): CompareImagesAnswer;
}

// A comparison's summary: d88diff --json's fields, with each disk's sectors
// counted by state as its difference map counts them.
export interface Summary {
  differs: boolean;
  disks: {
    index: number;
    in_a: boolean;
    in_b: boolean;
    // The name's sides are the image's bytes; the others', numbers.
    header: { field: 'name' | 'write_protect' | 'media_type' | 'size_field'; a: number | Text; b: number | Text }[];
    tracks_only_in_a: number[];
    tracks_only_in_b: number[];
    // By state code; null unless both images hold the disk.
    counts: Record<string, number> | null;
  }[];
  cuts: {
    name: string;
    a: { outcome: CutRow['outcome']; bytes_read: number };
    b: { outcome: CutRow['outcome']; bytes_read: number };
    differing_bytes: number;
    first_offset: number;
  }[];
  files: {
    disk: number;
    output_name: string;
    state: 'only_in_a' | 'only_in_b' | 'data_differs';
    size_a: number | null;
    size_b: number | null;
    differing_bytes: number;
    first_offset: number;
  }[];
}

// compare's answer. Refused as read's is: then no summary and no coreTime.
export interface CompareResult {
  status: CompareStatus | 'unreadable';
  side: 'a' | 'b' | null;
  maxImageSize: number;
  summary?: Summary | null;
  maps: Uint8Array[];
  coreTime?: number;
}

// The comparison's worker's methods, each a request of the page answered once.
export interface CompareWorkerMethods {
  // wasm: the comparison's module, compiled by the page.
  start(wasm: WebAssembly.Module): Promise<void>;
  compare(file: File, other: File): Promise<CompareResult>;
}
