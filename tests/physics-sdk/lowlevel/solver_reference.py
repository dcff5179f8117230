#!/usr/bin/env python3
"""An independent model of the constraint row solver, in double precision, for ConstraintSolverTest.cpp.

It renders the solver's formulas from their description (not from the C++ code) for a handful of small
row set-ups and prints, as C++ initialisers, each set-up together with the velocities and impulses the
solver must end with. Run `python3 solver_reference.py` and paste the printed tables into the test.

Contact rows (generic and compact) work in two parts. Each body carries a bias velocity next to its velocity,
zero when the solve starts. A normal row's real part acts on the velocities with the positive part of its
bias impulse only (a gap the bodies may close in the step); its unbiased impulse is that real impulse. Its
position part has an impulse of its own, clamped at 0, and acts on the bias velocities with the negative
part of the bias impulse (the push out of a penetration). Friction rows run in every pass on the velocities,
without bias, limited by the patch's normal impulse of the pass. A contact row's stored impulse is applied
before the first pass. The snapshot is velocity plus bias velocity; the bias velocities are then cleared.

Between the stored impulses and the first pass comes the joint start of the contact normal rows: when at
least two rows take part (impulse above 0, or wanting more velocity than they have) and one of them is more
than 1e-3 from the velocity it wants (target less the positive bias impulse over the effective mass), every
normal row that moves a body is solved together with the others as pressing: the impulse change is the
least-squares solution of least norm of the system scaled to a unit diagonal (here through its eigenvectors);
rows whose impulse comes out below 0 (of them only those opening as the bodies move now, when there are any)
are set to 0 and left out, and the rest solved again, four solves at most; the last solve's impulses are clamped at 0 and applied.
"""

FRICTION_BIAS_SCALE = 0.8  # kFrictionBiasScale
START_LEFT_SPEED = 1e-2  # kStartingImpulseLeftSpeed
START_ROUNDS = 4  # kStartingImpulseRounds
SOFTNESS_RESCALE_THRESHOLD = 1e-6


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def scale(a, s):
    return [x * s for x in a]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def mat_vec(m, v):
    return [sum(m[3 * r + c] * v[c] for c in range(3)) for r in range(3)]


def clamp(x, lo, hi):
    x = hi if x > hi else x
    return lo if x < lo else x


def inv_or_zero(s):
    return 1.0 / s if s != 0.0 else 0.0


class Body:
    def __init__(self, inv_mass, inertia, lin, ang):
        self.inv_mass = inv_mass
        self.inertia = inertia
        self.lin = list(lin)
        self.ang = list(ang)
        self.bias_lin = [0.0] * 3
        self.bias_ang = [0.0] * 3
        self.saved_lin = None
        self.saved_ang = None


STATIC = Body(0.0, [0.0] * 9, [0, 0, 0], [0, 0, 0])


class Contact:
    """One normal or friction constraint between two bodies (generic types 1, 6 or a compact block row)."""

    def __init__(self, b0, b1, axis, arm0, arm1, f0, f1):
        self.b0, self.b1, self.f0, self.f1 = b0, b1, f0, f1
        self.axis = axis
        self.arm0, self.arm1 = arm0, arm1
        self.completed = False
        self.unbiased = 0.0
        self.acc = 0.0
        self.bias_acc = 0.0
        self.limit = False

    def complete(self):
        self.ang0 = cross(self.arm0, self.axis)
        self.ang1 = cross(self.arm1, self.axis)
        self.i0 = mat_vec(self.b0.inertia, self.ang0)
        self.i1 = mat_vec(self.b1.inertia, self.ang1)
        k0 = dot(self.axis, self.axis) * self.b0.inv_mass + dot(self.ang0, self.i0)
        k1 = dot(self.axis, self.axis) * self.b1.inv_mass + dot(self.ang1, self.i1)
        self.mass = inv_or_zero(k0 * self.f0 + k1 * self.f1)
        self.completed = True

    def velocity(self, bias_only=False):
        l0, a0, l1, a1 = self.b0.lin, self.b0.ang, self.b1.lin, self.b1.ang
        if bias_only:
            l0, a0 = (self.b0.bias_lin, self.b0.bias_ang) if self.f0 else ([0] * 3, [0] * 3)
            l1, a1 = (self.b1.bias_lin, self.b1.bias_ang) if self.f1 else ([0] * 3, [0] * 3)
        return dot(self.axis, l0) + dot(self.ang0, a0) - dot(self.axis, l1) - dot(self.ang1, a1)

    def apply(self, d, bias=False):
        lin0, ang0 = ("bias_lin", "bias_ang") if bias else ("lin", "ang")
        b0, b1 = self.b0, self.b1
        if self.f0:
            setattr(b0, lin0, add(getattr(b0, lin0), scale(self.axis, d * b0.inv_mass)))
            setattr(b0, ang0, add(getattr(b0, ang0), scale(self.i0, d)))
        if self.f1:
            setattr(b1, lin0, sub(getattr(b1, lin0), scale(self.axis, d * b1.inv_mass)))
            setattr(b1, ang0, sub(getattr(b1, ang0), scale(self.i1, d)))

    def solve_normal(self, bias_impulse, target, lo, hi):
        old = self.acc
        self.acc = clamp(old + (target - self.velocity()) * self.mass - max(bias_impulse, 0.0), lo, hi)
        self.unbiased = self.acc
        self.apply(self.acc - old)
        push = min(bias_impulse, 0.0)
        old_b = self.bias_acc
        self.bias_acc = clamp(old_b - self.velocity(bias_only=True) * self.mass - push, 0.0, hi)
        self.apply(self.bias_acc - old_b, bias=True)

    def solve_friction(self, static, dynamic, total):
        if total == 0.0 and self.acc == 0.0:
            return
        if not self.completed:
            self.complete()
        old = self.acc
        new = old - self.velocity() * self.mass
        if abs(new) > static * total:
            new = (dynamic * total) if new >= 0 else -(dynamic * total)
            self.limit = True
        self.acc = new
        self.apply(new - old)

    def warm_start(self):
        if self.acc != 0.0:
            if not self.completed:
                self.complete()
            self.apply(self.acc)


