#!/usr/bin/env python3
"""Writes BlockDecodeReferenceTable.h: 4 x 4 compressed blocks and the 16 RGBA pixels that the block
decoding rules give them, computed here independently of the C++ kernels.

Rules: 5:6:5 endpoints expanded by bit replication; four-colour mode when c0 > c1 (as unsigned 16-bit
values) with the two-thirds step k of each channel's span, colour 2 nearer endpoint 0 and colour 3 nearer
endpoint 1; three-colour mode otherwise with colour 2 the rounded mean and colour 3 transparent black (BC1
alpha 0); BC2 nibbles times 17, pixel 2k in the low nibble of byte k; BC3 levels a0 + (a1 - a0)(code - 1)/7
or /5 truncated toward zero, with 0 and 255 for codes 6 and 7 in six-level mode; index bits pixel 0 lowest.
Two-channel blocks: red from the first alpha half, green from the second, blue 0, alpha 255.

Run: python3 block_decode_reference.py > BlockDecodeReferenceTable.h
"""
import random


def expand5(q):
    return (q << 3) | (q >> 2)


def expand6(q):
    return (q << 2) | (q >> 4)


def endpoints(c):
    return [expand5(c >> 11), expand6((c >> 5) & 63), expand5(c & 31)]


def two_thirds(d):
    t1 = (d + 1) >> 1
    t2 = (t1 + 1) >> 1
    t3 = (d + t2 + 1) >> 1
    t4 = (t3 + 1) >> 1
    return (d + t4 + 1) >> 1


def colour_palette(block):
    c0 = block[0] | block[1] << 8
    c1 = block[2] | block[3] << 8
    e0, e1 = endpoints(c0), endpoints(c1)
    pal = [e0 + [255], e1 + [255], [0, 0, 0, 255], [0, 0, 0, 255]]
    for ch in range(3):
        if c0 > c1:
            lo, hi = min(e0[ch], e1[ch]), max(e0[ch], e1[ch])
            k = two_thirds(hi - lo)
            if e0[ch] >= e1[ch]:
                pal[2][ch], pal[3][ch] = lo + k, hi - k
            else:
                pal[2][ch], pal[3][ch] = hi - k, lo + k
        else:
            pal[2][ch] = (e0[ch] + e1[ch] + 1) >> 1
            pal[3][ch] = 0
    if c0 <= c1:
        pal[3][3] = 0
    return pal


def colour_pixels(block):
    pal = colour_palette(block)
    idx = int.from_bytes(bytes(block[4:8]), 'little')
    return [list(pal[(idx >> (2 * n)) & 3]) for n in range(16)]


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def alpha_values(block):
    a0, a1 = block[0], block[1]
    lv = [a0, a1]
    for code in range(2, 8):
        if a0 > a1:
            lv.append(a0 + trunc_div((a1 - a0) * (code - 1), 7))
        elif code < 6:
            lv.append(a0 + trunc_div((a1 - a0) * (code - 1), 5))
        else:
            lv.append(0 if code == 6 else 255)
    bits = int.from_bytes(bytes(block[2:8]), 'little')
    return [lv[(bits >> (3 * n)) & 7] for n in range(16)]


