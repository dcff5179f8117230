#!/usr/bin/env python3
"""Double-precision reference answers for the ray, plane, fan, sphere and capsule queries.

The inputs come from a 64-bit linear congruential generator that RayQueriesTest.cpp repeats exactly, so
only the answers are stored. Every input is a short binary fraction (exact in float and in double), except
normalised directions, which are rounded to float here in the same operation order as the test uses.
Cases whose answer sits within a small margin of a decision threshold (where float rounding may decide
it either way) are marked 255 and skipped by the test.

Run: python3 ray_queries_reference.py > RayQueriesReferenceTable.h
"""
import math
import struct
import sys

CASES = 10000
TRIANGLE_EPSILON = 1.0e-6
PARALLEL_BAND = 1.0e-7
FAN_INFLATION = 1.0e-4
CAPSULE_AXIS_PARALLEL = 0.9999
CAPSULE_MIN_DIRECTION = 1.0e-6
MARGIN = 1.0e-4
SKIP = 255


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return self.state >> 33

    def integer(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)

    def fraction(self, lo, hi, denominator):
        return self.integer(lo, hi) / denominator

    def vector(self, lo, hi, denominator):
        return [self.fraction(lo, hi, denominator) for _ in range(3)]


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def near(value, threshold, scale=1.0):
    return abs(value - threshold) <= MARGIN * max(1.0, abs(scale))


def normalise_f32(v):
    # Same operation order as the test: sqrt(x*x + y*y + z*z), then each component divided by it.
    s = f32(f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2])))
    length = f32(math.sqrt(s))
    return [f32(c / length) for c in v]


class Unsure(Exception):
    pass


def triangle(origin, direction, c0, c1, c2, cull):
    e1, e2 = sub(c1, c0), sub(c2, c0)
    p = cross(direction, e2)
    det = dot(e1, p)
    s = sub(origin, c0)
    q = cross(s, e1)
    if near(det, TRIANGLE_EPSILON, 1e-3) or near(det, -TRIANGLE_EPSILON, 1e-3) or abs(det) < 1e-3:
        if abs(det) < 1e-3 and abs(det) > 0:
            raise Unsure()
    if cull and det < TRIANGLE_EPSILON:
        return None
    if not cull and abs(det) < TRIANGLE_EPSILON:
        return None
    u = dot(s, p) / det
    v = dot(direction, q) / det
    for x in (u, 1.0 - u, v, 1.0 - u - v):
        if abs(x) < MARGIN:
            raise Unsure()
    if u < 0 or u > 1 or v < 0 or u + v > 1:
        return None
    return [dot(e2, q) / det, u, v]


def triangle_cases(rng):
    rows = []
    for i in range(CASES):
        c = [rng.vector(-128, 128, 128) for _ in range(3)]
        origin = rng.vector(-256, 256, 128)
        wi, wj = rng.integer(-3, 19), rng.integer(-3, 19)
        w = [wi, wj, 16 - wi - wj]
        target = [(c[0][k] * w[0] + c[1][k] * w[1] + c[2][k] * w[2]) / 16 for k in range(3)]
        direction = sub(target, origin)
        cull = i % 2 == 1
        try:
            hit = triangle(origin, direction, c[0], c[1], c[2], cull)
            rows.append((1, hit) if hit else (0, [0, 0, 0]))
        except Unsure:
            rows.append((SKIP, [0, 0, 0]))
    return rows


def plane_cases(rng):
    rows = []
    for i in range(CASES):
        normal = rng.vector(-64, 64, 64)
        offset = rng.fraction(-128, 128, 64)
        a = rng.vector(-256, 256, 64)
        b = rng.vector(-256, 256, 64)
        if i % 2 == 0:
            direction = b
            origin = a
        else:
            origin = a
            direction = sub(b, a)
            if dot(direction, direction) != 0:
                direction = normalise_f32(direction)
        g = dot(normal, direction)
        if abs(g) < 1e-3:
            rows.append((SKIP, [0, 0, 0, 0]))
            continue
        t = -(dot(normal, origin) + offset) / g
        rows.append((1, [t] + [origin[k] + t * direction[k] for k in range(3)]))
    return rows


