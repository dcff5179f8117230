// The heightfield record: creation and its refusals, the setters, the height range and bounds, cells,
// triangles and the adjacency of vertices, edges and triangles.
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"

#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Why a grid size is refused, or null when it is sound.
const char* heightfieldGridSizeFault(uint32_t rows, uint32_t columns) {
    // Every cell needs a next row and a next column, and later code subtracts 2 from these counts
    // without a check of its own.
    if (rows < kHeightfieldFewestLines || columns < kHeightfieldFewestLines) {
        return "fewer than 2 rows or columns";
    }
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass.
    if (uint64_t{rows} * columns > kHeightfieldMostSamples) {
        return "more samples than its edge ids can name";
    }
    return nullptr;
}

// Why a descriptor is refused, or null when it is sound.
const char* heightfieldDescriptorFault(const HeightfieldDescriptor& descriptor) {
    if (const char* fault = heightfieldGridSizeFault(descriptor.rows, descriptor.columns)) {
        return fault;
    }
    // A sample's height takes bytes 0 and 1 and its two material bytes are 2 and 3, so a smaller
    // stride would make neighbouring samples overlap.
    if (descriptor.sampleStride < kHeightfieldSmallestStride) {
        return "a sample stride below 4 bytes";
    }
    // Only finiteness is required. Zero and negative scales pass, and the sample pointer is not
    // examined.
    if (!std::isfinite(descriptor.rowScale) || !std::isfinite(descriptor.columnScale) ||
        !std::isfinite(descriptor.heightScale)) {
        return "a scale that is not finite";
    }
    return nullptr;
}

// 1 / scale when usable (the magnitude above the tiny threshold), else the largest float.
float heightfieldInverseOfMagnitude(float scale) {
    // Keeps the sign, so -2 gives -0.5, while a scale of 0 gives a large finite number instead of
    // infinity.
    return std::fabs(scale) > kHeightfieldTinyScale ? 1.0f / scale : kCoordinateMax;
}

} // namespace

// Places a value in grid units on one axis, clamped to the grid. With 5 lines, 3.25 gives cell 3
// and fraction 0.25, 4 or 9 gives cell 3 and fraction 1, and -2 gives cell 0 and fraction 0. There
// must be at least 2 lines, or the subtraction wraps.
void heightfieldLocateAxis(float value, uint32_t lines, uint32_t& cell, float& fraction) {
    // The negated test sends NaN to cell 0 too, before the cast to an integer could see it.
    if (!(value > 0.0f)) {
        cell = 0;
        fraction = 0.0f;
        return;
    }
    // The far border belongs to the last cell with fraction 1, so a cell always has a line after
    // it.
    if (value >= static_cast<float>(lines - 1)) {
        cell = lines - 2;
        fraction = 1.0f;
        return;
    }
    cell = static_cast<uint32_t>(value);
    if (cell > lines - 2) {
        cell = lines - 2;
    }
    fraction = value - static_cast<float>(cell);
}

// Evaluates the plane of the triangle under the point, from one corner along its two grid-aligned
// sides. For corners h00 0, h01 2, h10 4 and h11 10 at (0.25, 0.5), a split cell gives 8 x 0.25 +
// 2 x 0.5 = 3, and an unsplit one 2 x 0.5 + 4 x 0.25 = 2.
float heightfieldCellHeight(float h00, float h01, float h10, float h11, bool split, float fx, float fz) {
    if (split) {
        return fx < fz ? h00 + (h11 - h01) * fx + (h01 - h00) * fz
                       : h00 + (h11 - h10) * fz + (h10 - h00) * fx;
    }
    // The far triangle does not contain h00, so it is measured back from h11 with the fractions
    // turned round. On the diagonal both formulas give the same height.
    return fx + fz < 1.0f ? h00 + (h01 - h00) * fz + (h10 - h00) * fx
                          : h11 + (h10 - h11) * (1.0f - fz) + (h01 - h11) * (1.0f - fx);
}

// ---- creation and setters ----

LowLevelHeightfield* LowLevelHeightfield::create(const HeightfieldDescriptor& descriptor) {
    // A refused descriptor is logged and answered with null, so the constructor only ever sees
    // checked values from here.
    if (const char* fault = heightfieldDescriptorFault(descriptor)) {
        lowLevelLog(kLowLevelLogRejected,
                    "heightfield descriptor refused: %s (rows %u, columns %u, stride %u)", fault,
                    descriptor.rows, descriptor.columns, descriptor.sampleStride);
        return nullptr;
    }
    return new LowLevelHeightfield(descriptor);
}

