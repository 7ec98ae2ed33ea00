#!/usr/bin/env python3
"""Draws the photo-like test picture (a sunset over hills and a lake) as PNG, and optionally as a
black-and-white PBM of the same picture, with nothing but the standard library.

Usage: make-test-picture.py WIDTH HEIGHT OUT.png [OUT.pbm]
"""
import math
import struct
import sys
import zlib


def noise(x, y):
    """Smooth value noise from a few sines: deterministic, no random generator."""
    return (math.sin(x * 0.045 + math.sin(y * 0.03) * 2.0) * 0.5
            + math.sin(y * 0.11 + x * 0.013) * 0.3
            + math.sin((x + y) * 0.27) * 0.2)


def pixel(u, v, width, height):
    """RGB of the picture at (u, v), both 0 to 1 across and down."""
    x, y = u * width, v * height
    horizon = 0.58
    hills = horizon - 0.12 * (0.5 + 0.5 * math.sin(u * 7.0 + 1.3)) - 0.06 * math.sin(u * 19.0) ** 2
    sun_u, sun_v, sun_r = 0.68, 0.33, 0.09
    if v < hills:
        # Sky: deep blue at the top to orange at the horizon, a sun with a soft glow.
        t = v / horizon
        r, g, b = 40 + 215 * t, 60 + 120 * t, 140 - 60 * t
        d = math.hypot((u - sun_u) * width / height, v - sun_v)
        glow = max(0.0, 1.0 - d / (sun_r * 3.0))
        r, g, b = r + 90 * glow, g + 70 * glow, b + 20 * glow
        if d < sun_r:
            r, g, b = 255, 240, 190
        # Two bands of cloud.
        cloud = max(0.0, math.sin(v * 40.0 + noise(x, y) * 2.0) - 0.7) * 3.0 * (1.0 - t)
        r, g, b = r + 60 * cloud, g + 60 * cloud, b + 60 * cloud
    elif v < horizon:
        # Hills: dark, textured, lighter towards their ridge.
        shade = 30 + 35 * (hills - v + 0.12) / 0.12 + 12 * noise(x * 3, y * 3)
        r, g, b = shade * 0.9, shade * 1.1, shade * 0.8
    else:
        # The lake: the sky mirrored, darker, broken by ripples.
        mirror = horizon - (v - horizon) * 1.4
        ripple = math.sin(y * 0.9 + math.sin(x * 0.05) * 3.0) * 0.015
        r, g, b = pixel(min(max(u + ripple, 0.0), 1.0), max(mirror, 0.0), width, height)
        depth = (v - horizon) / (1.0 - horizon)
        r, g, b = r * (0.75 - 0.4 * depth), g * (0.75 - 0.4 * depth), b * (0.8 - 0.3 * depth)
    return tuple(max(0, min(255, int(c))) for c in (r, g, b))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    width, height, png_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    pbm_path = sys.argv[4] if len(sys.argv) > 4 else None
    rows = [[pixel((x + 0.5) / width, (y + 0.5) / height, width, height) for x in range(width)]
            for y in range(height)]
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    with open(png_path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))
    if pbm_path:
        # Black and white by a 4 x 4 ordered threshold of the luminance.
        bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
        with open(pbm_path, "wb") as out:
            out.write(b"P4\n%d %d\n" % (width, height))
            for y, row in enumerate(rows):
                bits = bytearray((width + 7) // 8)
                for x, (r, g, b) in enumerate(row):
                    light = 0.299 * r + 0.587 * g + 0.114 * b
                    if light < (bayer[y % 4][x % 4] + 0.5) * 16:
                        bits[x // 8] |= 0x80 >> (x % 8)
                out.write(bytes(bits))


if __name__ == "__main__":
    main()
