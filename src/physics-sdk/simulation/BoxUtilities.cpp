/*
 * Supplies geometry helpers for oriented boxes, plus a general 4x4 inverse and switches for the
 * floating-point control state. Two box conventions live side by side: a column box keeps its
 * world axes in the columns of its rotation, a row box in the rows, and reading one as the other
 * applies the inverse rotation. The corner and plane functions extract the axes for their
 * convention and then share one builder, so both kinds come out in the same order. Output arrays
 * belong to the caller and must hold eight corners or six planes.
 */
#include "physics-sdk/simulation/BoxUtilities.h"

#include "host/FloatControl.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <cmath>

namespace vireo::physicssdk::simulation {

namespace {

// Signs of the corners along the three axes, in the corner order.
constexpr float kBoxCornerSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// Edges 0 to 3 go round the -z face, 4 to 7 round the +z face, and 8 to 11 join the two. The
// numbering agrees with the edge ids that boxFaceEdges returns.
constexpr uint32_t kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                       {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Two triangles per face, wound so that (b - a) x (c - a) points out of the
// box: -z, +z, -y, +y, -x, +x.
constexpr uint32_t kBoxTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                           {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};

// Row i belongs to triangle i above, two rows per face, so reordering one table means reordering
// the other. The face order differs from that of BoxShape: triangles 2 and 3 lie on +z, which is
// face 2 there.
constexpr float kBoxTriangleNormals[12][3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, 1}, {0, 0, 1},
                                              {0, -1, 0}, {0, -1, 0}, {0, 1, 0}, {0, 1, 0},
                                              {-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}};

// Below this magnitude a 4x4 determinant counts as zero: the matrix is not
// inverted.
constexpr float kInverseDeterminantEpsilon = 1e-12f;

Vector3 boxColumnAxis(const OrientedBox& box, int k) {
    Vector3 axis;
    return box.rotation.columnInto(k, axis);
}

Vector3 boxRowAxis(const OrientedBox& box, int k) {
    return Vector3{box.rotation.at(k, 0), box.rotation.at(k, 1), box.rotation.at(k, 2)};
}

// The corners of a box whose axes are given.
void boxCornersFromAxes(const OrientedBox& box, const Vector3 (&axes)[3], Vector3* out) {
    // Each corner is the centre plus or minus every axis times its half extent. Corner 1 has signs
    // (+, -, -), so a box at the origin with half extents (1, 2, 3) and world axes puts it at (1,
    // -2, -3).
    for (int i = 0; i < 8; ++i) {
        Vector3 p = box.centre;
        for (int k = 0; k < 3; ++k) {
            const float s = kBoxCornerSigns[i][k] * box.extents[k];
            p.set(p.x + s * axes[k].x, p.y + s * axes[k].y, p.z + s * axes[k].z);
        }
        out[i] = p;
    }
}

// The six planes of a box whose axes are given, in the order +axis0, -axis0,
// +axis1, ...
void boxPlanesFromAxes(const OrientedBox& box, const Vector3 (&axes)[3], Plane* out) {
    // Normals point outwards, so a point inside gives a negative value on each plane when the half
    // extents are positive. With centre x = 5 and half extent 1 along the x axis, the pair is x -
    // 6 and -x + 4, both -1 at the centre.
    for (int k = 0; k < 3; ++k) {
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            const Vector3 normal{sign * axes[k].x, sign * axes[k].y, sign * axes[k].z};
            const float e = box.extents[k];
            const Vector3 onFace{box.centre.x + e * normal.x, box.centre.y + e * normal.y,
                                 box.centre.z + e * normal.z};
            out[2 * k + side].set(normal, -normal.dot(onFace));
        }
    }
}

// Collects the three rows and columns that remain and expands their determinant along the first of
// them. Both indices must be 0 to 3; any other value would skip nothing and write a fourth entry
// past the end of a three-entry array.
float boxMinor3x3(const float* m, int row, int column) {
    int rows[3];
    int columns[3];
    for (int i = 0, r = 0, c = 0; i < 4; ++i) {
        if (i != row) {
            rows[r++] = i;
        }
        if (i != column) {
            columns[c++] = i;
        }
    }
    auto at = [&](int r, int c) { return m[4 * rows[r] + columns[c]]; };
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

void boxControlFloat(uint32_t value, uint32_t mask) {
    controlFloatingPoint(value, mask);
}

} // namespace

// Measures the offset from the centre along each column axis. The bounds are strict, so a point on
// a face is outside and a box with a zero half extent contains nothing; the negated test also
// rejects NaN.
bool isPointInBox(const OrientedBox& box, const Vector3& point) {
    Vector3 offset;
    point.subtractInto(offset, box.centre);
    for (int k = 0; k < 3; ++k) {
        const float c = offset.dot(boxColumnAxis(box, k));
        if (!(c > -box.extents[k] && c < box.extents[k])) {
            return false;
        }
    }
    return true;
}

bool computeBoxCorners(const OrientedBox& box, Vector3* out) {
    if (out == nullptr) {
        return false;
    }
    const Vector3 axes[3] = {boxColumnAxis(box, 0), boxColumnAxis(box, 1), boxColumnAxis(box, 2)};
    boxCornersFromAxes(box, axes, out);
    return true;
}

// The extents play no part: each direction is the corner's sign triple over the square root of 3,
// rotated to the world. It is the even blend of the three adjacent face normals, and it points
// from the centre to the corner only for a cube.
bool computeBoxCornerDirections(const OrientedBox& box, Vector3* out) {
    if (out == nullptr) {
        return false;
    }
    const float unit = 1.0f / std::sqrt(3.0f);
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{kBoxCornerSigns[i][0] * unit, kBoxCornerSigns[i][1] * unit,
                            kBoxCornerSigns[i][2] * unit};
        box.rotation.transformInto(local, out[i]);
    }
    return true;
}

