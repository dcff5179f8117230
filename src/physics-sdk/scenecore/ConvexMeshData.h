#pragma once
// The shared data behind convex shapes: a loaded cooked convex mesh (its hull with polygons and vertex
// adjacency, the collision model over the hull's triangles, bounds, bounding sphere, ray tolerance, mass and
// support map), the low-level geometry record the contact kernels read, and the user-facing mesh object
// that owns it. Shapes keep a pointer to it and never release it; its owner outlives them.

#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

namespace vireo::physicssdk {

class ConvexMeshData {
public:
    ConvexMeshData() = default;
    virtual ~ConvexMeshData() = default;
    ConvexMeshData(const ConvexMeshData&) = delete;
    ConvexMeshData& operator=(const ConvexMeshData&) = delete;

    // True between a successful load and the release of the data.
    bool isLoaded() const { return m_loaded; }
    const ConvexMesh& cooked() const { return m_cooked; }
    const ConvexHullData& hull() const { return m_cooked.hull; }
    // The record of low-level kind 6, or null while nothing is loaded.
    const ConvexGeometry* lowLevelGeometry() const { return m_loaded ? &m_lowLevelGeometry : nullptr; }
    // The two size figures a shape hands to its scene's bookkeeping: the hull's vertex and triangle counts.
    uint32_t vertexSizeFigure() const { return m_cooked.hull.vertexCount; }
    uint32_t triangleSizeFigure() const { return m_cooked.hull.triangleCount; }

    // The user-facing mesh object (the shared geometry object wrapping this data), or null.
    void* userObject = nullptr;

protected:
    ConvexMesh m_cooked;
    ConvexGeometry m_lowLevelGeometry;
    bool m_loaded = false;
};

} // namespace vireo::physicssdk
