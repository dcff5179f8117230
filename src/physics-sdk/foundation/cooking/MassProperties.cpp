/*
 * Integrates over the solid enclosed by a triangle mesh, and holds the matrix routines that turn
 * an inertia tensor into principal axes and back. computeMeshMassProperties drives a
 * MassPropertiesComputer: accumulateMesh reduces volume integrals to face integrals and those to
 * sums over triangle edges, then store applies the density and shifts the inertia to the centre of
 * mass. The integrals are summed in doubles although the vertices are floats, as large terms of
 * opposite sign cancel between faces. diagonalizeInertia passes a tensor to solveSymmetricEigen,
 * and rotateDiagonalTensor rebuilds a tensor from such a result. No state is kept between calls.
 */
#include "physics-sdk/foundation/cooking/MassProperties.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// ---- polyhedral mass integrals ----

// The working state of one mass computation. Each face is projected on the coordinate plane A-B where its
// area is largest (C is the axis of its normal's largest component); the projection integrals over its
// edges give the face integrals, and those summed with the normals give the volume integrals.
class MassPropertiesComputer {
public:
    MassPropertiesComputer(const SimpleMeshDescriptor& mesh, double density)
        : m_mesh(mesh), m_density(density) {}

    // Runs once on a fresh object: the sums are members that start at zero, and a second call
    // would add to sums already divided.
    void accumulateMesh() {
        for (uint32_t i = 0; i < m_mesh.triangleCount; ++i) {
            Vector3 corners[3];
            readTriangle(i, corners);
            accumulateFace(corners);
        }
        // By the divergence theorem the volume integral of x is half the surface integral of x
        // squared times the normal's x, that of x squared a third of the cubed one, that of xy
        // half of x squared times y. The faces add the undivided parts, so the factors are applied
        // here once.
        for (int axis = 0; axis < 3; ++axis) {
            m_t1[axis] /= 2.0;
            m_t2[axis] /= 3.0;
            m_tp[axis] /= 2.0;
        }
    }
    void store(MassProperties& out) const;

private:
    void readTriangle(uint32_t triangle, Vector3* corners) const;
    void accumulateFace(const Vector3* corners);
    void computeProjectionIntegrals(const double (*corners)[3]);
    void computeFaceIntegrals(const double (*corners)[3], const double* n, double w);

    SimpleMeshDescriptor m_mesh;
    double m_density;
    int m_a = 0, m_b = 1, m_c = 2;
    // Projection integrals.
    double m_p1 = 0, m_pa = 0, m_pb = 0, m_paa = 0, m_pab = 0, m_pbb = 0, m_paaa = 0, m_paab = 0, m_pabb = 0,
           m_pbbb = 0;
    // Face integrals.
    double m_fa = 0, m_fb = 0, m_fc = 0, m_faa = 0, m_fbb = 0, m_fcc = 0, m_faaa = 0, m_fbbb = 0, m_fccc = 0,
           m_faab = 0, m_fbbc = 0, m_fcca = 0;
    // Volume integrals: the volume, the first moments, the second moments and the products xy, yz, zx.
    double m_t0 = 0;
    double m_t1[3] = {0, 0, 0};
    double m_t2[3] = {0, 0, 0};
    double m_tp[3] = {0, 0, 0};
};

void MassPropertiesComputer::readTriangle(uint32_t triangle, Vector3* corners) const {
    const auto* record = static_cast<const unsigned char*>(m_mesh.triangles) +
                         static_cast<size_t>(triangle) * m_mesh.triangleStride;
    uint32_t index[3];
    for (int k = 0; k < 3; ++k) {
        if ((m_mesh.flags & kMeshFlag16BitIndices) != 0) {
            uint16_t value;
            std::memcpy(&value, record + 2 * k, 2);
            index[k] = value;
        } else {
            std::memcpy(&index[k], record + 4 * k, 4);
        }
    }
    // Swapping two corners reverses the winding and so the normal, which gives a mesh wound
    // inwards a positive volume and mass.
    if ((m_mesh.flags & kMeshFlagFlipNormals) != 0) {
        const uint32_t second = index[1];
        index[1] = index[2];
        index[2] = second;
    }
    const auto* vertices = static_cast<const unsigned char*>(m_mesh.vertices);
    for (int k = 0; k < 3; ++k) {
        std::memcpy(&corners[k], vertices + static_cast<size_t>(index[k]) * m_mesh.vertexStride,
                    sizeof(Vector3));
    }
}

