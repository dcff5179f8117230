// Mass properties and inertia frames. The unit cube of twelve outward triangles has mass 1, its centre in
// the middle and inertia 1/6 about it (and mass -1 wound inwards); boxes a x b x c, moved and turned, match
// the closed forms (m/12)(b^2 + c^2) and companions about the centre and the parallel-axis values about
// the origin within 1e-6; 16-bit and 32-bit indices (above 255) and wide strides give the same bits; a
// triangle of no area changes nothing; no allocator, no answer. Jacobi on random symmetric matrices gives
// eigenpairs; diagonalizeInertia returns a diagonal tensor unchanged, the eigenvalues of a turned one with
// the turn's columns as axes, a zero tensor as it is, and (1, 1, 1) for a tensor that never converges.
// Diagonal tensors turn into R diag R^T, and rotationBetweenVectors turns from onto to, equal, opposite and
// close pairs included.
#include "physics-sdk/foundation/cooking/MassProperties.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

struct MassMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;

    SimpleMeshDescriptor descriptor() const {
        return SimpleMeshDescriptor{uint32_t(vertices.size()),
                                    uint32_t(indices.size() / 3),
                                    12,
                                    12,
                                    vertices.data(),
                                    indices.data(),
                                    0};
    }
};

// A 3 x 3 matrix in double precision, row-major.
struct MassMatrix {
    double m[3][3];
};

MassMatrix massAxisAngle(Vector3 axis, double angle) {
    const double length =
        std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    const double x = axis.x / length, y = axis.y / length, z = axis.z / length;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return MassMatrix{{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                       {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                       {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

Matrix3x3 massToFloat(const MassMatrix& r) {
    Matrix3x3 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            *out.elementAt(i, j) = float(r.m[i][j]);
        }
    }
    return out;
}

// R diag(d) R^T.
MassMatrix massTurnedDiagonal(const MassMatrix& r, const double d[3]) {
    MassMatrix out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                out.m[i][j] += r.m[i][k] * d[k] * r.m[j][k];
            }
        }
    }
    return out;
}

// The box of the given size, turned by r about its centre, as 12 triangles wound outwards: each face's
// corners go counter-clockwise seen from outside, which the builder checks for itself.
MassMesh massBox(const double size[3], const double centre[3], const MassMatrix& r) {
    MassMesh mesh;
    for (int i = 0; i < 8; ++i) {
        const double local[3] = {((i & 1) ? 0.5 : -0.5) * size[0], ((i & 2) ? 0.5 : -0.5) * size[1],
                                 ((i & 4) ? 0.5 : -0.5) * size[2]};
        double world[3];
        for (int k = 0; k < 3; ++k) {
            world[k] = centre[k] + r.m[k][0] * local[0] + r.m[k][1] * local[1] + r.m[k][2] * local[2];
        }
        mesh.vertices.push_back(Vector3{float(world[0]), float(world[1]), float(world[2])});
    }
    // Corner bit k set means +half on axis k. Each face: four corners in order, its axis and its side.
    const uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    const int faceAxis[6] = {0, 0, 1, 1, 2, 2};
    const double faceSide[6] = {-1, 1, -1, 1, -1, 1};
    for (int f = 0; f < 6; ++f) {
        const uint32_t* q = faces[f];
        // Check the winding in the box's own frame: (p1 - p0) x (p2 - p1) along the outward normal.
        double p[3][3];
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                p[c][k] = (q[c] >> k) & 1;
            }
        }
        const double e0[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double e1[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
        const double n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                             e0[0] * e1[1] - e0[1] * e1[0]};
        EXPECT_GT(n[faceAxis[f]] * faceSide[f], 0.0) << "face " << f;
        for (uint32_t index : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
            mesh.indices.push_back(index);
        }
    }
    return mesh;
}

MassMatrix massIdentity() {
    return MassMatrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

void massExpectSameBits(const MassProperties& a, const MassProperties& b) {
    EXPECT_EQ(std::memcmp(&a.centreOfMass, &b.centreOfMass, sizeof(Vector3)), 0);
    EXPECT_EQ(a.mass, b.mass);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a.inertia[i], b.inertia[i]) << i;
        EXPECT_EQ(a.inertiaAboutCentre[i], b.inertiaAboutCentre[i]) << i;
    }
}

} // namespace

class MassPropertiesTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override {
        if (m_services != nullptr) {
            m_services->release();
        }
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(MassPropertiesTest, TheUnitCubeHasUnitMassAndASixthOfInertiaAboutItsCentre) {
    const double size[3] = {1, 1, 1};
    const double centre[3] = {0.5, 0.5, 0.5};
    MassMesh cube = massBox(size, centre, massIdentity());
    MassProperties got{};
    ASSERT_TRUE(computeMeshMassProperties(cube.descriptor(), 1.0f, got));
    EXPECT_NEAR(got.mass, 1.0, 1e-12);
    EXPECT_NEAR(got.centreOfMass.x, 0.5f, 1e-7f);
    EXPECT_NEAR(got.centreOfMass.y, 0.5f, 1e-7f);
    EXPECT_NEAR(got.centreOfMass.z, 0.5f, 1e-7f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(got.inertiaAboutCentre[3 * i + j], i == j ? 1.0 / 6.0 : 0.0, 1e-12) << i << j;
            // About the corner: the integral of y^2 + z^2 is 2/3, that of xy 1/4.
            EXPECT_NEAR(got.inertia[3 * i + j], i == j ? 2.0 / 3.0 : -0.25, 1e-12) << i << j;
        }
    }
    SimpleMeshDescriptor inward = cube.descriptor();
    inward.flags = kMeshFlagFlipNormals;
    ASSERT_TRUE(computeMeshMassProperties(inward, 1.0f, got));
    EXPECT_NEAR(got.mass, -1.0, 1e-12);
}

TEST_F(MassPropertiesTest, BoxesMatchTheClosedFormsAboutTheirCentreAndTheOrigin) {
    struct Case {
        double size[3];
        double centre[3];
        Vector3 axis;
        double angle;
        float density;
    } cases[] = {
        // Moved boxes are axis-aligned with corners that floats hold exactly, so the mesh is the box itself.
        {{1, 2, 3}, {0, 0, 0}, {0, 0, 1}, 0, 1},
        {{4, 0.5, 1.5}, {10, -3, 2}, {0, 0, 1}, 0, 2.5f},
        {{0.015625, 0.03125, 0.0625}, {0.125, 0.25, -0.375}, {0, 0, 1}, 0, 1000},
        {{300, 20, 5}, {50, 60, -70}, {0, 0, 1}, 0, 7.8f},
        // Turned boxes stay at the origin: their corners are rounded to floats, by far less than 1e-6 of
        // the box, and no large parallel-axis term amplifies that.
        {{2, 3, 5}, {0, 0, 0}, {1, 1, 1}, 0.9, 1},
        {{1, 2, 3}, {0, 0, 0}, {0.3f, -1, 0.5f}, 2.1, 0.7f},
        {{300, 20, 5}, {0, 0, 0}, {1, 0, 0}, 0.25, 7.8f},
    };
    for (const Case& c : cases) {
        const MassMatrix r = massAxisAngle(c.axis, c.angle);
        const MassMesh box = massBox(c.size, c.centre, r);
        MassProperties got{};
        ASSERT_TRUE(computeMeshMassProperties(box.descriptor(), c.density, got));
        const double a = c.size[0], b = c.size[1], h = c.size[2];
        const double mass = double(c.density) * a * b * h;
        EXPECT_NEAR(got.mass, mass, 1e-6 * mass);
        const double principal[3] = {mass / 12 * (b * b + h * h), mass / 12 * (h * h + a * a),
                                     mass / 12 * (a * a + b * b)};
        const MassMatrix aboutCentre = massTurnedDiagonal(r, principal);
        const double largest = std::fmax(principal[0], std::fmax(principal[1], principal[2]));
        const double* rc = c.centre;
        const double r2 = rc[0] * rc[0] + rc[1] * rc[1] + rc[2] * rc[2];
        const double largestAboutOrigin = largest + mass * r2;
        const double reach = std::fmax(std::sqrt(r2), std::fmax(a, std::fmax(b, h)));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got.centreOfMass[k], rc[k], 1e-6 * reach);
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(got.inertiaAboutCentre[3 * i + j], aboutCentre.m[i][j], 1e-6 * largest) << i << j;
                // Parallel axes: J = J_centre + m (|r|^2 I - r r^T).
                const double shifted = aboutCentre.m[i][j] + mass * ((i == j ? r2 : 0.0) - rc[i] * rc[j]);
                EXPECT_NEAR(got.inertia[3 * i + j], shifted, 1e-6 * largestAboutOrigin) << i << j;
            }
        }
    }
}

