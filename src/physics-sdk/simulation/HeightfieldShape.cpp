// The heightfield shape: its parameters and their checks, the low-level record over its grid, the point
// queries, the feature access and the bounds. The grid walks (raycast, box enumeration, feature search,
// overlaps, drawing) are in HeightfieldQueries.cpp.

#include "physics-sdk/simulation/HeightfieldShape.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/heightfield/HeightfieldSurface.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/PairInteraction.h"

#include <cmath>
#include <utility>

namespace vireo::physicssdk {

namespace {

// The low-level record's flag bits the shape sets: no features on the grid's border (the data's flag), and
// smoothed contact normals (the shape's flag).
constexpr uint32_t kHeightfieldDataNoBoundaryEdges = 0x1;

void heightfieldReportParameter(const char* what) {
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr, "heightfield shape: %s",
                       what);
}

Vector3 heightfieldScaled(const Vector3& v, float x, float y, float z) {
    return Vector3{v.x * x, v.y * y, v.z * z};
}

} // namespace

// ---- construction ----

HeightfieldShape::HeightfieldShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                                   uint32_t index)
    : SimulationShape(record, scene, owner, index), heightScale(record.heightScale),
      rowScale(record.rowScale), columnScale(record.columnScale),
      materialIndexHighBits(record.materialIndexHighBits), holeMaterial(record.holeMaterial),
      solidMaterial(record.holeMaterial), heightfieldFlags(record.heightfieldFlags) {
    // The inverses derive from the scales set in the initializer list. The setters repeat this
    // call after changing a scale, and the point queries rely on it.
    recomputeInverses();
    // Built without the change notice: a shape the scene refuses must not be left in its bounds queue.
    heightField = record.heightField;
    // Both calls read heightField, so they have to follow its assignment. Without a grid or
    // samples m_lowLevel stays null and isValid answers false.
    recomputeSolidMaterial();
    rebuildLowLevel();
}

// The shape owns its low-level record and frees it here; the grid data is only referred to and is
// left alone.
HeightfieldShape::~HeightfieldShape() {
    releaseLowLevel();
}

// The raycast, box enumeration, overlaps, drawing and sweeps ask this first and then use
// heightField and m_lowLevel without further null checks.
bool HeightfieldShape::isValid() const {
    // The grid's three values come from stored data: a non-finite one would reach the bounds and every
    // solid-side test, so such a grid makes no usable shape.
    return heightField != nullptr && m_lowLevel != nullptr && std::isfinite(heightField->getValueA()) &&
           std::isfinite(heightField->getValueB()) && std::isfinite(heightField->getValueC()) &&
           std::isfinite(heightScale) && std::isfinite(rowScale) && std::isfinite(columnScale);
}

bool HeightfieldShape::fillLowLevelGeometry(LowLevelShapeDescriptor& out) const {
    if (m_lowLevel == nullptr) {
        return false;
    }
    // Hands out the address of the record, not a copy, so the record must stay where it is while a
    // low-level shape uses it; setHeightField keeps to this.
    out.kind = kShapeKindHeightfield;
    out.heightfield = m_lowLevel;
    return true;
}

void HeightfieldShape::releaseLowLevel() {
    // Deleting null does nothing and the pointer is reset, so calling this twice is harmless.
    delete m_lowLevel;
    m_lowLevel = nullptr;
}

// Doesn't free an existing record: a caller that may have one must call releaseLowLevel first, or
// it would leak.
void HeightfieldShape::rebuildLowLevel() {
    if (heightField == nullptr) {
        return;
    }
    HeightfieldDescriptor descriptor;
    descriptor.rows = heightField->getRowCount();
    descriptor.columns = heightField->getColumnCount();
    descriptor.sampleStride = heightField->getSampleStride();
    descriptor.samples = heightField->getSamples();
    descriptor.rowScale = rowScale;
    descriptor.columnScale = columnScale;
    descriptor.heightScale = heightScale;
    descriptor.thickness = heightField->getValueA();
    descriptor.solidExtent = heightField->getValueB();
    descriptor.flatEdgeTolerance = heightField->getValueC();
    // Two sources are joined into one set of low-level bits: the border flag comes from the grid
    // data, the smoothing flag from the shape.
    descriptor.flags =
        ((heightField->getFlags() & kHeightfieldDataNoBoundaryEdges) != 0 ? kHeightfieldNoBorderFeatures
                                                                          : 0u) |
        ((heightfieldFlags & kHeightfieldShapeSmoothNormals) != 0 ? kHeightfieldSmoothNormals : 0u);
    descriptor.holeMaterial = holeMaterial;
    // A grid without samples gets no record, which leaves the shape invalid.
    if (descriptor.samples == nullptr) {
        return;
    }
    m_lowLevel = LowLevelHeightfield::create(descriptor);
}

