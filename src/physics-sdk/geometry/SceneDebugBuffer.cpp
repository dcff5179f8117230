// The scene's debug renderable: items by kind, clearing and release.

#include "physics-sdk/geometry/SceneDebugBuffer.h"

namespace vireo::physicssdk {

// Each kind reads only its own part of the item: a line two points, a triangle three, a point one
// and the size. A kind without a case adds nothing.
void SceneDebugBuffer::addItem(const DebugItem& item) {
    switch (item.kind) {
    case DebugItemKind::Line:
        addLine(item.points[0], item.points[1], item.colour);
        break;
    case DebugItemKind::Triangle:
        addTriangle(item.points[0], item.points[1], item.points[2], item.colour);
        break;
    case DebugItemKind::Point:
        addPoint(item.points[0], item.size, item.colour);
        break;
    }
}

// Covers boxes and circles too, although addItem has no case for them.
void SceneDebugBuffer::clear() {
    lines.clear();
    boxes.clear();
    triangles.clear();
    circles.clear();
    points.clear();
}

void SceneDebugBuffer::release() {
    lines.release();
    boxes.release();
    triangles.release();
    circles.release();
    points.release();
}

} // namespace vireo::physicssdk
