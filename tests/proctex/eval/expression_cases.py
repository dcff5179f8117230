#!/usr/bin/env python3
"""Writes ExpressionCases.h: programs of the texture runtime's expression bytecode with the results a
plain model of the instruction set gives, every value rounded to binary32 as the interpreter computes it.

Run from this folder: python3 expression_cases.py > ExpressionCases.h
The model follows the instruction set as documented in proctex/eval/TexgenExpression.h (the constants it
chooses are repeated below); it shares no code with the interpreter.
"""
import math
import random
import struct

OVERFLOW = 2.0 ** 128 - 2.0 ** 103


def f32(x):
    if math.isfinite(x) and abs(x) >= OVERFLOW:
        return math.inf if x > 0 else -math.inf
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def from_bits(b):
    return struct.unpack('<f', struct.pack('<I', b & 0xFFFFFFFF))[0]


TRUE = 1.0
EXP_SCALE = f32(0.693147182)
MUL, INC = 1664525, 1013904223
RANDOM_START = 0
TURNS = f32(0.159154937)
C1, C3, C5, C7 = f32(-6.28318548), f32(41.3417015), f32(-81.6052475), f32(76.7058563)
STACK_USABLE = 1022
MAX_STEPS = 1 << 20
GLOBALS = 16 + 64
BYTE_TO_UNIT = f32(1.0 / 255.0)
GRAY_TO_UNIT = f32(1.0 / 32767.0)
SAMPLER_LOG2W, SAMPLER_H = 5, 16


def truth(x):
    return bits(x) != 0


def div(a, b):
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return f32(a / b)


def integer_part(x):
    # The integer part as a whole number: it has no sign of zero (-0.5 and -0.0 give +0.0).
    if not math.isfinite(x):
        return x
    return float(math.trunc(x))


def floor32(x):
    if not math.isfinite(x):
        return x
    return float(math.floor(x)) if x != 0.0 else x


def lib(fn, x):
    try:
        return f32(fn(x))
    except (ValueError, OverflowError, ZeroDivisionError):
        return None


def op_cos(x):
    r = lib(math.cos, x)
    return math.nan if r is None else r


def op_sin(x):
    r = lib(math.sin, x)
    return math.nan if r is None else r


def op_sqrt(x):
    if math.isnan(x) or x < 0.0:
        return math.nan
    return f32(math.sqrt(x))


def op_rsqrt(x):
    s = math.sqrt(x) if not (math.isnan(x) or x < 0.0) else math.nan
    if math.isnan(s):
        return math.nan
    if s == 0.0:
        return math.copysign(math.inf, s)
    return f32(1.0 / s)


def op_log(x):
    if math.isnan(x) or x < 0.0:
        return math.nan
    if x == 0.0:
        return -math.inf
    return f32(math.log(x))


def op_exp(x):
    if math.isnan(x):
        return math.nan
    try:
        return f32(math.exp(x))
    except OverflowError:
        return math.inf


def polar(r, a):
    out = []
    for offset in (0.0, -0.25):
        x = f32(f32(a * TURNS) + offset)
        m = abs(x)
        t = f32(m - floor32(m)) if math.isfinite(m) else math.nan
        one_minus = f32(1.0 - t)
        y = f32((t if t < one_minus else one_minus) - 0.25)
        y2 = f32(y * y)
        p = f32(C7 * y2)
        p = f32(p + C5)
        p = f32(p * y2)
        p = f32(p + C3)
        p = f32(p * y2)
        p = f32(p + C1)
        p = f32(p * y)
        out.append(f32(r * p))
    return out


def sampler_color_pixel(i):
    return [(i * 7 + 1) & 255, (i * 13 + 5) & 255, (i * 29 + 11) & 255, (i * 3 + 200) & 255]


def sampler_gray_pixel(i):
    return (i * 977 + 3) & 0x7FFF


def sample_index(u, v):
    w = 1 << SAMPLER_LOG2W
    h = SAMPLER_H
    def wrap(c):
        return f32(c - floor32(c)) if math.isfinite(c) else math.nan
    wu = wrap(u)
    wv = wrap(v)
    row = floor32(f32(wv * h)) if not math.isnan(wv) else math.nan
    linear = f32(f32(wu + row) * w)
    last = w * h - 1
    if not (linear >= 0.0):
        idx = 0
    elif linear >= last:
        idx = last
    else:
        idx = int(linear)
    col = idx & (w - 1)
    y = idx >> SAMPLER_LOG2W
    return (col & 3) | (y & 15) << 2 | (col >> 2) << 6 | (y >> 4) << (SAMPLER_LOG2W + 4)


