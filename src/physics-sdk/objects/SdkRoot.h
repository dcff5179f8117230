#pragma once
// The physics SDK's root: the one object the engine creates at start-up and releases at shutdown. It is
// the SDK core the rest of the SDK reaches through getSdkCore. It owns its low-level SDK (which fills and
// range-tests the SDK parameter table) and every scene it created, and frees both, with the object name
// table, when its last reference goes. The root layer also holds the services reference it obtained at the
// root's creation and the process-wide sweep query object.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class LowLevelSdk;
class PhysicsClothMesh;
class PhysicsConvexMesh;
class PhysicsHeightField;
class PhysicsHullMesh;
class PhysicsServices;
class PhysicsStream;
class PhysicsTriangleMesh;
class SdkScene;
class SweepQueryUtility;
struct HeightFieldDescriptor;
struct HullMeshDescriptor;
struct SceneDescriptor;

// The descriptor's required version word.
inline constexpr uint32_t kSdkRequiredVersion = 0x10000;
// The allocation tag of a heightfield sample grid.
inline constexpr int32_t kPhysicsTagHeightField = 51;
// What getInternalVersion answers.
inline constexpr uint32_t kSdkInternalVersion = 283;
// The value a thread's random state starts with.
inline constexpr uint32_t kThreadRandomSeed = 42;

// The remote debugger's view of the root: its own object, three group objects at its address plus these
// (the triangle meshes, height fields and convex meshes linked under them), and the group word of every
// report the root sends.
inline constexpr uintptr_t kRootDebugGroupTriangleMeshes = 1;
inline constexpr uintptr_t kRootDebugGroupHeightFields = 2;
inline constexpr uintptr_t kRootDebugGroupConvexMeshes = 3;
inline constexpr uint32_t kRootDebugGroup = 1;
// The debugger kind of the root and group objects.
inline constexpr uint32_t kRootDebugKind = 0;
// The SDK parameters published to the debugger, each under its debug name.
inline constexpr uint32_t kNamedSdkParameterCount = 23;
// The room of the version text.
inline constexpr uint32_t kSdkVersionTextCapacity = 128;
// The root's version property.
inline constexpr const char* kRootDebugVersion = "version";

// The debug property name of an SDK parameter: never null, empty for an id without one.
const char* parameterDebugName(uint32_t id);
// The id of the index-th named parameter (index below kNamedSdkParameterCount), in ascending order.
uint32_t namedSdkParameterId(uint32_t index);
// Writes the top three bytes of the version word as three decimal numbers, "2.8.3" for 0x02080300,
// cut to the capacity (which counts the terminator; nothing is written for 0).
void formatSdkVersion(char* buffer, uint32_t capacity, uint32_t versionWord);

class SdkRoot;

// The root's listener at the remote debugger link, for the root's whole life: a connection announces the
// root; a change of the link's group mask withdraws everything under the old mask and announces it again
// under the new one. A disconnection changes nothing.
class SdkDebuggerListener final : public DebuggerConnectionListener {
public:
    explicit SdkDebuggerListener(SdkRoot* owner) : m_owner(owner) {}
    void onConnected() override;
    void onDisconnected() override {}
    void onModeChanging(uint32_t oldMask, uint32_t newMask) override;
    void onModeChanged(uint32_t oldMask, uint32_t newMask) override;

private:
    SdkRoot* m_owner;
};

// The room an empty triangle-mesh or convex-mesh registry reserves at its first entry.
inline constexpr uint32_t kGeometryRegistryFirstReserve = 64;

// A walk over the root's convex meshes that holds the convex-mesh registry lock from
// SdkRoot::beginConvexMeshIteration until finish, so no convex mesh is created or released meanwhile.
struct ConvexMeshIterator {
    const PointerArray* registry = nullptr;
    PhysicsMutex* lock = nullptr;
    uint32_t position = 0;

    // The mesh at the position, which advances; null at the end.
    PhysicsConvexMesh* next();
    // Unlocks the registry; the iterator reads nothing afterwards.
    void finish();
};

// One thread's random state. Its users advance it as state * 2147001325 + 715136305 (modulo 2^32) and draw
// their numbers from its bits.
struct ThreadRandomState {
    uint32_t state;
};

