// The hashes the core computes through the page (core/JsHashes.cpp): MD5 and
// SHA-1 by @noble/hashes, CRC32 (zlib's) by crc-32. Each is fed the bytes as
// the core reads them.
import { md5, sha1 } from '@noble/hashes/legacy.js';
import CRC32 from 'crc-32';

export const hashing = {
  md5: () => md5.create(),
  sha1: () => sha1.create(),
  // The CRC32 of bytes continued from crc (0 to start), as an unsigned number.
  crc32: (bytes, crc) => CRC32.buf(bytes, crc) >>> 0,
};
