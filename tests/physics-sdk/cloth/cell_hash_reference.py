#!/usr/bin/env python3
"""Writes CellHashReferenceTable.h: the bucket of integer grid cells, computed here from the rule
(x * 92837111 XOR y * 689287499 XOR z * 283923481) mod 17011 with the products wrapped to unsigned 32 bits
and negative coordinates taken as their 32-bit patterns, for fixed cells at the edges of the coordinate
range and seeded random cells.

    python3 tests/physics-sdk/cloth/cell_hash_reference.py > tests/physics-sdk/cloth/CellHashReferenceTable.h
"""

import random

SEED = 20261231
BUCKETS = 17011
MASK = 0xFFFFFFFF


def bucket(x, y, z):
    h = ((x & MASK) * 92837111 & MASK) ^ ((y & MASK) * 689287499 & MASK) ^ ((z & MASK) * 283923481 & MASK)
    return h % BUCKETS


def main():
    fixed = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (-1, 0, 0), (0, -1, 0), (0, 0, -1), (-1, -1, -1),
             (2147483647, 0, 0), (-2147483648, 0, 0), (0, 2147483647, -2147483648), (17011, 17011, 17011),
             (12, -7, 33), (-1000000, 999999, 5)]
    rng = random.Random(SEED)
    cells = fixed + [(rng.randint(-2**31, 2**31 - 1), rng.randint(-2**31, 2**31 - 1),
                      rng.randint(-2**31, 2**31 - 1)) for _ in range(24)]
    print("#pragma once")
    print("// Made by cell_hash_reference.py beside this file (python3, seed %d); do not edit by hand." % SEED)
    print("// A cell's three coordinates and its bucket.")
    print()
    print("#include <cstdint>")
    print()
    print("struct CellHashCase {")
    print("    int32_t x;")
    print("    int32_t y;")
    print("    int32_t z;")
    print("    uint32_t bucket;")
    print("};")
    print()
    print("// clang-format off")
    print("inline constexpr CellHashCase kCellHashReference[] = {")
    for x, y, z in cells:
        def lit(v):
            return "INT32_MIN" if v == -2**31 else str(v)
        print("    {%s, %s, %s, %d}," % (lit(x), lit(y), lit(z), bucket(x, y, z)))
    print("};")
    print("// clang-format on")


if __name__ == "__main__":
    main()