class SdkRoot {
public:
    explicit SdkRoot(const SdkDescriptor& descriptor, LowLevelSdk* lowLevelSdk = nullptr);
    // Leaves the debugger link (release frees what the root owns first).
    virtual ~SdkRoot();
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
    // code-1 report, nothing stored, for an unknown id or a value outside the range. A parameter with a
    // debug name is first published to a connected debugger, whether it is stored or not.
    virtual bool setParameter(uint32_t id, float value);

    // ---- the remote debugger (SdkRootDebugger.cpp) ----
    // While a debugger is connected: the frame mark, the root with its version, the three groups, the
    // named parameters, every convex mesh, triangle mesh and height field under its group, then every
    // scene with all its objects (code 2 for each scene in a step, which is announced all the same). The
    // number of scenes; 0 when none or not connected.
    uint32_t announceToDebugger();
    // Every scene withdraws all it announced (code 2 for each scene in a step), then the height fields,
    // triangle meshes and convex meshes, the three groups and the root go.
    void withdrawFromDebugger();

    // createScene, releaseScene and setParameter first lock every scene (tryLockAllScenes) and do nothing
    // (null, false) when another thread holds a scene's write lock (code 2).
    //
    // A new scene, listed last, over a scene core built from the checked descriptor and initialised from
    // it. Null with code 1 for a descriptor that fails SceneDescriptor::isValid, with code 4 when any memory
    // of the scene or its scene core could not be had (nothing is left behind either way).
    SdkScene* createScene(const SceneDescriptor& descriptor);
    // Destroys a listed scene; the last scene takes its place in the list. Code 2, nothing changed, for a
    // scene this root does not list.
    void releaseScene(SdkScene* scene);
    uint32_t getSceneCount() const { return m_scenes.size(); }

    // ---- shared geometry (GeometryRegistries.cpp) ----
    // Every create and release first locks every scene (tryLockAllScenes) while SDK parameter 96 is
    // exactly 0, and gives null or does nothing when a scene is busy (code 2); then it holds the kind's
    // registry lock. A created object is listed with the root until its release or the root's end.
    //
    // A triangle mesh, convex mesh or height field loaded from a cooked MESH or CVXM stream or from a
    // height-field description whose samples hold sampleBytes bytes; null, nothing listed, when the core
    // or object cannot be allocated or the data does not load (the loader reports what it refuses).
    PhysicsTriangleMesh* createTriangleMesh(PhysicsStream& stream);
    PhysicsConvexMesh* createConvexMesh(PhysicsStream& stream);
    PhysicsHeightField* createHeightField(const HeightFieldDescriptor& descriptor, size_t sampleBytes);
    // A hull mesh built from the description: null with code 1 for a description that fails isValid or
    // has kHullMeshPointLimit points or more; null when the skeleton cannot be built (reported by the
    // build) or the memory cannot be had.
    PhysicsHullMesh* createHullMesh(const HullMeshDescriptor& descriptor);
    // A hull mesh loaded from a saved skeleton block: null with code 1 for an empty or null block, null
    // when the block is not taken whole (the skeleton's load reports what it refuses).
    PhysicsHullMesh* createHullMeshFromMemory(const void* data, uint32_t size);
    // A cloth mesh loaded from a cooked CLTH stream; null with code 4, nothing listed, when the stream does
    // not load, and null when the memory cannot be had.
    PhysicsClothMesh* createClothMesh(PhysicsStream& stream);
    // Each release frees a listed object that nothing uses; code 2, nothing changed, for one still in use
    // (its reference count not 0) or not listed (a cloth mesh that is not listed is ignored silently).
    void releaseTriangleMesh(PhysicsTriangleMesh* mesh);
    void releaseConvexMesh(PhysicsConvexMesh* mesh);
    void releaseHeightField(PhysicsHeightField* heightField);
    void releaseHullMesh(PhysicsHullMesh* mesh);
    void releaseClothMesh(PhysicsClothMesh* mesh);
    // The counts and the cloth list read the registries without a lock: not while another thread creates
    // or releases the same kind.
    uint32_t getTriangleMeshCount() const { return m_triangleMeshes.size(); }
    uint32_t getConvexMeshCount() const { return m_convexMeshes.size(); }
    uint32_t getHeightFieldCount() const { return m_heightFields.size(); }
    uint32_t getHullMeshCount() const { return m_hullMeshes.size(); }
    uint32_t getClothMeshCount() const { return m_clothMeshes.size(); }
    PhysicsClothMesh* const* getClothMeshes() const {
        return reinterpret_cast<PhysicsClothMesh* const*>(m_clothMeshes.begin());
    }
    // The room the triangle-mesh registry has (its growth is part of the contract).
    uint32_t getTriangleMeshCapacity() const { return m_triangleMeshes.capacity(); }
    // Fills the iterator over the convex meshes and locks their registry (waiting for it).
    ConvexMeshIterator& beginConvexMeshIteration(ConvexMeshIterator& iterator);
    // The shapes' names for the hull meshes that give them a swept skeleton.
    PhysicsHullMesh* createSweptMesh(const HullMeshDescriptor& descriptor) {
        return createHullMesh(descriptor);
    }
    void releaseSweptMesh(PhysicsHullMesh* mesh) { releaseHullMesh(mesh); }