// ---- parameters ----

void HeightfieldShape::recomputeInverses() {
    // A negative scale is allowed for rows and columns and mirrors the grid: -2 gives an inverse
    // of -0.5. A scale too close to 0 gets the fixed constant instead of a division that could
    // overflow.
    inverseRowScale =
        std::fabs(rowScale) > kHeightfieldShapeTinyScale ? 1.0f / rowScale : kHeightfieldNoInverse;
    inverseColumnScale =
        std::fabs(columnScale) > kHeightfieldShapeTinyScale ? 1.0f / columnScale : kHeightfieldNoInverse;
    // No fabs here: the height scale must be positive, so a negative one takes the constant as
    // well.
    inverseHeightScale =
        heightScale > kHeightfieldShapeTinyScale ? 1.0f / heightScale : kHeightfieldNoInverse;
}

void HeightfieldShape::recomputeSolidMaterial() {
    // holeMaterial doubles as the answer for "no single solid material" and stays in place unless
    // the grid names two materials of which one is the hole.
    solidMaterial = holeMaterial;
    if (heightField == nullptr) {
        return;
    }
    const uint16_t m0 = heightField->getSingleMaterial0();
    const uint16_t m1 = heightField->getSingleMaterial1();
    if (m0 == kHeightFieldNoMaterial || m1 == kHeightFieldNoMaterial) {
        return;
    }
    // The solid material is the one that isn't the hole: materials 3 and 127 with hole material
    // 127 give 3.
    if (m1 == holeMaterial) {
        solidMaterial = m0;
    } else if (m0 == holeMaterial) {
        solidMaterial = m1;
    }
}

uint32_t HeightfieldShape::sharedGeometryChanges() const {
    // Read from the grid data, so shapes that share a grid see the same count.
    return heightField != nullptr ? heightField->getSampleChangeCount() : 0u;
}

void HeightfieldShape::setHeightScale(float scale) {
    // A change below the tiny limit is dropped without a notice. A NaN compares false here and
    // goes on to the check below.
    if (std::fabs(heightScale - scale) < kHeightfieldShapeTinyScale) {
        return;
    }
    heightScale = scale;
    recomputeInverses();
    // The check reports but doesn't refuse: the value is already stored. The negated comparison
    // also catches NaN, for which isValid then answers false.
    if (!(scale > kHeightfieldShapeTinyScale)) {
        heightfieldReportParameter("the height scale must be above 0");
    }
    notifyGeometryChanged();
    if (m_lowLevel != nullptr) {
        m_lowLevel->setHeightScale(scale);
    }
}

void HeightfieldShape::setRowScale(float scale) {
    if (std::fabs(rowScale - scale) < kHeightfieldShapeTinyScale) {
        return;
    }
    rowScale = scale;
    recomputeInverses();
    // The sign is free, as a negative row scale mirrors the grid, and isFlipped takes it into
    // account; just a magnitude near 0 or a NaN is reported.
    if (!(std::fabs(scale) > kHeightfieldShapeTinyScale)) {
        heightfieldReportParameter("the row scale must not be 0");
    }
    notifyGeometryChanged();
    if (m_lowLevel != nullptr) {
        m_lowLevel->setRowScale(scale);
    }
}

