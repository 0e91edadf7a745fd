#!/usr/bin/env python3
"""Time, peak memory and output bytes of d88info on reports that could outgrow
memory: an image whose 64 disks point all 164 tracks at one chain of 65
sector headers, and thousands of standard images in one --json run; and of
d88diff on two such images whose 256-byte sectors all differ.

Usage: bench/report_memory.py BUILD_DIR [COPIES]; needs /usr/bin/time (Debian:
time). Figures only, not judged.
"""
import os
import struct
import subprocess
import sys
import tempfile


def amplifying_image(fill=None):
    """64 disks, each a header whose 164 track entries all point at one chain
    of 65 headers of sectors that each say the track holds 65: empty, or of
    256 bytes of fill."""
    data = b"" if fill is None else bytes([fill]) * 256
    disks = []
    for _ in range(64):
        chain = b"".join(struct.pack("<4BHBBB5xH", 0, 0, r + 1, 1, 65, 0, 0, 0, len(data)) + data for r in range(65))
        size = 688 + len(chain)
        header = bytearray(688)
        header[0:4] = b"AMPL"
        struct.pack_into("<I", header, 0x1C, size)
        for t in range(164):
            struct.pack_into("<I", header, 0x20 + 4 * t, 688)
        disks.append(bytes(header) + chain)
    return b"".join(disks)


def measure(label, args, through_head=False):
    """Runs a program's args under /usr/bin/time with its output counted, or
    with only its first byte read when through_head."""
    with tempfile.NamedTemporaryFile("r") as figures:
        timed = ["/usr/bin/time", "-f", "%e %M %x", "-o", figures.name] + args
        process = subprocess.Popen(timed, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        count = len(process.stdout.read(1)) if through_head else 0
        if through_head:
            process.stdout.close()
        else:
            while chunk := process.stdout.read(1 << 20):
                count += len(chunk)
        process.wait()
        seconds, peak_kb, status = figures.read().split()[-3:]
    print(f"{label}: {seconds} s, peak {int(peak_kb) / 1024:.1f} MB, {count:,} bytes out, exit {status}")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    copies = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    info = os.path.abspath(os.path.join(build, "tool", "d88info"))
    diff = os.path.abspath(os.path.join(build, "tool", "d88diff"))
    sample_maker = os.path.abspath(os.path.join(build, "tests", "d88-sample-image"))
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "sample.d88")
        subprocess.run([sample_maker, sample], check=True)
        amplifying = os.path.join(work, "amplifying.d88")
        with open(amplifying, "wb") as out:
            out.write(amplifying_image())
        print(f"amplifying image: {os.path.getsize(amplifying):,} bytes")
        measure("text, the sample", [info, sample])
        measure("json, the sample", [info, "--json", sample])
        measure("json, the sample, its first byte read", [info, "--json", sample], True)
        measure("text, the amplifying image", [info, amplifying])
        measure("json, the amplifying image", [info, "--json", amplifying])
        measure("json, the amplifying image, its first byte read", [info, "--json", amplifying], True)
        pair = [os.path.join(work, "amplifying-a.d88"), os.path.join(work, "amplifying-b.d88")]
        for path, fill in zip(pair, (0x00, 0xFF)):
            with open(path, "wb") as out:
                out.write(amplifying_image(fill))
        print(f"amplifying pair: {os.path.getsize(pair[0]):,} bytes each")
        measure("d88diff text, the amplifying pair", [diff] + pair)
        measure("d88diff json, the amplifying pair", [diff, "--json"] + pair)
        measure("d88diff map, the amplifying pair", [diff, "--map", os.path.join(work, "diff.svg")] + pair)
        measure(f"text, {copies} samples", [info] + [sample] * copies)
        measure(f"json, {copies} samples", [info, "--json"] + [sample] * copies)
        measure(f"json, {copies} samples, the first byte read", [info, "--json"] + [sample] * copies, True)


if __name__ == "__main__":
    main()
