/*
 * Gathers debug geometry into three lists and hands the application a view of them. Drawing
 * arrives by two routes, the renderable itself and its low-level side, and both end in the same
 * lists, with circles broken into lines. For each request the scene empties the lists, lets its
 * objects and then the low-level scene draw, and takes the view last. The view points into the
 * lists' storage, so nothing may be drawn between taking it and reading it.
 */
#include "physics-sdk/objects/SceneDebugRenderable.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The colours of the world axes x, y and z.
constexpr uint32_t kWorldAxisColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
// A joint's flag that asks for its drawing.
constexpr uint32_t kJointFlagVisualization = 0x2;
// The segments of a scene core circle that names none.
constexpr uint32_t kRenderableCircleSegments = 16;
constexpr double kRenderableFullTurn = 6.283185307179586;

} // namespace

// ---- the renderable ----

void SceneDebugRenderable::addLine(const Vector3& start, const Vector3& end, uint32_t colour) {
    m_lines.pushBack(DebugRenderableLine{start, end, colour});
}

void SceneDebugRenderable::addArrow(const Vector3& origin, const Vector3& direction, float length,
                                    uint32_t colour) {
    // The direction is used as given, not normalised, so its own length scales the shaft. From (1,
    // 0, 0) along (0, 1, 0) with length 2 the end is (1, 2, 0).
    const Vector3 end{origin.x + direction.x * length, origin.y + direction.y * length,
                      origin.z + direction.z * length};
    addLine(origin, end, colour);
}

void SceneDebugRenderable::addPoint(const Vector3& position, uint32_t colour) {
    m_points.pushBack(DebugRenderablePoint{position, colour});
}

void SceneDebugRenderable::addTriangle(const Vector3& a, const Vector3& b, const Vector3& c,
                                       uint32_t colour) {
    m_triangles.pushBack(DebugRenderableTriangle{{a, b, c}, colour});
}

void SceneDebugRenderable::clear() {
    m_points.clear();
    m_lines.clear();
    m_triangles.clear();
}

void SceneDebugRenderable::release() {
    m_points.release();
    m_lines.release();
    m_triangles.release();
}

DebugRenderableView SceneDebugRenderable::view() const {
    return DebugRenderableView{m_points.size(), m_points.data(),    m_lines.size(),
                               m_lines.data(),  m_triangles.size(), m_triangles.data()};
}

// The parameter is the circle's segment count; half a circle spans the first half turn.
void SceneDebugRenderable::LowLevelSide::addCircle(uint32_t parameter, const Matrix3x4& frame,
                                                   uint32_t colour, float radius, bool full) {
    const uint32_t segments = parameter != 0 ? parameter : kRenderableCircleSegments;
    // With 16 segments a full circle reaches a quarter turn at i = 4, a half circle at i = 8.
    const double span = full ? kRenderableFullTurn : kRenderableFullTurn / 2.0;
    Vector3 u;
    Vector3 v;
    // The circle lies in the plane of the frame's first two axes: angle 0 is on the first, a
    // quarter turn on the second.
    frame.rotation.columnInto(0, u);
    frame.rotation.columnInto(1, v);
    const auto pointAt = [&](uint32_t i) {
        // The angle is worked out afresh from i in double precision, so rounding does not build up
        // from segment to segment.
        const double angle = span * static_cast<double>(i) / segments;
        const float c = static_cast<float>(std::cos(angle)) * radius;
        const float s = static_cast<float>(std::sin(angle)) * radius;
        return Vector3{frame.translation.x + u.x * c + v.x * s, frame.translation.y + u.y * c + v.y * s,
                       frame.translation.z + u.z * c + v.z * s};
    };
    Vector3 previous = pointAt(0);
    // The end is included: n segments take n + 1 points, and each line starts exactly where the
    // one before ended.
    for (uint32_t i = 1; i <= segments; ++i) {
        const Vector3 next = pointAt(i);
        m_owner.addLine(previous, next, colour);
        previous = next;
    }
}

// ---- the scene's renderable ----

const DebugRenderableView* SdkScene::getDebugRenderable() {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::getDebugRenderable", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    // Geometry of the last request goes first; an earlier view is no longer valid from here on.
    m_debugRenderable.clear();
    // A visualization scale of zero skips the scene's own objects, but the low-level scene below
    // is still asked.
    if (getSdkParameter(kSdkParameterVisualizationScale) != 0.0f) {
        for (uint32_t i = 0; i < m_actors.size(); ++i) {
            static_cast<const api::ActorObject*>(getActor(i))->getCore().visualize(m_debugRenderable);
        }
        const float axisLength = getSdkParameter(kSdkParameterVisualizeWorldAxes);
        // The parameter is both switch and length: zero draws no world axes.
        if (axisLength != 0.0f) {
            Matrix3x4 origin;
            origin.rotation.setIdentity();
            origin.translation.setZero();
            m_debugRenderable.addAxes(origin, kWorldAxisColours, axisLength);
        }
        for (uint32_t i = 0; i < m_joints.size(); ++i) {
            const JointObject* joint = jointObjectOf(getJoint(i));
            // The joint may have no joint object or no core, and both are tested before its flags
            // are read.
            if (joint != nullptr && joint->core != nullptr &&
                (joint->core->getJointFlags() & kJointFlagVisualization) != 0) {
                joint->visualize(m_debugRenderable);
            }
        }
        // Each cloth draws what its own flags and the SDK parameters ask for.
        PhysicsCloth* const* cloths = getCloths();
        for (uint32_t i = 0; i < getClothCount(); ++i) {
            cloths[i]->visualize(m_debugRenderable.lowLevelTarget());
        }
        if (m_forceFields != nullptr) {
            m_forceFields->visualize(m_debugRenderable.lowLevelTarget());
        }
    }
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->addVisualization(m_debugRenderable.lowLevelTarget());
    }
    // Taken after the last drawing call, because an append can move a list's storage. The caller
    // gets the address of a member, which the next request overwrites.
    m_debugRenderableView = m_debugRenderable.view();
    return &m_debugRenderableView;
}

} // namespace vireo::physicssdk