def symmetric_eigen(m):
    """Eigenvalues and eigenvectors (columns) of a symmetric matrix by cyclic Jacobi rotations."""
    n = len(m)
    a = [row[:] for row in m]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-300:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = (1.0 if theta >= 0 else -1.0) / (abs(theta) + (theta * theta + 1.0) ** 0.5)
                c = 1.0 / (t * t + 1.0) ** 0.5
                s_ = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s_ * akq, s_ * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s_ * aqk, s_ * apk + c * aqk
                for k in range(n):
                    vkp, vkq = v[k][p], v[k][q]
                    v[k][p], v[k][q] = c * vkp - s_ * vkq, s_ * vkp + c * vkq
    return [a[i][i] for i in range(n)], v


def least_norm_solve(m, b):
    """The least-squares solution of least norm of m x = b, m symmetric positive semi-definite."""
    values, vectors = symmetric_eigen(m)
    n = len(b)
    top = max([abs(x) for x in values] + [0.0])
    x = [0.0] * n
    for k in range(n):
        if values[k] > 1e-10 * top:
            along = sum(vectors[i][k] * b[i] for i in range(n)) / values[k]
            for i in range(n):
                x[i] += vectors[i][k] * along
    return x


def joint_start(normals):
    """The joint start of the contact normal rows (see the top of this file); rows whose bounds are not
    [0, something above 0] are left to the passes, and the impulses are clamped to the rows' upper bounds."""
    def desired(c):
        return c.setup["target"] - max(c.bias_impulse, 0.0) / c.mass

    usable = [c for c in normals if c.mass > 0.0 and (c.f0 or c.f1) and c.lo == 0.0 and c.hi > 0.0]
    taking = [c for c in usable if c.acc > 0.0 or desired(c) - c.velocity() > 0.0]
    if len(taking) < 2 or not max(abs(desired(c) - c.velocity()) for c in taking) > START_LEFT_SPEED:
        return
    active = list(usable)
    for round_ in range(1, START_ROUNDS + 1):
        # Row i's velocity change per unit impulse of row j, scaled by 1 / sqrt(K_i K_j).
        columns = []
        for cj in active:
            saved = [(b.lin[:], b.ang[:]) for b in (cj.b0, cj.b1)]
            before = [ci.velocity() for ci in active]
            cj.apply(1.0)
            columns.append([ci.velocity() - before[i] for i, ci in enumerate(active)])
            (cj.b0.lin, cj.b0.ang), (cj.b1.lin, cj.b1.ang) = saved
        roots = [c.mass ** 0.5 for c in active]
        n = len(active)
        s_matrix = [[columns[j][i] * roots[i] * roots[j] for j in range(n)] for i in range(n)]
        rhs = [(desired(c) - c.velocity()) * roots[i] for i, c in enumerate(active)]
        change = [y * roots[i] for i, y in enumerate(least_norm_solve(s_matrix, rhs))]
        pulling = [c for i, c in enumerate(active) if c.acc + change[i] < 0.0]
        opening = [c for c in pulling if desired(c) - c.velocity() < 0.0]
        if opening:
            pulling = opening
        if round_ == START_ROUNDS or not pulling:
            for i, c in enumerate(active):
                new = min(max(c.acc + change[i], 0.0), c.hi)
                c.apply(new - c.acc)
                c.acc = c.unbiased = new
            return
        for c in pulling:
            c.apply(-c.acc)
            c.acc = c.unbiased = 0.0
        active = [c for c in active if c not in pulling]


