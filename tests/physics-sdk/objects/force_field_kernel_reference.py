#!/usr/bin/env python3
"""Writes ForceFieldKernelReferenceTable.h: the linear force-field kernel's evaluation worked out here in
binary32 (each product and sum rounded to a 32-bit float), for every coordinate kind, with and without
falloff and noise, so the C++ test compares the kernel with an independent rendering.

The kernel, for a point p with velocity v in the field's coordinates:
  F = constant
  e = target - p (kind 0); (target.x - p.x, 0, 0) (kind 1); (target.x - p.x, target.y - p.y, 0) (kind 2);
      kind 3: r = (p.x, 0, p.z) normalised, ring point r * torusRadius, d = p - ring point, s = |d|,
      e = (target.x - s, 0, 0), ring frame T = [d/|d|, (-r.z, 0, r.x), d/|d| x tangent] (zero when r or d
      is shorter than the threshold), v replaced by T^T v
  F += velocityMultiplier (velocityTarget - v) when any of its entries is not 0
  F += positionMultiplier e when any of its entries is not 0
  noise: x = x * 2147001325 + 715136305 (mod 2^32), stored back once per evaluation; each component i with
      noise[i] != 0 takes F[i] *= 1 + noise[i] (u * 2/65535 - 1), u the low 16 bits of x, then x >>= 8
  falloff (when the falloff vectors are not both zero; a negative component counts as 1):
      F /= 1 + |e| sum(linear) + |e|^2 sum(quadratic)
  kind 3: F = T F

Run: python3 force_field_kernel_reference.py > ForceFieldKernelReferenceTable.h
"""
import math
import random
import struct

EPSILON = 1.0e-12
MULTIPLIER = 2147001325
INCREMENT = 715136305


def f32(x):
    if math.isinf(x) or math.isnan(x):
        return x
    return struct.unpack('<f', struct.pack('<f', x))[0]


F32_EPSILON = f32(1.0e-12)
NOISE_SCALE = f32(2.0 / 65535.0)


def add(a, b):
    return [f32(a[i] + b[i]) for i in range(3)]


def sub(a, b):
    return [f32(a[i] - b[i]) for i in range(3)]


def scale(a, s):
    return [f32(a[i] * s) for i in range(3)]


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def length(a):
    return f32(math.sqrt(dot(a, a)))


def cross(a, b):
    return [f32(f32(a[1] * b[2]) - f32(a[2] * b[1])), f32(f32(a[2] * b[0]) - f32(a[0] * b[2])),
            f32(f32(a[0] * b[1]) - f32(a[1] * b[0]))]


def mat_vec(m, v):
    return [f32(f32(f32(m[3 * r] * v[0]) + f32(m[3 * r + 1] * v[1])) + f32(m[3 * r + 2] * v[2]))
            for r in range(3)]


def mat_t_vec(m, v):
    return [f32(f32(f32(m[c] * v[0]) + f32(m[3 + c] * v[1])) + f32(m[6 + c] * v[2])) for c in range(3)]


def columns(c0, c1, c2):
    m = [0.0] * 9
    for r in range(3):
        m[3 * r] = c0[r]
        m[3 * r + 1] = c1[r]
        m[3 * r + 2] = c2[r]
    return m


def falloff_rule(v):
    return [1.0 if c < 0.0 else c for c in v]