class Bad(Exception):
    pass


def run(words, globals_in, seed):
    g = list(globals_in)
    st = []
    seed_from_nan = False
    pc = 0
    state = RANDOM_START
    n = len(words)

    def need(k):
        if len(st) < k:
            raise Bad()

    def room(k):
        if len(st) + k > STACK_USABLE:
            raise Bad()

    def jump(target):
        if target < 0 or target >= n:
            raise Bad()
        return target

    try:
        for _ in range(MAX_STEPS):
            if pc >= n:
                raise Bad()
            w = words[pc]
            pc += 1
            op = w & 0xFF
            arg = w >> 16
            if op == 0:
                return len(st), st, None if seed_from_nan else seed, g
            elif op == 1:
                if pc >= n:
                    raise Bad()
                room(1)
                st.append(from_bits(words[pc]))
                pc += 1
            elif op == 2:
                need(1); st.pop()
            elif op == 3:
                need(1); room(1); st.append(st[-1])
            elif op == 4:
                need(2); room(1); st.append(st[-2])
            elif op in (5, 35):
                if arg >= GLOBALS:
                    raise Bad()
                room(1)
                if op == 5:
                    st.append(from_bits(g[arg]))
                else:
                    v = g[arg]
                    st.append(f32(float(v - (1 << 32) if v >= 1 << 31 else v)))
            elif op == 6:
                if arg >= GLOBALS:
                    raise Bad()
                need(1)
                g[arg] = bits(st[-1])
            elif op in (7, 8, 9, 10, 13, 14, 30):
                need(2)
                s0 = st.pop()
                s1 = st.pop()
                if op == 7:
                    r = f32(s1 + s0)
                elif op == 8:
                    r = f32(s1 - s0)
                elif op == 9:
                    r = f32(s1 * s0)
                elif op == 10:
                    r = div(s1, s0)
                elif op == 13:
                    r = TRUE if truth(s1) and truth(s0) else 0.0
                elif op == 14:
                    r = TRUE if truth(s1) or truth(s0) else 0.0
                else:
                    r = f32(math.atan2(s0, s1))
                st.append(r)
            elif op == 17:
                off = arg - 65536 if arg >= 32768 else arg
                pc = jump(pc + off)
            elif op == 18:
                need(1)
                x = st.pop()
                if truth(x):
                    pc = jump(pc + arg)
            elif op == 19:
                need(1)
                state = (state * MUL + INC) & 0xFFFFFFFF
                st[-1] = f32(f32((state & 0xFFFFFF) * 2.0 ** -24) * st[-1])
            elif op == 31:
                need(2)
                a = st.pop()
                r = st.pop()
                st.extend(polar(r, a))
            elif op == 32:
                state = seed
            elif op in (33, 34):
                need(1)
                x = st.pop()
                b = bits(x)
                seed = b if op == 33 else (seed + b) & 0xFFFFFFFF
                # A NaN's payload and sign are the processor's: the seed then depends on them.
                seed_from_nan = math.isnan(x) or (seed_from_nan and op == 34)
            elif op == 36:
                room(1); st.append(0.0)
            elif op == 37:
                room(1); st.append(1.0)
            elif op in (38, 39):
                if arg != 0:
                    raise Bad()
                need(2)
                room(2 if op == 39 else 0)
                v = st.pop()
                u = st.pop()
                i = sample_index(u, v)
                if op == 39:
                    st.extend(f32(c * BYTE_TO_UNIT) for c in sampler_color_pixel(i))
                else:
                    st.append(f32(sampler_gray_pixel(i) * GRAY_TO_UNIT))
            elif op in (11, 12, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29):
                need(1)
                x = st[-1]
                if op == 11:
                    r = f32(0.0 - x)
                elif op == 12:
                    r = div(1.0, x)
                elif op == 15:
                    r = 0.0 if truth(x) else TRUE
                elif op == 16:
                    r = 0.0 if x < 0.0 else TRUE
                elif op == 20:
                    r = from_bits(bits(x) & 0x7FFFFFFF)
                elif op == 21:
                    t = integer_part(x)
                    r = f32(t - 1.0) if x < t else t
                elif op == 22:
                    t = integer_part(x)
                    r = f32(t + 1.0) if t < x else t
                elif op == 23:
                    r = op_cos(x)
                elif op == 24:
                    r = op_sin(x)
                elif op == 25:
                    r = op_sqrt(x)
                elif op == 26:
                    r = op_rsqrt(x)
                elif op == 27:
                    r = op_log(x)
                elif op == 28:
                    r = op_exp(x)
                else:
                    r = op_exp(f32(x * EXP_SCALE))
                st[-1] = r
            else:
                raise Bad()
        raise Bad()
    except Bad:
        return -1, st, None if seed_from_nan else seed, g