def fan_cases(rng):
    rows = []
    for _ in range(CASES):
        n = rng.integer(3, 8)
        slots = sorted(set(rng.integer(0, 15) for _ in range(n)))
        while len(slots) < 3:
            slots = sorted(set(slots + [rng.integer(0, 15)]))
        base = rng.vector(-32, 32, 16)
        axis_a = rng.vector(-8, 8, 8)
        axis_b = rng.vector(-8, 8, 8)
        offset = rng.integer(0, 15)
        points = []
        for slot in slots:
            angle = 2 * math.pi * slot / 16
            x, y = round(math.cos(angle) * 256) / 256, round(math.sin(angle) * 256) / 256
            points.append([base[k] + x * axis_a[k] + y * axis_b[k] for k in range(3)])
        count = len(points)
        order = [(k + offset) % count for k in range(count)]
        origin = rng.vector(-256, 256, 64)
        tx, ty = rng.fraction(-77, 77, 64), rng.fraction(-77, 77, 64)
        target = [base[k] + tx * axis_a[k] + ty * axis_b[k] for k in range(3)]
        direction = sub(target, origin)
        third = f32(1.0 / 3.0)
        inflation = f32(FAN_INFLATION)
        try:
            answer = None
            v0 = [f32(x) for x in points[order[0]]]
            for k in range(1, count - 1):
                v1, v2 = points[order[k]], points[order[k + 1]]
                centroid = [f32(f32(f32(v0[j] + v1[j]) + v2[j]) * third) for j in range(3)]
                grown = [[f32(v[j] + f32(f32(v[j] - centroid[j]) * inflation)) for j in range(3)]
                         for v in (v0, v1, v2)]
                hit = triangle(origin, direction, grown[0], grown[1], grown[2], False)
                if hit and answer is None:
                    answer = hit[0]
            rows.append((1, [answer]) if answer is not None else (0, [0]))
        except Unsure:
            rows.append((SKIP, [0]))
    return rows


def sphere_cases(rng):
    rows = []
    for _ in range(CASES):
        origin = rng.vector(-256, 256, 64)
        centre = rng.vector(-128, 128, 64)
        radius = rng.fraction(1, 128, 64)
        maximum = rng.fraction(0, 128, 16)
        jitter = [rng.fraction(-128, 128, 64) * radius for _ in range(3)]
        raw = sub([centre[k] + jitter[k] for k in range(3)], origin)
        if dot(raw, raw) == 0:
            raw = [1.0, 0.0, 0.0]
        d = normalise_f32(raw)
        m = sub(centre, origin)
        mm, rr = dot(m, m), radius * radius
        b = dot(d, m)
        disc = rr - (mm - b * b)
        scale = max(mm, rr, abs(b) + maximum)
        if near(rr, mm, scale) or near(b, 0, scale) or near(radius, b - maximum, scale) or near(disc, 0, scale):
            rows.append((SKIP, [0, 0, 0, 0]))
            continue
        if rr >= mm or b <= 0 or radius < b - maximum or disc < 0:
            rows.append((0, [0, 0, 0, 0]))
            continue
        t = b - math.sqrt(disc)
        if near(t, maximum, scale):
            rows.append((SKIP, [0, 0, 0, 0]))
        elif t > maximum:
            rows.append((0, [0, 0, 0, 0]))
        else:
            rows.append((1, [t] + [origin[k] + t * d[k] for k in range(3)]))
    return rows