// Keeps the descriptor's sample pointer without copying the samples, so that memory must stay
// valid as long as the heightfield reads it.
LowLevelHeightfield::LowLevelHeightfield(const HeightfieldDescriptor& descriptor)
    : m_heightScale(descriptor.heightScale), m_rowScale(descriptor.rowScale),
      m_columnScale(descriptor.columnScale), m_holeMaterial(descriptor.holeMaterial), m_rows(descriptor.rows),
      m_columns(descriptor.columns), m_sampleStride(descriptor.sampleStride),
      m_samples(static_cast<const uint8_t*>(descriptor.samples)), m_thickness(descriptor.thickness),
      m_solidExtent(descriptor.solidExtent), m_flatEdgeTolerance(descriptor.flatEdgeTolerance),
      m_flags(descriptor.flags) {
    recomputeInverses();
}

LowLevelHeightfield::~LowLevelHeightfield() = default;

// Paired with the operator delete below: a block from one must go back through the other.
void* LowLevelHeightfield::operator new(size_t size) {
    return globalNew(size);
}

void LowLevelHeightfield::operator delete(void* block) {
    globalDelete(block);
}

// Must run after every change of a scale, as the queries multiply by these inverses. The height
// scale is treated differently from the other two: it must be positive, so -2 gives the largest
// float here, while a row scale of -2 gives -0.5.
void LowLevelHeightfield::recomputeInverses() {
    m_invRowScale = heightfieldInverseOfMagnitude(m_rowScale);
    m_invColumnScale = heightfieldInverseOfMagnitude(m_columnScale);
    m_invHeightScale = m_heightScale > kHeightfieldTinyScale ? 1.0f / m_heightScale : kCoordinateMax;
}

bool LowLevelHeightfield::setRows(uint32_t rows) {
    // Checked against the columns held now, so when both counts change, the pair in between must
    // also be sound. A refusal leaves the grid as it was.
    if (const char* fault = heightfieldGridSizeFault(rows, m_columns)) {
        lowLevelLog(kLowLevelLogRejected, "heightfield rows %u refused: %s", rows, fault);
        return false;
    }
    m_rows = rows;
    // A different count covers different samples. The bounds flag needs no clearing, since
    // getLocalBounds recomputes when either flag is down.
    m_heightRangeValid = 0;
    return true;
}

bool LowLevelHeightfield::setColumns(uint32_t columns) {
    if (const char* fault = heightfieldGridSizeFault(m_rows, columns)) {
        lowLevelLog(kLowLevelLogRejected, "heightfield columns %u refused: %s", columns, fault);
        return false;
    }
    // Changing the columns also changes which row and column each sample belongs to, because the
    // samples are addressed as one run.
    m_columns = columns;
    m_heightRangeValid = 0;
    return true;
}

// Only the pointer is stored. Heights edited in place are not noticed, and calling this again,
// even with the same pointer, marks the range as out of date.
void LowLevelHeightfield::setSamples(const void* samples) {
    m_samples = static_cast<const uint8_t*>(samples);
    m_heightRangeValid = 0;
}

void LowLevelHeightfield::setThickness(float thickness) {
    m_thickness = thickness;
    // The height range comes from the samples alone, so it stays valid and only the bounds are
    // redone.
    m_boundsValid = 0;
}

void LowLevelHeightfield::setVerticalExtent(float solidExtent) {
    m_solidExtent = solidExtent;
    m_boundsValid = 0;
}

bool LowLevelHeightfield::setHeightScale(float scale) {
    if (!std::isfinite(scale)) {
        lowLevelLog(kLowLevelLogRejected, "heightfield height scale %g refused: not finite", scale);
        return false;
    }
    // Unlike a value that is not finite, one that is not positive is logged and still stored. The
    // same holds for tiny row and column scales in the setters below.
    if (!(scale > kHeightfieldTinyScale)) {
        lowLevelLog(kLowLevelLogExpectation, "heightfield height scale %g is not positive", scale);
    }
    m_heightScale = scale;
    recomputeInverses();
    // The range is held in sample units, so a new scale does not call for another pass over the
    // samples.
    m_boundsValid = 0;
    return true;
}