void MassPropertiesComputer::accumulateFace(const Vector3* corners) {
    Vector3 e0, e1, normal;
    corners[1].subtractInto(e0, corners[0]);
    corners[2].subtractInto(e1, corners[1]);
    e0.crossInto(normal, e1);
    if (normal.lengthSquared() == 0.0f) {
        // No area, nothing to add; its plane has no normal to divide by.
        return;
    }
    normal.normalize();
    const double n[3] = {normal.x, normal.y, normal.z};
    const double w = -static_cast<double>(normal.dot(corners[0]));
    const double p[3][3] = {{corners[0].x, corners[0].y, corners[0].z},
                            {corners[1].x, corners[1].y, corners[1].z},
                            {corners[2].x, corners[2].y, corners[2].z}};
    const double nx = std::fabs(n[0]);
    const double ny = std::fabs(n[1]);
    const double nz = std::fabs(n[2]);
    // The largest component of a unit normal is at least about 0.577, so dividing by n[m_c] stays
    // bounded. Ties go to the later axis: equal x and y above z give 1, three equal components
    // give 2.
    m_c = (nx > ny && nx > nz) ? 0 : (ny > nz ? 1 : 2);
    // A and B follow C in cyclic order, so a positive n[C] projects the face counter-clockwise; C
    // = 1 gives A = 2 and B = 0.
    m_a = (m_c + 1) % 3;
    m_b = (m_a + 1) % 3;
    computeFaceIntegrals(p, n, w);
    m_t0 += n[0] * (m_a == 0 ? m_fa : (m_b == 0 ? m_fb : m_fc));
    m_t1[m_a] += n[m_a] * m_faa;
    m_t1[m_b] += n[m_b] * m_fbb;
    m_t1[m_c] += n[m_c] * m_fcc;
    m_t2[m_a] += n[m_a] * m_faaa;
    m_t2[m_b] += n[m_b] * m_fbbb;
    m_t2[m_c] += n[m_c] * m_fccc;
    // Slot i of m_tp pairs axis i with the next one: A takes the ab product, B bc and C ca, which
    // land on xy, yz and zx whatever the projection.
    m_tp[m_a] += n[m_a] * m_faab;
    m_tp[m_b] += n[m_b] * m_fbbc;
    m_tp[m_c] += n[m_c] * m_fcca;
}