class Model:
    """Types 1, 6 and 7: blocks over one patch each; a friction block follows the normal rows of its patch."""

    def __init__(self, bodies, blocks, passes):
        self.bodies = bodies
        self.blocks = blocks
        self.passes = passes

    def body(self, i):
        return STATIC if i < 0 else self.bodies[i]

    def build(self):
        for blk in self.blocks:
            b0, b1 = self.body(blk["body0"]), self.body(blk["body1"])
            f0, f1 = blk["body0"] >= 0, blk["body1"] >= 0
            blk["normals"] = []
            blk["frictions"] = []
            for r in blk["rows"][: blk["n"]]:
                c = Contact(b0, b1, r["axis"], r["arm0"], r["arm1"], f0, f1)
                c.complete()  # normal rows arrive complete from their writer
                c.bias_impulse = r["bias"] * c.mass  # bias factor = effective mass
                c.lo, c.hi = (r["min"], r["max"]) if blk["type"] == 1 else (0.0, float("inf"))
                c.setup = r
                blk["normals"].append(c)
            for r in blk["rows"][blk["n"]:]:
                c = Contact(b0, b1, r["axis"], r["arm0"], r["arm1"], f0, f1)
                c.setup = r
                blk["frictions"].append(c)

    def walk(self, ctx, finish):
        for blk in self.blocks:
            if blk["type"] == 1:
                for c in blk["normals"]:
                    if finish:
                        c.bias_impulse = max(c.setup["bias"], 0.0) * c.mass
                    c.solve_normal(c.bias_impulse, c.setup["target"], c.setup["min"], c.setup["max"])
                    if blk["patch"] != ctx["key"]:
                        ctx["total"] = 0.0
                        ctx["key"] = blk["patch"]
                    ctx["total"] += c.acc
            elif blk["type"] == 6:
                ctx["key"] = None
                for c in blk["frictions"]:
                    c.solve_friction(blk["static"], blk["dynamic"], ctx["total"])
            else:  # compact block: normal rows clamped at 0 only, then its friction rows
                if blk["patch"] != ctx["key"]:
                    ctx["total"] = 0.0
                    ctx["key"] = blk["patch"]
                for c in blk["normals"]:
                    if finish:
                        c.bias_impulse = max(c.bias_impulse, 0.0)
                    c.solve_normal(c.bias_impulse, c.setup["target"], 0.0, float("inf"))
                    ctx["total"] += c.acc
                if blk["frictions"]:
                    ctx["key"] = None
                    for c in blk["frictions"]:
                        c.solve_friction(blk["static"], blk["dynamic"], ctx["total"])

    def run(self):
        self.build()
        for blk in self.blocks:
            for c in blk["normals"] + blk["frictions"]:
                c.acc = c.setup.get("start", 0.0)
                c.warm_start()
        joint_start([c for blk in self.blocks for c in blk["normals"]])
        ctx = {"key": None, "total": 0.0, "last": False}
        for _ in range(1, self.passes):
            ctx["key"] = None
            self.walk(ctx, False)
        ctx["key"] = None
        ctx["last"] = True
        self.walk(ctx, False)
        ctx["key"] = None
        for b in self.bodies:
            b.saved_lin, b.saved_ang = add(b.lin, b.bias_lin), add(b.ang, b.bias_ang)
            b.bias_lin, b.bias_ang = [0.0] * 3, [0.0] * 3
        self.walk(ctx, True)


# ---- joint rows (types 4 and 5) ----


