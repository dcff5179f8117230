#!/usr/bin/env python3
"""Writes ClothCookingReferenceTable.h: a 4 x 4 grid cloth cooked by a rendering of its own of cloth
cooking (welding, edge records with fold angles) and of the level build (particle collapse with
interpolation weights and summed rest lengths), fed the same pseudo-random sequence the C++ test installs.

The grid's nine quads are split into eighteen triangles, each with three source vertices of its own (54 in
all), moved by a small jitter in units of 1/1024 so that welding has to find them. Every float operation
is rounded to single precision in the order the cooking code performs it, so the table holds the values
the C++ side must reproduce.

    python3 tests/physics-sdk/foundation/cloth_cooking_reference.py > tests/physics-sdk/foundation/ClothCookingReferenceTable.h
"""

import math
import struct

GRID = 4
TOLERANCE = 0.01
LEVELS = 4
RANDOM_SEED = 12345
WEIGHT_EPSILON = 1e-4


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


# ---- the fixed pseudo-random sequence ----


class Random:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return (self.state >> 16) & 0x7FFF


# ---- single-precision vector helpers, in the cooking code's order of operations ----


def sub(a, b):
    return (f32(a[0] - b[0]), f32(a[1] - b[1]), f32(a[2] - b[2]))


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def cross(a, b):
    return (
        f32(f32(a[1] * b[2]) - f32(a[2] * b[1])),
        f32(f32(a[2] * b[0]) - f32(a[0] * b[2])),
        f32(f32(a[0] * b[1]) - f32(a[1] * b[0])),
    )


def length(v):
    return f32(math.sqrt(dot(v, v)))


def distance(a, b):
    return length(sub(b, a))


def unit_unless_zero(v):
    n = length(v)
    if n == 0.0:
        return v
    s = f32(1.0 / n)
    return (f32(v[0] * s), f32(v[1] * s), f32(v[2] * s))


HALF_PI = f32(1.57079632679)
C1 = f32(1.0 / 6.0)
C2 = f32(3.0 / 40.0)
C3 = f32(5.0 / 112.0)
C4 = f32(f32(f32(f32(HALF_PI - 1.0) - C1) - C2) - C3)


def fold_angle(a, b, o1, o2):
    e = sub(b, a)
    n1 = unit_unless_zero(cross(e, sub(o1, a)))
    n2 = unit_unless_zero(cross(e, sub(o2, a)))
    r = dot(n1, n2)
    s = f32(r * r)
    inner = f32(C3 + f32(f32(C4 * s) * s))
    inner = f32(C2 + f32(s * inner))
    inner = f32(C1 + f32(s * inner))
    inner = f32(1.0 + f32(s * inner))
    return f32(HALF_PI - f32(r * inner))


# ---- the shared quicksort: middle pivot, Hoare partition, recursion left, loop right ----


