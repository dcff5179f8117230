/*
 * Does the heavier geometry behind the SDK's math records: checked normalising, inverses, box and
 * plane construction, rigid transforms and quaternion splits. Nothing is kept between calls. Small
 * results feed larger ones: the determinant serves the inverse, which serves the meeting point of
 * three planes, and one helper builds both kinds of perpendicular pair. A zero length or
 * determinant in the checked functions is reported and the calculation goes on, while some others
 * leave a zero vector as it is or fall back to the identity.
 */
#include "physics-sdk/foundation/SdkMath.h"

#include "physics-sdk/foundation/PhysicsErrors.h"

#include <cstdlib>
#include <initializer_list>

namespace vireo::physicssdk {

float atan2Float(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// ---- vectors ----

float Vector3::distanceTo(const Vector3& b) const {
    // The root is taken of a square already rounded to float, so the result is rounded twice.
    return static_cast<float>(std::sqrt(static_cast<double>(squaredDistanceTo(b))));
}

float Vector3::squaredDistanceTo(const Vector3& b) const {
    // Widening before the subtraction keeps the small difference of two large, close coordinates
    // from being rounded to float.
    const double dx = static_cast<double>(x) - b.x;
    const double dy = static_cast<double>(y) - b.y;
    const double dz = static_cast<double>(z) - b.z;
    return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

// The test is on the computed length, so a tiny vector whose squares underflow to 0 is reported
// too. With the fallback length of 1 such a vector comes back unscaled rather than as NaNs.
Vector3 normalizeChecked(const Vector3& v) {
    float length = v.length();
    if (length == 0.0f) {
        reportPhysicsError(kPhysicsErrorAssertion, __FILE__, __LINE__, nullptr, "length != 0");
        length = kNormalizeFallbackLength;
    }
    Vector3 out;
    return v.dividedInto(out, length);
}

// The candidates are (y, -x, 0) and (-z, 0, x), so the choice comes down to y squared against z
// squared. For v = (0, 0, 1) the first is zero and the second, (-1, 0, 0), is taken; taking the
// longer avoids normalising a vanishing product.
Vector3 perpendicularUnit(const Vector3& v) {
    Vector3 withZ;
    Vector3 withY;
    v.crossInto(withZ, Vector3{0.0f, 0.0f, 1.0f});
    v.crossInto(withY, Vector3{0.0f, 1.0f, 0.0f});
    return normalizeChecked(withZ.lengthSquared() > withY.lengthSquared() ? withZ : withY);
}

// The direction must not be zero, since its largest component is the divisor. For (0, -4, 2) the
// axis is 1 and the scale 4, so u = 2 / 4 = 0.5, v = 0 / 4 = 0 and the face is 3.
int cubeMapFace(const Vector3& direction, float& u, float& v) {
    const int a = direction.largestAbsAxis();
    const float scale = std::fabs(direction[a]);
    static const int kFirst[3] = {1, 2, 0};
    static const int kSecond[3] = {2, 0, 1};
    u = direction[kFirst[a]] / scale;
    v = direction[kSecond[a]] / scale;
    return (sdkFloatBits(direction[a]) >> 31) != 0 ? 2 * a + 1 : 2 * a;
}

// ---- quaternions and matrices ----

Matrix3x3& Matrix3x3::fromQuaternion(const Quaternion& q) {
    // q must have unit length: the diagonal takes 1 for the sum of the four squares, so any other
    // length gives a matrix that is no rotation.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return setElements(
        1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y - 2.0f * z * w, 2.0f * x * z + 2.0f * y * w,
        2.0f * x * y + 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z - 2.0f * x * w,
        2.0f * x * z - 2.0f * y * w, 2.0f * y * z + 2.0f * x * w, 1.0f - 2.0f * x * x - 2.0f * y * y);
}

float determinant3x3(const Matrix3x3& a) {
    // The products nearly cancel for an almost singular matrix, so they are formed in double and
    // rounded once at the end.
    double m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = a.m[i];
    return static_cast<float>(m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] -
                              m[2] * m[4] * m[6] - m[1] * m[3] * m[8] - m[0] * m[5] * m[7]);
}

float Matrix3x3::determinant() const {
    return determinant3x3(*this);
}

Matrix3x3 inverse3x3(const Matrix3x3& m) {
    const float det = determinant3x3(m);
    if (det == 0.0f) {
        reportPhysicsError(kPhysicsErrorAssertion, __FILE__, __LINE__, nullptr, "determinant != 0");
    }
    const float r = 1.0f / det;
    Matrix3x3 out;
    // Taking the row and column indices cyclically builds each cofactor's sign in, so no
    // alternating factor is needed. Writing to (j, i) instead of (i, j) transposes the cofactors,
    // as the inverse requires.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float cofactor = m.at((i + 1) % 3, (j + 1) % 3) * m.at((i + 2) % 3, (j + 2) % 3) -
                                   m.at((i + 1) % 3, (j + 2) % 3) * m.at((i + 2) % 3, (j + 1) % 3);
            *out.elementAt(j, i) = r * cofactor;
        }
    }
    return out;
}

