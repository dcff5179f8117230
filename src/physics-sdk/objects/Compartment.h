#pragma once
// Scene compartments: further scene cores a scene owns beside its primary one. Each simulates its own
// objects on its own worker thread (CompartmentStepper.h), is queried and set together with the primary
// scene core (CompartmentForwarding.cpp) and, for actor compartments, tracks the paging cells its actors
// cover (CompartmentPagingGrid.h). A compartment lives from its creation to the scene's destruction.
//
// Types: 0 takes actors (and answers queries and settings), 2 takes cloths, 1 has no routing of its own.
// Every operation runs on the thread that holds the scene's write lock (the setters take it themselves).

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/CompartmentStepper.h"
#include "physics-sdk/objects/CompartmentWaitSet.h"

#include <cstdint>

namespace vireo::physicssdk {

class MaterialCore;
class PhysicsMutex;
class RemoteDebuggerLink;
class SceneCore;
class SceneExtension;
class SceneStepNotifier;
class SdkScene;
struct GroupPairWeights;
struct MaterialCoreDescriptor;
namespace api {
class SceneObjectCore;
} // namespace api

inline constexpr int32_t kCompartmentTypeActors = 0;
inline constexpr int32_t kCompartmentTypeOne = 1;
inline constexpr int32_t kCompartmentTypeCloth = 2;
// Device codes: software, and any device (stored as device 0).
inline constexpr uint32_t kDeviceCodeSoftware = 0xFFFF0000u;
inline constexpr uint32_t kDeviceCodeAnyDevice = 0xFFFF0001u;
// The descriptor's defaults.
inline constexpr float kCompartmentDefaultCellSize = 8.0f;
inline constexpr int32_t kCompartmentDefaultBucketBits = 8;
inline constexpr uint32_t kCompartmentDefaultFlags = kCompartmentFlagOptionFromSdk;
// The least time scale setTimeScale takes (0 keeps a compartment out of the fetch and paging passes).
inline constexpr float kCompartmentMinTimeScale = 0.0f;
// The cloth flag that asks for a device compartment.
inline constexpr uint32_t kClothFlagDevice = 0x2000;
// The highest material index the compartments create materials up to.
inline constexpr uint32_t kCompartmentMaterialIndexLimit = 254;
// Allocation tags of a compartment and of its stepper.
inline constexpr int32_t kPhysicsTagCompartment = 171;
inline constexpr int32_t kPhysicsTagCompartmentStepper = 172;
// The scene cores a compartment type runs on: actors, type one (device, software), cloth (device,
// software).
inline constexpr uint32_t kCompartmentKindActors = 1;
inline constexpr uint32_t kCompartmentKindOneDevice = 2;
inline constexpr uint32_t kCompartmentKindCloth = 3;
inline constexpr uint32_t kCompartmentKindOneSoftware = 4;
inline constexpr uint32_t kCompartmentKindClothSoftware = 5;

struct CompartmentDescriptor {
    CompartmentDescriptor() { setToDefault(); }
    void setToDefault();

    int32_t type;
    uint32_t deviceCode;
    float pagingCellSize;
    int32_t pagingBucketBits;
    uint32_t flags;
    uint32_t workerAffinity;
    float timeScale;
};

class SceneCompartment {
public:
    SceneCompartment(SdkScene* scene, const CompartmentDescriptor& descriptor, uint32_t deviceCode,
                     uint32_t kind, CompartmentStepper* stepper);
    // The stepper (and with it the worker) goes first, then the object core and the scene core.
    virtual ~SceneCompartment();
    SceneCompartment(const SceneCompartment&) = delete;
    SceneCompartment& operator=(const SceneCompartment&) = delete;

    virtual uint32_t getDeviceCode() const { return deviceCode; }
    // type, deviceCode, pagingCellSize, pagingBucketBits and timeScale; flags and workerAffinity untouched.
    bool copyDescriptor(CompartmentDescriptor& out) const;
    // Code 2 while another thread holds the write lock. A change of bit 0x4 is refused (code 1, that bit
    // kept) while the other bits are stored.
    void setFlags(uint32_t newFlags);
    uint32_t getFlags() const { return flags; }
    // Code 1, nothing stored, below kCompartmentMinTimeScale or not finite.
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale; }
    void setStepNotifier(SceneStepNotifier* notifier);
    // Code 1 for a method other than the inherited one whose timing the scene would refuse.
    void setStepTiming(float maxStep, uint32_t maxIterations, int32_t method);
    // The scene's timing under the inherited method; else the stepper's, with the sub-steps of the
    // current step when asked.
    void getStepTiming(float& maxStep, uint32_t& maxIterations, int32_t& method, uint32_t* subSteps) const;
    SceneCore* getLowLevelScene() const;
    bool pollStepStatus(bool block);

    int32_t getType() const { return type; }
    uint32_t getSceneKind() const { return kind; }
    bool isDevice() const { return deviceCode != kDeviceCodeSoftware; }
    float getPagingCellSize() const { return pagingCellSize; }
    int32_t getPagingBucketBits() const { return pagingBucketBits; }
    CompartmentStepper* getStepper() const { return stepper; }
    SdkScene* getScene() const { return scene; }
    // The object core the compartment's actors are built on (actor compartments only).
    api::SceneObjectCore* getObjectCore() const { return objectCore; }
    void setObjectCore(api::SceneObjectCore* core) { objectCore = core; }

private:
    SdkScene* scene;
    PhysicsMutex* writeLock;
    PhysicsMutex* auxiliaryLock;
    int32_t type;
    uint32_t deviceCode;
    float pagingCellSize;
    int32_t pagingBucketBits;
    uint32_t flags;
    float timeScale;
    CompartmentStepper* stepper;
    uint32_t kind;
    api::SceneObjectCore* objectCore = nullptr;
};