bool LowLevelHeightfield::setRowScale(float scale) {
    if (!std::isfinite(scale)) {
        lowLevelLog(kLowLevelLogRejected, "heightfield row scale %g refused: not finite", scale);
        return false;
    }
    // Tests the magnitude: a negative row scale is accepted without a message, and
    // computeLocalBounds orders the ends for it.
    if (!(std::fabs(scale) > kHeightfieldTinyScale)) {
        lowLevelLog(kLowLevelLogExpectation, "heightfield row scale %g is too small", scale);
    }
    m_rowScale = scale;
    recomputeInverses();
    m_boundsValid = 0;
    return true;
}

bool LowLevelHeightfield::setColumnScale(float scale) {
    if (!std::isfinite(scale)) {
        lowLevelLog(kLowLevelLogRejected, "heightfield column scale %g refused: not finite", scale);
        return false;
    }
    if (!(std::fabs(scale) > kHeightfieldTinyScale)) {
        lowLevelLog(kLowLevelLogExpectation, "heightfield column scale %g is too small", scale);
    }
    m_columnScale = scale;
    recomputeInverses();
    m_boundsValid = 0;
    return true;
}

void LowLevelHeightfield::setFlags(uint32_t flags) {
    // Unknown bits are reported but kept; the whole value is stored.
    if ((flags & ~kHeightfieldKnownFlags) != 0) {
        lowLevelLog(kLowLevelLogExpectation, "heightfield flags 0x%x hold unknown bits", flags);
    }
    m_flags = flags;
}

void LowLevelHeightfield::setHoleMaterial(uint16_t material) {
    // A triangle's material is masked before it is compared, so a wider value such as 200 equals
    // none of them and makes no triangle a hole.
    if ((material & kHeightfieldMaterialMask) != material) {
        lowLevelLog(kLowLevelLogExpectation, "heightfield hole material %u is wider than 7 bits",
                    static_cast<unsigned>(material));
    }
    m_holeMaterial = material;
}

// ---- height range and bounds ----

void LowLevelHeightfield::computeHeightRange() {
    // Starts with the ends crossed over, so the first sample sets both. Samples under holes are
    // counted as well.
    float low = kCoordinateMax;
    float high = kCoordinateMin;
    const uint32_t count = sampleCount();
    for (uint32_t s = 0; s < count; ++s) {
        const float h = static_cast<float>(height(s));
        low = minFloat(low, h);
        high = maxFloat(high, h);
    }
    m_minHeight = low;
    m_maxHeight = high;
    m_heightRangeValid = 1;
}

void LowLevelHeightfield::computeLocalBounds() {
    if (m_heightRangeValid == 0) {
        computeHeightRange();
    }
    float lowY = m_minHeight * m_heightScale;
    float highY = m_maxHeight * m_heightScale;
    // Thickness acts as a fixed height that the bounds must reach, not as an amount added to them.
    // With heights from 5 to 20, a thickness of -3 lowers the bottom to -3, while 8 changes
    // nothing.
    if (m_thickness < 0.0f && m_thickness < lowY) {
        lowY = m_thickness;
    } else if (m_thickness > 0.0f && m_thickness > highY) {
        highY = m_thickness;
    }
    // The extent is an offset, applied after the thickness: a bottom of -3 with extent -2 ends at
    // -5.
    if (m_solidExtent < 0.0f) {
        lowY += m_solidExtent;
    } else if (m_solidExtent > 0.0f) {
        highY += m_solidExtent;
    }
    float highX = static_cast<float>(m_rows - 1) * m_rowScale;
    float lowX = 0.0f;
    // A negative scale lays the rows out toward negative x, so the ends are swapped: 5 rows with
    // scale -2 span -8 to 0.
    if (!(m_rowScale > 0.0f)) {
        lowX = highX;
        highX = 0.0f;
    }
    float highZ = static_cast<float>(m_columns - 1) * m_columnScale;
    float lowZ = 0.0f;
    if (!(m_columnScale > 0.0f)) {
        lowZ = highZ;
        highZ = 0.0f;
    }
    m_boundsMinimum.set(lowX, lowY, lowZ);
    m_boundsMaximum.set(highX, highY, highZ);
    m_boundsValid = 1;
}

void LowLevelHeightfield::getLocalBounds(Vector3& minimum, Vector3& maximum) {
    // The cached box is computed on first need, so a call after a change writes to the object.
    // Either flag alone forces it: setRows and setSamples clear only the range flag.
    if (m_heightRangeValid == 0 || m_boundsValid == 0) {
        computeLocalBounds();
    }
    minimum = m_boundsMinimum;
    maximum = m_boundsMaximum;
}