def joint_run(bodies, rows, passes):
    def body(i):
        return STATIC if i < 0 else bodies[i]

    for r in rows:
        b0, b1 = body(r["body0"]), body(r["body1"])
        r["f0"], r["f1"] = (1.0 if r["body0"] >= 0 else 0.0), (1.0 if r["body1"] >= 0 else 0.0)
        if r["type"] == 4:
            r["ang0"] = cross(r["arm0"], r["axis0"])
            r["ang1"] = cross(r["arm1"], r["axis1"])
            r["i0"] = mat_vec(b0.inertia, r["ang0"])
            r["i1"] = mat_vec(b1.inertia, r["ang1"])
            k1 = dot(r["axis1"], r["axis1"]) * b1.inv_mass + dot(r["ang1"], r["i1"])
            k0 = dot(r["axis0"], r["axis0"]) * b0.inv_mass + dot(r["ang0"], r["i0"])
        else:
            k1 = dot(r["axis1"], mat_vec(b1.inertia, r["axis1"]))
            k0 = dot(r["axis0"], mat_vec(b0.inertia, r["axis0"]))
        r["mass"] = inv_or_zero(k1 * r["f1"] + k0 * r["f0"])
        r["u"] = 0.0
        r["acc"] = 0.0

    def solve_all():
        for r in rows:
            b0, b1 = body(r["body0"]), body(r["body1"])
            if r["type"] == 4:
                jv = dot(r["axis0"], b0.lin) + dot(r["ang0"], b0.ang) - dot(r["axis1"], b1.lin) - dot(r["ang1"], b1.ang)
            else:
                jv = dot(r["axis0"], b0.ang) - dot(r["axis1"], b1.ang)
            d0 = (r["target"] - jv) * r["mass"]
            d = (d0 - r["bias"] * r["factor"] - r["acc"] * r["soft"]) * r["scale"]
            r["u"] = (d0 - r["soft"] * r["u"]) * r["scale"] + r["u"]
            old = r["acc"]
            r["acc"] = clamp(old + d, r["min"], r["max"])
            d = r["acc"] - old
            if r["type"] == 4:
                b0.lin = add(b0.lin, scale(r["axis0"], d * r["f0"] * b0.inv_mass))
                b0.ang = add(b0.ang, scale(r["i0"], d * r["f0"]))
                b1.lin = sub(b1.lin, scale(r["axis1"], d * r["f1"] * b1.inv_mass))
                b1.ang = sub(b1.ang, scale(r["i1"], d * r["f1"]))
            else:
                b0.ang = add(b0.ang, scale(mat_vec(b0.inertia, r["axis0"]), d * r["f0"]))
                b1.ang = sub(b1.ang, scale(mat_vec(b1.inertia, r["axis1"]), d * r["f1"]))

    for _ in range(max(passes, 1)):
        solve_all()
    for b in bodies:
        b.saved_lin, b.saved_ang = list(b.lin), list(b.ang)
    for r in rows:
        r["bias"] = max(r["bias"], 0.0) if r["keep"] else 0.0
        if abs(r["acc"]) > SOFTNESS_RESCALE_THRESHOLD:
            r["soft"] = r["soft"] * r["u"] / r["acc"]
        r["scale"] = 1.0
    solve_all()


# ---- point friction rows (types 2 and 3) ----


def frame_columns(q):
    x, y, z, w = q
    n = [1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)]
    t1 = [2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)]
    t2 = [2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)]
    return n, t1, t2


def point_run(bodies, rows, passes):
    def body(i):
        return STATIC if i < 0 else bodies[i]

    for r in rows:
        b0, b1 = body(r["body0"]), body(r["body1"])
        r["f0"], r["f1"] = (1.0 if r["body0"] >= 0 else 0.0), (1.0 if r["body1"] >= 0 else 0.0)
        r["axes"] = frame_columns(r["frame"])
        r["masses"] = []
        for x in r["axes"]:
            c0, c1 = cross(r["arm0"], x), cross(r["arm1"], x)
            k0 = b0.inv_mass + dot(c0, mat_vec(b0.inertia, c0))
            k1 = b1.inv_mass + dot(c1, mat_vec(b1.inertia, c1))
            r["masses"].append(inv_or_zero(r["f0"] * k0 + r["f1"] * k1))
        m = r["masses"]
        r["biasimp"] = [r["bias"][0] * m[0] * FRICTION_BIAS_SCALE, r["bias"][1] * m[1], r["bias"][2] * m[2]]
        r["n"] = 0.0
        r["F"] = [0.0, 0.0, 0.0]

    def limit(x, st, dy, n):
        if abs(x) > st * n:
            return dy * n if x >= 0 else -dy * n
        return x

    def solve_all():
        for r in rows:
            b0, b1 = body(r["body0"]), body(r["body1"])
            N, T1, T2 = r["axes"]
            u = sub(add(b0.lin, cross(b0.ang, r["arm0"])), add(b1.lin, cross(b1.ang, r["arm1"])))
            old = r["n"]
            r["n"] = clamp(old + (r["target"] - dot(u, N)) * r["masses"][0] - r["biasimp"][0], r["min"], r["max"])
            P = scale(N, r["n"] - old)
            n = r["n"]
            if n > 0 and (r["s1"] or r["d1"] or (r["type"] == 3 and (r["s2"] or r["d2"]))):
                t1 = -dot(u, T1) * r["masses"][1] - r["biasimp"][1]
                t2 = -dot(u, T2) * r["masses"][2] - r["biasimp"][2]
                oldF = r["F"]
                if r["type"] == 2:
                    F = add(oldF, add(scale(T1, t1), scale(T2, t2)))
                    mag2 = dot(F, F)
                    if mag2 > (n * r["s1"]) ** 2:
                        F = scale(F, r["d1"] * n / mag2 ** 0.5)
                else:
                    a1 = limit(dot(oldF, T1) + t1, r["s1"], r["d1"], n)
                    a2 = limit(dot(oldF, T2) + t2, r["s2"], r["d2"], n)
                    F = add(scale(T1, a1), scale(T2, a2))
                P = add(P, sub(F, oldF))
                r["F"] = F
            b0.lin = add(b0.lin, scale(P, b0.inv_mass * r["f0"]))
            b0.ang = add(b0.ang, scale(mat_vec(b0.inertia, cross(r["arm0"], P)), r["f0"]))
            b1.lin = sub(b1.lin, scale(P, b1.inv_mass * r["f1"]))
            b1.ang = sub(b1.ang, scale(mat_vec(b1.inertia, cross(r["arm1"], P)), r["f1"]))

    for _ in range(max(passes, 1)):
        solve_all()
    for b in bodies:
        b.saved_lin, b.saved_ang = list(b.lin), list(b.ang)
    for r in rows:
        r["biasimp"] = [max(r["biasimp"][0], 0.0), 0.0, 0.0]
    solve_all()


