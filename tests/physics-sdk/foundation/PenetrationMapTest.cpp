// The penetration map: every inside-test mode tells a cube's inside from its outside; over a cube at
// resolution 8 each grid point's inside bit equals the test's own point-in-box test, inside points carry a
// triangle of their nearest face, outside points carry one exactly when a cell they are a corner of has an
// inside corner, and the deep-outside bit marks the cells without an inside corner; the direction query at a
// point near a face points through that face; the PMAP chunk reproduces every word but bit 30 from a buffer
// and from a file, and the deep-outside bits come back when the build loads it; the group flags, explicit
// keys, step codes and coordinate widths of the layout; cookToMemory's block attaches to its triangle mesh,
// copies back whole (not into a block one byte short) and releaseCookedMemory nulls it; no mesh is code 1;
// and a table of damaged chunks (tag, versions, resolutions 0, 1, 257 and 1626, counts of all ones and past
// the data, keys naming no triangle, steps leaving the grid at x = 0 and x = n - 1, a cut at every byte)
// answers false with code 4, the map released and no allocation beyond what the data could describe.
#include "physics-sdk/foundation/cooking/PenetrationMap.h"
#include "CookingTestFixture.h"
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "support/PhysicsByteStream.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace vireo::physicssdk {

// The cube [-1, 1]^3 as twelve outward triangles, and two vertices no triangle uses that widen the
// mesh's bounds to [-1.5, 1.5]^3, so that no grid point at resolution 8 lies on the cube's surface.
struct PmapTestCube {
    PmapTestCube() {
        for (int i = 0; i < 8; ++i) {
            vertices.push_back(
                Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
        }
        vertices.push_back(Vector3{-1.5f, -1.5f, -1.5f});
        vertices.push_back(Vector3{1.5f, 1.5f, 1.5f});
        const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const auto& f : faces) {
            triangles.insert(triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        }
        view.triangleCount = 12;
        view.vertexCount = uint32_t(vertices.size());
        view.triangles = triangles.data();
        view.vertices = vertices.data();
    }
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    MeshView view;
};

namespace {

bool pmapTestInside(const Vector3& p) {
    return std::fabs(p.x) < 1.0f && std::fabs(p.y) < 1.0f && std::fabs(p.z) < 1.0f;
}

// The axis and side of the face a triangle of the cube lies on.
void pmapTestFace(const PmapTestCube& cube, uint32_t triangle, int& axis, float& side) {
    const uint32_t* c = &cube.triangles[3 * triangle];
    for (axis = 0; axis < 3; ++axis) {
        const float v = cube.vertices[c[0]][axis];
        if (cube.vertices[c[1]][axis] == v && cube.vertices[c[2]][axis] == v) {
            side = v;
            return;
        }
    }
}

// Bits packed most significant first, as the chunk packs them.
struct PmapTestBits {
    std::vector<uint8_t> bytes;
    uint32_t used = 0;
    void put(uint32_t value, uint32_t bits) {
        for (uint32_t b = bits; b-- > 0;) {
            if (used % 8 == 0) {
                bytes.push_back(0);
            }
            if ((value >> b) & 1) {
                bytes.back() |= uint8_t(0x80 >> (used % 8));
            }
            ++used;
        }
    }
    uint32_t get(uint32_t& at, uint32_t bits) const {
        uint32_t v = 0;
        for (uint32_t b = 0; b < bits; ++b, ++at) {
            v = v * 2 + ((bytes[at / 8] >> (7 - at % 8)) & 1);
        }
        return v;
    }
};

std::vector<uint8_t> pmapTestHeader(uint32_t version, uint32_t n) {
    std::vector<uint8_t> out = {'P', 'M', 'A', 'P', 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(&out[4], &version, 4);
    std::memcpy(&out[8], &n, 4);
    return out;
}

std::vector<uint8_t> pmapTestBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> out(buffer.totalSize());
    buffer.contiguousCopy(out.data());
    return out;
}

} // namespace

class PenetrationMapTest : public CookingTestFixture {
protected:
    // A build that loads the chunk from a buffer holding the bytes.
    bool loadFromBytes(PenetrationMap& map, const std::vector<uint8_t>& bytes) {
        CookingBuffer buffer(uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
        buffer.seek(0);
        return map.build(&m_cube.view, 8, nullptr, &buffer, true, &m_stream);
    }
    PmapTestCube m_cube;
};

TEST_F(PenetrationMapTest, TheCubeAtResolutionEightMatchesThePointInBoxTest) {
    PenetrationMap map;
    ASSERT_TRUE(map.build(&m_cube.view, 8, nullptr, nullptr, false, &m_stream));
    ASSERT_EQ(map.nCubed, 512u);
    uint32_t insideCount = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        for (uint32_t j = 0; j < 8; ++j) {
            for (uint32_t i = 0; i < 8; ++i) {
                const Vector3 p{-1.5f + i * 3.0f / 7.0f, -1.5f + j * 3.0f / 7.0f, -1.5f + k * 3.0f / 7.0f};
                ASSERT_TRUE(std::fabs(map.pointAt(i, j, k).x - p.x) < 1e-5f);
                const uint32_t word = map.wordAt(i, j, k);
                const bool inside = pmapTestInside(p);
                insideCount += inside ? 1 : 0;
                EXPECT_EQ((word & kPmapOutsideBit) == 0, inside) << i << j << k;
                // A border point: some cell it is a corner of has an inside corner.
                bool border = false;
                bool cellAllOutside = true;
                for (uint32_t c = 0; c < 8; ++c) {
                    const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
                    const Vector3 lower{p.x - dx * 3.0f / 7.0f, p.y - dy * 3.0f / 7.0f,
                                        p.z - dz * 3.0f / 7.0f};
                    (void)lower;
                    const int ci = int(i) - dx, cj = int(j) - dy, ck = int(k) - dz;
                    if (ci < 0 || cj < 0 || ck < 0) {
                        continue;
                    }
                    for (uint32_t e = 0; e < 8; ++e) {
                        const int x = ci + (e & 1), y = cj + ((e >> 1) & 1), z = ck + ((e >> 2) & 1);
                        if (x < 8 && y < 8 && z < 8 &&
                            pmapTestInside(Vector3{-1.5f + x * 3.0f / 7.0f, -1.5f + y * 3.0f / 7.0f,
                                                   -1.5f + z * 3.0f / 7.0f})) {
                            border = true;
                        }
                    }
                }
                for (uint32_t e = 0; e < 8; ++e) {
                    const uint32_t x = i + (e & 1), y = j + ((e >> 1) & 1), z = k + ((e >> 2) & 1);
                    if (x < 8 && y < 8 && z < 8 &&
                        pmapTestInside(Vector3{-1.5f + x * 3.0f / 7.0f, -1.5f + y * 3.0f / 7.0f,
                                               -1.5f + z * 3.0f / 7.0f})) {
                        cellAllOutside = false;
                    }
                }
                EXPECT_EQ(PenetrationMap::isDeepOutside(word), cellAllOutside) << i << j << k;
                const uint32_t triangle = word & kPmapTriangleMask;
                EXPECT_EQ(triangle != kPmapNoTriangle, inside || border) << i << j << k;
                if (triangle == kPmapNoTriangle) {
                    continue;
                }
                ASSERT_LT(triangle, 12u);
                // The triangle lies on the face holding the point's closest point on the cube.
                const Vector3 q{std::fmax(-1.0f, std::fmin(1.0f, p.x)),
                                std::fmax(-1.0f, std::fmin(1.0f, p.y)),
                                std::fmax(-1.0f, std::fmin(1.0f, p.z))};
                int axis = 0;
                float side = 0.0f;
                pmapTestFace(m_cube, triangle, axis, side);
                if (inside) {
                    const float gap = 1.0f - std::fabs(p[axis]);
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_LE(gap, 1.0f - std::fabs(p[a]) + 1e-6f) << i << j << k;
                    }
                    EXPECT_EQ(side > 0.0f, p[axis] > 0.0f);
                } else {
                    EXPECT_EQ(q[axis], side) << i << j << k;
                }
            }
        }
    }
    EXPECT_EQ(insideCount, 64u);
}

