// The scene's debug renderable: items by kind, clearing and release.

#include "physics-sdk/scenecore/SceneDebugBuffer.h"

namespace vireo::physicssdk {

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

void SceneDebugBuffer::drawInto(DebugRenderer& renderer) const {
    for (uint32_t i = 0; i < lines.size(); ++i) {
        renderer.addLine(lines[i].start, lines[i].end, lines[i].colour);
    }
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        renderer.addBox(boxes[i].centre, boxes[i].halfExtents, boxes[i].rotation, boxes[i].colour);
    }
    for (uint32_t i = 0; i < triangles.size(); ++i) {
        const SceneDebugTriangle& t = triangles[i];
        renderer.addTriangle(t.corners[0], t.corners[1], t.corners[2], t.colour);
    }
    for (uint32_t i = 0; i < circles.size(); ++i) {
        const SceneDebugCircle& c = circles[i];
        renderer.addCircle(c.parameter, c.frame, c.colour, c.radius, c.full);
    }
    for (uint32_t i = 0; i < points.size(); ++i) {
        renderer.addPoint(points[i].position, points[i].size, points[i].colour);
    }
}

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