def ins(op, arg=0):
    return (op & 0xFF) | ((arg & 0xFFFF) << 16)


def lit(x):
    return [ins(1), bits(f32(x)) if isinstance(x, float) else x]


NAN_BITS = 0x7FC00000
NEG_ZERO = 0x80000000
INF_BITS = 0x7F800000


def lit_bits(b):
    return [ins(1), b]


CASES = []


def case(name, words, globals_set=None, seed=0):
    name = ''.join(c if c.isalnum() else '_' for c in name)
    if any(name == other for other, _, _, _ in CASES):
        return
    g = [0] * GLOBALS
    for k, v in (globals_set or {}).items():
        g[k] = v
    CASES.append((name, words, g, seed))


SPECIALS = [0x00000000, NEG_ZERO, 0x3F800000, 0xBF800000, 0x3FC00000, 0xC0200000, INF_BITS, 0xFF800000,
            NAN_BITS, 0x00000001, 0x7F7FFFFF, 0x4B000001, 0xCB7FFFFF, 0x3E99999A, 0x42F6E979, 0xC2C80000]

# Every binary operation on pairs of special values.
for op, name in ((7, 'add'), (8, 'subtract'), (9, 'multiply'), (10, 'divide'), (13, 'and'), (14, 'or'),
                 (30, 'atan2')):
    for i, a in enumerate(SPECIALS):
        for j, b in enumerate(SPECIALS):
            if (i * 7 + j * 3) % 4 == 0:
                case('%s_%08x_%08x' % (name, a, b), lit_bits(a) + lit_bits(b) + [ins(op), ins(0)])

# Every unary operation on the special values and on a spread of others.
UNARY = ((11, 'negate'), (12, 'reciprocal'), (15, 'not'), (16, 'not_negative'), (20, 'abs'), (21, 'floor'),
         (22, 'ceil'), (23, 'cos'), (24, 'sin'), (25, 'sqrt'), (26, 'reciprocal_sqrt'), (27, 'log'),
         (28, 'exp'), (29, 'exp_scaled'))
VALUES = SPECIALS + [bits(f32(x)) for x in (-2.5, -0.5, 0.49999997, 2.5, 1e-30, 88.7, 89.0, -104.0, 3.14159274,
                                              1e10, -1e10, 123456.789, 0.7853982)]
for op, name in UNARY:
    for v in VALUES:
        case('%s_%08x' % (name, v), lit_bits(v) + [ins(op), ins(0)])

# Truth: negative zero is true, 0.0 false, NaN true; the conditional jump pops its operand.
for v in (0x00000000, NEG_ZERO, NAN_BITS, 0x00000001):
    case('jump_if_true_%08x' % v, [ins(37)] + lit_bits(v) + [ins(18, 2), ins(36), ins(0), ins(37), ins(0)])

# Floor and ceil give whole numbers without a sign of zero, so their results test false.
case('ceil_of_minus_half_jumps_as_zero', [ins(37)] + lit(-0.5) + [ins(22), ins(18, 2), ins(36), ins(0), ins(37),
                                                                    ins(0)])
case('floor_of_minus_zero_jumps_as_zero', [ins(37)] + lit_bits(NEG_ZERO) + [ins(21), ins(18, 2), ins(36), ins(0),
                                                                              ins(37), ins(0)])
case('not_of_ceil_of_minus_half', lit(-0.5) + [ins(22), ins(15), ins(0)])

# Jumps both ways: a loop that counts slot 3 down from 5, adding 2 to slot 4 each pass.
loop = lit(5.0) + [ins(6, 3), ins(2)]
body_start = len(loop)
loop += [ins(5, 4)] + lit(2.0) + [ins(7), ins(6, 4), ins(2),
         ins(5, 3), ins(37), ins(8), ins(6, 3),
         ins(36), ins(4), ins(8), ins(16), ins(15)]  # slot3 > 0 ? via 0 - x < 0
