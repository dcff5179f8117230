#!/usr/bin/env python3
"""Writes SceneSubStepReferenceTable.h: the sub-step rule of a scene's step worked out here in binary32
(every sum, quotient and product rounded to a 32-bit float in the order the rule states them), for
sequences of steps of the fixed and the variable method, with the count cap and the accumulator carried
from call to call, so the C++ test compares the scene's computation with an independent rendering.

The rule: the variable method (1) runs one sub-step of the elapsed time and leaves the accumulator alone.
Any other method is fixed: the accumulator takes the elapsed time, the count is the whole steps in it
(the quotient plus a small rounding constant, clamped to [0, cap] before it is truncated), their time
leaves the accumulator, and more than one step left over is cut back to one step.

Run: python3 scene_substep_reference.py > SceneSubStepReferenceTable.h
"""
import math
import struct

ROUNDING = 1.0e-4  # the rounding constant the scene adds to the quotient
VARIABLE = 1


def f32(x):
    if math.isinf(x) or math.isnan(x):
        return x
    return struct.unpack('<f', struct.pack('<f', x))[0]


def sub_steps(elapsed, step, cap, method, acc):
    if method == VARIABLE:
        return elapsed, 1, acc
    acc = f32(acc + elapsed)
    quotient = f32(f32(acc / step) + f32(ROUNDING))
    if quotient >= f32(float(cap)):
        count = cap
    elif quotient >= 1.0:
        count = int(quotient)
    else:
        count = 0
    acc = f32(acc - f32(step * f32(float(count))))
    if acc > step:
        acc = step
    return step, count, acc


# (name, step, cap, method, starting accumulator, elapsed times of the calls)
SEQUENCES = [
    ("half a second at 1/60 with 8 sub-steps", 1 / 60, 8, 0, 0.0, [0.5]),
    ("variable steps keep the accumulator", 1 / 60, 8, 1, 0.01, [0.033, 0.5, 0.001]),
    ("whole steps at 1/60", 1 / 60, 8, 0, 0.0, [1 / 60] * 5),
    ("short frames accumulate", 1 / 60, 4, 0, 0.0, [0.01] * 6),
    ("long and short frames at 0.02 with 3 sub-steps", 0.02, 3, 0, 0.0, [0.05, 0.07, 0.001, 0.039]),
    ("another fixed method", 0.1, 10, 3, 0.0, [0.35, 0.05, 0.299]),
    ("one sub-step at most", 1 / 60, 1, 0, 0.0, [1.0, 0.004, 0.02]),
    ("a quotient far past the cap", 1 / 60, 0xFFFFFFFF, 0, 0.0, [1.0e30]),
    ("an infinite elapsed time", 1 / 60, 8, 0, 0.0, [math.inf, 1 / 60]),
    ("a large cap that the quotient stays below", 0.001, 100000, 0, 0.0, [12.5]),
]


def c_float(x):
    if math.isinf(x):
        return "kInfinity" if x > 0 else "-kInfinity"
    return "%.9ef" % x


def main():
    print("#pragma once")
    print("// Written by scene_substep_reference.py (beside this file): the sub-step rule worked out in binary32")
    print("// for sequences of steps. Do not edit; run the script again.")
    print()
    print("#include <cstdint>")
    print("#include <limits>")
    print()
    print("namespace vireo::physicssdk::substep_reference {")
    print()
    print("inline constexpr float kInfinity = std::numeric_limits<float>::infinity();")
    print()
    print("struct SubStepCall {")
    print("    const char* sequence;")
    print("    float elapsed, step;")
    print("    uint32_t cap;")
    print("    int32_t method;")
    print("    float accumulatorBefore, stepLength;")
    print("    uint32_t count;")
    print("    float accumulatorAfter;")
    print("};")
    print()
    print("// clang-format off")
    print("inline constexpr SubStepCall kSubStepCalls[] = {")
    for name, step, cap, method, acc, elapsed_list in SEQUENCES:
        step = f32(step)
        acc = f32(acc)
        for elapsed in elapsed_list:
            elapsed = f32(elapsed)
            out_step, count, out_acc = sub_steps(elapsed, step, cap, method, acc)
            print('    {"%s", %s, %s, %uu, %d, %s, %s, %uu, %s},' % (
                name, c_float(elapsed), c_float(step), cap, method, c_float(acc), c_float(out_step), count,
                c_float(out_acc)))
            acc = out_acc
    print("};")
    print("// clang-format on")
    print()
    print("} // namespace vireo::physicssdk::substep_reference")


if __name__ == "__main__":
    main()
