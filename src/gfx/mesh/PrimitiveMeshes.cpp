#include "gfx/mesh/PrimitiveMeshes.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace vireo {

namespace {

// The shape as it is built: one vertex per (position, normal, uv) and triangles as index triples.
struct PrimitiveGeometry {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;

    uint32_t addVertex(const Vector3& position, const Vector3& normal, const Vector2& uv) {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    // A triangle wound clockwise as seen from the side its normal points to.
    void addTriangle(uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
};

// Adds a grid of (columns + 1) x (rows + 1) vertices from place(u, v) with u, v in [0, 1], and two
// triangles per cell; the cell (a, b, c, d) runs from (u, v) over (u + du, v) and (u + du, v + dv).
template <typename Place>
void primitiveAddGrid(PrimitiveGeometry& geometry, uint32_t columns, uint32_t rows, Place place) {
    const uint32_t first = static_cast<uint32_t>(geometry.positions.size());
    for (uint32_t row = 0; row <= rows; ++row) {
        for (uint32_t column = 0; column <= columns; ++column) {
            const float u = static_cast<float>(column) / static_cast<float>(columns);
            const float v = static_cast<float>(row) / static_cast<float>(rows);
            Vector3 position, normal;
            place(u, v, position, normal);
            geometry.addVertex(position, normal, Vector2{u, v});
        }
    }
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            const uint32_t a = first + row * (columns + 1) + column;
            const uint32_t b = a + 1;
            const uint32_t d = a + columns + 1;
            const uint32_t c = d + 1;
            geometry.addTriangle(a, d, c);
            geometry.addTriangle(a, c, b);
        }
    }
}

void primitiveCube(PrimitiveGeometry& geometry) {
    // Each face: its normal and the two directions along which u and v grow, chosen so that the face's
    // grid winds clockwise seen from outside.
    struct Face {
        Vector3 normal, uAxis, vAxis;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& face : faces) {
        primitiveAddGrid(geometry, 1, 1, [&](float u, float v, Vector3& position, Vector3& normal) {
            position = face.normal * 0.5f + face.uAxis * (u - 0.5f) + face.vAxis * (v - 0.5f);
            normal = face.normal;
        });
    }
}

// A point on the unit circle around y at the fraction u of a turn, from -z towards +x: seen from outside
// u grows to the right, so grids with v growing upwards wind clockwise.
Vector3 primitiveAround(float u) {
    const float angle = u * 2.0f * std::numbers::pi_v<float>;
    return Vector3{std::sin(angle), 0.0f, -std::cos(angle)};
}

// A band of the round shapes: the part of a sphere of the radius between the latitudes v0 and v1 (-1 the
// south pole, 1 the north pole), its centre lifted by centreY.
void primitiveSphereBand(PrimitiveGeometry& geometry, float radius, float centreY, float v0, float v1,
                         uint32_t rings) {
    primitiveAddGrid(geometry, kPrimitiveRoundSegments, rings,
                     [&](float u, float v, Vector3& position, Vector3& normal) {
                         const float latitude = (v0 + (v1 - v0) * v) * 0.5f * std::numbers::pi_v<float>;
                         const Vector3 around = primitiveAround(u);
                         normal = around * std::cos(latitude) + Vector3{0.0f, std::sin(latitude), 0.0f};
                         position = normal * radius + Vector3{0.0f, centreY, 0.0f};
                     });
}

void primitiveSphere(PrimitiveGeometry& geometry) {
    primitiveSphereBand(geometry, 0.5f, 0.0f, -1.0f, 1.0f, kPrimitiveRoundRings);
}

void primitiveTube(PrimitiveGeometry& geometry, float radius, float bottom, float top) {
    primitiveAddGrid(geometry, kPrimitiveRoundSegments, 1,
                     [&](float u, float v, Vector3& position, Vector3& normal) {
                         normal = primitiveAround(u);
                         position = normal * radius + Vector3{0.0f, bottom + (top - bottom) * v, 0.0f};
                     });
}

void primitiveCapsule(PrimitiveGeometry& geometry) {
    const uint32_t halfRings = kPrimitiveRoundRings / 2;
    primitiveSphereBand(geometry, 0.5f, -0.5f, -1.0f, 0.0f, halfRings);
    primitiveTube(geometry, 0.5f, -0.5f, 0.5f);
    primitiveSphereBand(geometry, 0.5f, 0.5f, 0.0f, 1.0f, halfRings);
}

// A disc at height y facing up (facingUp) or down: a centre vertex and a fan of the rim's segments.
void primitiveDisc(PrimitiveGeometry& geometry, float radius, float y, bool facingUp) {
    const Vector3 normal{0.0f, facingUp ? 1.0f : -1.0f, 0.0f};
    const uint32_t centre = geometry.addVertex(Vector3{0.0f, y, 0.0f}, normal, Vector2{0.5f, 0.5f});
    for (uint32_t segment = 0; segment <= kPrimitiveRoundSegments; ++segment) {
        const Vector3 around =
            primitiveAround(static_cast<float>(segment) / static_cast<float>(kPrimitiveRoundSegments));
        geometry.addVertex(around * radius + Vector3{0.0f, y, 0.0f}, normal,
                           Vector2{0.5f + around.x * 0.5f, 0.5f + around.z * 0.5f});
    }
    for (uint32_t segment = 0; segment < kPrimitiveRoundSegments; ++segment) {
        const uint32_t a = centre + 1 + segment;
        // The rim runs counter-clockwise seen from above and so clockwise seen from below.
        if (facingUp) {
            geometry.addTriangle(centre, a + 1, a);
        } else {
            geometry.addTriangle(centre, a, a + 1);
        }
    }
}

void primitiveCylinder(PrimitiveGeometry& geometry) {
    primitiveTube(geometry, 0.5f, -1.0f, 1.0f);
    primitiveDisc(geometry, 0.5f, 1.0f, true);
    primitiveDisc(geometry, 0.5f, -1.0f, false);
}

void primitivePlane(PrimitiveGeometry& geometry) {
    primitiveAddGrid(
        geometry, kPrimitivePlaneCells, kPrimitivePlaneCells,
        [](float u, float v, Vector3& position, Vector3& normal) {
            position = Vector3{(u - 0.5f) * kPrimitivePlaneSize, 0.0f, (v - 0.5f) * kPrimitivePlaneSize};
            normal = Vector3{0.0f, 1.0f, 0.0f};
        });
}

void primitiveQuad(PrimitiveGeometry& geometry) {
    primitiveAddGrid(geometry, 1, 1, [](float u, float v, Vector3& position, Vector3& normal) {
        position = Vector3{u - 0.5f, v - 0.5f, 0.0f};
        normal = Vector3{0.0f, 0.0f, -1.0f};
    });
}

} // namespace