# top: true while 0 - slot3 is negative (slot3 > 0); jump back over the body when true
loop += [ins(18, 1), ins(17, 1), ins(17, (body_start - (len(loop) + 3)) & 0xFFFF), ins(5, 4), ins(0)]
case('loop_backwards_counts_down', loop)
case('jump_forward_skips', [ins(37), ins(17, 3)] + lit(7.0) + [ins(36), ins(37), ins(0)])

# Seeds and the generator.
case('seed_set_and_load', lit(0.25) + [ins(33), ins(32), ins(37), ins(19), ins(37), ins(19), ins(37), ins(19),
                                        ins(0)])
case('seed_add_adds_bit_pattern', [ins(37), ins(34), ins(37), ins(34), ins(0)], seed=0x10)
case('random_before_load_seed', lit(100.0) + [ins(19), ins(3), ins(19), ins(0)], seed=0x1234)
case('random_from_context_seed', [ins(32)] + lit(1000.0) + [ins(19), ins(3), ins(19), ins(3), ins(19), ins(0)],
     seed=0xDEADBEEF)

# Variables: store leaves its operand, integer loads convert signed values.
case('store_keeps_operand', lit(3.5) + [ins(6, 70), ins(5, 70), ins(7), ins(0)])
case('push_int_variable_signed', [ins(35, 9), ins(35, 10), ins(0)], {9: 0xFFFFFFFE, 10: 0x7FFFFFFF})
case('over_and_duplicate', lit(2.0) + lit(3.0) + [ins(4), ins(3), ins(9), ins(7), ins(0)])

# Polar pairs at several angles and radii.
for r, a in ((1.0, 0.0), (2.0, 0.5), (1.0, 1.5707964), (3.0, -2.0), (0.5, 10.0), (1.0, 100000.0), (1.0, -0.0)):
    case('polar_%g_%g' % (r, a), lit(r) + lit(a) + [ins(31), ins(0)])
case('polar_nan_angle', lit(1.0) + lit_bits(NAN_BITS) + [ins(31), ins(0)])
case('polar_infinite_angle', lit(1.0) + lit_bits(INF_BITS) + [ins(31), ins(0)])

# Sampling, with coordinates that wrap, whose fraction rounds to 1.0, or that are not numbers.
for u, v in ((0.25, 0.75), (1.25, -0.25), (0.999, 0.999), (-1e-9, -1e-9), (0.5, 0.03125)):
    case('sample_color_%g_%g' % (u, v), lit(u) + lit(v) + [ins(39), ins(0)])
    case('sample_gray_%g_%g' % (u, v), lit(u) + lit(v) + [ins(38), ins(0)])
case('sample_color_nan', lit_bits(NAN_BITS) + lit_bits(INF_BITS) + [ins(39), ins(0)])

# Bad programs end as an opcode of 40 or more does.
case('opcode_40', [ins(37), ins(40), ins(0)])
case('opcode_255', [ins(255)])
case('pop_empty', [ins(2), ins(0)])
case('add_one_entry', [ins(37), ins(7), ins(0)])
case('store_without_entry', [ins(6, 1), ins(0)])
case('slot_past_area', [ins(5, GLOBALS), ins(0)])
case('slot_last_of_area', [ins(5, GLOBALS - 1), ins(0)])
case('sampler_index_past_table', lit(0.5) + lit(0.5) + [ins(38, 1), ins(0)])
case('no_end', [ins(37), ins(37)])
case('literal_past_end', [ins(1)])
case('jump_before_blob', [ins(17, 0xFFF0), ins(0)])
case('jump_past_blob', [ins(37), ins(18, 40), ins(0)])
case('endless_backward_jump', [ins(17, 0xFFFF)])
case('stack_full', [ins(37)] * STACK_USABLE + [ins(0)])
case('stack_past_usable', [ins(37)] * (STACK_USABLE + 1) + [ins(0)])
case('polar_at_the_usable_top', [ins(37)] * STACK_USABLE + [ins(31), ins(0)])