const uint32_t (*getBoxEdgeTable())[2] {
    return kBoxEdges;
}

// The extents are copied unchanged, so the pose must be rigid; a scale in its rotation would shift
// the centre without resizing the box.
OrientedBox transformOrientedBox(const Matrix3x4& pose, const OrientedBox& box) {
    OrientedBox out;
    pose.transformPointInto(box.centre, out.centre);
    pose.rotation.multiplyIntoOutSecond(out.rotation, box.rotation);
    out.extents = box.extents;
    return out;
}

// The capsule lies along the longest axis, x winning ties over y and z, and y over z. Its radius
// is the mean of the other two half extents, not the reach to a corner. Half extents (5, 2, 1)
// give radius 1.5 and ends 3.5 from the centre, so the tips land at 5, on the end faces. A cube
// gives two equal ends, a sphere.
void computeCapsuleAroundBox(const OrientedBox& box, CapsuleVolume& out) {
    const Vector3& e = box.extents;
    int u = 0;
    if (e.z > (e.x > e.y ? e.x : e.y)) {
        u = 2;
    } else if (e.y > e.x) {
        u = 1;
    }
    out.radius = (e.x + e.y + e.z - e[u]) * 0.5f;
    const Vector3 axis = boxColumnAxis(box, u);
    const float half = e[u] - out.radius;
    out.ends[0].set(box.centre.x + axis.x * half, box.centre.y + axis.y * half, box.centre.z + axis.z * half);
    out.ends[1].set(box.centre.x - axis.x * half, box.centre.y - axis.y * half, box.centre.z - axis.z * half);
}

void invertRigidTransform(Matrix3x4& out, const Matrix3x4& in) {
    // Read the input first: out may be in.
    const Matrix3x3 rotation = in.rotation;
    const Vector3 translation = in.translation;
    // The transpose is the inverse only for an orthonormal rotation, so scale or shear is not
    // undone here.
    rotation.transposeInto(out.rotation);
    // -(R^T t): each row of the transposed rotation (a column of the input)
    // dotted with the translation.
    out.rotation.transformInto(translation, out.translation);
    out.translation.negateInPlace();
}

// Takes the centre of a into the frame of b and adds, for each axis of b, how far a reaches along
// it.
bool isBoxInsideBox(const OrientedBox& a, const OrientedBox& b) {
    Matrix3x4 poseB;
    poseB.rotation = b.rotation;
    poseB.translation = b.centre;
    Matrix3x4 intoB;
    invertRigidTransform(intoB, poseB);
    Vector3 centre;
    intoB.rotation.transformInto(a.centre, centre);
    centre.addInPlace(intoB.translation);
    for (int k = 0; k < 3; ++k) {
        float reach = 0.0f;
        for (int j = 0; j < 3; ++j) {
            // Element (k, j) of B^T A.
            float r = 0.0f;
            for (int i = 0; i < 3; ++i) {
                r += b.rotation.at(i, k) * a.rotation.at(i, j);
            }
            // The term r is the dot of axis k of b with axis j of a. A cube of half extent 1
            // turned 45 degrees about z reaches 1.414 along x: in a box of half extent 1.5 it fits
            // at an offset of 0.05 (1.464) but not at 0.1 (1.514).
            reach += std::fabs(r) * a.extents[j];
        }
        // Equality passes, so a box touching the faces from within, or compared with itself up to
        // rounding, counts as inside.
        if (std::fabs(centre[k]) + reach > b.extents[k]) {
            return false;
        }
    }
    return true;
}

bool computeBoxCornersRowBox(const OrientedBox& box, Vector3* out) {
    if (out == nullptr) {
        return false;
    }
    const Vector3 axes[3] = {boxRowAxis(box, 0), boxRowAxis(box, 1), boxRowAxis(box, 2)};
    boxCornersFromAxes(box, axes, out);
    return true;
}