void HeightfieldShape::setColumnScale(float scale) {
    if (std::fabs(columnScale - scale) < kHeightfieldShapeTinyScale) {
        return;
    }
    columnScale = scale;
    recomputeInverses();
    // Same rule as for the rows: negative is valid, near 0 is reported.
    if (!(std::fabs(scale) > kHeightfieldShapeTinyScale)) {
        heightfieldReportParameter("the column scale must not be 0");
    }
    notifyGeometryChanged();
    if (m_lowLevel != nullptr) {
        m_lowLevel->setColumnScale(scale);
    }
}

void HeightfieldShape::setMaterialIndexHighBits(uint16_t bits) {
    materialIndexHighBits = bits;
    // The raycast ORs these bits onto a triangle's own material, so the two ranges must not
    // overlap: 0x80 with material 0x05 gives 0x85, and both parts can still be told apart.
    if ((bits & kHeightfieldTriangleMaterialBits) != 0) {
        heightfieldReportParameter("the material high bits must leave the low seven bits clear");
    }
}

void HeightfieldShape::setHoleMaterial(uint16_t material) {
    holeMaterial = material;
    if (material > kHeightfieldTriangleMaterialBits) {
        heightfieldReportParameter("the hole material must be at most 0x7F");
    }
    // Changing the hole material changes which triangles are solid. The derived material, the
    // contact pairs and the low-level record each depend on it and are brought up to date here.
    recomputeSolidMaterial();
    markPairs(kRefreshMaterial, nullptr, isContactPair);
    if (m_lowLevel != nullptr) {
        m_lowLevel->setHoleMaterial(material);
    }
}

void HeightfieldShape::setHeightfieldFlags(uint32_t flags) {
    if (flags == heightfieldFlags) {
        return;
    }
    heightfieldFlags = flags;
    if (flags > kHeightfieldShapeSmoothNormals) {
        heightfieldReportParameter("the flags must be 0 or 1");
    }
    if (m_lowLevel != nullptr) {
        // Just the smoothing bit is exchanged. The other bits, such as the border flag taken from
        // the grid data, have to survive.
        const uint32_t kept = m_lowLevel->flags() & ~kHeightfieldSmoothNormals;
        m_lowLevel->setFlags(
            kept | ((flags & kHeightfieldShapeSmoothNormals) != 0 ? kHeightfieldSmoothNormals : 0u));
    }
}

void HeightfieldShape::setHeightField(const HeightFieldData* data) {
    heightField = data;
    recomputeSolidMaterial();
    // The low-level geometry record keeps the heightfield by address, so a shape that has one updates the
    // heightfield in place; a new grid of another sample layout is refused then.
    if (m_lowLevel != nullptr && lowLevelObjectA != 0) {
        if (data == nullptr || data->getSamples() == nullptr ||
            data->getSampleStride() != m_lowLevel->sampleStride()) {
            heightfieldReportParameter("a shape in a scene keeps the sample layout of its grid");
            return;
        }
        // Shrink first so that the intermediate grid never names more samples than either one has.
        if (data->getRowCount() < m_lowLevel->rows()) {
            m_lowLevel->setRows(data->getRowCount());
            m_lowLevel->setColumns(data->getColumnCount());
        } else {
            m_lowLevel->setColumns(data->getColumnCount());
            m_lowLevel->setRows(data->getRowCount());
        }
        m_lowLevel->setSamples(data->getSamples());
        notifyGeometryChanged();
        // Returns with the record still at its old address, which the low-level geometry keeps.
        return;
    }
    // No low-level object refers to the record here, so it can be replaced by a new one. With null
    // data the shape is left without a record.
    releaseLowLevel();
    rebuildLowLevel();
    notifyGeometryChanged();
}

// ---- the grid ----

uint32_t HeightfieldShape::rows() const {
    // Gives 0 without a record. As the type is unsigned, rows() - 1 would then wrap to a huge
    // value, so code that subtracts must check the record first.
    return m_lowLevel != nullptr ? m_lowLevel->rows() : 0;
}

uint32_t HeightfieldShape::columns() const {
    return m_lowLevel != nullptr ? m_lowLevel->columns() : 0;
}

int32_t HeightfieldShape::sampleHeight(uint32_t vertex) const {
    // Needs a record, as do the other accessors below that pass straight through to it.
    return m_lowLevel->height(vertex);
}