# Random valid programs.
rng = random.Random(1160)
SAFE_UNARY = [11, 12, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 19]
SAFE_BINARY = [7, 8, 9, 10, 13, 14, 30]
for n in range(400):
    words = []
    depth = 0
    for _ in range(rng.randint(4, 40)):
        choice = rng.random()
        if depth < 2 or choice < 0.3:
            r = rng.random()
            if r < 0.5:
                words += lit(f32(rng.uniform(-50, 50)))
            elif r < 0.6:
                words += lit_bits(rng.choice(SPECIALS))
            elif r < 0.8:
                words.append(ins(rng.choice([36, 37])))
            else:
                words.append(ins(rng.choice([5, 35]), rng.randrange(GLOBALS)))
            depth += 1
        elif choice < 0.6:
            words.append(ins(rng.choice(SAFE_UNARY)))
        elif choice < 0.85:
            words.append(ins(rng.choice(SAFE_BINARY)))
            depth -= 1
        elif choice < 0.9:
            words.append(ins(31))
        elif choice < 0.95:
            words.append(ins(6, rng.randrange(GLOBALS)))
        else:
            words.append(ins(rng.choice([32, 34, 3])))
            depth += 1 if words[-1] & 0xFF == 3 else (-1 if words[-1] & 0xFF == 34 else 0)
    words.append(ins(0))
    g = {k: bits(f32(rng.uniform(-10, 10))) for k in range(GLOBALS) if rng.random() < 0.2}
    case('random_%03d' % n, words, g, seed=rng.getrandbits(32))


def main():
    out = []
    out.append('#pragma once')
    out.append('// clang-format off')
    out.append('// Written by expression_cases.py beside this file; do not edit. Programs of the expression')
    out.append('// bytecode with the depth (-1: a bad program), stack, seed and value area a plain binary32')
    out.append('// model of the instruction set gives.')
    out.append('')
    out.append('#include <cstdint>')
    out.append('')
    out.append('namespace vireo::test {')
    out.append('')
    out.append('inline constexpr uint32_t kExpressionCaseGlobals = %d;' % GLOBALS)
    out.append('inline constexpr uint32_t kExpressionSamplerLog2Width = %d;' % SAMPLER_LOG2W)
    out.append('inline constexpr uint32_t kExpressionSamplerHeight = %d;' % SAMPLER_H)
    out.append('')
    out.append('struct ExpressionCase {')
    out.append('    const char* name;')
    out.append('    const uint32_t* words;')
    out.append('    uint32_t wordCount;')
    out.append('    uint32_t seed;')
    out.append('    const uint32_t* globals; // (slot, value) pairs set before the run, the rest 0')
    out.append('    uint32_t globalCount;')
    out.append('    int32_t depth;')
    out.append('    const uint32_t* stack;   // depth words after the run')
    out.append('    uint32_t seedAfter;')
    out.append('    bool seedKnown; // false when the seed took bits of a NaN, whose payload is the processor\'s')
    out.append('    const uint32_t* globalsAfter; // (slot, value) pairs of the slots the run changed')
    out.append('    uint32_t globalsAfterCount;')
    out.append('};')
    out.append('')
    rows = []
    for i, (name, words, g, seed) in enumerate(CASES):
        depth, st, seed_after, g_after = run(words, g, seed)
        out.append('inline constexpr uint32_t kCase%dWords[] = {%s};' % (i, ', '.join('0x%08x' % w for w in words)))
        before = [(k, v) for k, v in enumerate(g) if v != 0]
        after = [(k, v) for k, v in enumerate(g_after) if v != g[k]]
        flat = lambda pairs: ', '.join('%d, 0x%x' % kv for kv in pairs) if pairs else '0, 0'
        out.append('inline constexpr uint32_t kCase%dGlobals[] = {%s};' % (i, flat(before)))
        stack_words = [bits(x) for x in st] if depth > 0 else [0]
        out.append('inline constexpr uint32_t kCase%dStack[] = {%s};' % (i, ', '.join('0x%08x' % w for w in stack_words)))
        out.append('inline constexpr uint32_t kCase%dGlobalsAfter[] = {%s};' % (i, flat(after)))
        known = seed_after is not None
        rows.append('    {"%s", kCase%dWords, %d, 0x%08x, kCase%dGlobals, %d, %d, kCase%dStack, 0x%08x, %s, kCase%dGlobalsAfter, %d},'
                    % (name, i, len(words), seed, i, len(before), depth, i, seed_after if known else 0,
                       'true' if known else 'false', i, len(after)))
    out.append('')
    out.append('inline constexpr ExpressionCase kExpressionCases[] = {')
    out.extend(rows)
    out.append('};')
    out.append('')
    out.append('} // namespace vireo::test')
    out.append('// clang-format on')
    text = '\n'.join(out) + '\n'
    print(text, end='')


if __name__ == '__main__':
    main()