// Each plane satisfies normal . p = -d, which makes three rows of a linear system. Planes x = 1, y
// = 2 and z = 3 have d = -1, -2 and -3 and give (1, 2, 3). Parallel normals make the determinant
// 0, which inverse3x3 reports.
Vector3 threePlanesPoint(const Plane& p0, const Plane& p1, const Plane& p2) {
    Matrix3x3 normals;
    normals.setRow(0, p0.normal).setRow(1, p1.normal).setRow(2, p2.normal);
    const Matrix3x3 inverse = inverse3x3(normals);
    Vector3 out;
    return inverse.transformInto(Vector3{-p0.d, -p1.d, -p2.d}, out);
}

// ---- boxes ----

MinMaxBox& MinMaxBox::include(const MinMaxBox& other) {
    minimum.set(minFloat(minimum.x, other.minimum.x), minFloat(minimum.y, other.minimum.y),
                minFloat(minimum.z, other.minimum.z));
    maximum.set(maxFloat(maximum.x, other.maximum.x), maxFloat(maximum.y, other.maximum.y),
                maxFloat(maximum.z, other.maximum.z));
    return *this;
}

// Both corners are tested on their own, so the first point put into an empty box becomes its
// minimum and its maximum. A NaN component fails both comparisons and changes nothing.
MinMaxBox& MinMaxBox::includePoint(const Vector3& point) {
    maximum.maximize(point);
    minimum.minimize(point);
    return *this;
}

// Centre and extents are copied out first, so out may be this box. The box (0, 0, 0) to (2, 4, 6)
// has half sizes 1, 2, 3, so h = 3 and the cube runs from (-2, -1, 0) to (4, 5, 6).
float MinMaxBox::cubeAround(MinMaxBox& out) const {
    Vector3 c;
    Vector3 e;
    centerInto(c);
    extentsInto(e);
    const float h = maxFloat(maxFloat(e.x, e.y), e.z);
    out.setCentreExtents(c, Vector3{h, h, h});
    return h;
}

// Shared faces count as inside, so a box is inside itself.
bool MinMaxBox::isInside(const MinMaxBox& o) const {
    return o.minimum.x <= minimum.x && o.minimum.y <= minimum.y && o.minimum.z <= minimum.z &&
           maximum.x <= o.maximum.x && maximum.y <= o.maximum.y && maximum.z <= o.maximum.z;
}

// out needs room for eight points. The first four go round the minimum z face and the next four
// repeat that order at maximum z, so corner i + 4 lies directly opposite corner i.
bool MinMaxBox::corners(Vector3* out) const {
    if (out == nullptr) {
        return false;
    }
    const Vector3& a = minimum;
    const Vector3& b = maximum;
    out[0].set(a.x, a.y, a.z);
    out[1].set(b.x, a.y, a.z);
    out[2].set(b.x, b.y, a.z);
    out[3].set(a.x, b.y, a.z);
    out[4].set(a.x, a.y, b.z);
    out[5].set(b.x, a.y, b.z);
    out[6].set(b.x, b.y, b.z);
    out[7].set(a.x, b.y, b.z);
    return true;
}