def capsule(origin, direction, a, b, r):
    axis = sub(b, a)
    e = math.sqrt(dot(axis, axis))
    if e == 0:
        m = sub(b, origin)
        mm = dot(m, m)
        bb = dot(direction, m)
        disc = r * r - (mm - bb * bb)
        for x, y in ((r * r, mm), (bb, 0), (disc, 0)):
            if near(x, y, mm):
                raise Unsure()
        if r * r >= mm or bb <= 0 or disc < 0:
            return []
        t = bb - math.sqrt(disc)
        return [t, t], 1
    w = [c / e for c in axis]
    if abs(w[0]) >= abs(w[1]):
        k = math.sqrt(w[0] * w[0] + w[2] * w[2])
        u = [-w[2] / k, 0.0, w[0] / k]
    else:
        k = math.sqrt(w[1] * w[1] + w[2] * w[2])
        u = [0.0, w[2] / k, -w[1] / k]
    v = cross(w, u)
    lv = math.sqrt(dot(v, v))
    v = [c / lv for c in v]
    du, dv, dw = dot(direction, u), dot(direction, v), dot(direction, w)
    g = math.sqrt(du * du + dv * dv + dw * dw)
    du, dv, dw = du / g, dv / g, dw / g
    rel = sub(origin, a)
    pu, pv, pw = dot(rel, u), dot(rel, v), dot(rel, w)
    if near(abs(dw), CAPSULE_AXIS_PARALLEL):
        raise Unsure()
    if abs(dw) >= CAPSULE_AXIS_PARALLEL or g < CAPSULE_MIN_DIRECTION:
        s = r * r - pu * pu - pv * pv
        along = dot(direction, axis)
        if near(s, 0) or near(along, 0):
            raise Unsure()
        if s < 0:
            return []
        root = math.sqrt(s)
        if along < 0:
            return [(pw + root) / g, -(e - pw + root) / g]
        return [-(pw + root) / g, (e - pw + root) / g]
    qa = du * du + dv * dv
    qb = pu * du + pv * dv
    qc = pu * pu + pv * pv - r * r
    disc = qb * qb - qa * qc
    if near(disc, 0, qb * qb):
        raise Unsure()
    if disc < 0:
        return []
    hits = []
    root = math.sqrt(disc)
    for t in ((-qb - root) / qa, (-qb + root) / qa):
        along = pw + t * dw
        if near(along, 0, e) or near(along, e, e):
            raise Unsure()
        if 0 <= along <= e:
            hits.append(t)
            if len(hits) == 2:
                return [h / g for h in hits]
    for centre_w, lower in ((0.0, True), (e, False)):
        relw = pw - centre_w
        cb = qb + relw * dw
        cc = qc + relw * relw
        cdisc = cb * cb - cc
        if near(cdisc, 0, cb * cb):
            raise Unsure()
        if cdisc < 0:
            continue
        croot = math.sqrt(cdisc)
        for t in (-cb - croot, -cb + croot):
            along = pw + t * dw
            if near(along, centre_w, e):
                raise Unsure()
            if (along <= 0) if lower else (along >= e):
                hits.append(t)
                if len(hits) == 2:
                    return [h / g for h in hits]
    return [h / g for h in hits]


def capsule_cases(rng):
    rows = []
    for i in range(CASES):
        a = rng.vector(-128, 128, 64)
        b = rng.vector(-128, 128, 64)
        kind = rng.integer(0, 19)
        if kind == 0:
            b = list(a)
        r = rng.fraction(1, 64, 64)
        origin = rng.vector(-256, 256, 64)
        s = rng.fraction(-16, 80, 64)
        jitter = rng.vector(-96, 96, 64)
        target = [a[k] + s * (b[k] - a[k]) + jitter[k] * r for k in range(3)]
        direction = sub(target, origin)
        if kind == 1:
            direction = sub(b, a) if rng.integer(0, 1) else sub(a, b)
        if dot(direction, direction) == 0:
            direction = [0.0, 0.0, 1.0]
        try:
            hits = capsule(origin, direction, a, b, r)
            if isinstance(hits, tuple):
                rows.append((hits[1], hits[0]))
            else:
                rows.append((len(hits), (hits + [0, 0])[:2]))
        except Unsure:
            rows.append((SKIP, [0, 0]))
    return rows


def emit(name, rows, width):
    out = ['inline constexpr RayReferenceRow<%d> %s[] = {' % (width, name)]
    line = ''
    for flag, values in rows:
        item = '{%d,{%s}},' % (flag, ','.join('%.9g' % float(x) for x in values[:width]))
        if len(line) + len(item) > 110:
            out.append(line)
            line = ''
        line += item
    out.append(line)
    out.append('};')
    return '\n'.join(out)


def main():
    tables = [
        ('kTriangleReference', triangle_cases(Lcg(0x7269)), 3),
        ('kPlaneReference', plane_cases(Lcg(0x706C)), 4),
        ('kFanReference', fan_cases(Lcg(0x6661)), 1),
        ('kSphereReference', sphere_cases(Lcg(0x7370)), 4),
        ('kCapsuleReference', capsule_cases(Lcg(0x6361)), 2),
    ]
    print('#pragma once')
    print('// clang-format off')
    print('// Generated by ray_queries_reference.py (python3, double precision, no libraries); do not edit.')
    print('// Each row: a hit flag or hit count (255: too close to a threshold to decide), then the answers.')
    print('#include <cstdint>')
    print('namespace vireo::physicssdk {')
    print('template <int N> struct RayReferenceRow { uint8_t flag; float values[N]; };')
    for name, rows, width in tables:
        print(emit(name, rows, width))
        skipped = sum(1 for f, _ in rows if f == SKIP)
        hits = sum(1 for f, _ in rows if f not in (0, SKIP))
        sys.stderr.write('%s: %d hits, %d skipped\n' % (name, hits, skipped))
    print('} // namespace vireo::physicssdk')
    print('// clang-format on')


if __name__ == '__main__':
    main()
