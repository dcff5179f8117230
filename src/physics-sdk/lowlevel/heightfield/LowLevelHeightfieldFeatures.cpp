// The heightfield's contact features: convexity and activity of edges and vertices, normal clamping at
// edges and vertices, projection onto triangles, vertex and interpolated normals and the per-cell search.
#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"

namespace vireo::physicssdk {

namespace {

// Removes from the normal its part along u when it leans into u; true when that changed it.
bool heightfieldFeatureClampAgainst(Vector3& normal, const Vector3& u) {
    const float along = normal.dot(u);
    if (!(along > 0.0f)) {
        return false;
    }
    const Vector3 before = normal;
    const float factor = along / u.lengthSquared();
    normal.set(normal.x - factor * u.x, normal.y - factor * u.y, normal.z - factor * u.z);
    return normal.x != before.x || normal.y != before.y || normal.z != before.z;
}

// The features of one cell still in the search: each starts as owned by the cell and is dropped when a
// triangle projection already covers it.
struct HeightfieldCellSearch {
    bool vertex;         // the corner s
    bool sideEdge;       // the edge 3s + 2
    bool diagonal;       // the edge 3s + 1
    bool farVertex;      // the vertex s + columns (last row)
    bool farEdge;        // the edge 3(s + columns) (last row)
    bool nextVertex;     // the vertex s + 1 (last column)
    bool nextSideEdge;   // the edge 3(s + 1) + 2 (last column)
    bool oppositeCorner; // the vertex s + columns + 1 (last cell)
};

// Collects accepted features; a feature without a solid triangle is skipped.
struct HeightfieldFeatureOutput {
    float* points;
    int32_t* ids;
    uint32_t count = 0;

