#!/usr/bin/env python3
"""Reference rendering of the package container reader, written independently of the C++ reader.

Builds a set of containers (sound and damaged), reads each the way the container format says (header
checks in their order, the optional words, the block chain with its entry tables, the document assembled
from its 512 KiB pieces, refusing whatever points outside the data) and writes the outcome as a C++ table:
ReaderReferenceTable.inc beside this script. Containers are stored run-length encoded (value, count).
Run: python3 reader_reference.py
"""
import os
import struct

PIECE = 524288


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def header(version=0x00030000, value=0, declared=None, first=None, flags=0, opt=b'', gap=0, magic=b'ZEKT'):
    body = magic + u32(version) + u32(0) + u32(value) + u32(0) + u32(0) + u32(flags) + opt + b'\0' * gap
    return bytearray(body), declared, first


def block(entries, last=False, encoding=0, size=None, count=None):
    """entries: list of (info, bytes)."""
    offsets, payload = [], b''
    for info, data in entries:
        offsets.append(len(payload))
        payload += data + b'\0' * ((-len(data)) % 4)
    n = len(entries) if count is None else count
    word = n | (0x10000 if last else 0) | ((encoding & 0xFF) << 17)
    table = b''.join(u32(o) + u32(info) for o, (info, _) in zip(offsets, entries))
    whole = 8 + len(table) + len(payload)
    return u32(whole if size is None else size) + u32(word) + table + payload


def container(blocks, **kw):
    head, declared, first = header(**kw)
    start = len(head)
    data = head + b''.join(blocks)
    data[16:20] = u32(len(data) if declared is None else declared)
    data[20:24] = u32(start if first is None else first)
    return bytes(data)


def data_info(index):
    return 1 | (index << 8)


def graph_info(variants=0):
    return 2 | (variants << 8)


# ---- the reader, as the format says ----

class Refused(Exception):
    def __init__(self, code):
        self.code = code


def rd(b, at):
    return struct.unpack_from('<I', b, at)[0]


def read(b):
    n = len(b)
    if n < 28:
        raise Refused(1001)
    if n < rd(b, 16):
        raise Refused(1001)
    if b[0:4] != b'ZEKT':
        raise Refused(1002)
    major = rd(b, 4) >> 16
    if major > 3 or major == 1:
        raise Refused(1003)
    flags = rd(b, 24)
    pos = 28
    out = {'wordA': 0, 'wordB': 0xFFFFFFFF, 'nwords': [], 'extraCount': 0, 'extraPos': 0}

    def take():
        nonlocal pos
        if n - pos < 4:
            raise Refused(1001)
        v = rd(b, pos)
        pos += 4
        return v
    if flags & 1:
        out['wordA'] = take()
    if flags & 2:
        out['wordB'] = take()
    for _ in range((flags >> 3) & 15):
        out['nwords'].append(take())
    if flags & 0x40:
        out['extraCount'] = take()
        if out['extraCount']:
            out['extraPos'] = pos
    blocks = []
    p = rd(b, 20)
    while p != n:
        if p > n or n - p < 8:
            raise Refused(1001)
        size, word = rd(b, p), rd(b, p + 4)
        cnt = word & 0xFFFF
        if size < 8 + 8 * cnt or size > n - p:
            raise Refused(1001)
        plain = ((word >> 17) & 0xFF) == 0
        paysize = size - 8 - 8 * cnt
        pay = p + 8 + 8 * cnt
        ents = []
        for i in range(cnt):
            off, info = rd(b, p + 8 + 8 * i), rd(b, p + 12 + 8 * i)
            if off > paysize:
                raise Refused(1001)
            kind = info & 0xFF
            ents.append([kind if kind in (1, 2, 3) else 0, info & ~0xFF & 0xFFFFFFFF, off, 0])
        for i in range(cnt - 1):
            if ents[i + 1][2] < ents[i][2]:
                raise Refused(1001)
            ents[i][3] = ents[i + 1][2] - ents[i][2]
        if cnt and plain:
            ents[-1][3] = paysize - ents[-1][2]
        blocks.append((plain, paysize, bool(word & 0x10000), pay, ents))
        if word & 0x10000:
            break
        p += size
    out['blocks'] = blocks
    # The document: one piece of index 0 in place, otherwise the pieces at index * 512 KiB.
    ref, buf = None, bytearray()
    for plain, paysize, last, pay, ents in blocks:
        if not plain:
            continue
        for kind, info, off, size in ents:
            if kind != 1:
                continue
            piece = bytes(b[pay + off: pay + off + size])
            index = (info >> 8) & 0x1FFF
            if ref is not None:
                buf = bytearray(ref)
                ref = None
            elif not buf and index == 0:
                ref = piece
                continue
            dest = index * PIECE
            # Document offsets are 32-bit: a piece may lie far past the package's own size, not past 4 GiB.
            if dest + size > 2 ** 32:
                raise Refused(1001)
            if len(buf) < dest + size:
                buf.extend(b'\0' * (dest + size - len(buf)))
            buf[dest:dest + size] = piece
    out['inPlace'] = ref is not None
    out['document'] = bytes(ref if ref is not None else buf)
    return out


def fnv1a(data):
    h = 0x811C9DC5
    for c in data:
        h = ((h ^ c) * 0x01000193) & 0xFFFFFFFF
    return h


def rle(data):
    runs = []
    for c in data:
        if runs and runs[-1][0] == c and runs[-1][1] < 0xFFFFFFFF:
            runs[-1][1] += 1
        else:
            runs.append([c, 1])
    return runs