TEST_F(PenetrationMapTest, EveryInsideTestModeTellsTheCubesInsideFromItsOutside) {
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&m_cube.view, false));
    const Vector3 inside{0.1f, -0.2f, 0.3f};
    // Outside on every side: rays along +x, +y and +z cross the cube twice or miss it.
    const Vector3 outside[] = {
        {-2.0f, 0.1f, 0.2f}, {0.1f, -2.0f, 0.2f}, {0.1f, 0.2f, -2.0f}, {2.0f, 0.1f, 0.2f}};
    uint32_t seed = 12345;
    for (uint32_t mode :
         {kInsideRayX, kInsideRayY, kInsideRayZ, kInsideOneRandomRay, kInsideThreeRandomRays}) {
        EXPECT_TRUE(isPointInsideMesh(mode, inside, model, seed)) << mode;
        for (const Vector3& p : outside) {
            EXPECT_FALSE(isPointInsideMesh(mode, p, model, seed)) << mode << " " << p.x << p.y << p.z;
        }
    }
}

TEST_F(PenetrationMapTest, TheDirectionNearAFacePointsThroughIt) {
    PenetrationMap map;
    ASSERT_TRUE(map.build(&m_cube.view, 8, nullptr, nullptr, false, &m_stream));
    // The cell from grid point 5 to 6 on x (0.643 to 1.071) straddles the +x face.
    const Vector3 point{0.9f, 0.0f, 0.0f};
    Vector3 out;
    ASSERT_TRUE(map.queryDirection(5, 3, 3, point, out, nullptr, nullptr));
    EXPECT_GT(out.x, 0.0f);
    EXPECT_GT(out.x, 10.0f * std::fabs(out.y));
    EXPECT_GT(out.x, 10.0f * std::fabs(out.z));
    // A reference direction along the answer refuses it; one against it keeps it.
    const Vector3 along{1.0f, 0.0f, 0.0f};
    const Vector3 against{-1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(map.queryDirection(5, 3, 3, point, out, &along, nullptr));
    EXPECT_TRUE(map.queryDirection(5, 3, 3, point, out, &against, nullptr));
}

TEST_F(PenetrationMapTest, TheChunkReproducesEveryWordButTheDeepOutsideBit) {
    PenetrationMap built;
    CookingBuffer buffer(4096, nullptr);
    ASSERT_TRUE(built.build(&m_cube.view, 8, nullptr, &buffer, false, &m_stream));
    const std::vector<uint8_t> bytes = pmapTestBytes(buffer);
    {
        // The body alone, after the header the caller reads.
        CookingBuffer body(uint32_t(bytes.size() - 12), bytes.data() + 12);
        body.seek(0);
        PenetrationMap loaded;
        MinMaxBox bounds;
        bounds.set(-1.5f, -1.5f, -1.5f, 1.5f, 1.5f, 1.5f);
        ASSERT_TRUE(loaded.init(8, bounds));
        loaded.mesh = &m_cube.view;
        ASSERT_TRUE(loaded.load(nullptr, &body, &m_stream));
        for (uint32_t i = 0; i < 512; ++i) {
            EXPECT_EQ(loaded.words[i] | kPmapDeepOutsideBit, built.words[i] | kPmapDeepOutsideBit) << i;
        }
    }
    // The build's load recomputes the deep-outside bits.
    PenetrationMap reloaded;
    ASSERT_TRUE(loadFromBytes(reloaded, bytes));
    EXPECT_EQ(std::memcmp(reloaded.words, built.words, 4 * 512), 0);
    // The same from a whole file.
    char path[] = "/tmp/pmapXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    PenetrationMap saved;
    ASSERT_TRUE(saved.build(&m_cube.view, 8, path, nullptr, false, &m_stream));
    PenetrationMap fromFile;
    ASSERT_TRUE(fromFile.build(&m_cube.view, 8, path, nullptr, true, &m_stream));
    EXPECT_EQ(std::memcmp(fromFile.words, built.words, 4 * 512), 0);
    std::remove(path);
    EXPECT_FALSE(fromFile.load("", nullptr, &m_stream));
}

TEST_F(PenetrationMapTest, GroupsInKeyOrderWriteFlagBitsAndOtherKeysExplicitly) {
    MinMaxBox bounds;
    bounds.set(0, 0, 0, 1, 1, 1);
    PenetrationMap map;
    ASSERT_TRUE(map.init(2, bounds));
    map.words[0] = 0;
    map.words[1] = 1;
    map.words[2] = 2;
    map.words[5] = kPmapOutsideBit | 1; // an outside point of triangle 1: side bit 0
    CookingBuffer buffer(4096, nullptr);
    ASSERT_TRUE(map.save(nullptr, &buffer));
    PmapTestBits bits;
    bits.bytes = pmapTestBytes(buffer);
    ASSERT_EQ(std::memcmp(bits.bytes.data(), "PMAP", 4), 0);
    uint32_t at = 96;
    // Key 0: point (0, 0, 0) one step of +1 on every axis from (-1, -1, -1).
    EXPECT_EQ(bits.get(at, 1), 1u);
    EXPECT_EQ(bits.get(at, 32), 1u);
    EXPECT_EQ(bits.get(at, 5), 19u);
    // Key 1: points 1 = (1, 0, 0) and 5 = (1, 0, 1), in Morton order.
    EXPECT_EQ(bits.get(at, 1), 1u);
    EXPECT_EQ(bits.get(at, 32), 2u);
    EXPECT_EQ(bits.get(at, 5), 1u);
    EXPECT_EQ(bits.get(at, 5), 5u);
    // Key 2: point 2 = (0, 1, 0) from (1, 0, 1).
    EXPECT_EQ(bits.get(at, 1), 1u);
    EXPECT_EQ(bits.get(at, 32), 1u);
    EXPECT_EQ(bits.get(at, 5), 25u);
    EXPECT_EQ(bits.get(at, 1), 0u);
    EXPECT_EQ(bits.get(at, 32), kPmapEndKey);
    EXPECT_EQ(bits.get(at, 8), 0xE0u); // points 0, 1, 2 inside
    EXPECT_EQ(bits.bytes.size() * 8, ((at + 7) / 8) * 8);

    // A map whose only triangle is 7 spells its key, and a jump along x costs 5 + b bits.
    PenetrationMap wide;
    bounds.set(0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(wide.init(33, bounds));
    wide.words[0] = 7;
    wide.words[5] = 7;
    CookingBuffer wideBuffer(4096, nullptr);
    ASSERT_TRUE(wide.save(nullptr, &wideBuffer));
    bits.bytes = pmapTestBytes(wideBuffer);
    at = 96;
    EXPECT_EQ(bits.get(at, 1), 0u);
    EXPECT_EQ(bits.get(at, 32), 7u);
    EXPECT_EQ(bits.get(at, 32), 2u);
    EXPECT_EQ(bits.get(at, 5), 19u);
    EXPECT_EQ(bits.get(at, 5), 26u);
    EXPECT_EQ(bits.get(at, 6), 5u);
    EXPECT_EQ(pmapCoordinateBits(32), 5u);
    EXPECT_EQ(pmapCoordinateBits(33), 6u);
    EXPECT_EQ(pmapCoordinateBits(256), 8u);
    EXPECT_EQ(pmapCoordinateBits(257), 0u);
}

TEST_F(PenetrationMapTest, ACookedBlockAttachesToItsTriangleMeshAndCopiesBackWhole) {
    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    PhysicsByteStream cooked;
    ASSERT_TRUE(cookTriangleMesh(box.description(), cooked));
    TriangleMesh mesh;
    ASSERT_TRUE(mesh.loadCookedTriangleMesh(cooked));
    CookedMemoryBlock block;
    ASSERT_TRUE(cookToMemory(block, &mesh, 8, &m_stream));
    ASSERT_NE(block.data, nullptr);
    ASSERT_GT(block.size, 12u);
    EXPECT_EQ(std::memcmp(block.data, "PMAP", 4), 0);
    EXPECT_EQ(mesh.penetrationMapDensity(), 0u);
    ASSERT_TRUE(mesh.attachPenetrationMap(block.size, block.data));
    EXPECT_EQ(mesh.penetrationMapDensity(), 8u);
    ASSERT_EQ(mesh.penetrationMapSize(), block.size);
    std::vector<uint8_t> copy(block.size, 0xAB);
    EXPECT_FALSE(mesh.copyPenetrationMap(block.size - 1, copy.data()));
    EXPECT_EQ(copy[0], 0xAB);
    ASSERT_TRUE(mesh.copyPenetrationMap(block.size, copy.data()));
    EXPECT_EQ(std::memcmp(copy.data(), block.data, block.size), 0);
    // A damaged block is refused with code 1 and leaves no map.
    copy[4] = 9;
    EXPECT_FALSE(mesh.attachPenetrationMap(block.size, copy.data()));
    EXPECT_FALSE(mesh.hasPenetrationMap());
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidParameter);
    EXPECT_TRUE(releaseCookedMemory(block));
    EXPECT_EQ(block.data, nullptr);
    m_stream.reports.clear();
    EXPECT_FALSE(cookToMemory(block, nullptr, 8, &m_stream));
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidParameter);
    mesh.releaseCaches();
}