bool HeightfieldShape::isTessellated(uint32_t cell) const {
    return m_lowLevel->isTessellated(cell);
}

uint32_t HeightfieldShape::triangleMaterial(uint32_t triangle) const {
    // Comes from the grid data, so this needs heightField, whereas the heights come through the
    // low-level record.
    return heightField->triangleMaterial(triangle);
}

bool HeightfieldShape::isHoleTriangle(uint32_t triangle) const {
    return triangleMaterial(triangle) == holeMaterial;
}

bool HeightfieldShape::isValidTriangle(uint32_t triangle) const {
    if (m_lowLevel == nullptr) {
        return false;
    }
    // Triangle numbers run over all vertices, including the last row and column, which start no
    // cell. With 4 columns, triangle 7 belongs to cell 3 in column 3 and is invalid.
    const uint32_t cell = triangle / 2;
    const uint32_t c = columns();
    return cell / c < rows() - 1 && cell % c < c - 1;
}

bool HeightfieldShape::isValidEdge(uint32_t edge) const {
    if (m_lowLevel == nullptr) {
        return false;
    }
    // Vertex v owns three edge numbers: 3v runs to v + 1, 3v + 1 is the cell's diagonal and 3v + 2
    // runs to v + c. getEdge and getTriangle use the same numbering.
    const uint32_t v = edge / 3;
    const uint32_t c = columns();
    const uint32_t r = rows();
    if (v >= r * c) {
        return false;
    }
    const uint32_t row = v / c;
    const uint32_t column = v % c;
    // Which border lacks the edge depends on its kind. With 3 rows and 4 columns, vertex 3 ends
    // row 0: edge 9 would leave the grid, while edge 11 down to vertex 7 exists.
    switch (edge % 3) {
    case 0:
        return row <= r - 1 && column < c - 1;
    case 1:
        return row < r - 1 && column < c - 1;
    default:
        return row < r - 1 && column <= c - 1;
    }
}

float HeightfieldShape::verticalExtent() const {
    return heightField != nullptr ? heightField->getValueA() : 0.0f;
}

float HeightfieldShape::thickness() const {
    return heightField != nullptr ? heightField->getValueB() : 0.0f;
}

bool HeightfieldShape::facesDown() const {
    // Either value above 0 puts the solid above the surface, so its outward side points down and
    // the normals have to be negated.
    return verticalExtent() > 0.0f || thickness() > 0.0f;
}

bool HeightfieldShape::isFlipped() const {
    // Each mirroring reverses the triangles' winding and two cancel out, so the parity decides:
    // negative row and column scales together leave the winding as it was.
    const int count = (columnScale < 0.0f ? 1 : 0) + (rowScale < 0.0f ? 1 : 0) + (facesDown() ? 1 : 0);
    return (count & 1) != 0;
}

// ---- point queries ----

bool HeightfieldShape::isInside(float x, float z) const {
    if (m_lowLevel == nullptr) {
        return false;
    }
    const float sx = x * inverseRowScale;
    const float sz = z * inverseColumnScale;
    // The far border is left out because no cell begins there: with 65 rows, sx = 0 is inside and
    // sx = 64 is not. A NaN fails the comparisons and is outside.
    return sx >= 0.0f && sz >= 0.0f && sx < static_cast<float>(rows() - 1) &&
           sz < static_cast<float>(columns() - 1);
}

float HeightfieldShape::heightAtSample(float sx, float sz) const {
    // Takes sample coordinates and makes no inside check, so a caller such as getHeightAt has to
    // do that. The result is in shape units.
    return heightfieldHeightAt(*m_lowLevel, sx, sz) * heightScale;
}

float HeightfieldShape::getHeightAt(float x, float z) const {
    // 0 is also a possible surface height, so a caller that must tell the cases apart asks
    // isInside. Over a hole the interpolated height is returned.
    if (!isInside(x, z)) {
        return 0.0f;
    }
    return heightAtSample(x * inverseRowScale, z * inverseColumnScale);
}