# ---- the set-ups ----

BOX_INERTIA = [6.0, 0.0, 0.0, 0.0, 6.0, 0.0, 0.0, 0.0, 6.0]  # unit cube of mass 1: 1 / (1/6)
TILTED_INERTIA = [2.0, 0.3, -0.2, 0.3, 1.5, 0.1, -0.2, 0.1, 2.5]
UP = [0.0, 1.0, 0.0]


def corner_rows(n, bias=0.0, target=0.0, lo=0.0, hi=1e30, half=0.5):
    out = []
    for sx, sz in [(-1, -1), (-1, 1), (1, 1), (1, -1)][:n]:
        out.append(dict(axis=UP, arm0=[sx * half, -half, sz * half], arm1=[0, 0, 0], bias=bias, target=target, min=lo, max=hi))
    return out


def friction_rows(tangents, arms, bias=0.0):
    return [dict(axis=t, arm0=a, arm1=[0, 0, 0], bias=bias, target=0, min=0, max=0) for t, a in zip(tangents, arms)]


def contact_cases():
    cases = []
    # 1. One box falling on the ground at one corner, spinning: a single normal row, one pass.
    cases.append(("OneBodyOneNormalRowOnePass", 1,
                  [Body(1.0, BOX_INERTIA, [0.2, -1.0, 0.0], [0.0, 0.3, 0.5])],
                  [dict(type=1, body0=0, body1=-1, n=1, patch=0, rows=corner_rows(1))]))
    # 2. Two boxes pressed together with a penetration bias, two normal rows, four passes.
    cases.append(("TwoBodiesBiasedNormalRowsFourPasses", 4,
                  [Body(0.5, TILTED_INERTIA, [0.0, -2.0, 0.1], [0.1, 0.0, -0.2]),
                   Body(1.0, BOX_INERTIA, [0.0, 0.5, 0.0], [0.0, 0.2, 0.0])],
                  [dict(type=1, body0=0, body1=1, n=2, patch=0,
                        rows=[dict(axis=UP, arm0=[0.3, -0.5, 0.2], arm1=[0.3, 0.5, 0.1], bias=-0.4, target=0, min=0, max=1e30),
                              dict(axis=UP, arm0=[-0.3, -0.5, -0.2], arm1=[-0.2, 0.5, -0.1], bias=-0.4, target=0, min=0, max=1e30)])]))
    # 3. A normal row capped by its maximum impulse, three passes.
    cases.append(("NormalRowCappedByMaxImpulse", 3,
                  [Body(1.0, BOX_INERTIA, [0.0, -5.0, 0.0], [0.0, 0.0, 0.0])],
                  [dict(type=1, body0=0, body1=-1, n=2, patch=0, rows=corner_rows(2, bias=-0.1, hi=0.9))]))
    # 4. A box sliding slowly on four corners: the friction block holds it (limit not reached).
    cases.append(("FrictionBelowItsLimitHolds", 5,
                  [Body(1.0, BOX_INERTIA, [0.05, -0.2, -0.03], [0.0, 0.02, 0.0])],
                  [dict(type=1, body0=0, body1=-1, n=4, patch=0, rows=corner_rows(4, bias=-0.05)),
                   dict(type=6, body0=0, body1=-1, n=0, patch=0, static=1.0, dynamic=0.8,
                        rows=friction_rows([[1, 0, 0], [0, 0, 1]], [[0, -0.5, 0], [0, -0.5, 0]], bias=0.01))]))
    # 5. A box sliding fast: the friction block reaches its limit and takes the dynamic coefficient.
    cases.append(("FrictionAtItsLimitSlides", 3,
                  [Body(1.0, BOX_INERTIA, [4.0, -1.0, 1.0], [0.0, 0.5, 0.0])],
                  [dict(type=1, body0=0, body1=-1, n=4, patch=0, rows=corner_rows(4)),
                   dict(type=6, body0=0, body1=-1, n=0, patch=0, static=0.6, dynamic=0.4,
                        rows=friction_rows([[1, 0, 0], [0, 0, 1]], [[0, -0.5, 0], [0, -0.5, 0]]))]))
    # 6. A compact block between two bodies, two normal and two friction rows, biased, sliding.
    cases.append(("CompactBlockTwoBodiesSliding", 4,
                  [Body(0.5, TILTED_INERTIA, [2.0, -1.5, 0.0], [0.0, 0.0, 0.4]),
                   Body(1.0, BOX_INERTIA, [-1.0, 0.5, 0.5], [0.1, 0.0, 0.0])],
                  [dict(type=7, body0=0, body1=1, n=2, patch=0, static=0.5, dynamic=0.3,
                        rows=[dict(axis=UP, arm0=[0.3, -0.5, 0.2], arm1=[0.2, 0.5, 0.1], bias=-0.3, target=0),
                              dict(axis=UP, arm0=[-0.3, -0.5, -0.2], arm1=[-0.4, 0.5, -0.1], bias=-0.3, target=0.1),
                             dict(axis=[1, 0, 0], arm0=[0, -0.5, 0], arm1=[0, 0.5, 0], bias=0.0, target=0),
                             dict(axis=[0, 0, 1], arm0=[0, -0.5, 0], arm1=[0, 0.5, 0], bias=0.0, target=0)])]))
    # 7. A compact block of one body on three corners whose friction holds, six passes.
    cases.append(("CompactBlockOneBodyHolding", 6,
                  [Body(1.0, BOX_INERTIA, [0.1, -0.5, 0.05], [0.0, 0.05, 0.0])],
                  [dict(type=7, body0=0, body1=-1, n=3, patch=0, static=1.2, dynamic=1.0,
                        rows=corner_rows(3, bias=-0.02)
                        + friction_rows([[1, 0, 0], [0, 0, 1]], [[0, -0.5, 0], [0, -0.5, 0]], bias=0.01))]))
    # 8. No pass count: one pass (the last, so friction runs) and the finishing pass; two patches.
    cases.append(("PassCountZeroRunsOnePassWithFriction", 0,
                  [Body(1.0, BOX_INERTIA, [1.0, -1.0, 0.0], [0.0, 0.0, 0.0])],
                  [dict(type=1, body0=0, body1=-1, n=2, patch=0, rows=corner_rows(2)),
                   dict(type=6, body0=0, body1=-1, n=0, patch=0, static=0.5, dynamic=0.5,
                        rows=friction_rows([[1, 0, 0]], [[0, -0.5, 0]])),
                   dict(type=7, body0=0, body1=-1, n=2, patch=1, static=0.5, dynamic=0.5,
                        rows=corner_rows(4)[2:] + friction_rows([[1, 0, 0]], [[0, -0.5, 0]]))]))
    return cases