// ---- samples ----

const uint8_t* LowLevelHeightfield::sampleBytes(uint32_t sample) const {
    VIREO_ASSERT(sample < sampleCount(), "a sample of the grid");
    // The index is widened before multiplying, as the byte offset can exceed 32 bits even when the
    // sample number does not.
    return m_samples + static_cast<size_t>(sample) * m_sampleStride;
}

int32_t LowLevelHeightfield::height(uint32_t sample) const {
    int16_t h;
    // Copied bytewise because the stride may be any number from 4 up, so a sample may start at an
    // odd address.
    std::memcpy(&h, sampleBytes(sample), sizeof(h));
    return h;
}

bool LowLevelHeightfield::isTessellated(uint32_t cell) const {
    // The split flag shares byte 2 with the material of the cell's first triangle, which is why
    // triangleMaterial masks what it reads.
    return (sampleBytes(cell)[2] & kHeightfieldTessellationBit) != 0;
}

uint32_t LowLevelHeightfield::triangleMaterial(int32_t triangle) const {
    VIREO_ASSERT(triangle >= 0, "a triangle id");
    // A triangle id is twice its cell's sample plus 0 or 1 for the half. Triangle 15 is the second
    // half of cell 7, with its material in byte 3.
    const uint8_t* bytes = sampleBytes(static_cast<uint32_t>(triangle) >> 1);
    return bytes[2 + (triangle & 1)] & kHeightfieldMaterialMask;
}

bool LowLevelHeightfield::isHoleTriangle(int32_t triangle) const {
    return triangleMaterial(triangle) == m_holeMaterial;
}

Vector3 LowLevelHeightfield::vertexPosition(uint32_t vertex) const {
    return positionAt(vertex, vertex / m_columns, vertex % m_columns);
}

// Takes row and column from callers that already know them, which saves the division. They must
// belong to the given sample, as nothing here compares them.
Vector3 LowLevelHeightfield::positionAt(uint32_t sample, uint32_t row, uint32_t column) const {
    return Vector3{static_cast<float>(row) * m_rowScale, static_cast<float>(height(sample)) * m_heightScale,
                   static_cast<float>(column) * m_columnScale};
}

// ---- cells and triangles ----

bool LowLevelHeightfield::isInsideGrid(float x, float z) const {
    // Takes local coordinates. The first line is inside and the last one outside: 4 rows with
    // scale 2 cover x from 0 up to but not including 6. With a negative scale the inverse is
    // negative too, so the test still holds.
    const float u = x * m_invRowScale;
    const float v = z * m_invColumnScale;
    return u >= 0.0f && v >= 0.0f && u < static_cast<float>(m_rows - 1) &&
           v < static_cast<float>(m_columns - 1);
}

// Both values are in grid units, not local ones, and are clamped rather than refused.
HeightfieldCell LowLevelHeightfield::cellAndFraction(float x, float z) const {
    HeightfieldCell cell;
    heightfieldLocateAxis(x, m_rows, cell.row, cell.rowFraction);
    heightfieldLocateAxis(z, m_columns, cell.column, cell.columnFraction);
    return cell;
}

int32_t LowLevelHeightfield::triangleAtSample(float x, float z) const {
    const HeightfieldCell cell = cellAndFraction(x, z);
    // With 5 columns, (1.25, 2.5) is in cell 7. Unsplit, the fractions add up to 0.75, giving
    // triangle 14; split, 0.25 is below 0.5, giving triangle 15.
    const int32_t s = static_cast<int32_t>(cell.row * m_columns + cell.column);
    // A point on the cell's diagonal belongs to the first triangle.
    if (isTessellated(static_cast<uint32_t>(s))) {
        return cell.rowFraction < cell.columnFraction ? 2 * s + 1 : 2 * s;
    }
    return cell.rowFraction + cell.columnFraction > 1.0f ? 2 * s + 1 : 2 * s;
}

int32_t LowLevelHeightfield::triangleAtLocal(float x, float z) const {
    // Has to come first, because the lookup clamps and would hand a point outside the grid a
    // triangle on its border.
    if (!isInsideGrid(x, z)) {
        return -1;
    }
    const int32_t triangle = triangleAtSample(x * m_invRowScale, z * m_invColumnScale);
    return isHoleTriangle(triangle) ? -1 : triangle;
}

