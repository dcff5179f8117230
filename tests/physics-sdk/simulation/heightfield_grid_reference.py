#!/usr/bin/env python3
"""Writes HeightfieldGridReferenceTable.h: the grid rules of a heightfield computed here from their plain
statement, for two seeded grids of both tessellations with holes (one solid below, one solid above with no
boundary edges and a convex-edge threshold):

- vertex v = r C + c; cell v from v to v + C + 1 with the tessellation flag of sample v; triangles 2v and
  2v + 1 with the materials of sample v's bytes 2 and 3 (the hole material makes a hole);
- triangle corners: flag set (v + C, v, v + C + 1) and (v + 1, v + C + 1, v); clear (v, v + 1, v + C) and
  (v + C + 1, v + C, v + 1); flipped (second and third swapped) when an odd count of: a negative row
  scale, a negative column scale, facing down (vertical extent or thickness above 0);
- edges 3v + k: k 0 from v to v + 1, k 1 the diagonal, k 2 from v to v + C, with their validity;
- the triangles beside an edge, the edges around a vertex, convexity of edges and vertices against the
  threshold, active and boundary edges, active vertices, the first solid triangle of an edge and of a
  vertex, and the sample-space face normal (-dH/drow, 1, -dH/dcolumn).

    python3 tests/physics-sdk/simulation/heightfield_grid_reference.py > tests/physics-sdk/simulation/HeightfieldGridReferenceTable.h
"""

import random

SEED = 20261231
HOLE = 5