int32_t HeightfieldShape::getTriangleIndexAt(float x, float z) const {
    if (!isInside(x, z)) {
        return -1;
    }
    const int32_t triangle = m_lowLevel->triangleAtSample(x * inverseRowScale, z * inverseColumnScale);
    // -1 covers both a point outside the grid and one over a hole; getMaterialAt and the raycast
    // treat the two alike.
    return isHoleTriangle(static_cast<uint32_t>(triangle)) ? -1 : triangle;
}

uint16_t HeightfieldShape::getMaterialAt(float x, float z) const {
    const int32_t triangle = getTriangleIndexAt(x, z);
    if (triangle < 0) {
        return kHeightfieldNoMaterialHere;
    }
    // The triangle's own material, without materialIndexHighBits, which the raycast adds for its
    // hits.
    return static_cast<uint16_t>(triangleMaterial(static_cast<uint32_t>(triangle)));
}

Vector3 HeightfieldShape::normalFromSample(const Vector3& sampleNormal) const {
    // A normal scales by the inverse factors to stay perpendicular. With row scale 2 and height
    // scale 0.5, a rise of one sample per row has the normal (-1, 1, 0), which becomes (-0.5, 2,
    // 0); against the slope (2, 0.5, 0) the dot product is 0. The length is not kept, so callers
    // normalize.
    Vector3 local = heightfieldScaled(sampleNormal, inverseRowScale, inverseHeightScale, inverseColumnScale);
    if (facesDown()) {
        local.negateInPlace();
    }
    return local;
}

Vector3 HeightfieldShape::faceNormalSample(uint32_t triangle) const {
    return m_lowLevel->triangleNormalSample(static_cast<int32_t>(triangle));
}

Vector3 HeightfieldShape::faceNormalLocal(uint32_t triangle) const {
    return normalFromSample(faceNormalSample(triangle));
}

Vector3 HeightfieldShape::getNormalAt(float x, float z) const {
    if (!isInside(x, z)) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    const HeightfieldCell cell = m_lowLevel->cellAndFraction(x * inverseRowScale, z * inverseColumnScale);
    const uint32_t v = cell.row * columns() + cell.column;
    // On the diagonal the normal is the second triangle's in a split cell, the first one's otherwise.
    const bool second = isTessellated(v) ? cell.rowFraction <= cell.columnFraction
                                         : cell.rowFraction + cell.columnFraction > 1.0f;
    // In an unsplit cell, row fraction 0.75 and column fraction 0.5 add up to 1.25, past the
    // diagonal, so triangle 2v + 1 is taken. Over a hole the normal is still returned.
    return faceNormalLocal(2 * v + (second ? 1u : 0u));
}

Vector3 HeightfieldShape::getSmoothNormalAt(float x, float z) const {
    if (!isInside(x, z)) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    const float sx = x * inverseRowScale;
    const float sz = z * inverseColumnScale;
    const int32_t triangle = m_lowLevel->triangleAtSample(sx, sz);
    uint32_t corners[3];
    m_lowLevel->triangleVertices(triangle, corners);
    // The point's barycentric weights in the triangle's plan (row, column).
    const uint32_t c = columns();
    float pr[3];
    float pc[3];
    for (int i = 0; i < 3; ++i) {
        // A vertex number is row * c + column, so dividing by c gives the row and the remainder
        // the column.
        pr[i] = static_cast<float>(corners[i] / c);
        pc[i] = static_cast<float>(corners[i] % c);
    }
    // Twice the signed plan area. The corners are three of the four corners of a unit cell, so
    // this is 1 or -1 and the divisions can't fail.
    const float det = (pr[1] - pr[0]) * (pc[2] - pc[0]) - (pr[2] - pr[0]) * (pc[1] - pc[0]);
    const float w1 = ((sx - pr[0]) * (pc[2] - pc[0]) - (pr[2] - pr[0]) * (sz - pc[0])) / det;
    const float w2 = ((pr[1] - pr[0]) * (sz - pc[0]) - (sx - pr[0]) * (pc[1] - pc[0])) / det;
    // Taken as the remainder, so the weights add up to 1. For corners (0,0), (0,1) and (1,0), the
    // point sx = 0.25, sz = 0.5 gets w1 = 0.5, w2 = 0.25 and w0 = 0.25.
    const float w0 = 1.0f - w1 - w2;
    const Vector3 n0 = getVertexNormal(corners[0]);
    const Vector3 n1 = getVertexNormal(corners[1]);
    const Vector3 n2 = getVertexNormal(corners[2]);
    Vector3 out{w0 * n0.x + w1 * n1.x + w2 * n2.x, w0 * n0.y + w1 * n1.y + w2 * n2.y,
                w0 * n0.z + w1 * n1.z + w2 * n2.z};
    // The vertex normals carry no sign for a solid above the surface, so the blend gets it here.
    // The result is not of unit length.
    if (facesDown()) {
        out.negateInPlace();
    }
    return out;
}