def evaluate(k, kind, p, v, state):
    """The force and the random word after the evaluation."""
    lin = falloff_rule(k['falloffLinear'])
    quad = falloff_rule(k['falloffQuadratic'])
    falloff_on = f32(dot(lin, lin) + dot(quad, quad)) != 0.0
    vel_on = any(e != 0.0 for e in k['velocityMultiplier'])
    pos_on = any(e != 0.0 for e in k['positionMultiplier'])
    force = list(k['constant'])
    target = k['positionTarget']
    ring = None
    if kind == 1:
        e = [f32(target[0] - p[0]), 0.0, 0.0]
    elif kind == 2:
        e = [f32(target[0] - p[0]), f32(target[1] - p[1]), 0.0]
    elif kind == 3:
        ring = [0.0] * 9
        s = 0.0
        r = [p[0], 0.0, p[2]]
        if dot(r, r) >= F32_EPSILON:
            r = scale(r, f32(1.0 / f32(math.sqrt(dot(r, r)))))
            d = sub(p, scale(r, k['torusRadius']))
            if dot(d, d) >= F32_EPSILON:
                s = length(d)
                d = scale(d, f32(1.0 / s))
                tangent = [-r[2], 0.0, r[0]]
                ring = columns(d, tangent, cross(d, tangent))
        e = [f32(target[0] - s), 0.0, 0.0]
        v = mat_t_vec(ring, v)
    else:
        e = sub(target, p)
    if vel_on:
        force = add(force, mat_vec(k['velocityMultiplier'], sub(k['velocityTarget'], v)))
    if pos_on:
        force = add(force, mat_vec(k['positionMultiplier'], e))
    x = (state * MULTIPLIER + INCREMENT) % (1 << 32)
    state = x
    for i in range(3):
        if k['noise'][i] != 0.0:
            u = float(x & 0xFFFF)
            force[i] = f32(force[i] * f32(1.0 + f32(k['noise'][i] * f32(f32(u * NOISE_SCALE) - 1.0))))
            x >>= 8
    if falloff_on:
        dist = length(e)
        weakening = f32(f32(1.0 + f32(dist * f32(f32(lin[0] + lin[1]) + lin[2]))) +
                        f32(f32(dist * dist) * f32(f32(quad[0] + quad[1]) + quad[2])))
        force = [f32(c / weakening) for c in force]
    if kind == 3:
        force = mat_vec(ring, force)
    return force, state


def rnd(lo, hi):
    return f32(random.uniform(lo, hi))


def vec(lo=-3.0, hi=3.0):
    return [rnd(lo, hi) for _ in range(3)]


def mat(lo=-2.0, hi=2.0):
    return [rnd(lo, hi) for _ in range(9)]


ZERO3 = [0.0, 0.0, 0.0]
ZERO9 = [0.0] * 9


def kernel(constant=ZERO3, pm=ZERO9, pt=ZERO3, vm=ZERO9, vt=ZERO3, torus=0.0, lin=ZERO3, quad=ZERO3,
           noise=ZERO3):
    return {'constant': constant, 'positionMultiplier': pm, 'positionTarget': pt, 'velocityMultiplier': vm,
            'velocityTarget': vt, 'torusRadius': torus, 'falloffLinear': lin, 'falloffQuadratic': quad,
            'noise': noise}