// Green's theorem replaces integrals over the projected triangle with sums over its three directed
// edges. For the corners (0,0), (1,0), (0,1) the second edge alone adds to m_p1 and m_pa: db, c1
// and ca are 1, so the area is 1/2 and the first moment 1/6. A clockwise projection reverses the
// signs.
void MassPropertiesComputer::computeProjectionIntegrals(const double (*corners)[3]) {
    m_p1 = m_pa = m_pb = m_paa = m_pab = m_pbb = m_paaa = m_paab = m_pabb = m_pbbb = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double a0 = corners[i][m_a];
        const double b0 = corners[i][m_b];
        const double a1 = corners[(i + 1) % 3][m_a];
        const double b1 = corners[(i + 1) % 3][m_b];
        const double da = a1 - a0;
        const double db = b1 - b0;
        const double a02 = a0 * a0, a03 = a02 * a0, a04 = a03 * a0;
        const double b02 = b0 * b0, b03 = b02 * b0, b04 = b03 * b0;
        const double a12 = a1 * a1, a13 = a12 * a1;
        const double b12 = b1 * b1, b13 = b12 * b1;
        const double c1 = a1 + a0;
        const double ca = a1 * c1 + a02, caa = a1 * ca + a03, caaa = a1 * caa + a04;
        const double cb = b1 * (b1 + b0) + b02, cbb = b1 * cb + b03, cbbb = b1 * cbb + b04;
        const double cab = 3 * a12 + 2 * a1 * a0 + a02, kab = a12 + 2 * a1 * a0 + 3 * a02;
        const double caab = a0 * cab + 4 * a13, kaab = a1 * kab + 4 * a03;
        const double cabb = 4 * b13 + 3 * b12 * b0 + 2 * b1 * b02 + b03;
        const double kabb = b13 + 2 * b12 * b0 + 3 * b1 * b02 + 4 * b03;
        m_p1 += db * c1;
        m_pa += db * ca;
        m_paa += db * caa;
        m_paaa += db * caaa;
        m_pb += da * cb;
        m_pbb += da * cbb;
        m_pbbb += da * cbbb;
        m_pab += db * (b1 * cab + b0 * kab);
        m_paab += db * (b1 * caab + b0 * kaab);
        m_pabb += da * (a1 * cabb + a0 * kabb);
    }
    m_p1 /= 2.0;
    m_pa /= 6.0;
    m_paa /= 12.0;
    m_paaa /= 20.0;
    m_pb /= -6.0;
    m_pbb /= -12.0;
    m_pbbb /= -20.0;
    m_pab /= 24.0;
    m_paab /= 60.0;
    m_pabb /= -60.0;
}

void MassPropertiesComputer::computeFaceIntegrals(const double (*corners)[3], const double* n, double w) {
    computeProjectionIntegrals(corners);
    const double na = n[m_a], nb = n[m_b];
    // Dividing by the signed n[C] undoes both the shrinking of the area by projection and its
    // sign: a negative n[C] projects clockwise, and the two signs cancel in m_fa.
    const double k1 = 1.0 / n[m_c], k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
    m_fa = k1 * m_pa;
    m_fb = k1 * m_pb;
    // Here and in the other integrals that contain c, c is replaced by -(na a + nb b + w) / n[C]
    // and the power expanded.
    m_fc = -k2 * (na * m_pa + nb * m_pb + w * m_p1);
    m_faa = k1 * m_paa;
    m_fbb = k1 * m_pbb;
    m_fcc = k3 * (na * na * m_paa + 2 * na * nb * m_pab + nb * nb * m_pbb +
                  w * (2 * (na * m_pa + nb * m_pb) + w * m_p1));
    m_faaa = k1 * m_paaa;
    m_fbbb = k1 * m_pbbb;
    m_fccc =
        -k4 * (na * na * na * m_paaa + 3 * na * na * nb * m_paab + 3 * na * nb * nb * m_pabb +
               nb * nb * nb * m_pbbb + 3 * w * (na * na * m_paa + 2 * na * nb * m_pab + nb * nb * m_pbb) +
               w * w * (3 * (na * m_pa + nb * m_pb) + w * m_p1));
    m_faab = k1 * m_paab;
    m_fbbc = -k2 * (na * m_pabb + nb * m_pbbb + w * m_pbb);
    m_fcca = k3 * (na * na * m_paaa + 2 * na * nb * m_paab + nb * nb * m_pabb +
                   w * (2 * (na * m_paa + nb * m_pab) + w * m_pa));
}