class Grid:
    def __init__(self, name, rows, cols, rng, vertical_extent, thickness, threshold, no_boundary, row_scale,
                 col_scale):
        self.name = name
        self.R, self.C = rows, cols
        self.h = [rng.randint(-3, 3) for _ in range(rows * cols)]
        self.flag = [rng.random() < 0.5 for _ in range(rows * cols)]
        self.mat0 = [HOLE if rng.random() < 0.15 else rng.randint(0, 3) for _ in range(rows * cols)]
        self.mat1 = [HOLE if rng.random() < 0.15 else rng.randint(0, 3) for _ in range(rows * cols)]
        self.ve, self.th, self.threshold = vertical_extent, thickness, threshold
        self.no_boundary = no_boundary
        self.rs, self.cs = row_scale, col_scale

    def faces_down(self):
        return self.ve > 0 or self.th > 0

    def flipped(self):
        return ((self.rs < 0) + (self.cs < 0) + self.faces_down()) % 2 == 1

    def rc(self, v):
        return divmod(v, self.C)

    # ---- triangles ----
    def tri_valid(self, t):
        r, c = self.rc(t // 2)
        return r < self.R - 1 and c < self.C - 1

    def tri_material(self, t):
        v = t // 2
        return self.mat0[v] if t % 2 == 0 else self.mat1[v]

    def solid(self, t):
        return self.tri_material(t) != HOLE

    def tri_vertices(self, t):
        v, C = t // 2, self.C
        if self.flag[v]:
            out = [v + C, v, v + C + 1] if t % 2 == 0 else [v + 1, v + C + 1, v]
        else:
            out = [v, v + 1, v + C] if t % 2 == 0 else [v + C + 1, v + C, v + 1]
        if self.flipped():
            out = [out[0], out[2], out[1]]
        return out

    def tri_edges(self, t):
        v, C = t // 2, self.C
        if self.flag[v]:
            out = [3 * v + 2, 3 * v + 1, 3 * (v + C)] if t % 2 == 0 else [3 * v + 5, 3 * v + 1, 3 * v]
        else:
            out = [3 * v, 3 * v + 1, 3 * v + 2] if t % 2 == 0 else [3 * (v + C), 3 * v + 1, 3 * v + 5]
        if self.flipped():
            out = [out[0], out[2], out[1]]
        return out

    def face_normal(self, t):
        """Sample space: the plane through the corners' (row, height, column); (-dH/drow, 1, -dH/dcol)."""
        pts = [(self.rc(v)[0], self.h[v], self.rc(v)[1]) for v in self.tri_vertices(t)]
        (r0, h0, c0), (r1, h1, c1), (r2, h2, c2) = pts
        det = (r1 - r0) * (c2 - c0) - (r2 - r0) * (c1 - c0)
        dh_dr = ((h1 - h0) * (c2 - c0) - (h2 - h0) * (c1 - c0)) / det
        dh_dc = ((r1 - r0) * (h2 - h0) - (r2 - r0) * (h1 - h0)) / det
        return (-dh_dr, 1.0, -dh_dc)

    # ---- edges ----
    def edge_valid(self, e):
        v, k = divmod(e, 3)
        if v >= self.R * self.C:
            return False
        r, c = self.rc(v)
        if k == 0:
            return r <= self.R - 1 and c < self.C - 1
        if k == 1:
            return r < self.R - 1 and c < self.C - 1
        return r < self.R - 1 and c <= self.C - 1

    def edge_triangles(self, e):
        v, k = divmod(e, 3)
        r, c = self.rc(v)
        R, C = self.R, self.C
        out = []
        if k == 0:
            if c >= C - 1:
                return out
            if r > 0:
                above = v - C
                out.append(2 * above + (1 if not self.flag[above] else 0))
            if r < R - 1:
                out.append(2 * v + (0 if not self.flag[v] else 1))
        elif k == 1:
            if r < R - 1 and c < C - 1:
                out += [2 * v, 2 * v + 1]
        else:
            if r >= R - 1:
                return out
            if c > 0:
                out.append(2 * (v - 1) + 1)
            if c < C - 1:
                out.append(2 * v)
        return out

    def vertex_edges(self, v):
        r, c = self.rc(v)
        R, C = self.R, self.C
        out = []
        if r > 0:
            out.append(3 * (v - C) + 2)
        if r > 0 and c < C - 1 and not self.flag[v - C]:
            out.append(3 * (v - C) + 1)
        if c < C - 1:
            out.append(3 * v)
        if c < C - 1 and r < R - 1 and self.flag[v]:
            out.append(3 * v + 1)
        if r < R - 1:
            out.append(3 * v + 2)
        if c > 0 and r < R - 1 and not self.flag[v - 1]:
            out.append(3 * (v - 1) + 1)
        if c > 0:
            out.append(3 * (v - 1))
        if c > 0 and r > 0 and self.flag[v - C - 1]:
            out.append(3 * (v - C - 1) + 1)
        return out

    def convex_against(self, s):
        if self.faces_down():
            return s < -self.threshold
        return s > self.threshold

    def edge_convex(self, e):
        v, k = divmod(e, 3)
        r, c = self.rc(v)
        H, C = self.h, self.C
        if r > self.R - 2 or c > self.C - 2:
            return False
        if k == 0:
            if r == 0:
                return False
            l = 1 if not self.flag[v - C] else 0
            w = v + 1 if self.flag[v] else v
            s = (H[v + l] - H[v + l - C]) - (H[w + C] - H[w])
        elif k == 1:
            s = (H[v] + H[v + C + 1]) - (H[v + 1] + H[v + C])
            if not self.flag[v]:
                s = -s
        else:
            if c == 0:
                return False
            if self.flag[v - 1]:
                a, b = H[v - 1], H[v]
            else:
                a, b = H[v + C - 1], H[v + C]
            u = v + C if self.flag[v] else v
            s = (b - a) - (H[u + 1] - H[u])
        return self.convex_against(s)

    def edge_active(self, e):
        tris = self.edge_triangles(e)
        if len(tris) == 1:
            return False if self.no_boundary else self.solid(tris[0])
        if len(tris) == 2:
            a, b = self.solid(tris[0]), self.solid(tris[1])
            if a != b:
                return True
            if not a:
                return False
            return self.edge_convex(e)
        return False

    def edge_boundary(self, e):
        tris = self.edge_triangles(e)
        if len(tris) == 1:
            return self.solid(tris[0])
        if len(tris) == 2:
            return self.solid(tris[0]) != self.solid(tris[1])
        return False

    def solid_triangle_of_edge(self, e):
        for t in self.edge_triangles(e):
            if self.solid(t):
                return t
        return -1

    def solid_triangle_of_vertex(self, v):
        edges = self.vertex_edges(v)
        for i in (0, 2, 4, 6):
            if i < len(edges):
                t = self.solid_triangle_of_edge(edges[i])
                if t != -1:
                    return t
        return -1

    # ---- vertices ----
    def vertex_convex(self, v):
        r, c = self.rc(v)
        H, C = self.h, self.C
        has_rows = 0 < r < self.R - 1
        has_cols = 0 < c < self.C - 1
        if not has_rows and not has_cols:
            return True
        e = 2 * H[v] - H[v + C] - H[v - C] if has_rows else 0
        h = 2 * H[v] - H[v + 1] - H[v - 1] if has_cols else 0
        if (e > 0 and h < 0) or (e < 0 and h > 0):
            return False
        return self.convex_against(e + h)

    def vertex_active(self, v):
        r, c = self.rc(v)
        if self.no_boundary and (r == 0 or c == 0 or r > self.R - 2 or c > self.C - 2):
            return False
        one_sided = 0
        any_solid = False
        for e in self.vertex_edges(v):
            tris = self.edge_triangles(e)
            solids = [self.solid(t) for t in tris]
            if any(solids):
                any_solid = True
            if len(tris) == 1 and solids[0]:
                one_sided += 1
            if len(tris) == 2 and solids[0] != solids[1]:
                one_sided += 1
        return one_sided > 0 or (any_solid and self.vertex_convex(v))


def bools(values):
    return "{" + ", ".join("true" if x else "false" for x in values) + "}"


def ints(values):
    return "{" + ", ".join(str(x) for x in values) + "}"


def floats(values):
    return "{" + ", ".join(repr(float(x)) + "f" for x in values) + "}"


def emit(grid):
    R, C = grid.R, grid.C
    n = R * C
    print(f"// ---- {grid.name} ----")
    print(f"inline constexpr HeightfieldGridCase kHeightfieldGrid{grid.name} = {{")
    print(f"    {R}, {C}, {grid.ve!r}f, {grid.th!r}f, {grid.threshold!r}f, {'true' if grid.no_boundary else 'false'}, "
          f"{grid.rs!r}f, {grid.cs!r}f,")
    print(f"    {ints(grid.h)},")
    print(f"    {bools(grid.flag)},")
    print(f"    {ints(grid.mat0)},")
    print(f"    {ints(grid.mat1)},")
    print("};")
    print(f"inline constexpr HeightfieldTriangleCase kHeightfieldTriangles{grid.name}[] = {{")
    for t in range(2 * n):
        if not grid.tri_valid(t):
            continue
        verts = grid.tri_vertices(t)
        edges = grid.tri_edges(t)
        print(f"    {{{t}, {ints(verts)}, {ints(edges)}, {bools([grid.edge_convex(e) for e in edges])}, "
              f"{bools([grid.edge_boundary(e) for e in edges])}, {'true' if grid.solid(t) else 'false'}, "
              f"{floats(grid.face_normal(t))}}},")
    print("};")
    print(f"inline constexpr HeightfieldEdgeCase kHeightfieldEdges{grid.name}[] = {{")
    for e in range(3 * n):
        print(f"    {{{e}, {'true' if grid.edge_valid(e) else 'false'}", end="")
        if grid.edge_valid(e):
            print(f", {'true' if grid.edge_convex(e) else 'false'}, {'true' if grid.edge_active(e) else 'false'}, "
                  f"{'true' if grid.edge_boundary(e) else 'false'}, {grid.solid_triangle_of_edge(e)}}},")
        else:
            print(", false, false, false, -1},")
    print("};")
    print(f"inline constexpr HeightfieldVertexCase kHeightfieldVertices{grid.name}[] = {{")
    for v in range(n):
        print(f"    {{{v}, {'true' if grid.vertex_active(v) else 'false'}, {grid.solid_triangle_of_vertex(v)}}},")
    print("};")


def main():
    rng = random.Random(SEED)
    below = Grid("SolidBelow", 5, 6, rng, 0.0, 0.0, 0.0, False, -1.5, 0.75)
    above = Grid("SolidAbove", 4, 7, rng, 0.0, 2.0, 1.0, True, -1.25, 0.5)
    print("#pragma once")
    print(f"// Made by heightfield_grid_reference.py beside this file (python3, seed {SEED}); do not edit by hand.")
    print("// Two heightfield grids and, per grid, every triangle's corners, edges, edge convexity and boundary")
    print("// bits, solidity and sample-space face normal; every edge's validity, convexity, activity, boundary")
    print("// and first solid triangle; every vertex's activity and first solid triangle.")
    print()
    print("#include <cstdint>")
    print()
    print(f"inline constexpr uint16_t kHeightfieldReferenceHole = {HOLE};")
    print()
    print("struct HeightfieldGridCase {")
    print("    uint32_t rows;")
    print("    uint32_t columns;")
    print("    float verticalExtent;")
    print("    float thickness;")
    print("    float convexEdgeThreshold;")
    print("    bool noBoundaryEdges;")
    print("    float rowScale;")
    print("    float columnScale;")
    print("    int16_t heights[64];")
    print("    bool tessellated[64];")
    print("    uint8_t material0[64];")
    print("    uint8_t material1[64];")
    print("};")
    print()
    print("struct HeightfieldTriangleCase {")
    print("    uint32_t triangle;")
    print("    uint32_t vertices[3];")
    print("    uint32_t edges[3];")
    print("    bool edgeConvex[3];")
    print("    bool edgeBoundary[3];")
    print("    bool solid;")
    print("    float sampleNormal[3];")
    print("};")
    print()
    print("struct HeightfieldEdgeCase {")
    print("    uint32_t edge;")
    print("    bool valid;")
    print("    bool convex;")
    print("    bool active;")
    print("    bool boundary;")
    print("    int32_t solidTriangle;")
    print("};")
    print()
    print("struct HeightfieldVertexCase {")
    print("    uint32_t vertex;")
    print("    bool active;")
    print("    int32_t solidTriangle;")
    print("};")
    print()
    print("// clang-format off")
    emit(below)
    emit(above)
    print("// clang-format on")


if __name__ == "__main__":
    main()
