#pragma once
// What the two halves of the geometry mirror share (GeometryMirror.cpp: regions and meshes;
// GeometryMirrorActors.cpp: mirrored actors, client objects and bounds proxies): the client and callback
// kinds they tell apart, small array helpers, the triangle sink over a buffer and the profiler zone scope.

#include "physics-sdk/objects/GeometryMirror.h"
#include "physics-sdk/objects/SceneProfileZones.h"

#include <optional>

namespace vireo::physicssdk {

// Client and callback kinds the operations tell apart.
inline constexpr uint32_t kMirrorClientDirect = 1;
inline constexpr uint32_t kMirrorClientStaticShapes = 4;
inline constexpr uint32_t kMirrorClientHandsMeshes = 5;
inline constexpr uint32_t kMirrorCallbackConvexA = 2;
inline constexpr uint32_t kMirrorCallbackConvexB = 3;

inline bool mirrorIsMeshType(uint32_t type) {
    return type == kMirrorShapeTriangleMesh || type == kMirrorShapeHeightfield;
}

inline bool mirrorCallbackGathersConvex(uint32_t callbackKind) {
    return callbackKind == kMirrorCallbackConvexA || callbackKind == kMirrorCallbackConvexB;
}

// Removes the entry from the array keeping the order of the rest; false when absent.
inline bool mirrorEraseKeepingOrder(PointerArray& array, void* entry) {
    for (uint32_t i = 0; i < array.size(); ++i) {
        if (array.at(i) == entry) {
            array.eraseRange(i, i + 1);
            return true;
        }
    }
    return false;
}

inline bool mirrorContains(const PointerArray& array, const void* entry) {
    for (uint32_t i = 0; i < array.size(); ++i) {
        if (array.at(i) == entry) {
            return true;
        }
    }
    return false;
}

// A triangle sink over a buffer: every triangle the source finds goes to the buffer.
class MirrorBufferSink final : public MirrorTriangleSink {
public:
    explicit MirrorBufferSink(TriangleBuffer& buffer) : m_buffer(buffer) {}
    bool addTriangle(const Vector3& a, const Vector3& b, const Vector3& c) override {
        m_buffer.addTriangle(a, b, c);
        return true;
    }

private:
    TriangleBuffer& m_buffer;
};

// The profiler's zone for the scope, when the mirror has a profiler.
class MirrorZoneScope {
public:
    MirrorZoneScope(ProfileZoneTable* profiler, uint32_t zone) {
        if (profiler != nullptr) {
            m_zone.emplace(*profiler, zone);
        }
    }
    MirrorZoneScope(const MirrorZoneScope&) = delete;
    MirrorZoneScope& operator=(const MirrorZoneScope&) = delete;

private:
    std::optional<ScopedProfileZone> m_zone;
};

} // namespace vireo::physicssdk