// The new box has its x axis along the direction, which must be unit length. Everything is built
// in locals and stored last, so out may be the box being swept.
OrientedBox& OrientedBox::sweptBounds(OrientedBox& out, const OrientedBox& box, const Vector3& direction,
                                      float distance) {
    Vector3 boxAxes[3];
    for (int i = 0; i < 3; ++i) {
        box.rotation.columnInto(i, boxAxes[i]);
    }
    const float d0 = std::fabs(boxAxes[0].dot(direction));
    const float d1 = std::fabs(boxAxes[1].dot(direction));
    const float d2 = std::fabs(boxAxes[2].dot(direction));
    // Picks the box axis least aligned with the direction. Among three orthonormal axes its dot
    // product is at most about 0.577, so what remains after removing the part along the direction
    // is long enough to normalise reliably.
    int least;
    if (d2 > maxFloat(d0, d1)) {
        least = d1 < d0 ? 1 : 0;
    } else {
        const int s = d0 >= d1 ? 1 : 0;
        const float ds = s == 0 ? d0 : d1;
        least = ds > d2 ? 2 : s;
    }
    Vector3 axes[3];
    axes[0] = direction;
    Vector3 along;
    direction.scaledInto(along, boxAxes[least].dot(direction));
    boxAxes[least].subtractInto(axes[1], along);
    const float length = axes[1].length();
    if (length != 0.0f) {
        axes[1].divideInPlace(length);
    }
    axes[0].crossInto(axes[2], axes[1]);
    Vector3 extents;
    // The half size along a new axis is the sum of the old half sizes, each weighted by the
    // absolute cosine between the two axes.
    for (int k = 0; k < 3; ++k) {
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            sum += std::fabs(boxAxes[i].dot(axes[k])) * box.extents[i];
        }
        *extents.componentAt(k) = sum;
    }
    // Half the distance goes to the extent and half to the centre, so only the leading side moves.
    // With half size 1 and distance 10 the extent is 6 and the centre moves 5, covering -1 to 11.
    extents.x += distance * 0.5f;
    Vector3 shift;
    direction.scaledInto(shift, distance * 0.5f);
    Vector3 centre;
    box.centre.addInto(centre, shift);
    Matrix3x3 rotation;
    // The new axes become the columns of the rotation, the same convention columnInto read them
    // by.
    for (int k = 0; k < 3; ++k) {
        *rotation.elementAt(0, k) = axes[k].x;
        *rotation.elementAt(1, k) = axes[k].y;
        *rotation.elementAt(2, k) = axes[k].z;
    }
    return out.set(centre, extents, rotation);
}

// ---- planes and triangles ----

Plane& Plane::computeFromPoints(Plane& out, const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    Vector3 e1;
    Vector3 e2;
    p1.subtractInto(e1, p0);
    p2.subtractInto(e2, p0);
    Vector3 n;
    e1.crossInto(n, e2);
    // Collinear points leave a zero normal, and then d is 0 too, so distanceTo answers 0 for every
    // finite point. Swapping p1 and p2 turns the normal round.
    if (n.lengthSquared() != kGeometryZero) {
        n.divideInPlace(n.length());
    }
    out.normal = n;
    out.d = -n.dot(p0);
    return out;
}

TriangleVertices& TriangleVertices::inflate(float amount, bool normalise) {
    constexpr float kThird = 1.0f / 3.0f;
    const Vector3 centroid{(a.x + b.x + c.x) * kThird, (a.y + b.y + c.y) * kThird,
                           (a.z + b.z + c.z) * kThird};
    for (Vector3* corner : {&a, &b, &c}) {
        Vector3 away{corner->x - centroid.x, corner->y - centroid.y, corner->z - centroid.z};
        if (normalise) {
            away.normalize();
        }
        corner->set(corner->x + away.x * amount, corner->y + away.y * amount, corner->z + away.z * amount);
    }
    return *this;
}

Vector3& TriangleVertices::unitNormal(Vector3& out) const {
    Vector3 ab;
    Vector3 ac;
    // Both edges are reversed compared with Plane::computeFromPoints, and the two signs cancel, so
    // the normals point the same way.
    a.subtractInto(ab, b);
    a.subtractInto(ac, c);
    Vector3 m;
    ab.crossInto(m, ac);
    if (m.lengthSquared() != kGeometryZero) {
        m.divideInPlace(m.length());
    }
    return out = m;
}