def quicksort(items, first, last, less):
    while first < last:
        pivot = items[(first + last) // 2]
        i, j = first, last
        while i <= j:
            while less(items[i], pivot):
                i += 1
            while less(pivot, items[j]):
                j -= 1
            if i <= j:
                items[i], items[j] = items[j], items[i]
                i += 1
                j -= 1
        if first < j:
            quicksort(items, first, j, less)
        first = i


# ---- the input ----


def grid_point(i, j):
    return (float(i), float(j), 0.25 * ((i * j + i) % 3))


def source_mesh():
    positions = []
    triangles = []
    for j in range(GRID - 1):
        for i in range(GRID - 1):
            quads = [
                (grid_point(i, j), grid_point(i + 1, j), grid_point(i + 1, j + 1)),
                (grid_point(i, j), grid_point(i + 1, j + 1), grid_point(i, j + 1)),
            ]
            for corners in quads:
                triangle = []
                for p in corners:
                    k = len(positions)
                    jx = ((k * 7) % 5 - 2) / 1024.0
                    jy = ((k * 3) % 5 - 2) / 1024.0
                    positions.append((f32(p[0] + jx), f32(p[1] + jy), f32(p[2])))
                    triangle.append(k)
                triangles.append(triangle)
    return positions, triangles


# ---- cooking: weld and edges ----


def weld(positions):
    count = len(positions)
    order = list(range(count))
    quicksort(order, 0, count - 1, lambda a, b: positions[a][0] < positions[b][0])
    remap = [-1] * count
    tolerance = f32(TOLERANCE)
    tolerance_squared = f32(tolerance * tolerance)
    welded = 0
    for k in range(count):
        v = order[k]
        if remap[v] != -1:
            continue
        remap[v] = welded
        m = k + 1
        while m < count and abs(f32(positions[order[m]][0] - positions[v][0])) <= tolerance:
            w = order[m]
            d = distance(positions[v], positions[w])
            if remap[w] == -1 and f32(d * d) <= tolerance_squared:
                remap[w] = welded
            m += 1
        welded += 1
    welded_positions = [None] * welded
    for i in range(count):
        welded_positions[remap[i]] = positions[i]
    return remap, welded_positions


def triangle_edges(triangles, remap, welded):
    keys = []
    for t, tri in enumerate(triangles):
        w = [remap[c] for c in tri]
        for a, b, o in ((w[0], w[1], w[2]), (w[1], w[2], w[0]), (w[0], w[2], w[1])):
            keys.append((min(a, b), max(a, b), o, t))
    quicksort(keys, 0, len(keys) - 1, lambda x, y: (x[0], x[1]) < (y[0], y[1]))
    edges = []
    i = 0
    while i < len(keys):
        a, b, o1, _ = keys[i]
        record = [a, b, o1, -1, distance(welded[a], welded[b]), 0.0, 0.0]
        n = i + 1
        if n < len(keys) and keys[n][0] == a and keys[n][1] == b:
            o2 = keys[n][2]
            record[3] = o2
            record[5] = distance(welded[o1], welded[o2])
            record[6] = fold_angle(welded[a], welded[b], welded[o1], welded[o2])
        while n < len(keys) and keys[n][0] == a and keys[n][1] == b:
            n += 1
        edges.append(record)
        i = n
    return edges


# ---- the level build ----

DEAD, SURVIVES, REMOVED = 0, 1, 2


class Levels:
    def __init__(self, count, edges, positions, random):
        self.positions = positions
        self.random = random
        n = len(positions)
        self.level_count = min(count, 10)
        self.records = [[0, 0, -1, -1] for _ in range(n)]  # topLevel, weightCount, firstWeight, firstReference
        self.links = [[] for _ in range(n)]  # per node, [other, rest length], list head first
        self.state = [SURVIVES] * n
        self.degree = [0] * n
        self.weight_indices = []
        self.weights = []
        self.constraints = [[] for _ in range(10)]  # particle0, particle1, pathLength, directLength
        self.references = []  # level, constraintIndex, next
        for e in edges:
            self.add_link(e[0], e[1], e[4])
            self.add_link(e[1], e[0], e[4])
        for level in range(1, self.level_count):
            self.build_level(level)
        self.particles = [[] for _ in range(10)]
        for p in range(n):
            for level in range(self.records[p][0] + 1):
                self.particles[level].append(p)

    def add_link(self, a, b, rest):
        self.links[a].insert(0, [b, rest])

    def find(self, a, b):
        for link in self.links[a]:
            if link[0] == b:
                return link
        return None

    def neighbours(self, a):
        return [link[0] for link in self.links[a]]

    def blocked(self, i):
        return any(self.state[j] == REMOVED and self.degree[j] < 3 for j in self.neighbours(i))

    def collapse_safe(self, p, r):
        for q in self.neighbours(p):
            if q != r and self.find(r, q) is not None and len(self.links[q]) <= 2:
                return False
        return True

    def target(self, p):
        candidates = [r for r in self.neighbours(p) if self.state[r] == SURVIVES and self.collapse_safe(p, r)]
        if not candidates:
            candidates = [r for r in self.neighbours(p) if self.state[r] == SURVIVES]
        total = [0.0, 0.0, 0.0]
        for r in candidates:
            for a in range(3):
                total[a] = f32(total[a] + self.positions[r][a])
        k = f32(len(candidates))
        best, best_measure = -1, 0.0
        for r in candidates:
            q = self.positions[r]
            d = [f32(f32(k * q[a]) - total[a]) for a in range(3)]
            measure = f32(f32(f32(d[0] * d[0]) + f32(d[1] * d[1])) + f32(d[2] * d[2]))
            if best < 0 or measure < best_measure:
                best, best_measure = r, measure
        return best

    def weigh(self, p):
        first = len(self.weights)
        dmax = 0.0
        for r in self.neighbours(p):
            if self.state[r] == SURVIVES:
                d = distance(self.positions[p], self.positions[r])
                self.weight_indices.append(r)
                self.weights.append(d)
                dmax = max(dmax, d)
        count = len(self.weights) - first
        s = f32(1.0 / dmax) if dmax > 0.0 else 1.0
        total = 0.0
        for j in range(first, len(self.weights)):
            self.weights[j] = f32(1.0 / f32(f32(self.weights[j] * s) + f32(WEIGHT_EPSILON)))
            total = f32(total + self.weights[j])
        if total != 0.0:
            for j in range(first, len(self.weights)):
                self.weights[j] = f32(self.weights[j] / total)
        self.records[p][1] = count
        self.records[p][2] = first if count else -1

    def collapse(self, p):
        c = self.target(p)
        assert c >= 0, "a removed particle without a surviving neighbour"
        e = self.find(p, c)[1]
        for n in self.neighbours(p):
            if n == c:
                continue
            if self.find(n, c) is not None:
                self.links[n] = [link for link in self.links[n] if link[0] != p]
                continue
            back = self.find(n, p)
            rest = f32(back[1] + e)
            back[0] = c
            back[1] = rest
            self.add_link(c, n, rest)
        self.links[c] = [link for link in self.links[c] if link[0] != p]

    def add_constraint(self, level, a, b, path, direct):
        self.constraints[level].append((a, b, path, direct))
        index = len(self.constraints[level]) - 1
        for particle in (a, b):
            self.references.append((level, index, self.records[particle][3]))
            self.records[particle][3] = len(self.references) - 1

    def build_level(self, level):
        n = len(self.positions)
        for i in range(n):
            if self.state[i] != DEAD:
                self.state[i] = SURVIVES
                self.degree[i] = len(self.links[i])
        order = list(range(n))
        for i in range(n - 1):
            j = i + self.random.next() % (n - i)
            order[i], order[j] = order[j], order[i]
        for _ in range(2):
            for i in order:
                if self.state[i] == DEAD or self.degree[i] < 2 or self.blocked(i):
                    continue
                self.state[i] = REMOVED
                for j in self.neighbours(i):
                    self.degree[j] -= 1
        for i in range(n):
            if self.state[i] == SURVIVES:
                self.records[i][0] = level
        for i in range(n):
            if self.state[i] == REMOVED:
                self.weigh(i)
        for i in range(n):
            if self.state[i] == REMOVED:
                self.collapse(i)
        for i in range(n):
            if self.state[i] == REMOVED:
                self.state[i] = DEAD
        for i in range(n):
            if self.state[i] == DEAD:
                continue
            for j, rest in self.links[i]:
                if j > i:
                    self.add_constraint(level, i, j, rest, distance(self.positions[i], self.positions[j]))


# ---- output ----


def float_text(x):
    return "%.9g" % x + ("f" if ("." in "%.9g" % x or "e" in "%.9g" % x) else ".0f")


def table(name, ctype, width, rows):
    out = ["inline constexpr %s %s[][%d] = {" % (ctype, name, width)]
    for row in rows:
        out.append("    {" + ", ".join(row) + "},")
    out.append("};")
    return "\n".join(out)


def main():
    positions, triangles = source_mesh()
    remap, welded = weld(positions)
    edges = triangle_edges(triangles, remap, welded)
    levels = Levels(LEVELS, edges, welded, Random(RANDOM_SEED))

    print("#pragma once")
    print("// Made by cloth_cooking_reference.py beside this file (python3); do not edit by hand.")
    print("// A 4 x 4 grid cloth of eighteen triangles with three jittered source vertices each, welded")
    print("// within %g, its edge records and its %d levels built with the sequence of" % (TOLERANCE, LEVELS))
    print("// x = (x * 1103515245 + 12345) mod 2^31, (x >> 16) & 0x7FFF from x = %d." % RANDOM_SEED)
    print("// Particle indices are welded vertex indices (before the simulation order).")
    print()
    print("#include <cstdint>")
    print()
    print("inline constexpr float kClothReferenceTolerance = %sf;" % TOLERANCE)
    print("inline constexpr uint32_t kClothReferenceLevels = %d;" % LEVELS)
    print("inline constexpr uint32_t kClothReferenceSeed = %d;" % RANDOM_SEED)
    print()
    print("// clang-format off")
    print()
    print("// Source positions.")
    print(table("kClothReferencePositions", "float", 3, [[float_text(c) for c in p] for p in positions]))
    print()
    print("// Source triangles.")
    print(table("kClothReferenceTriangles", "uint32_t", 3, [[str(c) for c in t] for t in triangles]))
    print()
    print("// The welded vertex of each source vertex.")
    print("inline constexpr uint32_t kClothReferenceWeldRemap[] = {" + ", ".join(str(r) for r in remap) + "};")
    print()
    print("// Edge records: first end, second end, first opposite, second opposite, rest length,")
    print("// opposite distance, fold angle.")
    print("struct ClothReferenceEdge {")
    print("    int32_t corners[4];")
    print("    float values[3];")
    print("};")
    print("inline constexpr ClothReferenceEdge kClothReferenceEdges[] = {")
    for e in edges:
        print("    {{%d, %d, %d, %d}, {%s, %s, %s}}," % tuple(e[:4] + [float_text(v) for v in e[4:]]))
    print("};")
    print()
    print("// Level constraints: level, particle0, particle1, pathLength, directLength, in build order.")
    print("struct ClothReferenceConstraint {")
    print("    int32_t level;")
    print("    int32_t particle0;")
    print("    int32_t particle1;")
    print("    float pathLength;")
    print("    float directLength;")
    print("};")
    print("inline constexpr ClothReferenceConstraint kClothReferenceConstraints[] = {")
    for level in range(levels.level_count):
        for a, b, path, direct in levels.constraints[level]:
            print("    {%d, %d, %d, %s, %s}," % (level, a, b, float_text(path), float_text(direct)))
    print("};")
    print()
    print("// Particle records: topLevel, weightCount, firstWeight, firstReference.")
    print(table("kClothReferenceRecords", "int32_t", 4, [[str(v) for v in r] for r in levels.records]))
    print()
    print("// Interpolation terms: particle, weight.")
    print("struct ClothReferenceWeight {")
    print("    int32_t particle;")
    print("    float weight;")
    print("};")
    print("inline constexpr ClothReferenceWeight kClothReferenceWeights[] = {")
    for p, w in zip(levels.weight_indices, levels.weights):
        print("    {%d, %s}," % (p, float_text(w)))
    print("};")
    print()
    print("// The particles present at each level, as (level, particle) in list order.")
    print(table("kClothReferenceLevelParticles", "int32_t", 2,
                [[str(level), str(p)] for level in range(levels.level_count) for p in levels.particles[level]]))
    print()
    print("// clang-format on")


if __name__ == "__main__":
    main()
