/*
 * Breaks axes, oriented boxes and circles down into world-space addLine calls, so a buffer that
 * implements just the pure virtual calls still shows them. Each shape is turned by its rotation
 * and then moved to its position before a line is emitted. Nothing is stored between calls, and a
 * buffer with its own way to draw a shape overrides that method.
 */
#include "physics-sdk/public/RenderBuffer.h"

#include <cmath>

namespace vireo::physicssdk {

void RenderBuffer::addAxes(const Matrix3x4& pose, const uint32_t (&colours)[3], float length) {
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 direction;
        pose.rotation.columnInto(axis, direction);
        const Vector3 end{pose.translation.x + direction.x * length,
                          pose.translation.y + direction.y * length,
                          pose.translation.z + direction.z * length};
        addLine(pose.translation, end, colours[axis]);
    }
}

void RenderBuffer::addBox(const OrientedBox& box, uint32_t colour) {
    // Corner i has the sign of extent axis a negative when bit a of i is clear.
    Vector3 corners[8];
    // Corner 5 (binary 101), for example, is +x, -y, +z in the box's own frame.
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1) != 0 ? box.extents.x : -box.extents.x,
                            (i & 2) != 0 ? box.extents.y : -box.extents.y,
                            (i & 4) != 0 ? box.extents.z : -box.extents.z};
        Vector3 turned;
        box.rotation.transformInto(local, turned);
        corners[i].set(box.centre.x + turned.x, box.centre.y + turned.y, box.centre.z + turned.z);
    }
    // Each edge joins two corners that differ in one bit.
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Drawing only from the end whose bit is clear gives four edges per axis, twelve in
            // all; without the test each edge would be drawn twice.
            if ((i & bit) == 0) {
                addLine(corners[i], corners[i | bit], colour);
            }
        }
    }
}

void RenderBuffer::addCircle(uint32_t segments, const Matrix3x4& pose, uint32_t colour, float radius) {
    // Zero segments draws nothing and keeps the modulo in pointAt from dividing by zero.
    if (segments == 0) {
        return;
    }
    Vector3 u;
    Vector3 v;
    pose.rotation.columnInto(0, u);
    pose.rotation.columnInto(1, v);
    const auto pointAt = [&](uint32_t i) {
        // The modulo maps the last index back to angle 0, so the loop closes exactly on its first
        // point: with 4 segments the points lie at 0, 90, 180, 270 and again 0 degrees.
        const double angle = 6.283185307179586 * static_cast<double>(i % segments) / segments;
        const float c = static_cast<float>(std::cos(angle)) * radius;
        const float s = static_cast<float>(std::sin(angle)) * radius;
        return Vector3{pose.translation.x + u.x * c + v.x * s, pose.translation.y + u.y * c + v.y * s,
                       pose.translation.z + u.z * c + v.z * s};
    };
    Vector3 previous = pointAt(0);
    for (uint32_t i = 1; i <= segments; ++i) {
        const Vector3 next = pointAt(i);
        addLine(previous, next, colour);
        previous = next;
    }
}

} // namespace vireo::physicssdk
