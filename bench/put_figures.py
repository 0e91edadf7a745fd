#!/usr/bin/env python3
"""d88put of 100 files of 1-12 KB into a blank PC-98 2HD FAT12 disk (77 x 2 x
8 x 1,024) against mcopy of the same files into the same disk as a raw image:
one paired run, wall time and peak memory of each.

The blank disk is made once by mformat as a raw image and wrapped as a D88
image here, so both programs start from the same formatted sectors.

Usage: bench/put_figures.py BUILD_DIR; needs mtools and /usr/bin/time (Debian:
mtools, time). Figures only, not judged.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

CYLINDERS, HEADS, SECTORS, SIZE = 77, 2, 8, 1024


def d88_of(raw):
    """The raw sectors, in logical order, as a one-disk D88 image."""
    tracks = []
    for track in range(CYLINDERS * HEADS):
        c, h = divmod(track, HEADS)
        data = bytearray()
        for r in range(1, SECTORS + 1):
            at = (track * SECTORS + r - 1) * SIZE
            data += struct.pack("<BBBBHBBB5xH", c, h, r, 3, SECTORS, 0, 0, 0, SIZE) + raw[at:at + SIZE]
        tracks.append(bytes(data))
    header = bytearray(0x2B0)
    header[0:5] = b"BENCH"
    header[0x1B] = 0x20
    offset = 0x2B0
    for i, t in enumerate(tracks):
        struct.pack_into("<I", header, 0x20 + 4 * i, offset)
        offset += len(t)
    struct.pack_into("<I", header, 0x1C, offset)
    return bytes(header) + b"".join(tracks)


def measure(args, cwd, env):
    with tempfile.NamedTemporaryFile("r") as figures:
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figures.name] + args, cwd=cwd, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        elapsed = time.perf_counter() - started
        peak_kb = int(figures.read().split()[-1])
    if done.returncode != 0:
        sys.exit(f"{args[0]} failed: {done.stderr.decode(errors='replace')}")
    return elapsed, peak_kb


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    put = os.path.join(build, "tool", "d88put")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC", SOURCE_DATE_EPOCH="1700000000")
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "disk.img")
        subprocess.run(["mformat", "-C", "-i", raw, "-t", str(CYLINDERS), "-h", str(HEADS), "-s", str(SECTORS),
                        "-S", "3", "-c", "1", "-r", "6", "-L", "2", "-m", "0xFE", "::"], env=env, check=True)
        with open(raw, "rb") as f:
            blank = f.read()
        image = os.path.join(work, "disk.d88")
        with open(image, "wb") as f:
            f.write(d88_of(blank))
        rng = random.Random(1)
        names = []
        for i in range(100):
            name = f"F{i:03d}.BIN"
            with open(os.path.join(work, name), "wb") as f:
                f.write(bytes(rng.getrandbits(8) for _ in range(rng.randint(1024, 12 * 1024))))
            names.append(name)
        put_time, put_peak = measure([put, image] + names, work, env)
        copy_time, copy_peak = measure(["mcopy", "-i", raw] + names + ["::"], work, env)
        size = os.path.getsize(image)
        print(f"d88put: {put_time * 1000:.1f} ms, peak {put_peak / 1024:.1f} MB")
        print(f"mcopy:  {copy_time * 1000:.1f} ms, peak {copy_peak / 1024:.1f} MB")
        print(f"ratio {put_time / copy_time:.2f}; d88put's peak is {put_peak * 1024 / size:.2f} times the image's "
              f"{size / 1024 / 1024:.2f} MB")


if __name__ == "__main__":
    main()