// ---- column transforms ----

ColumnMatrix4x4& ColumnMatrix4x4::setRigidInverse(const ColumnMatrix4x4& s) {
    // Built apart from e, so s may be this matrix.
    float r[16];
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            r[4 * c + row] = s.e[4 * row + c];
        }
    }
    for (int i = 0; i < 3; ++i) {
        // The new translation is minus the transposed rotation times the old one. This inverts
        // only an orthonormal block: a scale of 2 would stay 2 instead of becoming 0.5.
        r[12 + i] = -(s.e[12] * s.e[4 * i] + s.e[13] * s.e[4 * i + 1] + s.e[14] * s.e[4 * i + 2]);
    }
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    std::memcpy(e, r, sizeof(e));
    return *this;
}

namespace {

// Applied to a column vector, the product acts with b first and then a.
ColumnMatrix4x4 sdkMathMultiply(const ColumnMatrix4x4& a, const ColumnMatrix4x4& b) {
    ColumnMatrix4x4 out;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.e[4 * k + row] * b.e[4 * c + k];
            }
            out.e[4 * c + row] = sum;
        }
    }
    return out;
}

ColumnMatrix4x4 sdkMathIdentity() {
    ColumnMatrix4x4 out{};
    out.e[0] = out.e[5] = out.e[10] = out.e[15] = 1.0f;
    return out;
}

} // namespace

void relativeTransforms(ColumnMatrix4x4* outA, ColumnMatrix4x4* outB, const ColumnMatrix4x4* poseA,
                        const ColumnMatrix4x4* poseB) {
    // Both poses are copied before any output is written, so an output may overwrite an input.
    // With A at x = 5 and B at x = 2, unrotated, outA is translated by 3 and outB by -3.
    const ColumnMatrix4x4 a = poseA != nullptr ? *poseA : sdkMathIdentity();
    const ColumnMatrix4x4 b = poseB != nullptr ? *poseB : sdkMathIdentity();
    if (outA != nullptr) {
        ColumnMatrix4x4 inverseB;
        inverseB.setRigidInverse(b);
        *outA = sdkMathMultiply(inverseB, a);
    }
    if (outB != nullptr) {
        ColumnMatrix4x4 inverseA;
        inverseA.setRigidInverse(a);
        *outB = sdkMathMultiply(inverseA, b);
    }
}

// ---- axes and rotations ----

namespace {

// For a unit n the caller's flag keeps a at about 0.5 or more, so the root is never taken of a
// vanishing sum. n = (1, 0, 0) without the flag gives u = (0, 1, 0) and v = (0, 0, 1). u must not
// be n, which is read again after u is written.
void sdkMathPerpendicular(const Vector3& n, Vector3& u, Vector3& v, bool useYz) {
    if (useYz) {
        const float a = n.y * n.y + n.z * n.z;
        const float k = 1.0f / std::sqrt(a);
        u.set(0.0f, -n.z * k, n.y * k);
        v.set(a * k, -n.x * u.z, n.x * u.y);
    } else {
        const float a = n.x * n.x + n.y * n.y;
        const float k = 1.0f / std::sqrt(a);
        u.set(-n.y * k, n.x * k, 0.0f);
        v.set(-n.z * u.y, n.z * u.x, a * k);
    }
}

} // namespace

void buildPerpendicularAxes(const Vector3& n, Vector3& u, Vector3& v) {
    // The formulas of v are n x u written out, so no cross product is taken.
    sdkMathPerpendicular(n, u, v, std::fabs(static_cast<double>(n.z)) > kPerpendicularSplit);
    u.normalize();
    v.normalize();
}

// The float threshold lies just below the double one with no other float between, so the same n
// picks the same plane here as in buildPerpendicularAxes.
void planeSpace(const Vector3& n, Vector3& t1, Vector3& t2) {
    sdkMathPerpendicular(n, t1, t2,
                         std::fabs(static_cast<double>(n.z)) > static_cast<double>(kPlaneSpaceSplit));
    t1.normalize();
    t2.normalize();
}