// The first vertex is the corner where the two grid-aligned sides meet. With positive scales the
// order is such that (v1 - v0) x (v2 - v0) points to +y for both halves of either kind of cell, so
// a change to one entry can turn a face over.
void LowLevelHeightfield::triangleVertices(int32_t triangle, uint32_t vertices[3]) const {
    VIREO_ASSERT(triangle >= 0, "a triangle id");
    const uint32_t s = static_cast<uint32_t>(triangle) >> 1;
    const uint32_t c = m_columns;
    const bool second = (triangle & 1) != 0;
    if (isTessellated(s)) {
        vertices[0] = second ? s + 1 : s + c;
        vertices[1] = second ? s + c + 1 : s;
        vertices[2] = second ? s : s + c + 1;
    } else {
        vertices[0] = second ? s + c + 1 : s;
        vertices[1] = second ? s + c : s + 1;
        vertices[2] = second ? s + 1 : s + c;
    }
}

// The result is in grid units, is not normalised, and points up even for a heightfield that faces
// down. Heights 10 at s, 14 one row on and 12 one column on give (-4, 1, -2) for the first half of
// an unsplit cell.
Vector3 LowLevelHeightfield::triangleNormalSample(int32_t triangle) const {
    VIREO_ASSERT(triangle >= 0, "a triangle id");
    const uint32_t s = static_cast<uint32_t>(triangle) >> 1;
    const uint32_t c = m_columns;
    const bool second = (triangle & 1) != 0;
    // The height steps per row (+x) and per column (+z) along the triangle's two grid-aligned legs.
    int32_t rowStep;
    int32_t columnStep;
    if (isTessellated(s)) {
        if (!second) { // corner s + columns, legs -x and +z
            rowStep = height(s + c) - height(s);
            columnStep = height(s + c + 1) - height(s + c);
        } else { // corner s + 1, legs +x and -z
            rowStep = height(s + c + 1) - height(s + 1);
            columnStep = height(s + 1) - height(s);
        }
    } else if (!second) { // corner s, legs +x and +z
        rowStep = height(s + c) - height(s);
        columnStep = height(s + 1) - height(s);
    } else { // corner s + columns + 1, legs -x and -z
        rowStep = height(s + c + 1) - height(s + 1);
        columnStep = height(s + c + 1) - height(s + c);
    }
    return Vector3{static_cast<float>(-rowStep), 1.0f, static_cast<float>(-columnStep)};
}

// ---- adjacency ----

LowLevelHeightfield::GridEdge LowLevelHeightfield::gridEdge(uint32_t edge) const {
    // An edge id is three times its sample plus a kind: 0 runs to the next column, 1 is the cell's
    // diagonal, 2 runs to the next row. With 5 columns, edge 23 is kind 2 at sample 7, in row 1,
    // column 2.
    const uint32_t s = edge / 3;
    VIREO_ASSERT(s < sampleCount(), "an edge of the grid");
    return GridEdge{s, s / m_columns, s % m_columns, edge % 3};
}

uint32_t LowLevelHeightfield::edgesOfVertex(uint32_t vertex,
                                            uint32_t edges[kHeightfieldMostVertexEdges]) const {
    VIREO_ASSERT(vertex < sampleCount(), "a vertex of the grid");
    GridEdge found[kHeightfieldMostVertexEdges];
    const uint32_t count = gridEdgesOfVertex(vertex, vertex / m_columns, vertex % m_columns, found);
    for (uint32_t i = 0; i < count; ++i) {
        // The reverse of gridEdge, packing sample and kind back into one id.
        edges[i] = 3 * found[i].sample + found[i].kind;
    }
    return count;
}