// ---- features ----

bool HeightfieldShape::isEdgeConvex(uint32_t edge) const {
    return m_lowLevel->isConvexEdge(edge);
}

bool HeightfieldShape::isEdgeActive(uint32_t edge) const {
    return m_lowLevel->isEdgeActive(edge);
}

bool HeightfieldShape::isVertexActive(uint32_t vertex) const {
    return m_lowLevel->isVertexActive(vertex);
}

bool HeightfieldShape::isEdgeOnBoundary(uint32_t edge) const {
    int32_t triangles[kHeightfieldMostEdgeTriangles];
    const uint32_t count = m_lowLevel->trianglesOfEdge(edge, triangles);
    // An edge with one triangle lies on the grid's border and counts when that triangle is solid.
    // Between two triangles it counts when exactly one is a hole, so an edge inside a hole is no
    // boundary.
    if (count == 1) {
        return !isHoleTriangle(static_cast<uint32_t>(triangles[0]));
    }
    if (count == 2) {
        return isHoleTriangle(static_cast<uint32_t>(triangles[0])) !=
               isHoleTriangle(static_cast<uint32_t>(triangles[1]));
    }
    return false;
}

int32_t HeightfieldShape::solidTriangleOfEdge(uint32_t edge) const {
    return m_lowLevel->solidTriangleOfEdge(edge);
}

int32_t HeightfieldShape::solidTriangleOfVertex(uint32_t vertex) const {
    return m_lowLevel->solidTriangleOfVertex(vertex);
}

Vector3 HeightfieldShape::getVertexNormal(uint32_t vertex) const {
    uint32_t edges[kHeightfieldMostVertexEdges];
    const uint32_t edgeCount = m_lowLevel->edgesOfVertex(vertex, edges);
    Vector3 sum{0.0f, 0.0f, 0.0f};
    uint32_t added = 0;
    for (uint32_t i = 0; i < edgeCount; ++i) {
        int32_t triangles[kHeightfieldMostEdgeTriangles];
        const uint32_t count = m_lowLevel->trianglesOfEdge(edges[i], triangles);
        for (uint32_t k = 0; k < count; ++k) {
            // Holes add nothing, so the normal next to a hole comes from the solid triangles
            // alone.
            if (isHoleTriangle(static_cast<uint32_t>(triangles[k]))) {
                continue;
            }
            Vector3 n = faceNormalSample(static_cast<uint32_t>(triangles[k]));
            // Normalized before adding, so a steep triangle with a long normal doesn't outweigh a
            // flat one. A triangle reached through two edges is added twice, and added counts it
            // twice too.
            sum.addInPlace(n.normalize());
            ++added;
        }
    }
    // With no solid triangle around the vertex the zero vector is returned, which also avoids
    // dividing by 0.
    if (added == 0) {
        return sum;
    }
    sum.scaleInPlace(1.0f / static_cast<float>(added));
    // The averaging is done in sample space and the scales are applied once at the end, as in
    // normalFromSample. The result has no unit length.
    return heightfieldScaled(sum, inverseRowScale, inverseHeightScale, inverseColumnScale);
}

Vector3 HeightfieldShape::vertexPosition(uint32_t vertex) const {
    const uint32_t c = columns();
    // Rows run along x and columns along z: with 4 columns, vertex 6 is row 1, column 2.
    return Vector3{static_cast<float>(vertex / c) * rowScale,
                   static_cast<float>(sampleHeight(vertex)) * heightScale,
                   static_cast<float>(vertex % c) * columnScale};
}