TEST_F(MassPropertiesTest, IndexWidthsAndStridesGiveTheSameBits) {
    const double size[3] = {1, 2, 3};
    const double centre[3] = {1, -2, 0.5};
    const MassMesh plain = massBox(size, centre, massAxisAngle({1, 2, 3}, 0.4));
    MassProperties packed{};
    ASSERT_TRUE(computeMeshMassProperties(plain.descriptor(), 3.0f, packed));
    // The same triangles after 300 unused vertices, so that every index needs both of its low bytes.
    MassMesh box;
    box.vertices.assign(300, Vector3{1e6f, -1e6f, 1e6f});
    box.vertices.insert(box.vertices.end(), plain.vertices.begin(), plain.vertices.end());
    for (uint32_t index : plain.indices) {
        box.indices.push_back(index + 300);
    }
    struct Layout {
        bool sixteenBits;
        uint32_t vertexStride, triangleStride;
    } layouts[] = {{true, 12, 6}, {false, 20, 16}, {true, 16, 10}, {false, 12, 12}};
    for (const Layout& layout : layouts) {
        std::vector<unsigned char> vertexBytes(box.vertices.size() * layout.vertexStride, 0xCD);
        for (size_t i = 0; i < box.vertices.size(); ++i) {
            std::memcpy(&vertexBytes[i * layout.vertexStride], &box.vertices[i], 12);
        }
        const size_t triangles = box.indices.size() / 3;
        std::vector<unsigned char> triangleBytes(triangles * layout.triangleStride, 0xEE);
        for (size_t t = 0; t < triangles; ++t) {
            for (int k = 0; k < 3; ++k) {
                const uint32_t index = box.indices[3 * t + k];
                unsigned char* at = &triangleBytes[t * layout.triangleStride];
                if (layout.sixteenBits) {
                    const uint16_t narrow = uint16_t(index);
                    std::memcpy(at + 2 * k, &narrow, 2);
                } else {
                    std::memcpy(at + 4 * k, &index, 4);
                }
            }
        }
        const SimpleMeshDescriptor mesh{uint32_t(box.vertices.size()),
                                        uint32_t(triangles),
                                        layout.vertexStride,
                                        layout.triangleStride,
                                        vertexBytes.data(),
                                        triangleBytes.data(),
                                        layout.sixteenBits ? kMeshFlag16BitIndices : 0u};
        MassProperties got{};
        ASSERT_TRUE(computeMeshMassProperties(mesh, 3.0f, got));
        massExpectSameBits(got, packed);
    }
}

TEST_F(MassPropertiesTest, ATriangleWithoutAreaAddsNothing) {
    const double size[3] = {2, 1, 0.5};
    const double centre[3] = {0.25, 0.5, -1};
    MassMesh box = massBox(size, centre, massAxisAngle({0, 1, 1}, 0.3));
    MassProperties closed{};
    ASSERT_TRUE(computeMeshMassProperties(box.descriptor(), 1.0f, closed));
    // A repeated corner, and three corners on one line.
    box.vertices.push_back(Vector3{0, 0, 0});
    box.vertices.push_back(Vector3{1, 0, 0});
    box.vertices.push_back(Vector3{2, 0, 0});
    for (uint32_t index : {0u, 0u, 5u, 8u, 9u, 10u}) {
        box.indices.push_back(index);
    }
    MassProperties got{};
    ASSERT_TRUE(computeMeshMassProperties(box.descriptor(), 1.0f, got));
    massExpectSameBits(got, closed);
}