const uint32_t (*getBoxTriangleTable())[3] {
    return kBoxTriangles;
}

// An index above 11 is reported and leaves out untouched, so a caller cannot rely on its contents
// afterwards.
void getBoxTriangleNormal(const OrientedBox& box, uint32_t index, Vector3& out) {
    if (index > 11) {
        reportInvalidOperation("getBoxTriangleNormal: a box has triangles 0 to 11", __FILE__, __LINE__);
        return;
    }
    // Box space to world for a row box: the sum of the local components times the
    // rows.
    const Vector3 local{kBoxTriangleNormals[index][0], kBoxTriangleNormals[index][1],
                        kBoxTriangleNormals[index][2]};
    box.rotation.transposeTransformInto(local, out);
}

void computeBoxPlanes(const OrientedBox& box, Plane* out) {
    const Vector3 axes[3] = {boxRowAxis(box, 0), boxRowAxis(box, 1), boxRowAxis(box, 2)};
    boxPlanesFromAxes(box, axes, out);
}

// The bounds need not be centred on the pose's origin: x from 1 to 5 gives a local centre of 3,
// which is then rotated and translated, and a half extent of 2. Inverted bounds would give
// negative extents.
OrientedBox columnBoxOfLocalBounds(const MinMaxBox& bounds, const Matrix3x4& pose) {
    OrientedBox box;
    Vector3 localCentre;
    bounds.centerInto(localCentre);
    pose.rotation.transformInto(localCentre, box.centre);
    box.centre.addInPlace(pose.translation);
    box.extents.set((bounds.maximum.x - bounds.minimum.x) * 0.5f,
                    (bounds.maximum.y - bounds.minimum.y) * 0.5f,
                    (bounds.maximum.z - bounds.minimum.z) * 0.5f);
    box.rotation = pose.rotation;
    return box;
}

void computeColumnBoxPlanes(const OrientedBox& box, Plane* out) {
    const Vector3 axes[3] = {boxColumnAxis(box, 0), boxColumnAxis(box, 1), boxColumnAxis(box, 2)};
    boxPlanesFromAxes(box, axes, out);
}

// Signs alternate like a chessboard, plus where row + column is even. Minor (0, 1) is negated,
// minor (1, 1) is not.
float cofactor4x4(const float* m, int row, int column) {
    const float minor = boxMinor3x3(m, row, column);
    return ((row + column) & 1) != 0 ? -minor : minor;
}

// Divides the transposed cofactor matrix by the determinant, which is expanded along the first
// row.
void invert4x4InPlace(float* m) {
    float determinant = 0.0f;
    for (int j = 0; j < 4; ++j) {
        determinant += m[j] * cofactor4x4(m, 0, j);
    }
    // A near-zero or NaN determinant leaves m as it was, and no value is returned to say so. The
    // limit is absolute, so small scales reach it: scaling three axes by 1e-5 gives 1e-15 and is
    // not inverted.
    if (!(std::fabs(determinant) >= kInverseDeterminantEpsilon)) {
        return;
    }
    // The result is built apart because each cofactor still reads the original elements; writing
    // into m at once would corrupt the later ones. The swapped indices (c, r) do the transposing.
    float inverse[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            inverse[4 * r + c] = cofactor4x4(m, c, r) / determinant;
        }
    }
    for (int i = 0; i < 16; ++i) {
        m[i] = inverse[i];
    }
}

// Each switch from here on passes its value with the mask of its own field. None returns the
// previous setting, so a caller that changes precision or rounding for a while has to set the
// wanted state again itself.
void setFloatPrecision24() {
    boxControlFloat(kFloatPrecision24, kFloatPrecisionMask);
}

void setFloatPrecision53() {
    boxControlFloat(kFloatPrecision53, kFloatPrecisionMask);
}

void setFloatPrecision64() {
    boxControlFloat(kFloatPrecision64, kFloatPrecisionMask);
}

void setRoundingTowardZero() {
    boxControlFloat(kFloatRoundTowardZero, kFloatRoundingMask);
}

void setRoundingUp() {
    boxControlFloat(kFloatRoundUp, kFloatRoundingMask);
}

void setRoundingDown() {
    boxControlFloat(kFloatRoundDown, kFloatRoundingMask);
}

void setRoundingNearest() {
    boxControlFloat(kFloatRoundNearest, kFloatRoundingMask);
}

// True passes all the exception bits as set and false passes them as clear, so the exceptions
// cannot be chosen one by one here.
void setFloatExceptionsMasked(bool masked) {
    boxControlFloat(masked ? kFloatExceptionMask : 0u, kFloatExceptionMask);
}

} // namespace vireo::physicssdk::simulation