void HeightfieldShape::getEdge(uint32_t edge, Vector3& start, Vector3& vector) const {
    const uint32_t v = edge / 3;
    const uint32_t c = columns();
    uint32_t first = v;
    uint32_t second = v + 1;
    switch (edge % 3) {
    case 0:
        break;
    case 1:
        // The diagonal's ends depend on the cell. With 4 columns, edge 16 belongs to cell 5: it
        // runs from 5 to 10 when tessellated and from 6 to 9 otherwise.
        if (isTessellated(v)) {
            second = v + c + 1;
        } else {
            first = v + 1;
            second = v + c;
        }
        break;
    default:
        second = v + c;
        break;
    }
    start = vertexPosition(first);
    vertexPosition(second).subtractInto(vector, start);
}

float HeightfieldShape::closestPointOnEdge(uint32_t edge, const Vector3& point, Vector3& closest) const {
    Vector3 start;
    Vector3 vector;
    getEdge(edge, start, vector);
    Vector3 offset;
    point.subtractInto(offset, start);
    // Needs an edge of non-zero length. Its ends differ in row or column, so non-zero scales
    // ensure that.
    const float t = offset.dot(vector) / vector.lengthSquared();
    const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    vector.scaledInto(closest, clamped).addInPlace(start);
    // The point is clamped to the edge but the fraction is returned as it came: -0.3 tells the
    // caller that the nearest point is the start and that the projection falls before it.
    return t;
}

bool HeightfieldShape::getTriangle(uint32_t triangle, Vector3 vertices[3], Vector3* edgeNormals,
                                   uint32_t* edgeFlags, bool worldSpace, bool useRotation) {
    // Cleared ahead of the index check, so a refused index leaves no stale flags behind.
    if (edgeFlags != nullptr) {
        *edgeFlags = 0;
    }
    // The return value is false for a bad index and for a hole, but the vertices are written just
    // in the second case.
    if (!isValidTriangle(triangle)) {
        heightfieldReportParameter("getTriangle: the triangle index names no triangle");
        return false;
    }
    const uint32_t v = triangle / 2;
    const uint32_t c = columns();
    const bool second = (triangle & 1u) != 0;
    uint32_t corners[3];
    m_lowLevel->triangleVertices(static_cast<int32_t>(triangle), corners);
    uint32_t edges[3];
    // The sides come from the numbering by owning vertex, so two of them belong to neighbours of
    // v. With 4 columns and v = 5, 3 * (v + c) = 27 is the edge from 9 to 10 and 3 * v + 5 = 20
    // the one from 6 to 10.
    if (isTessellated(v)) {
        if (!second) {
            edges[0] = 3 * v + 2, edges[1] = 3 * v + 1, edges[2] = 3 * (v + c);
        } else {
            edges[0] = 3 * v + 5, edges[1] = 3 * v + 1, edges[2] = 3 * v;
        }
    } else if (!second) {
        edges[0] = 3 * v, edges[1] = 3 * v + 1, edges[2] = 3 * v + 2;
    } else {
        edges[0] = 3 * (v + c), edges[1] = 3 * v + 1, edges[2] = 3 * v + 5;
    }
    // An odd number of mirrorings turns the triangle round, and exchanging two corners restores
    // its winding.
    const bool flipped = isFlipped();
    if (flipped) {
        std::swap(corners[1], corners[2]);
        std::swap(edges[1], edges[2]);
    }
    const Matrix3x4& pose = *getGlobalPose();
    const auto placePoint = [&](const Vector3& local) {
        Vector3 out = local;
        if (useRotation) {
            pose.rotation.transformInto(local, out);
        }
        // The two switches are independent: translation without rotation gives corners relative to
        // the world's axes moved to the shape's position.
        if (worldSpace) {
            out.addInPlace(pose.translation);
        }
        return out;
    };
    // Directions take the rotation but never the translation, which would bend a normal.
    const auto placeVector = [&](const Vector3& local) {
        Vector3 out = local;
        if (useRotation) {
            pose.rotation.transformInto(local, out);
        }
        return out;
    };
    for (int i = 0; i < 3; ++i) {
        vertices[i] = placePoint(vertexPosition(corners[i]));
    }
    // Callers that want just the corners, such as the sweeps and the drawing, skip the neighbour
    // searches below.
    if (edgeNormals == nullptr && edgeFlags == nullptr) {
        return !isHoleTriangle(triangle);
    }
    Vector3 n = placeVector(faceNormalLocal(triangle));
    n.normalize();
    uint32_t flags = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        // The face normal is the fallback; it stays for a boundary edge and for an edge without a
        // second triangle.
        Vector3 edgeNormal = n;
        if (isEdgeConvex(edges[i])) {
            flags |= kHeightfieldEdgeConvex0 << i;
        }
        if (isEdgeOnBoundary(edges[i])) {
            flags |= kHeightfieldEdgeBoundary0 << i;
        } else {
            int32_t beside[kHeightfieldMostEdgeTriangles];
            if (m_lowLevel->trianglesOfEdge(edges[i], beside) == 2) {
                // The list holds this triangle and its neighbour in an order that isn't assumed
                // here, so the one that differs is taken. Both normals are of unit length before
                // they are added, which gives them equal weight.
                const int32_t other = beside[0] == static_cast<int32_t>(triangle) ? beside[1] : beside[0];
                Vector3 otherNormal = placeVector(faceNormalLocal(static_cast<uint32_t>(other)));
                otherNormal.normalize();
                edgeNormal.addInPlace(otherNormal)
                    .scaleInPlace(flipped ? kHeightfieldFlippedEdgeNormalFactor
                                          : kHeightfieldEdgeNormalFactor);
            }
        }
        if (edgeNormals != nullptr) {
            edgeNormals[i] = edgeNormal;
        }
    }
    if (edgeFlags != nullptr) {
        *edgeFlags = flags;
    }
    return !isHoleTriangle(triangle);
}

