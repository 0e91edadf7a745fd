#!/usr/bin/env python3
"""Time and peak memory of d88cut --files and d88info --json on a full 2HD
FAT12 disk, on a disk of 2,000 directory entries, on one of 2,500 entries
that each record 1.35 MB and hold no cluster (with d88diff of it with
itself) and on chains of 1,000 and 2,800 directories, beside the 19-cut run
on the sample.

Usage: bench/files_figures.py BUILD_DIR [RUNS]; needs /usr/bin/time (Debian:
time). Figures only, not judged.
"""
import os
import subprocess
import sys
import tempfile
import time


def measure(label, args, cwd, runs):
    """The median wall time and the largest peak memory of runs of args."""
    times, peaks = [], []
    for _ in range(runs):
        with tempfile.NamedTemporaryFile("r") as figures:
            started = time.perf_counter()
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figures.name] + args, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            times.append(time.perf_counter() - started)
            peak_kb = figures.read().split()[-1]
        peaks.append(int(peak_kb))
    times.sort()
    print(f"{label}: median {times[len(times) // 2] * 1000:.1f} ms of {runs} runs, peak {max(peaks) / 1024:.1f} MB")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    cut = os.path.join(build, "tool", "d88cut")
    info = os.path.join(build, "tool", "d88info")
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([os.path.join(build, "tests", "d88-sample-image"), os.path.join(work, "sample.d88")], check=True)
        subprocess.run([os.path.join(build, "tests", "d88-fs-images"), "--bench", work], check=True)
        out = os.path.join(work, "out")
        os.mkdir(out)
        measure("d88cut, the 19 cuts of the sample", [cut, "../sample.d88"], out, runs)
        for image in ("fat12-2hd-full.d88", "fat12-2000-entries.d88", "fat12-hollow.d88",
                      "fat12-1000-levels.d88", "fat12-2800-levels.d88"):
            path = os.path.join(work, image)
            size = os.path.getsize(path)
            measure(f"d88cut --files, {image} ({size:,} bytes)", [cut, "--files", path], out, runs)
            measure(f"d88info --json, {image}", [info, "--json", path], out, runs)
        hollow = os.path.join(work, "fat12-hollow.d88")
        measure("d88diff, fat12-hollow.d88 with itself", [os.path.join(build, "tool", "d88diff"), hollow, hollow], out, runs)
        # The chains' trees go deeper than shutil's removal recurses.
        subprocess.run(["rm", "-rf", out], check=True)


if __name__ == "__main__":
    main()
