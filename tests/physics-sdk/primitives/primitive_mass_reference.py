#!/usr/bin/env python3
"""Writes PrimitiveMassReferenceTable.h: seeded random cases for the mass records of solid boxes, spheres
and cylinders, worked out here in binary32 (every sum, product and quotient rounded to a 32-bit float, in
the order the formulas are written), so the C++ test compares its records with an independent rendering.

Each case adds two placed primitives at their densities to a cleared record (rotate, parallel-axis
translate, density scaling, add), then rotates the sum, then moves it to its centre of mass; the record
after each of the three steps is in the table as nine tensor elements (row-major), the centre and the mass.
Every float is written with nine significant digits, which give back the same binary32 value.

    python3 tests/physics-sdk/primitives/primitive_mass_reference.py > tests/physics-sdk/primitives/PrimitiveMassReferenceTable.h
"""

import math
import random
import struct

SEED = 20261231
CASES = 120


def f(x):
    """x rounded to the nearest binary32 value."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def mul(a, b):
    return f(a * b)


def div(a, b):
    return f(a / b)


PI = f(3.14159265358979)


# ---- matrices: row-major lists of nine floats ----


def mat_mul(a, b):
    out = [0.0] * 9
    for r in range(3):
        for c in range(3):
            out[3 * r + c] = add(add(mul(a[3 * r], b[c]), mul(a[3 * r + 1], b[3 + c])), mul(a[3 * r + 2], b[6 + c]))
    return out


def mat_mul_transposed(a, b):
    out = [0.0] * 9
    for r in range(3):
        for c in range(3):
            out[3 * r + c] = add(
                add(mul(a[3 * r], b[3 * c]), mul(a[3 * r + 1], b[3 * c + 1])), mul(a[3 * r + 2], b[3 * c + 2])
            )
    return out


def mat_vec(m, v):
    return [add(add(mul(m[3 * r], v[0]), mul(m[3 * r + 1], v[1])), mul(m[3 * r + 2], v[2])) for r in range(3)]


def cross_matrix(v):
    x, y, z = v
    return [0.0, -z, y, z, 0.0, -x, -y, x, 0.0]


def diagonal(d):
    return [d[0], 0.0, 0.0, 0.0, d[1], 0.0, 0.0, 0.0, d[2]]


# ---- the record: [tensor, centre, mass] ----


def cleared():
    return [[0.0] * 9, [0.0, 0.0, 0.0], 0.0]


def rotate(rec, rotation):
    rec[0] = mat_mul_transposed(mat_mul(rotation, rec[0]), rotation)
    rec[1] = mat_vec(rotation, rec[1])


def is_zero(v):
    return v[0] == 0.0 and v[1] == 0.0 and v[2] == 0.0


def translate(rec, d):
    if is_zero(d):
        return
    c = rec[1]
    moved = [add(c[i], d[i]) for i in range(3)]
    s_old = cross_matrix(c)
    change = mat_mul(s_old, s_old)
    if not is_zero(moved):
        s_new = cross_matrix(moved)
        squared_new = mat_mul(s_new, s_new)
        change = [sub(change[i], squared_new[i]) for i in range(9)]
    rec[0] = [add(rec[0][i], mul(change[i], rec[2])) for i in range(9)]
    rec[1] = moved


def transform(rec, pose):
    rotation, translation = pose
    rotate(rec, rotation)
    translate(rec, translation)


def scale_density(rec, s):
    rec[0] = [mul(e, s) for e in rec[0]]
    rec[2] = mul(rec[2], s)


def add_record(rec, other):
    total = add(rec[2], other[2])
    rec[1] = [div(add(mul(rec[1][i], rec[2]), mul(other[1][i], other[2])), total) for i in range(3)]
    rec[2] = total
    rec[0] = [add(rec[0][i], other[0][i]) for i in range(9)]


def move_to_centre(rec):
    translate(rec, [-c for c in rec[1]])


def solid_box(e):
    m = mul(mul(mul(8.0, e[0]), e[1]), e[2])
    k = div(m, 3.0)
    sq = [mul(v, v) for v in e]
    return [diagonal([mul(k, add(sq[1], sq[2])), mul(k, add(sq[0], sq[2])), mul(k, add(sq[0], sq[1]))]), [0.0] * 3, m]


def solid_sphere(r):
    m = mul(mul(mul(mul(f(4.0 / 3.0), PI), r), r), r)
    moment = mul(mul(mul(f(2.0 / 5.0), m), r), r)
    return [diagonal([moment] * 3), [0.0] * 3, m]


def solid_cylinder(axis, r, h):
    m = mul(mul(mul(mul(2.0, PI), r), r), h)
    axial = mul(mul(mul(m, r), r), 0.5)
    across = div(mul(m, add(mul(mul(3.0, r), r), mul(mul(4.0, h), h))), 12.0)
    d = [across] * 3
    d[axis] = axial
    return [diagonal(d), [0.0] * 3, m]


def add_solid(rec, shape):
    kind, axis, dims, density, pose = shape
    if kind == 0:
        part = solid_box(dims)
    elif kind == 1:
        part = solid_sphere(dims[0])
    else:
        part = solid_cylinder(axis, dims[0], dims[1])
    transform(part, pose)
    if density != 1.0:
        scale_density(part, density)
    add_record(rec, part)


# ---- inputs ----


def random_rotation(rng):
    q = [rng.gauss(0.0, 1.0) for _ in range(4)]
    n = math.sqrt(sum(v * v for v in q))
    x, y, z, w = (v / n for v in q)
    m = [
        1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
        2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
        2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y),
    ]
    return [f(v) for v in m]


def random_shape(rng):
    kind = rng.randrange(3)
    axis = rng.randrange(3)
    dims = [f(rng.uniform(0.05, 3.0)) for _ in range(3)]
    density = 1.0 if rng.random() < 0.25 else f(rng.uniform(0.1, 20.0))
    rotation = random_rotation(rng)
    translation = [f(rng.uniform(-5.0, 5.0)) for _ in range(3)]
    return (kind, axis, dims, density, (rotation, translation))


def literal(v):
    """Nine significant digits give back the same binary32 value."""
    text = format(v, ".9g")
    if "." not in text and "e" not in text and "n" not in text:
        text += ".0"
    return text + "f"


def literals(values):
    return "{" + ",".join(literal(v) for v in values) + "}"


def record_literals(rec):
    return literals(rec[0] + rec[1] + [rec[2]])


def main():
    rng = random.Random(SEED)
    rows = []
    for _ in range(CASES):
        shapes = [random_shape(rng), random_shape(rng)]
        turn = random_rotation(rng)
        rec = cleared()
        for shape in shapes:
            add_solid(rec, shape)
        after_add = [list(rec[0]), list(rec[1]), rec[2]]
        rotate(rec, turn)
        after_rotate = [list(rec[0]), list(rec[1]), rec[2]]
        move_to_centre(rec)
        parts = []
        for kind, axis, dims, density, (rotation, translation) in shapes:
            parts.append(
                "{%d,%d,%s,%s,%s,%s}"
                % (kind, axis, literals(dims), literal(density), literals(rotation), literals(translation))
            )
        rows.append(
            "    {{%s,%s},%s,{%s,%s,%s}},"
            % (parts[0], parts[1], literals(turn), record_literals(after_add), record_literals(after_rotate),
               record_literals(rec))
        )
    print("#pragma once")
    print("// Made by primitive_mass_reference.py beside this file (python3, seed %d); do not edit by hand." % SEED)
    print("// Mass records of two placed solid primitives added at their densities, then rotated, then moved to")
    print("// their centre of mass, worked out in binary32 by that script.")
    print()
    print("// kind 0 box (dimensions are half extents), 1 sphere (radius first), 2 cylinder (radius, half height")
    print("// along axis); pose rotation row-major, then translation.")
    print("struct PrimitiveMassReferenceShape {")
    print("    int kind;")
    print("    int axis;")
    print("    float dimensions[3];")
    print("    float density;")
    print("    float rotation[9];")
    print("    float translation[3];")
    print("};")
    print()
    print("// Each record: nine tensor elements (row-major), the centre, the mass.")
    print("struct PrimitiveMassReferenceCase {")
    print("    PrimitiveMassReferenceShape shapes[2];")
    print("    float turn[9];")
    print("    float records[3][13]; // after the adds, after the turn, after the move to the centre")
    print("};")
    print()
    print("// clang-format off")
    print("inline constexpr PrimitiveMassReferenceCase kPrimitiveMassReference[] = {")
    for row in rows:
        print(row)
    print("};")
    print("// clang-format on")


if __name__ == "__main__":
    main()
