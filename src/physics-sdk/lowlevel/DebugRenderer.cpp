// The debug primitives a receiver does not keep itself, drawn as lines.

#include "physics-sdk/lowlevel/DebugRenderer.h"

namespace vireo::physicssdk {

// The direction is used as given, not normalised, so its own length scales the line: direction (0,
// 2, 0) with length 3 ends 6 units above the origin.
void DebugRenderer::addRay(const Vector3& origin, const Vector3& direction, float length, uint32_t colour) {
    addLine(origin,
            Vector3{origin.x + direction.x * length, origin.y + direction.y * length,
                    origin.z + direction.z * length},
            colour);
}

void DebugRenderer::addBox(const Vector3& centre, const Vector3& halfExtents, const Matrix3x3& rotation,
                           uint32_t colour) {
    // Corner i takes the sign of axis k from bit k of i.
    Vector3 corners[8];
    // Corner 5 is binary 101, so its signs are +1, -1, +1. The edge loop relies on this numbering
    // to find neighbours.
    for (uint32_t i = 0; i < 8; ++i) {
        const float signs[3] = {(i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f,
                                (i & 4) != 0 ? 1.0f : -1.0f};
        const float local[3] = {signs[0] * halfExtents.x, signs[1] * halfExtents.y, signs[2] * halfExtents.z};
        float world[3];
        // Rotate first, then add the centre; the other order would swing the box about the world
        // origin.
        for (int row = 0; row < 3; ++row) {
            world[row] = rotation.at(row, 0) * local[0] + rotation.at(row, 1) * local[1] +
                         rotation.at(row, 2) * local[2];
        }
        corners[i] = Vector3{centre.x + world[0], centre.y + world[1], centre.z + world[2]};
    }
    // Each edge joins two corners that differ in one bit.
    for (uint32_t i = 0; i < 8; ++i) {
        for (uint32_t bit = 1; bit < 8; bit <<= 1) {
            // Starting only from the corner whose bit is clear draws each edge once: 8 corners
            // times 3 bits give 24 pairs, and half of them pass, which leaves 12 lines.
            if ((i & bit) == 0) {
                addLine(corners[i], corners[i | bit], colour);
            }
        }
    }
}

void DebugRenderer::addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour) {
    addLine(a, b, colour);
    addLine(b, c, colour);
    addLine(c, a, colour);
}

void DebugRenderer::addPoint(const Vector3& position, float size, uint32_t colour) {
    // Size reaches to both sides: at x = 2 with size 0.5 the line runs from 1.5 to 2.5.
    addLine(Vector3{position.x - size, position.y, position.z},
            Vector3{position.x + size, position.y, position.z}, colour);
    addLine(Vector3{position.x, position.y - size, position.z},
            Vector3{position.x, position.y + size, position.z}, colour);
    addLine(Vector3{position.x, position.y, position.z - size},
            Vector3{position.x, position.y, position.z + size}, colour);
}

} // namespace vireo::physicssdk