    void add(const Vector3& point, int32_t triangle) {
        if (triangle < 0) {
            return;
        }
        VIREO_ASSERT(count < kHeightfieldMostCellFeatures, "a cell yields at most its owned features");
        points[3 * count] = point.x;
        points[3 * count + 1] = point.y;
        points[3 * count + 2] = point.z;
        if (ids != nullptr) {
            ids[count] = triangle;
        }
        ++count;
    }
};

} // namespace

// ---- convexity and activity ----

bool LowLevelHeightfield::isConvexVertex(uint32_t vertex) const {
    VIREO_ASSERT(vertex < sampleCount(), "a vertex of the grid");
    const uint32_t s = vertex;
    const uint32_t c = m_columns;
    const uint32_t row = s / c;
    const uint32_t column = s % c;
    const bool hasRowTerm = row > 0 && row < m_rows - 1;
    const bool hasColumnTerm = column > 0 && column < c - 1;
    if (!hasRowTerm && !hasColumnTerm) {
        return true;
    }
    const int32_t rowTerm = hasRowTerm ? 2 * height(s) - height(s + c) - height(s - c) : 0;
    const int32_t columnTerm = hasColumnTerm ? 2 * height(s) - height(s + 1) - height(s - 1) : 0;
    if ((rowTerm > 0 && columnTerm < 0) || (rowTerm < 0 && columnTerm > 0)) {
        return false; // a saddle
    }
    const float sum = static_cast<float>(rowTerm + columnTerm);
    return facesDown() ? sum < -m_flatEdgeTolerance : sum > m_flatEdgeTolerance;
}

bool LowLevelHeightfield::isConvexEdge(uint32_t edge) const {
    const uint32_t s = edge / 3;
    VIREO_ASSERT(s < sampleCount(), "an edge of the grid");
    const uint32_t c = m_columns;
    const uint32_t row = s / c;
    const uint32_t column = s % c;
    if (row > m_rows - 2 || column > c - 2) {
        return false;
    }
    int32_t bend;
    switch (edge % 3) {
    case 0: {
        if (row == 0) {
            return false;
        }
        const bool aboveSet = isTessellated(s - c);
        const int32_t a0 = aboveSet ? height(s - c) : height(s - c + 1);
        const int32_t a1 = aboveSet ? height(s) : height(s + 1);
        const bool cellSet = isTessellated(s);
        const int32_t b0 = cellSet ? height(s + 1) : height(s);
        const int32_t b1 = cellSet ? height(s + c + 1) : height(s + c);
        bend = (a1 - a0) - (b1 - b0);
        break;
    }
    case 2: {
        if (column == 0) {
            return false;
        }
        const bool leftSet = isTessellated(s - 1);
        const int32_t a0 = leftSet ? height(s - 1) : height(s + c - 1);
        const int32_t a1 = leftSet ? height(s) : height(s + c);
        const bool cellSet = isTessellated(s);
        const int32_t b0 = cellSet ? height(s + c) : height(s);
        const int32_t b1 = cellSet ? height(s + c + 1) : height(s + 1);
        bend = (a1 - a0) - (b1 - b0);
        break;
    }
    default: {
        const int32_t across = (height(s) + height(s + c + 1)) - (height(s + 1) + height(s + c));
        bend = isTessellated(s) ? across : -across;
        break;
    }
    }
    const float f = static_cast<float>(bend);
    return facesDown() ? f < -m_flatEdgeTolerance : f > m_flatEdgeTolerance;
}

bool LowLevelHeightfield::isEdgeActive(uint32_t edge) const {
    int32_t triangles[kHeightfieldMostEdgeTriangles];
    const uint32_t count = trianglesOfEdge(edge, triangles);
    if (count == 1) {
        if ((m_flags & kHeightfieldNoBorderFeatures) != 0) {
            return false;
        }
        return !isHoleTriangle(triangles[0]);
    }
    if (count == 2) {
        const bool firstHole = isHoleTriangle(triangles[0]);
        const bool secondHole = isHoleTriangle(triangles[1]);
        if (firstHole != secondHole) {
            return true;
        }
        return !firstHole && isConvexEdge(edge);
    }
    return false;
}

bool LowLevelHeightfield::isVertexActive(uint32_t vertex) const {
    VIREO_ASSERT(vertex < sampleCount(), "a vertex of the grid");
    const uint32_t row = vertex / m_columns;
    const uint32_t column = vertex % m_columns;
    if ((m_flags & kHeightfieldNoBorderFeatures) != 0 &&
        (row == 0 || column == 0 || row > m_rows - 2 || column > m_columns - 2)) {
        return false;
    }
    GridEdge edges[kHeightfieldMostVertexEdges];
    const uint32_t edgeCount = gridEdgesOfVertex(vertex, row, column, edges);
    bool solidSide = false;
    bool openSide = false;
    for (uint32_t i = 0; i < edgeCount; ++i) {
        int32_t triangles[kHeightfieldMostEdgeTriangles];
        const uint32_t count = trianglesOfGridEdge(edges[i], triangles);
        if (count == 1) {
            if (!isHoleTriangle(triangles[0])) {
                solidSide = true;
                openSide = true;
            }
        } else if (count == 2) {
            const bool firstHole = isHoleTriangle(triangles[0]);
            const bool secondHole = isHoleTriangle(triangles[1]);
            solidSide = solidSide || !firstHole || !secondHole;
            openSide = openSide || firstHole != secondHole;
        }
    }
    return openSide || (solidSide && isConvexVertex(vertex));
}

// ---- normal clamping ----

bool LowLevelHeightfield::clampNormalAtVertex(Vector3& normal, uint32_t vertex) const {
    VIREO_ASSERT(vertex < sampleCount(), "a vertex of the grid");
    const uint32_t s = vertex;
    const uint32_t c = m_columns;
    const uint32_t row = s / c;
    const uint32_t column = s % c;
    const int32_t h = height(s);
    const auto rise = [&](uint32_t neighbour) {
        return static_cast<float>(height(neighbour) - h) * m_heightScale;
    };
    bool changed = false;
    if (row > 0) {
        changed = heightfieldFeatureClampAgainst(normal, Vector3{-m_rowScale, rise(s - c), 0.0f}) || changed;
    }
    if (row < m_rows - 1) {
        changed = heightfieldFeatureClampAgainst(normal, Vector3{m_rowScale, rise(s + c), 0.0f}) || changed;
    }
    if (column > 0) {
        changed =
            heightfieldFeatureClampAgainst(normal, Vector3{0.0f, rise(s - 1), -m_columnScale}) || changed;
    }
    if (column < c - 1) {
        changed =
            heightfieldFeatureClampAgainst(normal, Vector3{0.0f, rise(s + 1), m_columnScale}) || changed;
    }
    return changed;
}

bool LowLevelHeightfield::clampNormalAtEdge(Vector3& normal, uint32_t edge) const {
    int32_t triangles[kHeightfieldMostEdgeTriangles];
    const uint32_t count = trianglesOfEdge(edge, triangles);
    if (count == 0) {
        return false; // an id past the grid's last row or column names no edge
    }
    Vector3 start;
    Vector3 direction;
    edgeSegment(edge, start, direction);
    uint32_t first;
    uint32_t second;
    edgeEnds(edge, first, second);
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (isHoleTriangle(triangles[i])) {
            continue;
        }
        uint32_t corners[3];
        triangleVertices(triangles[i], corners);
        uint32_t third = corners[0];
        for (uint32_t corner : corners) {
            if (corner != first && corner != second) {
                third = corner;
            }
        }
        Vector3 w;
        vertexPosition(third).subtractInto(w, start);
        const float along = w.dot(direction) / direction.lengthSquared();
        const Vector3 inward{w.x - along * direction.x, w.y - along * direction.y, w.z - along * direction.z};
        changed = heightfieldFeatureClampAgainst(normal, inward) || changed;
    }
    return changed;
}

