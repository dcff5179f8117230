#!/usr/bin/env python3
"""Writes MaterialCombinationReferenceTable.h: the contact material combination rule rendered here in
binary32 (every sum, product and quotient rounded to a 32-bit float in the order the rule states it), for
every pair of combine modes (average 0, minimum 1, product 2, maximum 3, and the values past and below
them: 4, 7 and -1) over seeded random material values (some negative) and friction scales.

Each case gives two materials and the two scales, and the rule's answers: the restitution, the isotropic
friction (static U, static V, dynamic U, dynamic V) and the anisotropic friction of the first material
against the second (the same four), the second counting as anisotropic when its flag says so.

    python3 tests/physics-sdk/scenecore/material_combination_reference.py > tests/physics-sdk/scenecore/MaterialCombinationReferenceTable.h
"""

import random
import struct

SEED = 20261231
MODES = [-1, 0, 1, 2, 3, 4, 7]
CASES_PER_PAIR = 3


def f(x):
    """x rounded to the nearest binary32 value."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def combine(a, b, mode):
    if mode == 0:
        return f(f(a + b) * 0.5)
    if mode == 1:
        return min(a, b)
    if mode == 2:
        return f(a * b)
    return max(a, b)


def isotropic(a, b, ds, ss):
    mode = max(a["fmode"], b["fmode"])
    dyn = f(combine(a["dyn"], b["dyn"], mode) * ds)
    dyn = 0.0 if dyn < 0.0 else dyn
    sta = f(combine(a["sta"], b["sta"], mode) * ss)
    sta = dyn if dyn > sta else sta
    return [sta, sta, dyn, dyn]


def anisotropic(m, o, ds, ss):
    if o["flags"] & 1:
        od = f(f(o["dyn"] + o["dynV"]) * 0.5)
        os_ = f(f(o["sta"] + o["staV"]) * 0.5)
    else:
        od = o["dyn"]
        os_ = o["sta"]
    mode = max(m["fmode"], o["fmode"])
    du = f(combine(m["dyn"], od, mode) * ds)
    dv = f(combine(m["dynV"], od, mode) * ds)
    du = 0.0 if du < 0.0 else du
    dv = min(max(dv, 0.0), 1.0)
    su = f(combine(m["sta"], os_, mode) * ss)
    sv = f(combine(m["staV"], os_, mode) * ss)
    su = du if du > su else su
    sv = dv if dv > sv else sv
    return [su, sv, du, dv]


def material(rng, fmode, rmode, anisotropic_flag):
    def value():
        return f(rng.uniform(-0.3, 1.6))
    return {"dyn": value(), "sta": value(), "rest": value(), "dynV": value(), "staV": value(),
            "flags": 1 if anisotropic_flag else 0, "fmode": fmode, "rmode": rmode}


def fmt(x):
    """x with nine significant digits (which give back the same binary32 value) as a float literal."""
    text = "%.9g" % x
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def main():
    rng = random.Random(SEED)
    rows = []
    for ma in MODES:
        for mb in MODES:
            for k in range(CASES_PER_PAIR):
                a = material(rng, ma, MODES[(MODES.index(ma) + k) % len(MODES)], True)
                b = material(rng, mb, MODES[(MODES.index(mb) + 2 * k) % len(MODES)], k == 1)
                ds, ss = [(1.0, 1.0), (f(0.5), f(2.0)), (f(1.25), f(0.75))][k]
                rest = combine(a["rest"], b["rest"], max(a["rmode"], b["rmode"]))
                rows.append((a, b, ds, ss, rest, isotropic(a, b, ds, ss), anisotropic(a, b, ds, ss)))
    print("#pragma once")
    print("// Made by material_combination_reference.py beside this file (python3, seed %d); do not edit by" % SEED)
    print("// hand. The contact material combination worked out in binary32 by that script.")
    print("")
    print("// dynamic, static, restitution, dynamic V, static V, flags, friction mode, restitution mode.")
    print("struct MaterialCombinationReferenceMaterial {")
    print("    float dynamicFriction, staticFriction, restitution, dynamicFrictionV, staticFrictionV;")
    print("    unsigned flags;")
    print("    int frictionMode, restitutionMode;")
    print("};")
    print("")
    print("// Friction results: static U, static V, dynamic U, dynamic V.")
    print("struct MaterialCombinationReferenceCase {")
    print("    MaterialCombinationReferenceMaterial a, b;")
    print("    float dynamicScale, staticScale;")
    print("    float restitution;")
    print("    float isotropic[4];")
    print("    float anisotropic[4];")
    print("};")
    print("")
    print("// clang-format off")
    print("inline constexpr MaterialCombinationReferenceCase kMaterialCombinationReference[] = {")
    for a, b, ds, ss, rest, iso, ani in rows:
        def mat(m):
            return "{%s, %s, %s, %s, %s, %du, %d, %d}" % (fmt(m["dyn"]), fmt(m["sta"]), fmt(m["rest"]), fmt(m["dynV"]),
                                                       fmt(m["staV"]), m["flags"], m["fmode"], m["rmode"])
        print("    {%s,\n     %s,\n     %s, %s, %s, {%s}, {%s}}," % (mat(a), mat(b), fmt(ds), fmt(ss), fmt(rest),
                                                          ", ".join(fmt(x) for x in iso),
                                                          ", ".join(fmt(x) for x in ani)))
    print("};")
    print("// clang-format on")


main()