TEST_F(PenetrationMapTest, DamagedChunksAreRefusedWithCodeFour) {
    PenetrationMap built;
    CookingBuffer buffer(4096, nullptr);
    ASSERT_TRUE(built.build(&m_cube.view, 8, nullptr, &buffer, false, &m_stream));
    const std::vector<uint8_t> good = pmapTestBytes(buffer);
    struct Row {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Row> rows;
    auto header = [&](uint32_t version, uint32_t n) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[4], &version, 4);
        std::memcpy(&b[8], &n, 4);
        return b;
    };
    std::vector<uint8_t> tag = good;
    tag[3] = 'X';
    rows.push_back({"wrong tag", tag});
    for (uint32_t v : {0u, 3u, 5u}) {
        rows.push_back({"version " + std::to_string(v), header(v, 8)});
    }
    for (uint32_t n : {0u, 1u, 257u, 1626u}) {
        rows.push_back({"resolution " + std::to_string(n), header(kPmapVersion, n)});
    }
    // Hand-made bodies over the cube's 12 triangles at n = 8 (3 coordinate bits... stored in 5).
    auto body = [&](const std::function<void(PmapTestBits&)>& groups) {
        PmapTestBits bits;
        groups(bits);
        bits.put(0, 1);
        bits.put(kPmapEndKey, 32);
        for (int i = 0; i < 512; ++i) {
            bits.put(0, 1);
        }
        std::vector<uint8_t> out = pmapTestHeader(kPmapVersion, 8);
        out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
        return out;
    };
    rows.push_back({"count of all ones", body([](PmapTestBits& b) {
                        b.put(1, 1);
                        b.put(0xFFFFFFFFu, 32);
                    })});
    rows.push_back({"count past the data", body([](PmapTestBits& b) {
                        b.put(1, 1);
                        b.put(100000, 32);
                    })});
    rows.push_back({"key equal to the triangle count", body([](PmapTestBits& b) {
                        b.put(0, 1);
                        b.put(12, 32);
                        b.put(1, 32);
                        b.put(19, 5);
                    })});
    rows.push_back({"key with the high bit", body([](PmapTestBits& b) {
                        b.put(0, 1);
                        b.put(0x80000003u, 32);
                        b.put(1, 32);
                        b.put(19, 5);
                    })});
    rows.push_back({"a step below x = 0", body([](PmapTestBits& b) {
                        b.put(1, 1);
                        b.put(2, 32);
                        b.put(31, 5);
                        b.put(0, 5);
                        b.put(0, 5);
                        b.put(0, 5);
                        b.put(0, 5); // x - 1
                    })});
    rows.push_back({"a step past x = n - 1", body([](PmapTestBits& b) {
                        b.put(1, 1);
                        b.put(2, 32);
                        b.put(26, 5);
                        b.put(7, 5);
                        b.put(1, 5); // x + 1
                    })});
    rows.push_back({"the first step from before the grid", body([](PmapTestBits& b) {
                        b.put(1, 1);
                        b.put(1, 32);
                        b.put(0, 5);
                    })});
    // Resolutions outside 2 .. 256 with bodies that would cover every point of their grids: one point at
    // n = 1 (whose cells divide by n - 1 = 0), 257^3 points, and 1626^3 taken modulo 2^32.
    auto sideBitsOnly = [&](uint32_t n, uint32_t points) {
        PmapTestBits bits;
        bits.put(0, 1);
        bits.put(kPmapEndKey, 32);
        std::vector<uint8_t> out = pmapTestHeader(kPmapVersion, n);
        out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
        out.resize(out.size() + (uint64_t(points) + 7) / 8, 0);
        return out;
    };
    rows.push_back({"resolution 1 with its one side bit", sideBitsOnly(1, 1)});
    rows.push_back({"resolution 257 with every side bit", sideBitsOnly(257, 257u * 257u * 257u)});
    rows.push_back(
        {"resolution 1626 with side bits for n^3 wrapped", sideBitsOnly(1626, 1626u * 1626u * 1626u)});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        rows.push_back(
            {"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    }
    for (const Row& row : rows) {
        m_stream.reports.clear();
        m_allocator.clearRequests();
        PenetrationMap map;
        EXPECT_FALSE(loadFromBytes(map, row.bytes)) << row.name;
        EXPECT_EQ(map.words, nullptr) << row.name;
        bool fourReported = false;
        for (const auto& r : m_stream.reports) {
            fourReported = fourReported || r.code == kPhysicsErrorInternal;
        }
        EXPECT_TRUE(fourReported) << row.name;
        // The words of an 8^3 map at most, whatever the stored resolution.
        EXPECT_LE(largestRequest(), std::max<size_t>(4 * 512, row.bytes.size() + 64)) << row.name;
    }
    // Resolutions 2 and 256 are representable: a body written for 8 is read safely and refused.
    for (uint32_t n : {2u, 256u}) {
        PenetrationMap map;
        EXPECT_FALSE(loadFromBytes(map, header(kPmapVersion, n))) << n;
    }
}

} // namespace vireo::physicssdk
