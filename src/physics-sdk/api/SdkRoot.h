#pragma once
// The physics SDK's root: the one object the engine creates at start-up and releases at shutdown. It is
// the SDK core the rest of the SDK reaches through getSdkCore. It owns its low-level SDK (which fills and
// range-tests the SDK parameter table) and every scene it created, and frees both, with the object name
// table, when its last reference goes. The root layer also holds the services reference it obtained at the
// root's creation and the process-wide sweep query object.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/PhysicsSdk.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class HeightFieldData;
class LowLevelSdk;
class PhysicsServices;
class SdkScene;
class SweepQueryUtility;
struct HeightFieldDescriptor;
struct SweptCollisionMesh;
struct SimpleTriangleMeshDescriptor;
struct SceneDescriptor;

// The descriptor's required version word.
inline constexpr uint32_t kSdkRequiredVersion = 0x10000;
// The allocation tag of a heightfield sample grid.
inline constexpr int32_t kPhysicsTagHeightField = 51;
// The value a thread's random state starts with.
inline constexpr uint32_t kThreadRandomSeed = 42;

// One thread's random state. Its users advance it as state * 2147001325 + 715136305 (modulo 2^32) and draw
// their numbers from its bits.
struct ThreadRandomState {
    uint32_t state;
};

class SdkRoot {
public:
    explicit SdkRoot(const SdkDescriptor& descriptor, LowLevelSdk* lowLevelSdk = nullptr);
    virtual ~SdkRoot() = default;
    SdkRoot(const SdkRoot&) = delete;
    SdkRoot& operator=(const SdkRoot&) = delete;

    // Another creation's reference.
    void addReference() { ++m_references; }
    // Drops one reference. The last frees the object name table, every scene still listed and the
    // low-level SDK, then destroys the root and returns its memory to the SDK allocator.
    void release();
    uint32_t referenceCount() const { return m_references; }
    const SdkDescriptor& getDescriptor() const { return m_descriptor; }
    // The current value of a numbered SDK parameter; 0 with a code-1 report for an unknown id.
    virtual float getParameter(uint32_t id) const;
    // Stores the value when the parameter's range holds it (see LowLevelSdk::setParameter); false with a
    // code-1 report, nothing stored, for an unknown id or a value outside the range.
    virtual bool setParameter(uint32_t id, float value);

    // A new scene, listed last, over a scene core built from the checked descriptor and initialised from
    // it. Null with code 1 for a descriptor that fails SceneDescriptor::isValid, with code 4 when the scene
    // or its scene core could not be built (nothing is left behind either way).
    SdkScene* createScene(const SceneDescriptor& descriptor);
    // Destroys a listed scene; the last scene takes its place in the list. Code 2, nothing changed, for a
    // scene this root does not list.
    void releaseScene(SdkScene* scene);
    // A heightfield sample grid (tag 51) loaded from the descriptor, whose samples hold sampleBytes bytes;
    // null when the load refuses it (its code reported) or when it cannot be allocated (code 3). The
    // caller gives it back with releaseHeightField.
    HeightFieldData* createHeightField(const HeightFieldDescriptor& descriptor, size_t sampleBytes);
    // Destroys a grid createHeightField made; null is ignored.
    void releaseHeightField(HeightFieldData* heightField);
    uint32_t getSceneCount() const { return m_scenes.size(); }
    // A swept collision mesh built from the descriptor (its skeleton: edges, edge normals and triangle
    // planes), listed with the root and freed by it at the latest; null when the skeleton cannot be built
    // (reported by the build) or the memory cannot be had.
    SweptCollisionMesh* createSweptMesh(const SimpleTriangleMeshDescriptor& descriptor);
    // Frees a listed mesh that no shape holds; code 2, nothing changed, for one still held or not listed.
    void releaseSweptMesh(SweptCollisionMesh* mesh);
    uint32_t getSweptMeshCount() const { return m_sweptMeshes.size(); }
    // The scene at index, which must be below getSceneCount().
    SdkScene* getScene(uint32_t index) const { return static_cast<SdkScene*>(m_scenes.at(index)); }
    LowLevelSdk* getLowLevelSdk() const { return m_lowLevelSdk; }
    // The SDK-wide lock every scene's step holds unless its descriptor says otherwise.
    PhysicsMutex& getSdkLock() { return m_sdkLock; }
    // The calling thread's random state (made at the thread's first call, starting at kThreadRandomSeed,
    // and freed with the root); null when it cannot be allocated.
    ThreadRandomState* getThreadRandomState();
    uint32_t getThreadRecordCount() const { return m_threadRecords.size(); }

private:
    void releaseOwnedObjects();

    SdkDescriptor m_descriptor;
    PointerArray m_scenes;
    PointerArray m_sweptMeshes;
    uint32_t m_references = 1;
    LowLevelSdk* m_lowLevelSdk;
    // Tells this root's thread records from those of a root that went before it.
    uint64_t m_threadSlot;
    PhysicsMutex m_threadRecordLock;
    PointerArray m_threadRecords;
    PhysicsMutex m_sdkLock;
};

// True when requiredVersion is kSdkRequiredVersion and powerOfTwoA and powerOfTwoB are each 0 or a power
// of two; when modeWord is negative (as a signed word), also powerOfTwoC is 0 or a power of two and partOfC
// is -1, or 0 or a power of two below powerOfTwoC.
bool isValidSdkDescriptor(const SdkDescriptor& descriptor);

// Sets *errorOut to 0, or 2 with null for a version other than kPhysicsSdkVersion, or 3 with null for an
// invalid descriptor (or when the root or its low-level SDK cannot be allocated); creates the services
// when the root layer holds none (null when that fails), then creates the root (tag 65) with its low-level
// SDK, which fills the SDK parameter table, or adds a reference to the existing root, and returns it.
SdkRoot* createSdkRoot(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                       const SdkDescriptor& descriptor, int32_t* errorOut);
// The SDK core: the root while one exists, else null.
SdkRoot* getSdkCore();
// The services the root layer obtained at the root's creation; null before (and after their hand-over).
PhysicsServices* getRootServices();
// The process-wide sweep query object (installed by the layer that implements the queries); null before.
SweepQueryUtility* getSdkRootSlot();
void setSdkRootSlot(SweepQueryUtility* utility);
// The address of that process-wide slot: whoever caches it sees an object installed later.
SweepQueryUtility* const* getSdkRootSlotAddress();

// Installs the root layer's creation and services hand-over in the foundation (createPhysicsSdk and
// getPhysicsServicesForRelease) and the simulation library's shape kinds in the scene core. The engine's
// physics module calls it before it creates the SDK.
void installSdkRootLayer();

} // namespace vireo::physicssdk
