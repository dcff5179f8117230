#!/usr/bin/env python3
"""Writes BoxOverlapReferenceTable.h: seeded random cases for the triangle-box and the oriented-box
overlap tests, with answers computed here in double precision by methods of their own:

- triangle against axis-aligned box: the triangle is clipped against the box's six planes; a non-empty
  remainder means the two overlap;
- oriented box against oriented box: all sixteen corners are projected on each candidate axis (the six
  face normals and the nine edge cross products); any axis whose two intervals are apart separates them.

Coordinates are integers in units of 1/128 (exact in floats) and rotations integer quaternions, so the
C++ test rebuilds the same inputs. A case is kept only when its answer does not change when the boxes
shrink or grow by a small margin, so float rounding cannot decide it.

    python3 tests/physics-sdk/foundation/box_overlap_reference.py > tests/physics-sdk/foundation/BoxOverlapReferenceTable.h
"""

import math
import random

UNIT = 128.0  # coordinates are integers / UNIT
CASES = 10000
MARGIN = 1e-3  # relative box growth and shrinkage a kept answer must survive
ABSOLUTE_MARGIN = 1e-4


def quantized(rng, low, high):
    return rng.randint(int(round(low * UNIT)), int(round(high * UNIT)))


# ---- triangle against axis-aligned box ----


def clip_polygon(polygon, axis, sign, limit):
    """Keeps the part of the polygon where sign * p[axis] <= sign * limit."""
    kept = []
    count = len(polygon)
    for i in range(count):
        current = polygon[i]
        following = polygon[(i + 1) % count]
        dc = sign * (current[axis] - limit)
        df = sign * (following[axis] - limit)
        if dc <= 0.0:
            kept.append(current)
        if (dc < 0.0 < df) or (df < 0.0 < dc):
            t = dc / (dc - df)
            kept.append(tuple(current[k] + t * (following[k] - current[k]) for k in range(3)))
    return kept


def triangle_meets_box(corners, centre, half):
    polygon = list(corners)
    for axis in range(3):
        for sign in (1.0, -1.0):
            polygon = clip_polygon(polygon, axis, sign, centre[axis] + sign * half[axis])
            if not polygon:
                return False
    return True


def triangle_box_case(rng):
    centre = [quantized(rng, -1.0, 1.0) for _ in range(3)]
    half = [quantized(rng, 0.1, 1.5) for _ in range(3)]
    middle = [quantized(rng, -1.2, 1.2) for _ in range(3)]
    size = rng.uniform(0.05, 2.5)
    corners = []
    for _ in range(3):
        corners.append([m + quantized(rng, -size, size) for m in middle])
    return corners, centre, half


def triangle_box_answer(corners, centre, half):
    """The overlap answer, or None when a small change of the box would change it."""
    c = [[v / UNIT for v in corner] for corner in corners]
    m = [v / UNIT for v in centre]
    h = [v / UNIT for v in half]
    grown = [x * (1.0 + MARGIN) + ABSOLUTE_MARGIN for x in h]
    shrunk = [x * (1.0 - MARGIN) - ABSOLUTE_MARGIN for x in h]
    wide = triangle_meets_box(c, m, grown)
    narrow = triangle_meets_box(c, m, shrunk)
    return wide if wide == narrow else None


# ---- oriented boxes ----


