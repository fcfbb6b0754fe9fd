#!/usr/bin/env python3
"""Turns LockStub.exe into StubImage.h / StubImage.cpp for the locker.

The patch positions come from nasm's symbol map. The image is checked
first; any mismatch fails the build rather than producing a locker that
writes broken locked files.
"""
import argparse
import os
import re
import struct
import sys


def fail(msg):
    sys.stderr.write("gen_stub_image: " + msg + "\n")
    sys.exit(1)


def read_symbols(map_path):
    """File offsets ("Real" column) of the labels in the code section."""
    syms = {}
    line_re = re.compile(r"^\s*([0-9A-Fa-f]+)\s+([0-9A-Fa-f]+)\s+(\S+)\s*$")
    with open(map_path, encoding="latin-1") as f:
        for line in f:
            m = line_re.match(line)
            if m:
                syms[m.group(3)] = int(m.group(1), 16)
    return syms


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--map", required=True)
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--default-addend", type=int, required=True)
    a = ap.parse_args()

    with open(a.exe, "rb") as f:
        img = f.read()
    syms = read_symbols(a.map)
    pos = {}
    for name in ("StubSizeConst", "AddendPatch", "BackColorPatch", "WordColorPatch"):
        if name not in syms:
            fail("symbol %s missing from %s" % (name, a.map))
        pos[name] = syms[name]

    size = len(img)
    if size < 32 or img[:2] != b"MZ":
        fail("not an MZ image")
    (last, pages, relocs, hdr_paras, min_extra, max_extra, _ss, _sp, _ck, _ip,
     _cs, reloc_off, _ovl) = struct.unpack_from("<13H", img, 2)
    hdr_len = pages * 512 - ((512 - last) if last else 0)
    if hdr_len != size:
        fail("header gives %d bytes, image has %d" % (hdr_len, size))
    if size % 512:
        fail("image of %d bytes is not whole 512-byte pages" % size)
    if relocs != 0:
        fail("%d relocation entries; the stub must have none" % relocs)
    if min_extra != max_extra:
        fail("memory claim minimum %d != maximum %d" % (min_extra, max_extra))
    if reloc_off >= 0x40:
        fail("relocation table offset %#x" % reloc_off)
    if hdr_paras * 16 > pos["StubSizeConst"]:
        fail("patch block inside the header")
    own = struct.unpack_from("<I", img, pos["StubSizeConst"])[0]
    if own != size:
        fail("stub's own size constant %d != image length %d" % (own, size))
    checks = [
        ("AddendPatch", 0, a.default_addend & 0xFF),
        ("AddendPatch", 1, 0),
        ("BackColorPatch", 0, 1),
        ("WordColorPatch", 0, 15),
    ]
    for name, off, want in checks:
        p = pos[name] + off
        if p >= size or img[p] != want:
            fail("byte at %s+%d (%d) is %d, expected %d" % (name, off, p, img[p] if p < size else -1, want))

    header = """// Generated from LockStub.exe at build time; do not edit.
#pragma once

#include <cstdint>

namespace kel {

constexpr std::int32_t StubSize = %d;
constexpr std::int32_t PayloadOffset = StubSize + 6;
constexpr std::int32_t AddendPatchPos = %d;
constexpr std::int32_t BackColorPatchPos = %d;
constexpr std::int32_t WordColorPatchPos = %d;

extern const std::uint8_t StubImageData[StubSize];

}  // namespace kel
""" % (size, pos["AddendPatch"], pos["BackColorPatch"], pos["WordColorPatch"])

    rows = []
    for i in range(0, size, 16):
        rows.append("  " + ", ".join("0x%02X" % b for b in img[i:i + 16]) + ",")
    source = """// Generated from LockStub.exe at build time; do not edit.
#include "StubImage.h"

namespace kel {

const std::uint8_t StubImageData[StubSize] = {
%s
};

}  // namespace kel
""" % "\n".join(rows)

    os.makedirs(a.out_dir, exist_ok=True)
    write_if_changed(os.path.join(a.out_dir, "StubImage.h"), header)
    write_if_changed(os.path.join(a.out_dir, "StubImage.cpp"), source)


if __name__ == "__main__":
    main()