def joint_cases():
    cases = []
    # A linear row pulling two bodies together with softness and an impulse scale, two-sided.
    cases.append(("LinearRowSoftAndScaled", 4,
                  [Body(1.0, BOX_INERTIA, [0.5, 0.0, 0.0], [0.0, 0.1, 0.0]), Body(0.5, TILTED_INERTIA, [-0.5, 0.2, 0.0], [0.0, 0.0, 0.3])],
                  [dict(type=4, body0=0, body1=1, axis0=[1, 0, 0], axis1=[1, 0, 0], arm0=[0.0, 0.5, 0.0], arm1=[0.0, -0.5, 0.2],
                        bias=-0.2, factor=0.5, soft=0.3, scale=0.8, min=-1e30, max=1e30, target=0.0, keep=False)]))
    # A one-sided limit that keeps its positive bias, and an angular drive towards a target, clamped.
    cases.append(("OneSidedLimitAndClampedAngularDrive", 3,
                  [Body(1.0, TILTED_INERTIA, [0.0, -1.0, 0.0], [0.4, -0.2, 0.1])],
                  [dict(type=4, body0=0, body1=-1, axis0=[0, 1, 0], axis1=[0, 1, 0], arm0=[0.2, 0.0, 0.1], arm1=[0, 0, 0],
                        bias=0.05, factor=0.7, soft=0.1, scale=1.0, min=0.0, max=1e30, target=0.0, keep=True),
                   dict(type=5, body0=0, body1=-1, axis0=[0, 0, 1], axis1=[0, 0, 1], arm0=[0, 0, 0], arm1=[0, 0, 0],
                        bias=0.0, factor=0.0, soft=0.2, scale=0.9, min=-0.05, max=0.05, target=1.0, keep=False)]))
    # Two bodies held by an angular row on a tilted axis, soft, four passes.
    cases.append(("AngularRowTwoBodies", 4,
                  [Body(1.0, TILTED_INERTIA, [0, 0, 0], [1.0, 0.0, 0.5]), Body(1.0, BOX_INERTIA, [0, 0, 0], [-0.5, 0.2, 0.0])],
                  [dict(type=5, body0=0, body1=1, axis0=[0.6, 0.0, 0.8], axis1=[0.6, 0.0, 0.8], arm0=[0, 0, 0], arm1=[0, 0, 0],
                        bias=-0.1, factor=0.4, soft=0.25, scale=0.9, min=-1e30, max=1e30, target=0.0, keep=False)]))
    # A ball joint's three hard lock rows (no softness, impulse scale 1) on two bodies: one block whose rows
    # all act on the same pair, as a joint writes its locks.
    lock = dict(type=4, body0=0, body1=1, arm0=[0.0, -0.125, 0.05], arm1=[0.1, 0.125, 0.0], factor=0.8, soft=0.0,
                scale=1.0, min=-1e30, max=1e30, target=0.0, keep=False)
    cases.append(("HardLinearLockBlockOnTwoBodies", 5,
                  [Body(1.0, BOX_INERTIA, [0.3, -0.2, 0.1], [0.5, 0.0, -0.4]), Body(0.5, TILTED_INERTIA, [-0.4, 0.1, 0.2], [0.0, 0.3, 0.2])],
                  [dict(lock, axis0=[0.6, 0.8, 0.0], axis1=[0.6, 0.8, 0.0], bias=-0.3),
                   dict(lock, axis0=[-0.8, 0.6, 0.0], axis1=[-0.8, 0.6, 0.0], bias=0.1),
                   dict(lock, axis0=[0.0, 0.0, 1.0], axis1=[0.0, 0.0, 1.0], bias=-0.05)]))
    # The same three locks holding one body to the world.
    cases.append(("HardLinearLockBlockOnOneBody", 3,
                  [Body(1.0, TILTED_INERTIA, [0.0, -1.0, 0.3], [0.2, 0.1, 0.0])],
                  [dict(lock, body1=-1, axis0=[1.0, 0.0, 0.0], axis1=[1.0, 0.0, 0.0], arm1=[0, 0, 0], bias=0.2),
                   dict(lock, body1=-1, axis0=[0.0, 1.0, 0.0], axis1=[0.0, 1.0, 0.0], arm1=[0, 0, 0], bias=-0.4),
                   dict(lock, body1=-1, axis0=[0.0, 0.0, 1.0], axis1=[0.0, 0.0, 1.0], arm1=[0, 0, 0], bias=0.0)]))
    return cases