bool buildPrimitiveMesh(Mesh& mesh, PrimitiveMeshShape shape) {
    PrimitiveGeometry geometry;
    switch (shape) {
    case PrimitiveMeshShape::kCube:
        primitiveCube(geometry);
        break;
    case PrimitiveMeshShape::kSphere:
        primitiveSphere(geometry);
        break;
    case PrimitiveMeshShape::kCapsule:
        primitiveCapsule(geometry);
        break;
    case PrimitiveMeshShape::kCylinder:
        primitiveCylinder(geometry);
        break;
    case PrimitiveMeshShape::kPlane:
        primitivePlane(geometry);
        break;
    case PrimitiveMeshShape::kQuad:
        primitiveQuad(geometry);
        break;
    default:
        mesh.clear(false);
        return false;
    }
    mesh.clear(false);
    const auto count = static_cast<uint32_t>(geometry.positions.size());
    if (!mesh.setVertices(geometry.positions.data(), count) ||
        !mesh.setNormals(geometry.normals.data(), count) || !mesh.setUVs(0, geometry.uvs.data(), count)) {
        mesh.clear(false);
        return false;
    }
    mesh.setSubMeshCount(1, false);
    if (!mesh.setIndicesFromScript(geometry.indices.data(), static_cast<uint32_t>(geometry.indices.size()), 0,
                                   kMeshTopologyTriangles)) {
        mesh.clear(false);
        return false;
    }
    mesh.recalculateBounds();
    return true;
}

} // namespace vireo