def decode(kind, block):
    if kind == 'Bc1':
        return colour_pixels(block)
    if kind == 'Bc2':
        px = colour_pixels(block[8:])
        for n in range(16):
            nib = (block[n // 2] >> (4 * (n % 2))) & 15
            px[n][3] = nib * 17
        return px
    if kind == 'Bc3':
        px = colour_pixels(block[8:])
        al = alpha_values(block)
        for n in range(16):
            px[n][3] = al[n]
        return px
    red, green = alpha_values(block), alpha_values(block[8:])
    return [[red[n], green[n], 0, 255] for n in range(16)]


def colour(c0, c1, idx):
    return [c0 & 255, c0 >> 8, c1 & 255, c1 >> 8] + list(idx.to_bytes(4, 'little'))


def alpha(a0, a1, codes):
    bits = sum(c << (3 * n) for n, c in enumerate(codes))
    return [a0, a1] + list(bits.to_bytes(6, 'little'))


RAMP = sum((n % 4) << (2 * n) for n in range(16))  # indices 0, 1, 2, 3 across each row
ALL8 = [n % 8 for n in range(16)]

CASES = [
    ('equal endpoints take the three-colour mode, index 3 transparent black', 'Bc1', colour(0x7BEF, 0x7BEF, RAMP)),
    ('white and black endpoints give 168 and 87 in every channel', 'Bc1', colour(0xFFFF, 0x0000, RAMP)),
    ('black before white is the three-colour mode with the rounded mean', 'Bc1', colour(0x0000, 0xFFFF, RAMP)),
    ('each channel expands by bit replication', 'Bc1', colour(0xF800, 0x07E0, 0)),
    ('five- and six-bit fields expand separately', 'Bc1', colour(0x8410, 0x0821, 0x55555555)),
    ('interpolants are chosen per channel when endpoints cross', 'Bc1', colour(0xF81F, 0x07E0, RAMP)),
    ('pixel 0 takes the lowest index bits', 'Bc1', colour(0xFFFF, 0x0000, 0x00000003)),
    ('pixel 15 takes the highest index bits', 'Bc1', colour(0xFFFF, 0x0000, 0xC0000000)),
    ('three-colour mode in the colour half of BC2 keeps the nibble alpha', 'Bc2',
     [0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE] + colour(0x1234, 0x5678, RAMP)),
    ('BC2 nibbles 15 and 8 give 255 and 136', 'Bc2', [0x8F] * 8 + colour(0xFFFF, 0x0000, RAMP)),
    ('eight-level alpha truncates toward zero on a falling range', 'Bc3', alpha(10, 0, ALL8) + colour(0xFFFF, 0, RAMP)),
    ('eight-level alpha on a wide range', 'Bc3', alpha(255, 1, ALL8) + colour(0x1234, 0x0042, RAMP)),
    ('six-level alpha with 0 and 255 for codes 6 and 7', 'Bc3', alpha(0, 255, ALL8) + colour(0xFFFF, 0, RAMP)),
    ('six-level alpha on a narrow range', 'Bc3', alpha(7, 9, ALL8[::-1]) + colour(0x0000, 0xFFFF, RAMP)),
    ('equal alpha endpoints take the six-level mode', 'Bc3', alpha(100, 100, ALL8) + colour(0xAAAA, 0x5555, RAMP)),
    ('alpha index bits run across byte boundaries', 'Bc3', alpha(200, 20, [7, 0, 5, 2, 6, 1, 3, 4] * 2) +
     colour(0x5555, 0xAAAA, 0x1B1B1B1B)),
    ('two-channel red from the first half and green from the second', 'TwoChannel',
     alpha(10, 0, ALL8) + alpha(0, 255, ALL8[::-1])),
    ('two-channel halves of both level modes', 'TwoChannel', alpha(33, 200, [3] * 16) + alpha(250, 3, [2] * 16)),
]

rng = random.Random(119)
for kind in ('Bc1', 'Bc2', 'Bc3', 'TwoChannel'):
    for i in range(6):
        size = 8 if kind == 'Bc1' else 16
        CASES.append(('random block %d' % i, kind, [rng.randrange(256) for _ in range(size)]))

print('#pragma once')
print('// clang-format off')
print('// Written by block_decode_reference.py from the block decoding rules; do not edit by hand.')
print('')
print('#include <cstdint>')
print('')
print('namespace vireo {')
print('')
print('enum class BlockReferenceKind { kBc1, kBc2, kBc3, kTwoChannel };')
print('')
print('struct BlockReferenceCase {')
print('    const char* name;')
print('    BlockReferenceKind kind;')
print('    uint8_t block[16];     // BC1 uses the first 8 bytes')
print('    uint8_t pixels[16][4]; // RGBA, row after row')
print('};')
print('')
print('inline const BlockReferenceCase kBlockReferenceCases[] = {')
for name, kind, block in CASES:
    block = block + [0] * (16 - len(block))
    px = decode(kind, block)
    print('    {"%s",' % name)
    print('     BlockReferenceKind::k%s,' % kind)
    print('     {%s},' % ', '.join('0x%02X' % b for b in block))
    print('     {%s}},' % ', '.join('{%s}' % ', '.join(str(v) for v in p) for p in px))
print('};')
print('')
print('} // namespace vireo')