// Lists the edges in a ring around the vertex, starting with the one to the previous row and
// turning through the next column, the next row and the previous column. Missing edges are left
// out without changing the order, which solidTriangleOfVertexAt relies on. An inner vertex among
// unsplit cells gets six: four straight edges and two diagonals.
uint32_t LowLevelHeightfield::gridEdgesOfVertex(uint32_t vertex, uint32_t row, uint32_t column,
                                                GridEdge edges[kHeightfieldMostVertexEdges]) const {
    const uint32_t s = vertex;
    const uint32_t c = m_columns;
    const bool up = row > 0;
    const bool down = row < m_rows - 1;
    uint32_t count = 0;
    if (up) {
        edges[count++] = GridEdge{s - c, row - 1, column, 2};
    }
    if (column < c - 1) {
        // A diagonal reaches the vertex only from cells split the right way. Here the vertex is
        // the cell's corner at s + columns, an end of the unsplit diagonal; in the vertex's own
        // cell, further down, it is the start of the split one.
        if (up && !isTessellated(s - c)) {
            edges[count++] = GridEdge{s - c, row - 1, column, 1};
        }
        edges[count++] = GridEdge{s, row, column, 0};
        if (down && isTessellated(s)) {
            edges[count++] = GridEdge{s, row, column, 1};
        }
    }
    if (down) {
        edges[count++] = GridEdge{s, row, column, 2};
    }
    if (column > 0) {
        // In this cell the vertex is the corner at s + 1, where the unsplit diagonal starts.
        if (down && !isTessellated(s - 1)) {
            edges[count++] = GridEdge{s - 1, row, column - 1, 1};
        }
        edges[count++] = GridEdge{s - 1, row, column - 1, 0};
        // In this cell the vertex is the far corner, where the split diagonal ends.
        if (up && isTessellated(s - c - 1)) {
            edges[count++] = GridEdge{s - c - 1, row - 1, column - 1, 1};
        }
    }
    return count;
}

uint32_t LowLevelHeightfield::trianglesOfEdge(uint32_t edge,
                                              int32_t triangles[kHeightfieldMostEdgeTriangles]) const {
    return trianglesOfGridEdge(gridEdge(edge), triangles);
}

// Finds the one or two triangles that have the edge as a side; an edge id that leads off the grid
// gives none.
uint32_t LowLevelHeightfield::trianglesOfGridEdge(const GridEdge& edge,
                                                  int32_t triangles[kHeightfieldMostEdgeTriangles]) const {
    const uint32_t s = edge.sample;
    const uint32_t c = m_columns;
    const uint32_t row = edge.row;
    const uint32_t column = edge.column;
    const int32_t cellTriangle = 2 * static_cast<int32_t>(s);
    uint32_t count = 0;
    switch (edge.kind) {
    case 0:
        if (column < c - 1) {
            if (row > 0) {
                const int32_t above = 2 * static_cast<int32_t>(s - c);
                // Which half borders a line between rows depends on the split: the cell before the
                // line touches it with its first half when split and its second otherwise, and the
                // cell after it the other way round.
                triangles[count++] = isTessellated(s - c) ? above : above + 1;
            }
            if (row < m_rows - 1) {
                triangles[count++] = isTessellated(s) ? cellTriangle + 1 : cellTriangle;
            }
        }
        break;
    case 1:
        if (row < m_rows - 1 && column < c - 1) {
            triangles[count++] = cellTriangle;
            triangles[count++] = cellTriangle + 1;
        }
        break;
    default:
        if (row < m_rows - 1) {
            if (column > 0) {
                // Lines between columns need no look at the split. The previous cell always
                // borders them with its second half, 2 x (s - 1) + 1, and the edge's own cell with
                // its first.
                triangles[count++] = cellTriangle - 1;
            }
            if (column < c - 1) {
                triangles[count++] = cellTriangle;
            }
        }
        break;
    }
    return count;
}

int32_t LowLevelHeightfield::solidTriangleOfEdge(uint32_t edge) const {
    return solidTriangleOfGridEdge(gridEdge(edge));
}

// Takes the first triangle that is not a hole, so when both are solid the one listed first stands
// for the edge. The answer is -1 when there is none.
int32_t LowLevelHeightfield::solidTriangleOfGridEdge(const GridEdge& edge) const {
    int32_t triangles[kHeightfieldMostEdgeTriangles];
    const uint32_t count = trianglesOfGridEdge(edge, triangles);
    for (uint32_t i = 0; i < count; ++i) {
        if (!isHoleTriangle(triangles[i])) {
            return triangles[i];
        }
    }
    return -1;
}

int32_t LowLevelHeightfield::solidTriangleOfVertex(uint32_t vertex) const {
    VIREO_ASSERT(vertex < sampleCount(), "a vertex of the grid");
    return solidTriangleOfVertexAt(vertex, vertex / m_columns, vertex % m_columns);
}

