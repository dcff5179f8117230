#pragma once
// The physics SDK's root as its users see it: the one object an application creates at start-up and
// releases at shutdown. It creates and releases the scenes and the shared geometry the scenes' shapes use,
// and holds the numbered SDK parameters. The object layer's SdkRoot implements it. Beside it stand the
// entry points an application calls around the root's life: the root layer's installation, the root's
// creation, the release of the services the root handed over, and (re-exported from the low-level layer's
// start header) the low-level layer's start and stop.

#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/lowlevel/LowLevelLayerStart.h"
#include "physics-sdk/scenecore/HeightFieldDescriptor.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsAllocator;
class PhysicsClothMesh;
class PhysicsConvexMesh;
class PhysicsHeightField;
class PhysicsHullMesh;
class PhysicsOutputStream;
class PhysicsScene;
class PhysicsStream;
class PhysicsTriangleMesh;
struct HullMeshDescriptor;
struct SceneDescriptor;

class PhysicsRoot {
public:
    // Drops one reference. The last frees every scene and every piece of shared geometry still listed,
    // then the root itself.
    virtual void release() = 0;
    // The current value of a numbered SDK parameter; 0 with a code-1 report for an unknown id.
    virtual float getParameter(uint32_t id) const = 0;
    // Stores the value when the parameter's range holds it; false with a code-1 report, nothing stored,
    // for an unknown id or a value outside the range.
    virtual bool setParameter(uint32_t id, float value) = 0;

    // A new scene built from the checked descriptor; null with code 1 for a descriptor that fails
    // SceneDescriptor::isValid, with code 4 when its memory could not be had, and null (code 2) when
    // another thread holds a scene's write lock.
    virtual PhysicsScene* createScene(const SceneDescriptor& descriptor) = 0;
    // Destroys a scene this root created; code 2, nothing changed, for any other.
    virtual void releaseScene(PhysicsScene* scene) = 0;

    // Shared geometry, listed with the root until its release or the root's end. A triangle mesh or convex
    // mesh loaded from a cooked stream, a height field from a description whose samples hold sampleBytes
    // bytes, a swept (hull) mesh built from its description, a cloth mesh loaded from a cooked stream:
    // null, nothing listed, when the data does not load or the memory cannot be had.
    virtual PhysicsTriangleMesh* createTriangleMesh(PhysicsStream& stream) = 0;
    virtual PhysicsConvexMesh* createConvexMesh(PhysicsStream& stream) = 0;
    virtual PhysicsHeightField* createHeightField(const HeightFieldDescriptor& descriptor,
                                                  size_t sampleBytes) = 0;
    virtual PhysicsHullMesh* createSweptMesh(const HullMeshDescriptor& descriptor) = 0;
    virtual PhysicsClothMesh* createClothMesh(PhysicsStream& stream) = 0;
    // Each release frees a listed object that nothing uses; code 2, nothing changed, for one still in use
    // or not listed.
    virtual void releaseTriangleMesh(PhysicsTriangleMesh* mesh) = 0;
    virtual void releaseConvexMesh(PhysicsConvexMesh* mesh) = 0;
    virtual void releaseHeightField(PhysicsHeightField* heightField) = 0;
    virtual void releaseSweptMesh(PhysicsHullMesh* mesh) = 0;
    virtual void releaseClothMesh(PhysicsClothMesh* mesh) = 0;

protected:
    ~PhysicsRoot() = default;
};

// Installs the root layer's creation and services hand-over in the foundation (createPhysicsSdk and
// getPhysicsServicesForRelease) and the simulation library's shape kinds in the scene core. Called before
// the root is created.
void installSdkRootLayer();
// createPhysicsSdk's root as the face's root: null when the creation fails (see createPhysicsSdk for the
// codes errorOut receives).
PhysicsRoot* createPhysicsRoot(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                               const SdkDescriptor& descriptor, int32_t* errorOut);
// Releases the services the root handed over for release (getPhysicsServicesForRelease), when there are
// any; called after the root's release.
void releasePhysicsServicesForRelease();

} // namespace vireo::physicssdk
