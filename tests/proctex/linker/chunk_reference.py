#!/usr/bin/env python3
"""Reference rendering of the image chunk hashes, equality and layout, written independently of the C++.

hashCombine, hashRelocation, hashChunk and chunksEqual over generated values and chunks, and the
pre-order layout of small chunk graphs (root first, each reached chunk once, 4-byte aligned with zero
padding, kind-0 placeholders patched with the target's final offset in the image byte order), in both
byte orders. Writes ChunkReferenceTable.inc beside this script. Run: python3 chunk_reference.py
"""
import os
import random

M = 0xFFFFFFFF


def hash_combine(seed, v):
    return (seed ^ ((v + 0x9E3779B9 + ((seed << 6) & M) + (seed >> 2)) & M)) & M


def hash_relocation(position, value, kind):
    return hash_combine(hash_combine(hash_combine(0, position), value), kind)


def hash_chunk(data, relocations):
    seed = 0
    for b in data:
        seed = hash_combine(seed, b)
    r = 0
    for position, value, kind in relocations:
        r = hash_combine(r, hash_relocation(position, value, kind))
    return hash_combine(seed, r)


def layout(chunks, big):
    """chunks: list of (bytes, [(position, target)]) with chunk 0 the root."""
    image = bytearray(chunks[0][0])
    final = {0: 0}
    relocs = [(p, t) for p, t in chunks[0][1]]

    def append(index):
        while len(image) % 4:
            image.append(0)
        final[index] = len(image)
        for p, t in chunks[index][1]:
            relocs.append((p + final[index], t))
        image.extend(chunks[index][0])

    def walk(index):
        for p, t in chunks[index][1]:
            if t not in final:
                append(t)
                walk(t)
    walk(0)
    for p, t in relocs:
        image[p:p + 4] = final[t].to_bytes(4, 'big' if big else 'little')
    return bytes(image)


def cpp_list(values, fmt='%du'):
    return '{' + ', '.join(fmt % v for v in values) + '}'


def main():
    rnd = random.Random(140)
    lines = ['// Written by chunk_reference.py beside this file; do not edit by hand.', '']
    lines.append('inline const HashCombineCase kHashCombineCases[] = {')
    for seed, v in [(0, 0), (0, 1), (1, 0), (0xFFFFFFFF, 0xFFFFFFFF), (0x12345678, 0x9ABCDEF0)] + [
            (rnd.getrandbits(32), rnd.getrandbits(32)) for _ in range(6)]:
        lines.append('    {0x%08Xu, 0x%08Xu, 0x%08Xu},' % (seed, v, hash_combine(seed, v)))
    lines.append('};')
    lines.append('inline const HashRelocationCase kHashRelocationCases[] = {')
    for _ in range(8):
        position, value, kind = rnd.getrandbits(16), rnd.getrandbits(32), rnd.randint(1, 7)
        lines.append('    {%du, 0x%08Xu, %du, 0x%08Xu},' % (position, value, kind, hash_relocation(position, value, kind)))
    lines.append('};')
    lines.append('inline const HashChunkCase kHashChunkCases[] = {')
    for size, nrel in [(0, 0), (1, 0), (7, 0), (16, 2), (33, 3), (4, 1)]:
        data = [rnd.getrandbits(8) for _ in range(size)]
        rel = [(rnd.getrandbits(8), rnd.getrandbits(32), rnd.randint(1, 7)) for _ in range(nrel)]
        lines.append('    {%s, {%s}, 0x%08Xu},' % (
            cpp_list(data), ', '.join('{%du, 0x%08Xu, %du}' % r for r in rel), hash_chunk(data, rel)))
    lines.append('};')
    # Layout graphs: (name, chunks)
    graphs = [
        ('root only, an unreferenced chunk left out', [(bytes([1, 2, 3, 4, 5]), []), (bytes([9] * 6), [])]),
        ('a chunk referenced twice is laid out once',
         [(bytes(12), [(0, 1), (8, 1)]), (bytes([7, 7, 7]), [])]),
        ('pre-order through a chain and a sibling',
         [(bytes(8), [(0, 1), (4, 3)]), (bytes([1]) + bytes(4), [(1, 2)]), (bytes([2, 2]), []),
          (bytes([3] * 5), [(0, 2)])]),
        ('odd sizes get zero padding', [(bytes([0xAA] * 3) + bytes(4), [(3, 1)]), (bytes([0xBB] * 5), [(0, 2)]),
                                        (bytes([0xCC] * 9), [])]),
    ]
    lines.append('inline const LayoutCase kLayoutCases[] = {')
    for name, chunks in graphs:
        cs = ', '.join('{%s, {%s}}' % (cpp_list(c[0]), ', '.join('{%du, %du}' % r for r in c[1])) for c in chunks)
        lines.append('    {"%s", {%s}, %s, %s},' % (name, cs, cpp_list(layout(chunks, False)),
                                                  cpp_list(layout(chunks, True))))
    lines.append('};')
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'ChunkReferenceTable.inc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
