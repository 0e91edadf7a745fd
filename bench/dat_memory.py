#!/usr/bin/env python3
"""Time and peak memory of d88info --dat on a DAT of many entries, in the XML
and the clrmamepro text form, against d88info without a DAT.

Usage: bench/dat_memory.py BUILD_DIR [ENTRIES]; needs /usr/bin/time (Debian:
time). Figures only, not judged.
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import zlib

from report_memory import measure


def entries(count):
    """count entries of made-up files, each with size, CRC32, MD5 and SHA-1."""
    for i in range(count):
        data = i.to_bytes(4, "little")
        yield (f"Game {i:06d} (Japan) (Disk {i % 4 + 1} of 4)", f"Game {i:06d} (Japan) (Disk {i % 4 + 1} of 4).d88",
               348848 + i, zlib.crc32(data), hashlib.md5(data).hexdigest(), hashlib.sha1(data).hexdigest())


def xml_dat(path, count):
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0"?>\n<datafile>\n\t<header>\n\t\t<name>Bench</name>\n\t</header>\n')
        for game, rom, size, crc, md5, sha1 in entries(count):
            out.write(f'\t<game name="{game}">\n\t\t<description>{game}</description>\n'
                      f'\t\t<rom name="{rom}" size="{size}" crc="{crc:08x}" md5="{md5}" sha1="{sha1}"/>\n\t</game>\n')
        out.write("</datafile>\n")


def text_dat(path, count):
    with open(path, "w", encoding="utf-8") as out:
        out.write('clrmamepro (\n\tname "Bench"\n)\n')
        for game, rom, size, crc, md5, sha1 in entries(count):
            out.write(f'\ngame (\n\tname "{game}"\n\tdescription "{game}"\n'
                      f'\trom ( name "{rom}" size {size} crc {crc:08x} md5 {md5} sha1 {sha1} )\n)\n')


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    info = os.path.abspath(os.path.join(build, "tool", "d88info"))
    sample_maker = os.path.abspath(os.path.join(build, "tests", "d88-sample-image"))
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "sample.d88")
        subprocess.run([sample_maker, sample], check=True)
        xml, text = os.path.join(work, "bench.xml"), os.path.join(work, "bench.dat")
        xml_dat(xml, count)
        text_dat(text, count)
        print(f"{count:,} entries: XML {os.path.getsize(xml):,} bytes, text {os.path.getsize(text):,} bytes")
        measure("no DAT", [info, sample])
        measure("XML DAT", [info, "--dat", xml, sample])
        measure("text DAT", [info, "--dat", text, sample])
        measure("both", [info, "--dat", xml, "--dat", text, sample])


if __name__ == "__main__":
    main()