def point_cases():
    q100 = [0.0, 0.0, 0.766044443118978, 0.6427876096865394]  # 100 degrees about z: the normal leans from +y
    cases = []
    cases.append(("IsotropicHoldsBelowItsLimit", 3,
                  [Body(1.0, BOX_INERTIA, [0.1, -1.0, 0.05], [0.0, 0.1, 0.0])],
                  [dict(type=2, body0=0, body1=-1, arm0=[0.2, -0.5, 0.1], arm1=[0, 0, 0], frame=[0.0, 0.0, 0.7071067811865476, 0.7071067811865476],
                        s1=1.0, d1=0.8, s2=0.0, d2=0.0, bias=[-0.1, 0.02, -0.01], target=0.0, min=0.0, max=1e30)]))
    cases.append(("IsotropicSlidesAtItsLimit", 2,
                  [Body(1.0, BOX_INERTIA, [3.0, -1.0, 1.0], [0.0, 0.0, 0.0]), Body(0.5, TILTED_INERTIA, [0.0, 0.5, 0.0], [0.2, 0.0, 0.0])],
                  [dict(type=2, body0=0, body1=1, arm0=[0.1, -0.5, 0.0], arm1=[0.1, 0.5, 0.1], frame=q100,
                        s1=0.5, d1=0.3, s2=0.0, d2=0.0, bias=[-0.2, 0.0, 0.0], target=0.0, min=0.0, max=1e30)]))
    cases.append(("AnisotropicClampsEachTangent", 3,
                  [Body(1.0, BOX_INERTIA, [-1.0, 0.3, 2.0], [0.0, 0.0, 0.0])],
                  [dict(type=3, body0=0, body1=-1, arm0=[-0.5, 0.0, 0.0], arm1=[0, 0, 0], frame=[0, 0, 0, 1],
                        s1=2.0, d1=1.5, s2=0.4, d2=0.2, bias=[-0.1, 0.0, 0.0], target=0.5, min=0.0, max=1e30)]))
    return cases


def f(x):
    if x >= 1e29:
        return "kUnbounded"
    if x <= -1e29:
        return "-kUnbounded"
    text = "%.9g" % x
    return text + ("f" if "." in text or "e" in text else ".0f")


def vec(v):
    return "{" + ", ".join(f(x) for x in v) + "}"


def body_init(b):
    return "{%s, %s, %s, %s}" % (f(b.inv_mass), vec(b.inertia), vec(b.lin), vec(b.ang))