TEST_F(MassPropertiesTest, WithoutAnAllocatorThereIsNoAnswer) {
    m_services->release();
    m_services = nullptr;
    ASSERT_EQ(getInstalledPhysicsAllocator(), nullptr);
    const double size[3] = {1, 1, 1};
    const double centre[3] = {0, 0, 0};
    const MassMesh cube = massBox(size, centre, massIdentity());
    MassProperties got{};
    got.mass = 42.0;
    EXPECT_FALSE(computeMeshMassProperties(cube.descriptor(), 1.0f, got));
    EXPECT_EQ(got.mass, 42.0);
}

TEST(InertiaFrameTest, JacobiGivesTheEigenpairsOfRandomSymmetricMatrices) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-5, 5);
    for (uint32_t n : {2u, 3u, 4u, 6u}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<double> original(n * n);
            for (uint32_t i = 0; i < n; ++i) {
                for (uint32_t j = i; j < n; ++j) {
                    original[i * n + j] = original[j * n + i] = u(random);
                }
            }
            std::vector<double> a = original, v(n * n);
            ASSERT_TRUE(solveSymmetricEigen(n, a.data(), v.data()));
            for (uint32_t e = 0; e < n; ++e) {
                const double lambda = a[e * n + e];
                for (uint32_t i = 0; i < n; ++i) {
                    double product = 0.0;
                    for (uint32_t k = 0; k < n; ++k) {
                        product += original[i * n + k] * v[e * n + k];
                    }
                    EXPECT_NEAR(product, lambda * v[e * n + i], 1e-9) << n << " " << trial;
                }
                for (uint32_t f = 0; f < n; ++f) {
                    double dot = 0.0;
                    for (uint32_t k = 0; k < n; ++k) {
                        dot += v[e * n + k] * v[f * n + k];
                    }
                    EXPECT_NEAR(dot, e == f ? 1.0 : 0.0, 1e-12);
                }
            }
        }
    }
}

TEST(InertiaFrameTest, ATurnedDiagonalTensorGivesItsEigenvaluesAndTheTurnsColumns) {
    struct Case {
        double diagonal[3];
        Vector3 axis;
        double angle;
    } cases[] = {
        {{1, 2, 3}, {0, 0, 1}, 0.5},           {{5, 0.5, 2}, {1, 1, 0}, 1.2},
        {{0.01, 0.03, 0.02}, {1, -2, 3}, 2.5}, {{100, 7, 40}, {0.2f, 0.9f, -0.4f}, 3.0},
        {{2, 2.5, 9}, {1, 1, 1}, 0.05},
    };
    for (const Case& c : cases) {
        const MassMatrix r = massAxisAngle(c.axis, c.angle);
        const Matrix3x3 tensor = massToFloat(massTurnedDiagonal(r, c.diagonal));
        Vector3 eigenvalues{};
        Matrix3x3 axes{};
        ASSERT_TRUE(diagonalizeInertia(tensor, eigenvalues, axes));
        const double largest = std::fmax(c.diagonal[0], std::fmax(c.diagonal[1], c.diagonal[2]));
        bool used[3] = {false, false, false};
        for (int i = 0; i < 3; ++i) {
            // The eigenvalue is one of the diagonal's, each once; its axis that column of r, up to sign.
            int k = 0;
            for (int m = 1; m < 3; ++m) {
                if (std::fabs(c.diagonal[m] - eigenvalues[i]) < std::fabs(c.diagonal[k] - eigenvalues[i])) {
                    k = m;
                }
            }
            EXPECT_FALSE(used[k]);
            used[k] = true;
            EXPECT_NEAR(eigenvalues[i], c.diagonal[k], 1e-6 * largest);
            double dot = 0.0;
            for (int row = 0; row < 3; ++row) {
                dot += axes.at(row, i) * r.m[row][k];
            }
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5) << "column " << i;
        }
    }
}