def cases():
    random.seed(115)
    out = []
    # Hand-picked boundaries first.
    out.append(("the constant alone", kernel(constant=[1.5, -2.0, 0.25]), 0, [3.0, 4.0, 5.0], [1.0, 1.0, 1.0], 7))
    out.append(("kind 1 ignores y and z", kernel(pm=[2, 0, 0, 0, 2, 0, 0, 0, 2], pt=[1.0, 9.0, 9.0]), 1,
                [0.5, -4.0, 6.0], ZERO3, 1))
    out.append(("kind 2 ignores z", kernel(pm=[1, 0.5, 0, 0, 1, 0, 0, 0, 1], pt=[1.0, 2.0, 9.0]), 2,
                [0.5, -4.0, 6.0], ZERO3, 1))
    out.append(("kind 3 on the ring is zero", kernel(constant=[1.0, 2.0, 3.0], pm=[1] * 9, pt=[0.5, 0, 0],
                                                     torus=2.0), 3, [2.0, 0.0, 0.0], ZERO3, 1))
    out.append(("kind 3 on the axis is zero", kernel(constant=[1.0, 2.0, 3.0], torus=2.0), 3, [0.0, 1.0, 0.0],
                ZERO3, 1))
    out.append(("a negative falloff counts as 1", kernel(constant=[4.0, 0, 0], pt=[3.0, 0, 0], lin=[-2.0, 0.5, 0.0],
                                                         quad=[0.0, -1.0, 0.0]), 0, ZERO3, ZERO3, 1))
    out.append(("linear falloff", kernel(constant=[2.0, 1.0, -1.0], pt=[0, 4.0, 0], lin=[0.25, 0.25, 0]), 0,
                [3.0, 0, 0], ZERO3, 1))
    out.append(("quadratic falloff", kernel(constant=[2.0, 1.0, -1.0], pt=[0, 4.0, 0], quad=[0, 0, 0.5]), 0,
                [3.0, 0, 0], ZERO3, 1))
    out.append(("noise on x", kernel(constant=[10.0, 10.0, 10.0], noise=[0.5, 0, 0]), 0, ZERO3, ZERO3, 12345))
    out.append(("noise on y and z", kernel(constant=[10.0, 10.0, 10.0], noise=[0, 0.25, 1.0]), 0, ZERO3, ZERO3,
                0xDEADBEEF))
    out.append(("noise on all three", kernel(constant=[10.0, -10.0, 3.0], noise=[1.0, 1.0, 1.0]), 0, ZERO3, ZERO3,
                0xFFFFFFFF))
    out.append(("no noise still advances the word", kernel(constant=[1.0, 1.0, 1.0]), 0, ZERO3, ZERO3, 99))
    # Then mixed kernels over every kind, with and without falloff and noise.
    for kind in range(4):
        for falloff in (False, True):
            for noisy in (False, True):
                for n in range(3):
                    k = kernel(constant=vec(), pm=mat(), pt=vec(), vm=mat(), vt=vec(),
                               torus=rnd(0.5, 3.0) if kind == 3 else 0.0,
                               lin=vec(0.0, 1.0) if falloff else ZERO3,
                               quad=vec(0.0, 0.5) if falloff and n != 1 else ZERO3,
                               noise=[rnd(0.0, 1.0) if (noisy and (n + i) % 3 != 0) else 0.0 for i in range(3)])
                    name = "kind %d%s%s %d" % (kind, " falloff" if falloff else "", " noise" if noisy else "", n)
                    out.append((name, k, kind, vec(-4.0, 4.0), vec(-2.0, 2.0), random.getrandbits(32)))
    return out


def fmt(x):
    return "%.9ef" % x


def fvec(v):
    return "{" + ", ".join(fmt(c) for c in v) + "}"


def main():
    print("#pragma once")
    print("// Written by force_field_kernel_reference.py (beside this file): the linear force-field kernel's")
    print("// evaluation worked out in binary32 for every coordinate kind, falloff and noise. Do not edit; run")
    print("// the script again.")
    print()
    print("#include <cstdint>")
    print()
    print("namespace vireo::physicssdk::kernel_reference {")
    print()
    print("struct KernelCase {")
    print("    const char* name;")
    print("    float constant[3];")
    print("    float positionMultiplier[9];")
    print("    float positionTarget[3];")
    print("    float velocityMultiplier[9];")
    print("    float velocityTarget[3];")
    print("    float torusRadius;")
    print("    float falloffLinear[3];")
    print("    float falloffQuadratic[3];")
    print("    float noise[3];")
    print("    uint32_t kind;")
    print("    float position[3];")
    print("    float velocity[3];")
    print("    uint32_t randomBefore;")
    print("    float force[3];")
    print("    uint32_t randomAfter;")
    print("};")
    print()
    print("// clang-format off")
    print("inline constexpr KernelCase kKernelCases[] = {")
    for name, k, kind, p, v, state in cases():
        force, after = evaluate(k, kind, p, v, state)
        print("    {\"%s\", %s, %s, %s, %s, %s, %s, %s, %s, %s, %du, %s, %s, %du, %s, %du}," % (
            name, fvec(k['constant']), fvec(k['positionMultiplier']), fvec(k['positionTarget']),
            fvec(k['velocityMultiplier']), fvec(k['velocityTarget']), fmt(k['torusRadius']),
            fvec(k['falloffLinear']), fvec(k['falloffQuadratic']), fvec(k['noise']), kind, fvec(p), fvec(v),
            state, fvec(force), after))
    print("};")
    print("// clang-format on")
    print()
    print("} // namespace vireo::physicssdk::kernel_reference")


if __name__ == "__main__":
    main()