// ---- projection and normals ----

bool LowLevelHeightfield::projectOntoTriangle(int32_t triangle, const Vector3& point,
                                              Vector3& projected) const {
    VIREO_ASSERT(triangle >= 0, "a triangle id");
    const uint32_t s = static_cast<uint32_t>(triangle) >> 1;
    return projectOntoCellTriangle(s, s / m_columns, s % m_columns, (triangle & 1) != 0, point, projected);
}

bool LowLevelHeightfield::projectOntoCellTriangle(uint32_t s, uint32_t row, uint32_t column, bool second,
                                                  const Vector3& point, Vector3& projected) const {
    const uint32_t c = m_columns;
    // The cell's corners (s, s + 1, s + columns, s + columns + 1) by their place: 0 near, 1 along z, 2
    // along x, 3 across.
    const Vector3 corners[4] = {positionAt(s, row, column), positionAt(s + 1, row, column + 1),
                                positionAt(s + c, row + 1, column),
                                positionAt(s + c + 1, row + 1, column + 1)};
    // The right-angle corner and the ends of its legs along x and along z.
    uint32_t corner;
    uint32_t rowEnd;
    uint32_t columnEnd;
    if (isTessellated(s)) {
        corner = second ? 1 : 2;
        rowEnd = second ? 3 : 0;
        columnEnd = second ? 0 : 3;
    } else {
        corner = second ? 3 : 0;
        rowEnd = second ? 1 : 2;
        columnEnd = second ? 2 : 1;
    }
    const Vector3& origin = corners[corner];
    const Vector3& alongRow = corners[rowEnd];
    const Vector3& alongColumn = corners[columnEnd];
    const float rowLeg = alongRow.x - origin.x;
    const float columnLeg = alongColumn.z - origin.z;
    const float a = (alongRow.y - origin.y) / rowLeg;
    const float b = (alongColumn.y - origin.y) / columnLeg;
    const Vector3 m{-a, 1.0f, -b};
    Vector3 offset;
    point.subtractInto(offset, origin);
    const float lift = offset.dot(m) / (a * a + b * b + 1.0f);
    const Vector3 q{point.x - lift * m.x, point.y - lift * m.y, point.z - lift * m.z};
    const float u = (q.x - origin.x) / rowLeg;
    const float v = (q.z - origin.z) / columnLeg;
    if (u > 0.0f && v > 0.0f && u + v < 1.0f) {
        projected = q;
        return true;
    }
    return false;
}

Vector3 LowLevelHeightfield::vertexNormal(uint32_t vertex) const {
    const uint32_t row = vertex / m_columns;
    const uint32_t column = vertex - row * m_columns;
    HeightfieldNormalBlock block;
    block.row = row - 1;
    block.column = column - 1;
    block.rows = 2;
    block.columns = 2;
    return vertexNormalAt(vertex, row, column, block);
}

