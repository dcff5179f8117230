#pragma once
// The shared geometry the SDK root creates for shapes, as the SDK's users see it: the height field
// (PhysicsHeightField) with its samples and their rewrite, and the description of a hull (swept) mesh. The
// triangle, convex, hull and cloth meshes are handles a user passes back to the SDK (the root's create and
// release, the shape descriptors); the object layer's SharedGeometry.h and HullAndClothMeshes.h implement
// them.

#include "physics-sdk/scenecore/HeightFieldDescriptor.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsClothMesh;
class PhysicsConvexMesh;
class PhysicsHullMesh;
class PhysicsTriangleMesh;

// A hull's points and triangles as a mesh description.
struct HullMeshDescriptor {
    uint32_t pointCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStride = 0;
    uint32_t triangleStride = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;

    // The hull mesh rule (HullAndClothMeshes.cpp): false for more than 0xFFFF points with 16-bit indices
    // (flags bit value 2), no points, a point stride below 12, or triangles with a stride below 6 (16-bit)
    // or 12 (32-bit). The triangle count is not tested.
    bool isValid() const;
};

// A grid of height samples shapes share. Every reload and rewrite is refused (false, code 2) while a
// scene is busy; refused descriptions are reported by the grid.
class PhysicsHeightField {
public:
    virtual bool saveToDescriptor(HeightFieldDescriptor& out) const = 0;
    virtual size_t copySamples(void* buffer, size_t bufferBytes) const = 0;
    virtual uint32_t getRowCount() const = 0;
    virtual uint32_t getColumnCount() const = 0;
    virtual uint32_t getFormat() const = 0;
    virtual uint32_t getSampleStride() const = 0;
    virtual float getValueA() const = 0;
    virtual float getValueB() const = 0;
    virtual float getValueC() const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual float getHeight(float x, float z) const = 0;
    // The shapes that hold it; the root refuses to release it while any does.
    virtual uint32_t getReferenceCount() const = 0;
    // Reloads the grid from a description whose samples hold sampleBytes bytes.
    virtual bool loadFromDescriptor(const HeightFieldDescriptor& descriptor, size_t sampleBytes) = 0;
    // Rewrites a block of samples in place.
    virtual bool modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                               uint32_t sourceStride, const void* source) = 0;

protected:
    ~PhysicsHeightField() = default;
};

} // namespace vireo::physicssdk
