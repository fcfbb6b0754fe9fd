#!/usr/bin/env python3
"""Draws Ornaby's icon (a yellow padlock on a dark red square) as a 16x16
and a 32x32 32-bit image in one .ico file: make_icon.py OUT.ico"""
import struct
import sys


def pixel(size, x, y):
    """BGRA of one pixel, y counted from the top."""
    s = size / 32.0
    fx, fy = x / s, y / s
    # body of the lock
    if 7 <= fx < 25 and 14 <= fy < 28:
        if 14.5 <= fx < 17.5 and 18 <= fy < 24:  # keyhole
            return (0, 0, 0, 255)
        return (0, 200, 255, 255)
    # shackle: a ring of the upper half
    cx, cy = 16.0, 14.0
    d = ((fx - cx) ** 2 + (fy - cy) ** 2) ** 0.5
    if fy < 14 and 5.0 <= d < 8.0:
        return (192, 192, 192, 255)
    # background: red rising from top to bottom
    red = 64 + int(160 * fy / 32)
    return (0, 0, red, 255)


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        rows.append(b''.join(bytes(pixel(size, x, y)) for x in range(size)))
    mask_row = ((size + 31) // 32) * 4
    return header + b''.join(rows) + b'\0' * (mask_row * size)


def main():
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