void MassPropertiesComputer::store(MassProperties& out) const {
    const double rho = m_density;
    double r[3] = {0.0, 0.0, 0.0};
    // A mesh without volume, an empty one included, keeps its centre at the origin instead of
    // dividing by zero.
    if (m_t0 != 0.0) {
        for (int axis = 0; axis < 3; ++axis) {
            r[axis] = m_t1[axis] / m_t0;
        }
    }
    out.centreOfMass.set(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
    double* j = out.inertia;
    j[0] = rho * (m_t2[1] + m_t2[2]);
    j[4] = rho * (m_t2[2] + m_t2[0]);
    j[8] = rho * (m_t2[0] + m_t2[1]);
    j[1] = j[3] = -rho * m_tp[0];
    j[5] = j[7] = -rho * m_tp[1];
    j[2] = j[6] = -rho * m_tp[2];
    const double mass = rho * m_t0;
    double* c = out.inertiaAboutCentre;
    // The parallel axis theorem takes off what a point mass at the centre would add. A unit cube
    // of density 1 with a corner at the origin has j[0] = 2/3 and its centre at (0.5, 0.5, 0.5),
    // so c[0] = 2/3 - 1/2 = 1/6 and c[1] = -1/4 + 1/4 = 0.
    c[0] = j[0] - mass * (r[1] * r[1] + r[2] * r[2]);
    c[4] = j[4] - mass * (r[2] * r[2] + r[0] * r[0]);
    c[8] = j[8] - mass * (r[0] * r[0] + r[1] * r[1]);
    c[1] = c[3] = j[1] + mass * r[0] * r[1];
    c[5] = c[7] = j[5] + mass * r[1] * r[2];
    c[2] = c[6] = j[2] + mass * r[2] * r[0];
    out.mass = mass;
}

// ---- Jacobi rotations ----

double jacobiUpperSquares(uint32_t n, const double* a) {
    double sum = 0.0;
    for (uint32_t p = 0; p + 1 < n; ++p) {
        for (uint32_t q = p + 1; q < n; ++q) {
            sum += a[p * n + q] * a[p * n + q];
        }
    }
    return sum;
}

void jacobiTurn(double& x, double& y, double c, double s) {
    const double oldX = x;
    const double oldY = y;
    x = c * oldX - s * oldY;
    y = s * oldX + c * oldY;
}

// Rotates a[p][q] to zero, keeping only the upper triangle, and turns rows p and q of v alike.
void jacobiRotate(uint32_t n, double* a, double* v, uint32_t p, uint32_t q) {
    const double w = a[p * n + q];
    // t is the smaller root of t squared + 2 theta t - 1 = 0, so the turn is at most 45 degrees.
    // For the matrix with rows (2, 1) and (1, 2) theta is 0, t is 1 and the diagonal becomes 1 and
    // 3. w must not be zero, which the caller's kJacobiSkip test ensures.
    const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * w);
    const double root = std::sqrt(theta * theta + 1.0);
    const double t = theta >= 0.0 ? 1.0 / (theta + root) : 1.0 / (theta - root);
    a[p * n + p] -= t * w;
    a[q * n + q] += t * w;
    a[p * n + q] = 0.0;
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    const double s = t * c;
    // The three loops visit the elements sharing a row or column with p or q, split at p and q so
    // that each access stays above the diagonal.
    for (uint32_t k = 0; k < p; ++k) {
        jacobiTurn(a[k * n + p], a[k * n + q], c, s);
    }
    for (uint32_t k = p + 1; k < q; ++k) {
        jacobiTurn(a[p * n + k], a[k * n + q], c, s);
    }
    for (uint32_t k = q + 1; k < n; ++k) {
        jacobiTurn(a[p * n + k], a[q * n + k], c, s);
    }
    for (uint32_t k = 0; k < n; ++k) {
        jacobiTurn(v[p * n + k], v[q * n + k], c, s);
    }
}

} // namespace

bool computeMeshMassProperties(const SimpleMeshDescriptor& mesh, float density, MassProperties& out) {
    if (getInstalledPhysicsAllocator() == nullptr) {
        return false;
    }
    MassPropertiesComputer computer(mesh, density);
    computer.accumulateMesh();
    computer.store(out);
    return true;
}