// words must have room for 48 bytes; the bytewise copy asks no alignment of it.
void initUnitAtSixthWord(void* words) {
    float w[12] = {};
    w[5] = 1.0f;
    std::memcpy(words, w, sizeof(w));
}

// The first nine floats are a 3x3 block in rows, the last three the vector part of a times the
// conjugate of b. When a and b are the same unit quaternion, the block is the transpose of the
// matrix from fromQuaternion and the last three are 0.
void quaternionPairMatrix(float* out, const Quaternion& a, const Quaternion& b) {
    const float f = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    out[0] = 2.0f * a.x * b.x + f;
    out[1] = a.y * b.x + a.x * b.y + a.w * b.z + b.w * a.z;
    out[2] = a.z * b.x + a.x * b.z - a.w * b.y - b.w * a.y;
    out[3] = a.y * b.x + a.x * b.y - a.w * b.z - b.w * a.z;
    out[4] = 2.0f * a.y * b.y + f;
    out[5] = a.z * b.y + a.y * b.z + a.w * b.x + b.w * a.x;
    out[6] = a.y * b.w + a.w * b.y + a.z * b.x + a.x * b.z;
    out[7] = a.z * b.y + a.y * b.z - a.w * b.x - b.w * a.x;
    out[8] = 2.0f * a.z * b.z + f;
    out[9] = a.x * b.w - a.w * b.x + (b.y * a.z - a.y * b.z);
    out[10] = a.y * b.w - a.w * b.y + (a.x * b.z - b.x * a.z);
    out[11] = a.z * b.w - a.w * b.z + (b.x * a.y - a.x * b.y);
}

void quaternionPairFirstRow(float* out, const Quaternion& a, const Quaternion& b) {
    // The whole product goes into a local, so the caller's out needs room for only three floats.
    float all[12];
    quaternionPairMatrix(all, a, b);
    out[0] = all[0];
    out[1] = all[1];
    out[2] = all[2];
}

void splitSwingTwistX(const Quaternion& q, Quaternion& swing, Quaternion& twist) {
    const float s = std::sqrt(q.x * q.x + q.w * q.w);
    // Here q is a half turn about an axis in the y-z plane and its twist is undefined, so the
    // whole rotation goes to the swing.
    if (s == 0.0f) {
        swing = q;
        twist.setIdentity();
        return;
    }
    twist = Quaternion{q.x / s, 0.0f, 0.0f, q.w / s};
    // This is q times the conjugate of the twist, whose x part cancels to 0. It reads q after
    // twist is written, so q must not be the twist output.
    swing = Quaternion{0.0f, (q.w * q.y - q.z * q.x) / s, (q.z * q.w + q.x * q.y) / s, s};
}

Quaternion& shortestArcQuaternion(Quaternion& out, const Vector3& u, const Vector3& v) {
    const float d = u.dot(v);
    // Written as a negated comparison so that a NaN dot product also ends in the identity.
    if (!(d > kArcDegenerateLimit)) {
        return out.setIdentity();
    }
    // For unit u and v, g is twice the cosine of half the angle. Dividing the cross product by g
    // leaves the sine of the half angle: from x to y, d = 0 and g = 1.414, giving z = w = 0.707.
    const float g = std::sqrt(2.0f * (d + 1.0f));
    Vector3 axis;
    u.crossInto(axis, v);
    out.x = axis.x / g;
    out.y = axis.y / g;
    out.z = axis.z / g;
    out.w = g / 2.0f;
    return out;
}

// ---- the pose record ----

PoseRecord& PoseRecord::init() {
    std::memset(static_cast<void*>(this), 0, sizeof(PoseRecord));
    pose.initOptionalIdentity(1);
    word21 = 1;
    return *this;
}

// Clearing the pointers makes a second call harmless, since free accepts null.
void PoseRecord::releaseElements() {
    std::free(elementsBegin);
    elementsBegin = elementsEnd = elementsCapacityEnd = nullptr;
}

} // namespace vireo::physicssdk