def cases():
    g = (graph_info(), u32(0))
    small = bytes(range(1, 41))
    yield 'a 27-byte package', container([block([g], last=True)])[:27]
    yield 'shorter than declared, wrong magic too', container([block([g], last=True)], declared=4096, magic=b'ABCD')
    yield 'wrong magic', container([block([g], last=True)], magic=b'ZEKS')
    for v in (0x00030000, 0x00010005, 0x00040000, 0x00020001, 0x00000007):
        yield 'version %#x' % v, container([block([g], last=True)], version=v)
    yield 'flags 3: words A and B, blocks after a gap', container(
        [block([g], last=True)], flags=3, opt=u32(0xA1) + u32(0xB2), gap=12)
    yield 'flags bit 1 only: word B', container([block([g], last=True)], flags=2, opt=u32(77))
    yield 'five N words', container([block([g], last=True)], flags=5 << 3, opt=b''.join(u32(i * 3) for i in range(5)))
    yield 'N of 8 brings the extra count (0)', container(
        [block([g], last=True)], flags=8 << 3, opt=b''.join(u32(i) for i in range(8)) + u32(0))
    yield 'extra count 7 notes its position', container(
        [block([g], last=True)], flags=0x41 | (9 << 3), opt=u32(5) + b''.join(u32(i) for i in range(9)) + u32(7))
    yield 'optional words past the data', container([], flags=0x78)
    yield 'one data piece of index 0 is used in place', container(
        [block([(data_info(0), small), g], last=True)], value=0x1234)
    yield 'pieces 0 and 1: the second at 512 KiB', container(
        [block([(data_info(0), bytes([7]) * PIECE), (data_info(1), small)]), block([g], last=True)])
    yield 'piece 1 alone: zeros before it', container(
        [block([(3, bytes(PIECE)), (data_info(1), small)]), block([g], last=True)])
    yield 'two pieces of index 0: the second overwrites the start', container(
        [block([(data_info(0), small), (data_info(0), bytes([9]) * 8)]), block([g], last=True)])
    yield 'pieces in two blocks, an encoded block skipped', container(
        [block([(data_info(0), small)]), block([(data_info(1), bytes([5]) * 64)], encoding=3),
         block([(3, bytes(PIECE)), (data_info(1), small), g], last=True)], value=5)
    yield 'no last bit: the chain ends at the data end', container([block([g]), block([(data_info(0), small)])])
    yield 'entry kinds 0, 4 and 255 are ignored, 3 kept', container(
        [block([(0x100, small), (4, small), (0xFF, small), (3, small), g], last=True)])
    yield 'an empty block and an empty chain end', container([block([]), block([g], last=True)])
    yield 'piece index 3 alone: a document three pieces larger than its package', container(
        [block([(data_info(3), small), g], last=True)])
    yield 'block offset past the end', container([block([g], last=True)], first=100000)
    yield 'block size 0, last bit clear', container([block([g], size=0)])
    yield 'block size below 8 + 8n', container([block([g, g], size=16, last=True)])
    yield 'block past the end of the data', container([block([g], size=4000, last=True)])
    yield 'entry offset past the payload', container([block([(data_info(0), small), g], count=2, last=True)][:0] +
                                                     [u32(8 + 8 + 4) + u32(1 | 0x10000) + u32(64) + u32(2) + u32(0)])
    yield 'entries out of payload order', container(
        [u32(8 + 16 + 8) + u32(2 | 0x10000) + u32(4) + u32(2) + u32(0) + u32(2) + u32(0) + u32(0)])
    yield 'only encoded blocks', container([block([(data_info(0), small), g], encoding=1, last=True)])
    yield 'a block header cut short', container([block([g])]) + b'\1\2\3'


def cpp_bytes_name(i):
    return 'kReaderCase%dRuns' % i


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ['// Written by reader_reference.py beside this file; do not edit by hand.', '']
    rows = []
    for i, (name, data) in enumerate(cases()):
        runs = rle(data)
        lines.append('inline constexpr ReaderRun %s[] = {%s};' % (
            cpp_bytes_name(i), ', '.join('{%d, %d}' % (v, c) for v, c in runs)))
        try:
            r = read(data)
            code = 0
        except Refused as e:
            r, code = None, e.code
        if r is None:
            rows.append('{"%s", %s, %d, %d, 0, 0, {}, 0, 0, 0, {}, false, 0, 0}' % (
                name, cpp_bytes_name(i), len(runs), code))
            continue
        nwords = '{' + ', '.join('0x%Xu' % w for w in r['nwords']) + '}'
        blocks = []
        for plain, paysize, last, pay, ents in r['blocks']:
            blocks.append('{%s, %du, %s, %du, {%s}}' % (
                'true' if plain else 'false', paysize, 'true' if last else 'false', pay,
                ', '.join('{%du, 0x%Xu, %du, %du}' % tuple(e) for e in ents)))
        rows.append('{"%s", %s, %d, 0, 0x%Xu, 0x%Xu, %s, %du, %du, %du, {%s}, %s, %du, 0x%08Xu}' % (
            name, cpp_bytes_name(i), len(runs), r['wordA'], r['wordB'], nwords, r['extraCount'], r['extraPos'],
            len(r['blocks']), ', '.join(blocks), 'true' if r['inPlace'] else 'false', len(r['document']),
            fnv1a(r['document'])))
    lines.append('')
    lines.append('inline const ReaderReferenceCase kReaderReferenceCases[] = {')
    lines.extend('    %s,' % row for row in rows)
    lines.append('};')
    with open(os.path.join(here, 'ReaderReferenceTable.inc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