// ---- bounds ----

void HeightfieldShape::computeLocalBounds(MinMaxBox& out) const {
    if (heightField == nullptr || m_lowLevel == nullptr) {
        out.set(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The grid's own lowest and highest heights, in sample units. Heights -10 to 40 with a scale
    // of 0.5 give -5 to 20.
    float lowY = heightField->getMinHeight() * heightScale;
    float highY = heightField->getMaxHeight() * heightScale;
    if (lowY > highY) {
        std::swap(lowY, highY);
    }
    const float extent = verticalExtent();
    // The solid reaches from the surface to the extent, so the box must too, but an extent that
    // lies within the heights changes nothing.
    if (extent < 0.0f && extent < lowY) {
        lowY = extent;
    } else if (extent > 0.0f && extent > highY) {
        highY = extent;
    }
    const float depth = thickness();
    // The thickness adds to whatever side the solid is on: a low end of -30 with a thickness of -2
    // becomes -32.
    if (depth < 0.0f) {
        lowY += depth;
    } else if (depth > 0.0f) {
        highY += depth;
    }
    float x0 = 0.0f;
    // 65 rows span 64 cells, hence the - 1. A negative scale puts this end below 0, and the swap
    // below keeps the minimum under the maximum.
    float x1 = static_cast<float>(rows() - 1) * rowScale;
    float z0 = 0.0f;
    float z1 = static_cast<float>(columns() - 1) * columnScale;
    if (x0 > x1) {
        std::swap(x0, x1);
    }
    if (z0 > z1) {
        std::swap(z0, z1);
    }
    out.set(x0, lowY, z0, x1, highY, z1);
}

void HeightfieldShape::computeLocalSphere(BoundingSphere& out) const {
    MinMaxBox box;
    computeLocalBounds(box);
    box.centerInto(out.centre);
    Vector3 extents;
    box.extentsInto(extents);
    // The length of the extents reaches the corners of the box, so the sphere encloses the solid
    // as the box bounds it.
    out.radius = extents.length();
}

void HeightfieldShape::computeWorldSphere(BoundingSphere& out) {
    BoundingSphere local;
    computeLocalSphere(local);
    // The pose has no scale, so moving the centre is enough and the local radius holds in the
    // world.
    getGlobalPose()->transformPointInto(local.centre, out.centre);
    out.radius = local.radius;
}

} // namespace vireo::physicssdk
