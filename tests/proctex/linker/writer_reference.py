#!/usr/bin/env python3
"""Reference rendering of the package image writer's tables, written independently of the C++ writer.

The header word of every platform code (and its bytes in both byte orders), the slot exponent of slot
totals, the start program and slots of a fixture of inputs (defaults, caller-set values, values fixed at
link time, the shared input), and the record flag bytes of a node used by a node of each opcode whose
layout the tests know. Writes WriterReferenceTable.inc beside this script. Run: python3 writer_reference.py
"""
import os
import struct

COMPONENTS = [1, 2, 3, 4, 1, 2, 2, 2, 2, 3, 4]
SHARED_A = 0x80000000
FIRST_SLOT = 16


def fbits(f):
    return struct.unpack('<I', struct.pack('<f', f))[0]


def header_word(platform):
    return 0x83 | ((platform & 0x1F) << 10)


def slot_exponent(total):
    t = max(total, 1)
    e = 0
    while (1 << e) < t:
        e += 1
    return e


def marking_class(op):
    if op in (0, 1, 4, 5, 6, 12, 13) or 29 <= op <= 33:
        return 0
    if op in (2, 3, 7) or 14 <= op <= 17 or 24 <= op <= 27 or op == 37:
        return 1
    return 2


# Inputs: (type, id, defaults, set value or None, fixed at link time)
INPUTS = [
    (0, 3, [fbits(0.25)], None, False),
    (3, 4, [0, fbits(1.0), 0, fbits(2.0)], None, False),
    (1, 5, [0, 0], None, False),                       # all zero: nothing written, still two slots
    (2, 6, [fbits(1.0), fbits(2.0), fbits(3.0)], [7, 8, 9], True),   # fixed: not written
    (8, 7, [5, 6], None, False),
    (0, SHARED_A, [fbits(4.0)], None, False),          # slot 0, no slots of its own
    (5, 9, [], None, False),                           # not settable: no default words, no value
    (10, 10, [1, 0, 2, 0], None, False),
]


def start_program():
    words, slots, p = [], {}, 0
    for type_, id_, defaults, value, fixed in sorted(INPUTS, key=lambda i: i[1]):
        if fixed:
            continue
        if id_ == SHARED_A:
            slots[id_] = 0
            continue
        k = COMPONENTS[type_]
        values = defaults if type_ not in (5, 6, 7) else [0] * k
        if any(values):
            for m in range(k):
                if values[m]:
                    words += [1, values[m], ((FIRST_SLOT + p + m) << 16) | 6, 2]
        slots[id_] = FIRST_SLOT + p
        p += k
    return words + [0], slots, p


# Opcode -> node data words for a node whose inputs all name node 0.
USERS = {0: [0, 0, 0], 1: [0, 0, 0], 2: [0, 0, 0], 3: [0, 0, 0], 4: [0, 0], 5: [0, 0], 6: [0], 7: [0, 0, 0],
         14: [0, 0], 15: [0, 0], 16: [0, 0, 0], 17: [0, 0, 0], 18: [0, 0, 0], 19: [0, 0, 0], 20: [0], 21: [0],
         22: [0, 0], 23: [0, 0], 24: [0, 0, 0], 25: [0, 0, 0], 26: [0], 27: [0], 29: [0], 30: [0, 0], 31: [0, 0],
         37: [0, 0]}
INPUT_COUNT = {0: 1, 1: 1, 2: 2, 3: 2, 4: 1, 5: 1, 6: 1, 7: 2, 14: 2, 15: 2, 16: 2, 17: 2, 18: 2, 19: 2, 20: 1,
               21: 1, 22: 1, 23: 1, 24: 2, 25: 2, 26: 1, 27: 1, 29: 1, 30: 1, 31: 1, 37: 1}


def user_flags(op):
    """Node 0 (a colour node of opcode 12) used by node 1 of opcode op, which is the exported output."""
    flags = [0, 0]
    flags[1] |= 16  # exported
    for i, o in enumerate((12, op)):
        cls = marking_class(o)
        w = 0x20 | (0x10 if cls else 0)
        if cls == 2:
            flags[i] |= 16
        deps = [] if i == 0 else [0] * INPUT_COUNT[op]
        for d in deps:
            if flags[d] & 0x20:
                flags[d] |= 16
            flags[d] |= w
    return [0x40 if not (f & 16) else 0 for f in flags]


def main():
    lines = ['// Written by writer_reference.py beside this file; do not edit by hand.', '']
    lines.append('inline const HeaderWordCase kHeaderWordCases[] = {')
    for p in list(range(0, 32)) + [37, 255]:
        w = header_word(p)
        lines.append('    {%d, 0x%04Xu, {0x%02X, 0x%02X}, {0x%02X, 0x%02X}},' % (p, w, w & 0xFF, w >> 8, w >> 8, w & 0xFF))
    lines.append('};')
    lines.append('inline const SlotExponentCase kSlotExponentCases[] = {')
    for t in (0, 1, 2, 3, 4, 5, 8, 9, 16, 17, 33, 64, 65, 1000, 4096, 4097):
        lines.append('    {%du, %du},' % (t, slot_exponent(t)))
    lines.append('};')
    lines.append('inline const StartInput kStartInputs[] = {')
    for type_, id_, defaults, value, fixed in INPUTS:
        lines.append('    {%du, 0x%Xu, {%s}, %s, {%s}},' % (
            type_, id_, ', '.join('0x%Xu' % d for d in defaults), 'true' if fixed else 'false',
            ', '.join('0x%Xu' % v for v in (value or []))))
    lines.append('};')
    words, slots, p = start_program()
    lines.append('inline const std::vector<uint32_t> kStartProgram = {%s};' % ', '.join('0x%Xu' % w for w in words))
    lines.append('inline const std::vector<std::pair<uint32_t, uint32_t>> kStartSlots = {%s};' % ', '.join(
        '{0x%Xu, %du}' % (i, s) for i, s in sorted(slots.items())))
    lines.append('inline constexpr uint32_t kStartParameterSlots = %d;' % p)
    lines.append('inline const MarkingCase kMarkingCases[] = {')
    for op in sorted(USERS):
        f = user_flags(op)
        lines.append('    {%du, {%s}, 0x%02Xu, 0x%02Xu},' % (op, ', '.join('%du' % w for w in USERS[op]), f[0], f[1]))
    lines.append('};')
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'WriterReferenceTable.inc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
