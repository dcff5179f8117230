#!/usr/bin/env python3
"""Writes TriggerHashReferenceTable.h: the hash of trigger shape index pairs and their buckets, computed
here from the rule on signed 32-bit words (additions and left shifts wrap to 32 bits, right shifts are
arithmetic, the key is (second << 16) | (first & 0xFFFF)), for fixed pairs at the edges of the index range
and seeded random pairs, with each hash's bucket for several bucket counts (hash AND (count - 1)).

    python3 tests/physics-sdk/scenecore/trigger_hash_reference.py > tests/physics-sdk/scenecore/TriggerHashReferenceTable.h
"""

import random

SEED = 20261231
BUCKET_COUNTS = (1, 2, 8, 64, 1024)


def s32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= (1 << 31) else x


def wang(k):
    k = s32(k + s32(~(k << 15)))
    k = s32(k ^ (k >> 10))
    k = s32(k + s32(k << 3))
    k = s32(k ^ (k >> 6))
    k = s32(k + s32(~(k << 11)))
    k = s32(k ^ (k >> 16))
    return k


def pair_hash(first, second):
    return wang(s32((second << 16) | (first & 0xFFFF)))


def main():
    rng = random.Random(SEED)
    pairs = [(0, 0), (1, 0), (0, 1), (1, 2), (2, 1), (0xFFFF, 0), (0x10000, 3), (0xFFFF, 0xFFFF),
             (0x7FFF, 0x8000), (0x8000, 0x7FFF), (5, 0x12345)]
    for _ in range(48):
        pairs.append((rng.randrange(0, 1 << 17), rng.randrange(0, 1 << 17)))
    print("#pragma once")
    print("// Made by trigger_hash_reference.py beside this file (python3, seed %d); do not edit by hand." % SEED)
    print("// First and second shape index, the pair's hash, and its bucket for each of kTriggerHashBucketCounts.")
    print()
    print("#include <cstdint>")
    print()
    print("inline constexpr uint32_t kTriggerHashBucketCounts[] = {%s};" % ", ".join(str(c) for c in BUCKET_COUNTS))
    print()
    print("struct TriggerHashCase {")
    print("    uint32_t first;")
    print("    uint32_t second;")
    print("    int32_t hash;")
    print("    uint32_t buckets[%d];" % len(BUCKET_COUNTS))
    print("};")
    print()
    print("// clang-format off")
    print("inline constexpr TriggerHashCase kTriggerHashReference[] = {")
    for first, second in pairs:
        h = pair_hash(first, second)
        buckets = ", ".join(str((h & 0xFFFFFFFF) & (c - 1)) for c in BUCKET_COUNTS)
        hash_text = "INT32_MIN" if h == -(1 << 31) else str(h)
        print("    {%d, %d, %s, {%s}}," % (first, second, hash_text, buckets))
    print("};")
    print("// clang-format on")


if __name__ == "__main__":
    main()