int32_t LowLevelHeightfield::solidTriangleOfVertexAt(uint32_t vertex, uint32_t row, uint32_t column) const {
    GridEdge edges[kHeightfieldMostVertexEdges];
    const uint32_t count = gridEdgesOfVertex(vertex, row, column, edges);
    // Every second edge is enough: each triangle at the vertex lies between two neighbours of the
    // ring, so one of its two edges is always visited. This depends on the order in which
    // gridEdgesOfVertex lists them.
    for (uint32_t i = 0; i < count; i += 2) {
        const int32_t triangle = solidTriangleOfGridEdge(edges[i]);
        if (triangle >= 0) {
            return triangle;
        }
    }
    return -1;
}

// Does not check that the edge exists. For kind 0 in the last column, s + 1 would be the first
// sample of the next row, so the caller must pass an edge of the grid.
void LowLevelHeightfield::edgeEnds(uint32_t edge, uint32_t& first, uint32_t& second) const {
    const uint32_t s = edge / 3;
    const uint32_t c = m_columns;
    switch (edge % 3) {
    case 0:
        first = s;
        second = s + 1;
        break;
    case 1:
        if (isTessellated(s)) {
            first = s;
            second = s + c + 1;
        } else {
            first = s + 1;
            second = s + c;
        }
        break;
    default:
        first = s;
        second = s + c;
        break;
    }
}

void LowLevelHeightfield::edgeSegment(uint32_t edge, Vector3& start, Vector3& direction) const {
    gridEdgeSegment(gridEdge(edge), start, direction);
}

// The direction is not a unit vector: start plus direction is the other end, with the ends in the
// same order as in edgeEnds. closestPointOnGridEdge needs that full length to get a parameter from
// 0 to 1.
void LowLevelHeightfield::gridEdgeSegment(const GridEdge& edge, Vector3& start, Vector3& direction) const {
    VIREO_ASSERT((edge.kind == 2 || edge.column < m_columns - 1) && (edge.kind == 0 || edge.row < m_rows - 1),
                 "an edge that exists: none leaves the last column along z or the last row along x");
    const uint32_t s = edge.sample;
    const uint32_t c = m_columns;
    switch (edge.kind) {
    case 0:
        start = positionAt(s, edge.row, edge.column);
        direction.set(0.0f, static_cast<float>(height(s + 1) - height(s)) * m_heightScale, m_columnScale);
        break;
    case 1:
        // A split cell's diagonal runs from s to s + columns + 1, the other one from s + 1 to s + columns.
        if (isTessellated(s)) {
            start = positionAt(s, edge.row, edge.column);
            direction.set(m_rowScale, static_cast<float>(height(s + c + 1) - height(s)) * m_heightScale,
                          m_columnScale);
        } else {
            start = positionAt(s + 1, edge.row, edge.column + 1);
            direction.set(m_rowScale, static_cast<float>(height(s + c) - height(s + 1)) * m_heightScale,
                          -m_columnScale);
        }
        break;
    default:
        start = positionAt(s, edge.row, edge.column);
        direction.set(m_rowScale, static_cast<float>(height(s + c) - height(s)) * m_heightScale, 0.0f);
        break;
    }
}

// Keeps the edge's full length in local units, so callers that need a unit vector must normalise
// what they derive from it.
Vector3 LowLevelHeightfield::edgeDirection(uint32_t edge) const {
    Vector3 start;
    Vector3 direction;
    edgeSegment(edge, start, direction);
    return direction;
}

float LowLevelHeightfield::closestPointOnEdge(uint32_t edge, const Vector3& point, Vector3& closest) const {
    return closestPointOnGridEdge(gridEdge(edge), point, closest);
}

// The point is clamped to the edge but the returned parameter is not, which tells the caller
// whether the nearest spot is an end or lies between them. For an edge from x = 0 to x = 2 and a
// point at x = 3, it returns 1.5 and sets the closest point to the end at x = 2.
float LowLevelHeightfield::closestPointOnGridEdge(const GridEdge& edge, const Vector3& point,
                                                  Vector3& closest) const {
    Vector3 start;
    Vector3 direction;
    gridEdgeSegment(edge, start, direction);
    Vector3 offset;
    point.subtractInto(offset, start);
    const float t = offset.dot(direction) / direction.lengthSquared();
    if (t < 0.0f) {
        closest = start;
    } else if (t > 1.0f) {
        start.addInto(closest, direction);
    } else {
        closest.set(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z);
    }
    return t;
}

} // namespace vireo::physicssdk