Vector3 LowLevelHeightfield::vertexNormalAt(uint32_t vertex, uint32_t row, uint32_t column,
                                            HeightfieldNormalBlock& block) const {
    const uint32_t c = m_columns;
    if (row == 0 || column == 0 || row + 1 >= m_rows || column + 1 >= c) {
        return vertexNormalByEdges(vertex);
    }
    // An inner vertex: the same walk as the edges' (clockwise from the edge towards row - 1, each edge's
    // triangles in ascending order), spelt out over the four cells around the vertex (up-left, up, left
    // and the one it starts), so that no edge or triangle id is divided back into rows and columns. Slot
    // 2k + t is triangle t of cell k; each triangle's unit normal is computed once into the block (the
    // walk meets it on both of its edges at the vertex, a blend's other corners meet it again), all of
    // them before the sum so that their square roots and divisions overlap, and added every time, in the
    // walk's order.
    const uint32_t cells[4] = {vertex - c - 1, vertex - c, vertex - 1, vertex};
    // Each cell's first slot in the block; the differences wrap like the block's corner may.
    const uint32_t blockRow = row - 1 - block.row;
    const uint32_t blockColumn = column - 1 - block.column;
    VIREO_ASSERT(blockRow < block.rows - 1 && blockColumn < block.columns - 1,
                 "the vertex's cells lie in the block");
    const uint32_t w = block.columns;
    const uint32_t firstSlots[4] = {2 * (w * blockRow + blockColumn), 2 * (w * blockRow + blockColumn + 1),
                                    2 * (w * (blockRow + 1) + blockColumn),
                                    2 * (w * (blockRow + 1) + blockColumn + 1)};
    const bool upLeftSplit = isTessellated(cells[0]);
    const bool upSplit = isTessellated(cells[1]);
    const bool leftSplit = isTessellated(cells[2]);
    const bool ownSplit = isTessellated(cells[3]);
    uint8_t walk[2 * kHeightfieldMostVertexEdges];
    uint32_t length = 0;
    auto edge = [&walk, &length](uint8_t first, uint8_t second) {
        walk[length++] = first;
        walk[length++] = second;
    };
    edge(1, 2);
    if (!upSplit) {
        edge(2, 3);
    }
    edge(upSplit ? 2 : 3, ownSplit ? 7 : 6);
    if (ownSplit) {
        edge(6, 7);
    }
    edge(5, 6);
    if (!leftSplit) {
        edge(4, 5);
    }
    edge(upLeftSplit ? 0 : 1, leftSplit ? 5 : 4);
    if (upLeftSplit) {
        edge(0, 1);
    }
    uint8_t blockWalk[2 * kHeightfieldMostVertexEdges];
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t slot = walk[i];
        const uint32_t at = firstSlots[slot >> 1] + (slot & 1);
        blockWalk[i] = static_cast<uint8_t>(at);
        const uint64_t bit = uint64_t{1} << at;
        if ((block.known & bit) == 0) {
            block.known |= bit;
            const auto triangle = static_cast<int32_t>(2 * cells[slot >> 1] + (slot & 1));
            if (isHoleTriangle(triangle)) {
                block.holes |= bit;
            } else {
                block.units[at] = triangleNormalSample(triangle);
                block.units[at].normalize();
            }
        }
    }
    Vector3 sum{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t at = blockWalk[i];
        if ((block.holes & (uint64_t{1} << at)) == 0) {
            sum.addInPlace(block.units[at]);
            ++count;
        }
    }
    return vertexNormalOfSum(sum, count);
}

