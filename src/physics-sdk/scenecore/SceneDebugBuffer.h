#pragma once
// The scene's debug renderable: the lines, boxes, triangles, circles and point markers that the end of a
// simulate call draws (rays are kept as lines), kept until the next simulate call clears them, for the
// user to read. Each primitive keeps its 32-bit colour word (0xAARRGGBB).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <cstdint>

namespace vireo::physicssdk {

// Memory tag of the scene core's own lists (its debug primitives, notifications and event records).
inline constexpr int32_t kPhysicsTagSceneLists = 43;

struct SceneDebugLine {
    Vector3 start;
    Vector3 end;
    uint32_t colour;
};
struct SceneDebugBox {
    Vector3 centre;
    Vector3 halfExtents;
    Matrix3x3 rotation;
    uint32_t colour;
};
struct SceneDebugTriangle {
    Vector3 corners[3];
    uint32_t colour;
};
struct SceneDebugCircle {
    uint32_t parameter;
    Matrix3x4 frame;
    uint32_t colour;
    float radius;
    bool full;
};
struct SceneDebugPoint {
    Vector3 position;
    float size;
    uint32_t colour;
};

// One primitive handed in on its own (SceneCore::addDebugItem): a line (two points), a triangle (three) or
// a point marker (the first point, size).
enum class DebugItemKind : uint32_t { Line = 0, Triangle = 1, Point = 2 };
struct DebugItem {
    DebugItemKind kind;
    Vector3 points[3];
    float size;
    uint32_t colour;
};

class SceneDebugBuffer final : public DebugRenderer {
public:
    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        lines.pushBack(SceneDebugLine{start, end, colour});
    }
    void addCircle(uint32_t parameter, const Matrix3x4& frame, uint32_t colour, float radius,
                   bool full) override {
        circles.pushBack(SceneDebugCircle{parameter, frame, colour, radius, full});
    }
    void addBox(const Vector3& centre, const Vector3& halfExtents, const Matrix3x3& rotation,
                uint32_t colour) override {
        boxes.pushBack(SceneDebugBox{centre, halfExtents, rotation, colour});
    }
    void addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour) override {
        triangles.pushBack(SceneDebugTriangle{{a, b, c}, colour});
    }
    void addPoint(const Vector3& position, float size, uint32_t colour) override {
        points.pushBack(SceneDebugPoint{position, size, colour});
    }
    // The item as the primitive of its kind; an unknown kind draws nothing.
    void addItem(const DebugItem& item);
    // Every primitive handed to the renderer in list order: lines, boxes, triangles, circles, points.
    void drawInto(DebugRenderer& renderer) const;
    // Every list emptied, storage kept.
    void clear();
    // Every list's storage freed.
    void release();
    uint32_t primitiveCount() const {
        return lines.size() + boxes.size() + triangles.size() + circles.size() + points.size();
    }

    RecordArray<SceneDebugLine, kPhysicsTagSceneLists> lines;
    RecordArray<SceneDebugBox, kPhysicsTagSceneLists> boxes;
    RecordArray<SceneDebugTriangle, kPhysicsTagSceneLists> triangles;
    RecordArray<SceneDebugCircle, kPhysicsTagSceneLists> circles;
    RecordArray<SceneDebugPoint, kPhysicsTagSceneLists> points;
};

} // namespace vireo::physicssdk