bool solveSymmetricEigen(uint32_t n, double* a, double* v) {
    double diagonal = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        diagonal += a[i * n + i] * a[i * n + i];
        for (uint32_t k = 0; k < n; ++k) {
            v[i * n + k] = i == k ? 1.0 : 0.0;
        }
    }
    // Fixed from the input before the first rotation, so convergence is judged relative to the
    // matrix's own scale.
    const double threshold = kJacobiTolerance * (kJacobiDiagonalWeight * diagonal + jacobiUpperSquares(n, a));
    for (uint32_t sweep = 0; sweep < kJacobiMaxSweeps; ++sweep) {
        const double offDiagonal = jacobiUpperSquares(n, a);
        // A matrix with nothing off the diagonal is diagonal already, the zero matrix included (whose
        // threshold is 0).
        if (offDiagonal < threshold || offDiagonal == 0.0) {
            return true;
        }
        for (uint32_t p = 0; p + 1 < n; ++p) {
            for (uint32_t q = p + 1; q < n; ++q) {
                if (!(std::fabs(a[p * n + q]) < kJacobiSkip)) {
                    jacobiRotate(n, a, v, p, q);
                }
            }
        }
    }
    return false;
}

bool diagonalizeInertia(const Matrix3x3& tensor, Vector3& eigenvalues, Matrix3x3& rotation) {
    double a[9];
    double v[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a[3 * i + j] = tensor.at(j, i);
        }
    }
    if (!solveSymmetricEigen(3, a, v)) {
        eigenvalues.set(1.0f, 1.0f, 1.0f);
        return false;
    }
    eigenvalues.set(static_cast<float>(a[0]), static_cast<float>(a[4]), static_cast<float>(a[8]));
    // The solver leaves the axes in the rows of v, the rotation wants them in columns. v starts as
    // the identity and is changed by plane rotations, so no mirroring arises; the eigenvalues come
    // unsorted.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            *rotation.elementAt(i, j) = static_cast<float>(v[3 * j + i]);
        }
    }
    return true;
}

void rotateDiagonalTensor(const Vector3& diagonal, const Matrix3x3& rotation, Matrix3x3& out) {
    float value[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += rotation.at(i, k) * diagonal[k] * rotation.at(j, k);
            }
            value[i][j] = sum;
        }
    }
    out.setElements(value[0][0], value[0][1], value[0][2], value[0][1], value[1][1], value[1][2], value[0][2],
                    value[1][2], value[2][2]);
}

void rotationBetweenVectors(const Vector3& from, const Vector3& to, Matrix3x3& out) {
    const float e = from.dot(to);
    // In this branch e is at least -0.99, so h stays near 100 or below. Turning x into y gives e =
    // 0, v = (0, 0, 1), h = 1 and the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    if (!(std::fabs(e) > kRotationParallelCosine)) {
        Vector3 v;
        from.crossInto(v, to);
        const float h = 1.0f / (1.0f + e);
        out.setElements(e + h * v.x * v.x, h * v.x * v.y - v.z, h * v.x * v.z + v.y, //
                        h * v.x * v.y + v.z, e + h * v.y * v.y, h * v.y * v.z - v.x, //
                        h * v.x * v.z - v.y, h * v.y * v.z + v.x, e + h * v.z * v.z);
        return;
    }
    // Nearly parallel or opposite: reflect through the coordinate axis along which from is shortest.
    const float ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
    // The shortest component of a unit vector is at most about 0.577, which keeps the axis away
    // from both vectors, so neither u nor v vanishes. For from = (1, 0, 0) it is the z axis.
    Vector3 axis{0.0f, 0.0f, 0.0f};
    if (ax < ay) {
        *axis.componentAt(ax < az ? 0 : 2) = 1.0f;
    } else {
        *axis.componentAt(ay < az ? 1 : 2) = 1.0f;
    }
    Vector3 u, v;
    axis.subtractInto(u, from);
    axis.subtractInto(v, to);
    // The matrix is a product of two reflections: the one along u takes from to the axis, the one
    // along v takes the axis to the target. Two mirrors together make a proper rotation.
    const float c1 = 2.0f / u.dot(u);
    const float c2 = 2.0f / v.dot(v);
    const float c3 = c1 * c2 * u.dot(v);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float identity = i == j ? 1.0f : 0.0f;
            *out.elementAt(i, j) = identity - c1 * u[i] * u[j] - c2 * v[i] * v[j] + c3 * v[i] * u[j];
        }
    }
}

} // namespace vireo::physicssdk