TEST(InertiaFrameTest, DiagonalZeroAndNonConvergingTensors) {
    Matrix3x3 diagonal;
    diagonal.setElements(3, 0, 0, 0, 1, 0, 0, 0, 2);
    Vector3 eigenvalues{};
    Matrix3x3 axes{};
    ASSERT_TRUE(diagonalizeInertia(diagonal, eigenvalues, axes));
    EXPECT_EQ(eigenvalues.x, 3.0f);
    EXPECT_EQ(eigenvalues.y, 1.0f);
    EXPECT_EQ(eigenvalues.z, 2.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(axes.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
    }

    // A zero tensor (a body of no volume) is diagonal too.
    Matrix3x3 zero{};
    ASSERT_TRUE(diagonalizeInertia(zero, eigenvalues, axes));
    EXPECT_EQ(eigenvalues.x, 0.0f);
    EXPECT_EQ(eigenvalues.z, 0.0f);
    EXPECT_EQ(axes.m[0], 1.0f);
    EXPECT_EQ(axes.m[1], 0.0f);

    // A NaN never lets the off-diagonal sum fall below the threshold.
    Matrix3x3 poisoned;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    poisoned.setElements(1, nan, 0, nan, 1, 0, 0, 0, 1);
    Matrix3x3 untouched;
    untouched.setElements(9, 8, 7, 6, 5, 4, 3, 2, 1);
    Matrix3x3 kept = untouched;
    EXPECT_FALSE(diagonalizeInertia(poisoned, eigenvalues, kept));
    EXPECT_EQ(eigenvalues.x, 1.0f);
    EXPECT_EQ(eigenvalues.y, 1.0f);
    EXPECT_EQ(eigenvalues.z, 1.0f);
    EXPECT_EQ(std::memcmp(kept.m, untouched.m, sizeof(kept.m)), 0);
}

TEST(InertiaFrameTest, ADiagonalTensorTurnsIntoRDiagRTransposed) {
    const double d[3] = {2, 5, 0.5};
    const MassMatrix r = massAxisAngle({1, -1, 2}, 0.8);
    const MassMatrix expected = massTurnedDiagonal(r, d);
    Matrix3x3 got{};
    rotateDiagonalTensor(Vector3{2, 5, 0.5f}, massToFloat(r), got);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(got.at(i, j), expected.m[i][j], 1e-5) << i << j;
            EXPECT_EQ(got.at(i, j), got.at(j, i));
        }
    }
}

TEST(InertiaFrameTest, TheRotationBetweenVectorsTurnsFromOntoTo) {
    std::mt19937 random(5);
    std::normal_distribution<float> g(0, 1);
    const auto unit = [&] {
        Vector3 v{g(random), g(random), g(random)};
        return v.normalize();
    };
    std::vector<std::pair<Vector3, Vector3>> pairs = {
        {{1, 0, 0}, {1, 0, 0}},
        {{0, 1, 0}, {0, -1, 0}},
        {{0, 0, 1}, {0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}},
        {{0.6f, 0.8f, 0}, {-0.6f, -0.8f, 0}},
    };
    for (int i = 0; i < 200; ++i) {
        pairs.push_back({unit(), unit()});
    }
    // Close to parallel and to opposite, on both sides of the switch between the two constructions.
    for (float offset : {1e-4f, 0.05f, 0.1f, 0.2f}) {
        const Vector3 from = unit();
        Vector3 side{};
        Vector3 other = unit();
        from.crossInto(side, other);
        side.normalize();
        Vector3 close{from.x + offset * side.x, from.y + offset * side.y, from.z + offset * side.z};
        close.normalize();
        pairs.push_back({from, close});
        pairs.push_back({from, Vector3{-close.x, -close.y, -close.z}});
    }
    for (const auto& [from, to] : pairs) {
        Matrix3x3 r{};
        rotationBetweenVectors(from, to, r);
        Vector3 turned{};
        r.transformInto(from, turned);
        EXPECT_NEAR(turned.x, to.x, 2e-5f);
        EXPECT_NEAR(turned.y, to.y, 2e-5f);
        EXPECT_NEAR(turned.z, to.z, 2e-5f);
        // A rotation: orthonormal columns and determinant +1.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const float dot = r.at(0, i) * r.at(0, j) + r.at(1, i) * r.at(1, j) + r.at(2, i) * r.at(2, j);
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 5e-5f);
            }
        }
        EXPECT_NEAR(determinant3x3(r), 1.0f, 1e-4f);
    }
    Matrix3x3 same{};
    rotationBetweenVectors(Vector3{0, 0.6f, 0.8f}, Vector3{0, 0.6f, 0.8f}, same);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(same.m[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
}

} // namespace vireo::physicssdk
