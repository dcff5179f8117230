#pragma once
// The scene's debug renderable: the points, lines and triangles, each with its 0xAARRGGBB colour, that
// SdkScene::getDebugRenderable gathers for the application to draw, and the view of its three lists that
// the application reads. The SDK's objects draw into it as a RenderBuffer; the scene core draws into its
// DebugRenderer side, whose boxes and circles become lines.

#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/objects/SceneArrays.h"
#include "physics-sdk/public/RenderBuffer.h"

#include <cstdint>

namespace vireo::physicssdk {

struct DebugRenderablePoint {
    Vector3 position;
    uint32_t colour;
};
struct DebugRenderableLine {
    Vector3 start;
    Vector3 end;
    uint32_t colour;
};
struct DebugRenderableTriangle {
    Vector3 corners[3];
    uint32_t colour;
};

// The counts and first entries of the three lists; valid until the renderable changes.
struct DebugRenderableView {
    uint32_t pointCount;
    const DebugRenderablePoint* points;
    uint32_t lineCount;
    const DebugRenderableLine* lines;
    uint32_t triangleCount;
    const DebugRenderableTriangle* triangles;
};

class SceneDebugRenderable final : public RenderBuffer {
public:
    SceneDebugRenderable() : m_lowLevelSide(*this) {}
    SceneDebugRenderable(const SceneDebugRenderable&) = delete;
    SceneDebugRenderable& operator=(const SceneDebugRenderable&) = delete;

    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override;
    // The shaft from origin to origin + direction x length.
    void addArrow(const Vector3& origin, const Vector3& direction, float length, uint32_t colour) override;
    void addPoint(const Vector3& position, uint32_t colour);
    void addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour);
    // What the scene core draws into: lines, triangles and point markers kept as such.
    DebugRenderer& lowLevelTarget() { return m_lowLevelSide; }
    // The lists emptied, their storage kept.
    void clear();
    // The lists' storage freed.
    void release();
    DebugRenderableView view() const;
    const SceneArray<DebugRenderablePoint>& points() const { return m_points; }
    const SceneArray<DebugRenderableLine>& lines() const { return m_lines; }
    const SceneArray<DebugRenderableTriangle>& triangles() const { return m_triangles; }

private:
    class LowLevelSide final : public DebugRenderer {
    public:
        explicit LowLevelSide(SceneDebugRenderable& owner) : m_owner(owner) {}
        void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
            m_owner.addLine(start, end, colour);
        }
        void addCircle(uint32_t parameter, const Matrix3x4& frame, uint32_t colour, float radius,
                       bool full) override;
        void addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour) override {
            m_owner.addTriangle(a, b, c, colour);
        }
        void addPoint(const Vector3& position, float, uint32_t colour) override {
            m_owner.addPoint(position, colour);
        }

    private:
        SceneDebugRenderable& m_owner;
    };

    SceneArray<DebugRenderablePoint> m_points;
    SceneArray<DebugRenderableLine> m_lines;
    SceneArray<DebugRenderableTriangle> m_triangles;
    LowLevelSide m_lowLevelSide;
};

} // namespace vireo::physicssdk