    // Try-locks the write lock of every scene in list order: the count taken, or -1 with code 2 (naming
    // the operation) when another thread holds one, the locks taken so far given back.
    int32_t tryLockAllScenes(const char* operation);
    // Unlocks the write locks of the first count scenes.
    void unlockScenes(uint32_t count);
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
    // A user who started the low-level layer keeps his callbacks; otherwise the first scene starts it with
    // the root's (the SDK allocator's memory, code-4 reports), and the root stops it at its end. False
    // when the layer's context cannot be allocated.
    bool ensureLowLevelLayer();
    // The scene, listed, or null with nothing left behind when any of its memory failed.
    SdkScene* buildScene(const SceneDescriptor& descriptor);
    void releaseOwnedObjects();
    void releaseSharedGeometry();
    void announceSharedGeometry(RemoteDebuggerLink& link);
    void leaveDebuggerLink();
    // Code 2 when the scene has a step running.
    static void reportSceneInStep(const SdkScene& scene, const char* operation);

    SdkDescriptor m_descriptor;
    PointerArray m_scenes;
    PointerArray m_hullMeshes;
    PhysicsMutex m_hullMeshLock;
    PointerArray m_clothMeshes;
    PhysicsMutex m_clothMeshLock;
    PhysicsMutex m_convexMeshLock;
    PhysicsMutex m_triangleMeshLock;
    PhysicsMutex m_heightFieldLock;
    PointerArray m_convexMeshes;
    PointerArray m_triangleMeshes;
    PointerArray m_heightFields;
    uint32_t m_references = 1;
    LowLevelSdk* m_lowLevelSdk;
    // Tells this root's thread records from those of a root that went before it.
    uint64_t m_threadSlot;
    PhysicsMutex m_threadRecordLock;
    PointerArray m_threadRecords;
    PhysicsMutex m_sdkLock;
    SdkDebuggerListener m_debuggerListener{this};
    // The link the listener was registered with, which it leaves at the root's end.
    RemoteDebuggerLink* m_debuggerLink = nullptr;
    bool m_ownsLowLevelLayer = false;
};

// Holds every scene's write lock of a root for one operation (SdkRoot::tryLockAllScenes) and unlocks
// them at its end; not held, code 2 reported, when a scene is busy. A null root has no scenes to lock.
class AllScenesLock {
public:
    AllScenesLock(SdkRoot* root, const char* operation);
    ~AllScenesLock();
    AllScenesLock(const AllScenesLock&) = delete;
    AllScenesLock& operator=(const AllScenesLock&) = delete;
    bool isHeld() const { return m_count >= 0; }

private:
    SdkRoot* m_root;
    int32_t m_count;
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
// The SDK's internal version: 1, 0 and 0 in the three outputs; answers kSdkInternalVersion.
uint32_t getInternalVersion(uint32_t& major, uint32_t& minor, uint32_t& bugfix);
// The sums of the sizes of the used and of the free blocks of the C runtime's heap; always true.
bool getHeapStatistics(size_t& usedBytes, size_t& freeBytes);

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