class CompartmentList {
public:
    explicit CompartmentList(SceneExtension& extension) : extension(&extension) {}
    ~CompartmentList() { destroyAll(); }
    CompartmentList(const CompartmentList&) = delete;
    CompartmentList& operator=(const CompartmentList&) = delete;

    void attachScene(SdkScene* owner) { scene = owner; }
    // A compartment of the descriptor's type with its scene core and stepper; null, nothing made, for a
    // type other than 0, 1 and 2, an unusable cell size or bucket exponent (code 1), or when a scene core
    // or memory cannot be had.
    SceneCompartment* create(const CompartmentDescriptor& descriptor);
    // The scene core of the default cloth compartment of the device class, made on first use.
    SceneCore* getDefaultClothCompartment(bool device);
    // The listed compartment at this address; null for anything else.
    SceneCompartment* find(const void* compartment) const;
    // The compartment an actor descriptor names: code 2 and null when it is not one of this scene's or
    // not an actor compartment.
    SceneCompartment* routeActor(const void* compartment);
    // The scene core a cloth is made on: the named compartment's (code 2 and null unless it is a cloth
    // compartment of this scene, a device one when the flags ask for a device), else with the device flag
    // the default device cloth compartment's, else the primary scene core.
    SceneCore* routeCloth(const void* compartment, uint32_t clothFlags);
    uint32_t getCount() const { return compartments.size(); }
    SceneCompartment* at(uint32_t index) const {
        return static_cast<SceneCompartment*>(compartments.at(index));
    }
    // Up to capacity compartments from cursor on; the cursor moves past them. 0 at or past the end.
    uint32_t copyOut(SceneCompartment** buffer, uint32_t capacity, uint32_t& cursor) const;
    SceneCore* lowLevelSceneOf(const SceneCompartment* compartment) const;
    // The scene core of the index-th actor compartment; null past them.
    SceneCore* actorSceneAt(uint32_t index) const;
    uint32_t actorCompartmentCount() const;
    bool hasDefaultCompartment() const;
    SceneCompartment* getDefault(int32_t type, bool device) const;
    void destroyAll();

    // ---- stepping ----
    // Every compartment computes its sub-steps; the largest count is every compartment's stepsToRun.
    void startAllSteps(float stepSize, uint32_t stepCount, float elapsed);
    // Waits for every compartment with a time scale (the first 64), flushes their paging events and sets
    // their done events again for the fetch.
    void joinAllSteps();
    // The fetch of every compartment with a time scale; one code-206 warning for a failing status.
    void fetchAll();
    bool fetchOne(SceneCompartment* compartment, bool block);
    // The paging target every stepper flushes into (the scene's mirror manager).
    void setPagingTarget(CompartmentPagingTarget* target);

    // ---- the remote debugger ----
    void announceCompartment(const SceneCompartment& compartment, RemoteDebuggerLink& link) const;
    void announceAll(RemoteDebuggerLink& link, bool linkChildren) const;
    void withdrawAll() const;

    // ---- forwarding to the compartments (CompartmentForwarding.cpp) ----
    uint32_t forwardGravity();
    uint32_t forwardGroupCollisionFlag(uint16_t group1, uint16_t group2, bool enable);
    uint32_t forwardActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t pairFlags);
    uint32_t forwardGroupPairWeights(uint16_t group1, uint16_t group2, const GroupPairWeights& weights);
    uint32_t forwardShapeEventInterface(void* events);
    uint32_t forwardPairEventInterface(void* events);
    uint32_t forwardLowLevelInterfaceC(void* value);
    uint32_t forwardUserNotify(SceneStepNotifier* notifier);
    // Code 2, nothing made, once the highest index passed kCompartmentMaterialIndexLimit; else the material
    // in every actor compartment, the highest index following the new ones.
    uint32_t forwardCreateMaterial(const MaterialCoreDescriptor& descriptor);
    uint32_t forwardReleaseMaterial(uint16_t index);
    uint32_t forwardLoadMaterial(uint16_t index, const MaterialCoreDescriptor& descriptor);
    uint32_t getHighestMaterialIndex() const { return highestMaterialIndex; }

private:
    SceneCore* createLowLevelScene(uint32_t kind, const CompartmentDescriptor& descriptor);
    // The primary's materials, group tables and filter settings copied into an actor compartment.
    void copyPrimarySettings(SceneCore& target) const;
    void fillDefault(SceneCompartment* compartment);

    PointerArray compartments;
    SceneCompartment* defaultTypeOneSoftware = nullptr;
    SceneCompartment* defaultTypeOneDevice = nullptr;
    SceneCompartment* defaultClothSoftware = nullptr;
    SceneCompartment* defaultClothDevice = nullptr;
    SdkScene* scene = nullptr;
    CompartmentPagingTarget* mirrors = nullptr;
    uint32_t highestMaterialIndex = 0;
    uint32_t iterationCursor = 0;
    SceneExtension* extension;
    CompartmentSignal signal;
};

} // namespace vireo::physicssdk