def rotation_from_quaternion(q):
    length = math.sqrt(sum(v * v for v in q))
    x, y, z, w = (v / length for v in q)
    return [
        [1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
        [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
        [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)],
    ]


def box_axes(rotation):
    return [[rotation[row][k] for row in range(3)] for k in range(3)]


def box_corners(centre, extents, axes):
    corners = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                corners.append([centre[i] + sx * extents[0] * axes[0][i] + sy * extents[1] * axes[1][i]
                                + sz * extents[2] * axes[2][i] for i in range(3)])
    return corners


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def largest_gap(axes, corners_a, corners_b):
    """The largest distance between the two projected intervals over the axes (negative: they overlap)."""
    best = -math.inf
    for axis in axes:
        length = math.sqrt(dot(axis, axis))
        unit = [v / length for v in axis]
        pa = [dot(unit, p) for p in corners_a]
        pb = [dot(unit, p) for p in corners_b]
        best = max(best, min(pb) - max(pa), min(pa) - max(pb))
    return best


def oriented_box_case(rng):
    def one_box(centre_range):
        extents = [quantized(rng, 0.1, 1.5) for _ in range(3)]
        centre = [quantized(rng, -centre_range, centre_range) for _ in range(3)]
        quaternion = [rng.randint(-1000, 1000) for _ in range(4)]
        while sum(v * v for v in quaternion) < 10000:
            quaternion = [rng.randint(-1000, 1000) for _ in range(4)]
        return extents, centre, quaternion

    return one_box(0.5), one_box(2.5)


def oriented_box_answer(box_a, box_b):
    """(overlap on every axis, overlap on the face axes), or None when either is a near thing."""
    boxes = []
    for extents, centre, quaternion in (box_a, box_b):
        axes = box_axes(rotation_from_quaternion(quaternion))
        boxes.append((
            [v / UNIT for v in extents], [v / UNIT for v in centre], axes))
    (ea, ca, axes_a), (eb, cb, axes_b) = boxes
    edge_axes = [cross(a, b) for a in axes_a for b in axes_b]
    if min(math.sqrt(dot(axis, axis)) for axis in edge_axes) < 1e-2:
        return None  # nearly parallel edges: the test's epsilon may decide
    corners_a = box_corners(ca, ea, axes_a)
    corners_b = box_corners(cb, eb, axes_b)
    scale = max(ea + eb)
    face_gap = largest_gap(axes_a + axes_b, corners_a, corners_b)
    full_gap = max(face_gap, largest_gap(edge_axes, corners_a, corners_b))
    if abs(face_gap) < MARGIN * scale or abs(full_gap) < MARGIN * scale:
        return None
    return full_gap < 0.0, face_gap < 0.0


# ---- output ----


def rows_text(rows):
    return "\n".join("    {" + ",".join(str(v) for v in row) + "}," for row in rows)


def main():
    rng = random.Random(20261230)
    triangle_rows = []
    while len(triangle_rows) < CASES:
        corners, centre, half = triangle_box_case(rng)
        answer = triangle_box_answer(corners, centre, half)
        if answer is not None:
            triangle_rows.append([v for corner in corners for v in corner] + centre + half + [int(answer)])
    box_rows = []
    while len(box_rows) < CASES:
        box_a, box_b = oriented_box_case(rng)
        answer = oriented_box_answer(box_a, box_b)
        if answer is not None:
            flags = (1 if answer[0] else 0) | (2 if answer[1] else 0)
            box_rows.append(box_a[0] + box_a[1] + box_a[2] + box_b[0] + box_b[1] + box_b[2] + [flags])
    triangle_hits = sum(row[-1] for row in triangle_rows)
    box_hits = sum(row[-1] & 1 for row in box_rows)
    box_face_only = sum(1 for row in box_rows if row[-1] == 2)
    print(f"""#pragma once
// Made by box_overlap_reference.py beside this file (python3, seed 20261230); do not edit by hand.
// Expected answers of the overlap tests, computed in double precision by triangle clipping and by
// projecting box corners on every candidate axis. Coordinates are in units of 1 / kOverlapReferenceUnit.
// {triangle_hits} of the triangle cases overlap; {box_hits} of the box cases overlap, {box_face_only} more
// only on the face axes.

#include <cstdint>

inline constexpr float kOverlapReferenceUnit = {UNIT:.1f}f;

// clang-format off

// Corners c0, c1, c2, box centre, box half extents, 1 when they overlap.
inline constexpr int16_t kTriangleBoxReference[][16] = {{
{rows_text(triangle_rows)}
}};

// Box A's extents, centre and quaternion (x, y, z, w, not normalised), box B's the same; bit 0 when they
// overlap, bit 1 when no face axis separates them.
inline constexpr int16_t kOrientedBoxReference[][21] = {{
{rows_text(box_rows)}
}};
// clang-format on""")


if __name__ == "__main__":
    main()