Vector3 LowLevelHeightfield::vertexNormalByEdges(uint32_t vertex) const {
    uint32_t edges[kHeightfieldMostVertexEdges];
    const uint32_t edgeCount = edgesOfVertex(vertex, edges);
    Vector3 sum{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    for (uint32_t i = 0; i < edgeCount; ++i) {
        int32_t triangles[kHeightfieldMostEdgeTriangles];
        const uint32_t triangleCount = trianglesOfEdge(edges[i], triangles);
        for (uint32_t j = 0; j < triangleCount; ++j) {
            if (isHoleTriangle(triangles[j])) {
                continue;
            }
            Vector3 n = triangleNormalSample(triangles[j]);
            sum.addInPlace(n.normalize());
            ++count;
        }
    }
    return vertexNormalOfSum(sum, count);
}

Vector3 LowLevelHeightfield::vertexNormalOfSum(const Vector3& sum, uint32_t count) const {
    if (count == 0) {
        return Vector3{0.0f, 1.0f, 0.0f};
    }
    const float n = static_cast<float>(count);
    return Vector3{sum.x * m_invRowScale / n, sum.y * m_invHeightScale / n, sum.z * m_invColumnScale / n};
}

Vector3 LowLevelHeightfield::interpolatedNormal(float x, float z) const {
    const HeightfieldCell cell = cellAndFraction(x / m_rowScale, z / m_columnScale);
    HeightfieldNormalBlock block;
    block.row = cell.row - 1;
    block.column = cell.column - 1;
    block.rows = 3;
    block.columns = 3;
    return blendedNormal(cell, block);
}

bool LowLevelHeightfield::startNormalBlock(HeightfieldNormalBlock& block, uint32_t rowLow, uint32_t rowHigh,
                                           uint32_t columnLow, uint32_t columnHigh) const {
    const uint64_t rows = uint64_t{rowHigh} - rowLow + 3;
    const uint64_t columns = uint64_t{columnHigh} - columnLow + 3;
    if (rowHigh < rowLow || columnHigh < columnLow || rows * columns > kHeightfieldNormalBlockCells) {
        return false;
    }
    block.row = rowLow - 1;
    block.column = columnLow - 1;
    block.rows = static_cast<uint32_t>(rows);
    block.columns = static_cast<uint32_t>(columns);
    block.known = 0;
    block.holes = 0;
    return true;
}

Vector3 LowLevelHeightfield::interpolatedNormal(float x, float z, HeightfieldNormalBlock& block) const {
    const HeightfieldCell cell = cellAndFraction(x / m_rowScale, z / m_columnScale);
    // The cells around the corners (the cell's row and column, one before and one after) must lie in the
    // block; the offsets wrap to large values before it.
    const uint32_t rowOffset = cell.row - 1 - block.row;
    const uint32_t columnOffset = cell.column - 1 - block.column;
    if (block.rows < 3 || block.columns < 3 || rowOffset > block.rows - 3 ||
        columnOffset > block.columns - 3) {
        HeightfieldNormalBlock own;
        own.row = cell.row - 1;
        own.column = cell.column - 1;
        own.rows = 3;
        own.columns = 3;
        return blendedNormal(cell, own);
    }
    return blendedNormal(cell, block);
}

Vector3 LowLevelHeightfield::blendedNormal(const HeightfieldCell& cell, HeightfieldNormalBlock& block) const {
    const uint32_t s = cell.row * m_columns + cell.column;
    const uint32_t c = m_columns;
    const float fx = cell.rowFraction;
    const float fz = cell.columnFraction;
    // The cell's corners by their place: 0 near (s), 1 along z (s + 1), 2 along x (s + columns), 3 across
    // (s + columns + 1); a place's row and column are the cell's plus its two bits.
    const uint32_t places[4] = {s, s + 1, s + c, s + c + 1};
    // Each corner's weight: the right-angle corner takes what the two leg ends leave.
    uint32_t corner;
    uint32_t rowEnd;
    uint32_t columnEnd;
    float rowWeight;
    float columnWeight;
    if (isTessellated(s)) {
        if (fx > fz) { // corner s + columns, legs -x to s and +z to s + columns + 1
            corner = 2;
            rowEnd = 0;
            columnEnd = 3;
            rowWeight = 1.0f - fx;
            columnWeight = fz;
        } else { // corner s + 1, legs +x to s + columns + 1 and -z to s
            corner = 1;
            rowEnd = 3;
            columnEnd = 0;
            rowWeight = fx;
            columnWeight = 1.0f - fz;
        }
    } else if (fx + fz < 1.0f) { // corner s, legs +x to s + columns and +z to s + 1
        corner = 0;
        rowEnd = 2;
        columnEnd = 1;
        rowWeight = fx;
        columnWeight = fz;
    } else { // corner s + columns + 1, legs -x to s + 1 and -z to s + columns
        corner = 3;
        rowEnd = 1;
        columnEnd = 2;
        rowWeight = 1.0f - fx;
        columnWeight = 1.0f - fz;
    }
    const auto normalAtPlace = [&](uint32_t place) {
        return vertexNormalAt(places[place], cell.row + (place >> 1), cell.column + (place & 1), block);
    };
    const float cornerWeight = 1.0f - rowWeight - columnWeight;
    const Vector3 n0 = normalAtPlace(corner);
    const Vector3 n1 = normalAtPlace(rowEnd);
    const Vector3 n2 = normalAtPlace(columnEnd);
    return Vector3{cornerWeight * n0.x + rowWeight * n1.x + columnWeight * n2.x,
                   cornerWeight * n0.y + rowWeight * n1.y + columnWeight * n2.y,
                   cornerWeight * n0.z + rowWeight * n1.z + columnWeight * n2.z};
}

// ---- per-cell feature search ----

uint32_t LowLevelHeightfield::findCellFeatures(uint32_t row, uint32_t column, const Vector3& point,
                                               bool includeEdgesAndVertices, float* points,
                                               int32_t* ids) const {
    VIREO_ASSERT(row < m_rows - 1 && column < m_columns - 1, "a cell of the grid");
    const uint32_t c = m_columns;
    const uint32_t s = row * c + column;
    const bool lastRow = row == m_rows - 2;
    const bool lastColumn = column == c - 2;
    HeightfieldCellSearch wanted{true,    true,       true,       lastRow,
                                 lastRow, lastColumn, lastColumn, lastRow && lastColumn};
    HeightfieldFeatureOutput out{points, ids};

    // The solid triangles under the point cover their own corners and edges.
    const int32_t first = 2 * static_cast<int32_t>(s);
    Vector3 projected;
    if (!isHoleTriangle(first) && projectOntoCellTriangle(s, row, column, false, point, projected)) {
        out.add(projected, first);
        wanted.vertex = wanted.sideEdge = wanted.farVertex = wanted.diagonal = false;
    }
    if (!isHoleTriangle(first + 1) && projectOntoCellTriangle(s, row, column, true, point, projected)) {
        out.add(projected, first + 1);
        wanted.nextSideEdge = wanted.nextVertex = wanted.oppositeCorner = wanted.diagonal = false;
    }
    if (!includeEdgesAndVertices) {
        return out.count;
    }

    // The cell's corners and edges by their rows and columns, so that no id is divided back.
    const auto addVertex = [&](uint32_t vertex, uint32_t vertexRow, uint32_t vertexColumn) {
        out.add(positionAt(vertex, vertexRow, vertexColumn),
                solidTriangleOfVertexAt(vertex, vertexRow, vertexColumn));
    };
    Vector3 closest;
    // The edge along z from the corner: its start, its inside or its end.
    const GridEdge nearEdge{s, row, column, 0};
    const float alongNear = closestPointOnGridEdge(nearEdge, point, closest);
    if (alongNear <= 0.0f) {
        if (wanted.vertex) {
            addVertex(s, row, column);
            wanted.vertex = false;
        }
    } else if (alongNear < 1.0f) {
        out.add(closest, solidTriangleOfGridEdge(nearEdge));
    } else if (wanted.nextVertex) {
        addVertex(s + 1, row, column + 1);
    }

    // The edge along x from the corner.
    if (wanted.vertex || wanted.sideEdge || wanted.farVertex) {
        const GridEdge sideEdge{s, row, column, 2};
        const float alongSide = closestPointOnGridEdge(sideEdge, point, closest);
        if (alongSide <= 0.0f) {
            if (wanted.vertex) {
                addVertex(s, row, column);
                wanted.vertex = false;
            }
        } else if (alongSide < 1.0f) {
            if (wanted.sideEdge) {
                out.add(closest, solidTriangleOfGridEdge(sideEdge));
            }
        } else if (wanted.farVertex) {
            addVertex(s + c, row + 1, column);
        }
    }

    // The far edges of the last row and column: only their insides.
    const auto addEdgeInside = [&](const GridEdge& edge) {
        const float along = closestPointOnGridEdge(edge, point, closest);
        if (along > 0.0f && along < 1.0f) {
            out.add(closest, solidTriangleOfGridEdge(edge));
        }
    };
    if (wanted.farEdge) {
        addEdgeInside(GridEdge{s + c, row + 1, column, 0});
    }
    if (wanted.nextSideEdge) {
        addEdgeInside(GridEdge{s + 1, row, column + 1, 2});
    }
    if (wanted.oppositeCorner) {
        addVertex(s + c + 1, row + 1, column + 1);
    }
    if (wanted.diagonal) {
        addEdgeInside(GridEdge{s, row, column, 1});
    }
    return out.count;
}

} // namespace vireo::physicssdk