def emit_contacts():
    print("const ContactCase kContactCases[] = {")
    for name, passes, bodies, blocks in contact_cases():
        initial = [body_init(b) for b in bodies]
        model = Model(bodies, blocks, passes)
        model.run()
        print("{\"%s\", %d, {%s}," % (name, passes, ", ".join(initial)))
        print(" {", end="")
        for blk in blocks:
            frictions = len(blk["rows"]) - blk["n"]
            print("{%d, %d, %d, %d, %d, %d, %s, %s}," % (blk["type"], blk["body0"], blk["body1"], blk["patch"], blk["n"],
                                                      frictions, f(blk.get("static", 0.0)), f(blk.get("dynamic", 0.0))), end=" ")
        print("},")
        print(" {", end="")
        for blk in blocks:
            for r in blk["rows"]:
                print("{%s, %s, %s, %s, %s, %s, %s}," % (vec(r["axis"]), vec(r["arm0"]), vec(r["arm1"]), f(r["bias"]),
                                                         f(r["target"]), f(r.get("min", 0.0)), f(r.get("max", 1e30))))
        print(" },")
        print(" {", end="")
        for b in bodies:
            print("{%s, %s, %s, %s}," % (vec(b.lin), vec(b.ang), vec(b.saved_lin), vec(b.saved_ang)))
        print(" },")
        print(" {", end="")
        for blk in blocks:
            for c in blk["normals"] + blk["frictions"]:
                print("{%s, %s, %d}," % (f(c.unbiased), f(c.acc), 1 if c.limit else 0), end=" ")
        print("}},")
    print("};")


def emit_joints():
    print("const JointCase kJointCases[] = {")
    for name, passes, bodies, rows in joint_cases():
        initial = [body_init(b) for b in bodies]
        row_texts = ["{%d, %d, %d, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s}" % (
            r["type"], r["body0"], r["body1"], vec(r["axis0"]), vec(r["axis1"]), vec(r["arm0"]), vec(r["arm1"]), f(r["bias"]),
            f(r["factor"]), f(r["soft"]), f(r["scale"]), f(r["min"]), f(r["max"]), f(r["target"]), "true" if r["keep"] else "false")
            for r in rows]
        joint_run(bodies, rows, passes)
        print("{\"%s\", %d, {%s}," % (name, passes, ", ".join(initial)))
        print(" {%s}," % ",\n  ".join(row_texts))
        print(" {%s}," % ", ".join("{%s, %s, %s, %s}" % (vec(b.lin), vec(b.ang), vec(b.saved_lin), vec(b.saved_ang)) for b in bodies))
        print(" {%s}}," % ", ".join("{%s, %s}" % (f(r["u"]), f(r["acc"])) for r in rows))
    print("};")


def emit_points():
    print("const PointCase kPointCases[] = {")
    for name, passes, bodies, rows in point_cases():
        initial = [body_init(b) for b in bodies]
        row_texts = ["{%d, %d, %d, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s}" % (
            r["type"], r["body0"], r["body1"], vec(r["arm0"]), vec(r["arm1"]), vec(r["frame"]), f(r["s1"]), f(r["d1"]),
            f(r["s2"]), f(r["d2"]), vec(r["bias"]), f(r["target"]), f(r["min"]), f(r["max"])) for r in rows]
        point_run(bodies, rows, passes)
        print("{\"%s\", %d, {%s}," % (name, passes, ", ".join(initial)))
        print(" {%s}," % ",\n  ".join(row_texts))
        print(" {%s}," % ", ".join("{%s, %s, %s, %s}" % (vec(b.lin), vec(b.ang), vec(b.saved_lin), vec(b.saved_ang)) for b in bodies))
        print(" {%s}}," % ", ".join("{%s, %s}" % (f(r["n"]), vec(r["F"])) for r in rows))
    print("};")


def emit_resting_box():
    # A box of mass 2 and half size 0.5 at rest on the ground after gravity's step, held apart by a bias:
    # the unbiased impulse summed over its four corners for each pass count.
    g, dt, mass = 9.81, 1.0 / 60.0, 2.0
    inertia = 1.0 / (mass * (0.5 * 0.5 + 0.5 * 0.5) / 3.0)
    print("const RestingBoxModel kRestingBoxModel[] = {")
    for passes in (1, 4, 8):
        body = Body(1.0 / mass, [inertia, 0, 0, 0, inertia, 0, 0, 0, inertia], [0.0, -g * dt, 0.0], [0, 0, 0])
        blocks = [dict(type=1, body0=0, body1=-1, n=4, patch=0, rows=corner_rows(4, bias=-0.05))]
        model = Model([body], blocks, passes)
        model.run()
        print("{%d, %s}," % (passes, f(sum(c.unbiased for c in blocks[0]["normals"]))))
    print("};")


if __name__ == "__main__":
    emit_resting_box()
    emit_contacts()
    emit_joints()
    emit_points()
