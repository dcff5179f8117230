/*
 * Builds, lists, steps and tears down the scene cores a scene runs beside its primary one. The
 * list makes a core, a stepper that owns the stepping state, and a compartment object that fronts
 * both; objects are then routed to a core by address and type. A frame starts all steppers with
 * one common step count, waits for those with a time scale, then fetches their results. The list
 * shares its completion signal and its paging target with the steppers, so it has to outlive them.
 * Flags and time scale are held by both compartment and stepper, and the setters update the two
 * together under the scene's write lock.
 */
#include "physics-sdk/objects/Compartment.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/LowLevelSdk.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneExtension.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {

namespace {

// The debugger's kind word, group and texts of a compartment.
constexpr uint32_t kCompartmentDebugKind = 0;
constexpr uint32_t kCompartmentDebugGroup = 1;
// Indexed by compartment type; the last entry is the fallback for a type outside 0 to 2.
constexpr const char* kCompartmentDebugClasses[4] = {"ActorCompartment", "CompartmentTypeOne",
                                                     "ClothCompartment", "Compartment"};

const char* compartmentDebugClass(int32_t type) {
    return type >= 0 && type < 3 ? kCompartmentDebugClasses[type] : kCompartmentDebugClasses[3];
}

// The scene core kind of a compartment type; 0 for a type that has none.
uint32_t compartmentKindOf(int32_t type, bool device) {
    // Actors have one kind whatever the device, while the other two types pick between a device
    // and a software kind. Since 0 is no valid kind, create can use it to refuse an unknown type.
    switch (type) {
    case kCompartmentTypeActors:
        return kCompartmentKindActors;
    case kCompartmentTypeOne:
        return device ? kCompartmentKindOneDevice : kCompartmentKindOneSoftware;
    case kCompartmentTypeCloth:
        return device ? kCompartmentKindCloth : kCompartmentKindClothSoftware;
    default:
        return 0;
    }
}

// The reciprocal is tested too, because a tiny size can pass the first two tests and still
// overflow: 1e-40 is finite and positive, but its reciprocal, 1e40, exceeds the float range and
// becomes infinity. NaN fails the first test.
bool compartmentCellSizeUsable(float size) {
    return std::isfinite(size) && size > 0.0f && std::isfinite(1.0f / size);
}

} // namespace

// The descriptor's constructor runs this, so a caller need only set what differs;
// getDefaultClothCompartment, for instance, changes just the type and the device code.
void CompartmentDescriptor::setToDefault() {
    type = kCompartmentTypeActors;
    deviceCode = kDeviceCodeSoftware;
    pagingCellSize = kCompartmentDefaultCellSize;
    pagingBucketBits = kCompartmentDefaultBucketBits;
    flags = kCompartmentDefaultFlags;
    workerAffinity = 0;
    timeScale = kCompartmentInitialTimeScale;
}

// ---- the public object ----

SceneCompartment::SceneCompartment(SdkScene* owner, const CompartmentDescriptor& descriptor, uint32_t code,
                                   uint32_t sceneKind, CompartmentStepper* compartmentStepper)
    : scene(owner), writeLock(owner->getWriteLock()), auxiliaryLock(owner->getAuxiliaryLock()),
      type(descriptor.type), deviceCode(code), pagingCellSize(descriptor.pagingCellSize),
      pagingBucketBits(descriptor.pagingBucketBits), flags(descriptor.flags), timeScale(descriptor.timeScale),
      stepper(compartmentStepper), kind(sceneKind) {}

// Frees nothing itself: the stepper, object core and scene core are plain pointers that destroyAll
// releases in their own order before it deletes the compartment.
SceneCompartment::~SceneCompartment() = default;

// The device code handed out is the resolved one, so a compartment created for any device reports
// 0 and not the code its creator passed in.
bool SceneCompartment::copyDescriptor(CompartmentDescriptor& out) const {
    out.type = type;
    out.deviceCode = deviceCode;
    out.pagingCellSize = pagingCellSize;
    out.pagingBucketBits = pagingBucketBits;
    out.timeScale = timeScale;
    return true;
}

void SceneCompartment::setFlags(uint32_t newFlags) {
    PhysicsWriteGuard guard(writeLock, "SceneCompartment::setFlags", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    uint32_t stored = newFlags;
    // The XOR leaves only the bits that would change, so passing the second-variant bit with its
    // present value raises no error. With flags 0x4 and a request of 0x1, the difference is 0x5;
    // the error is reported and 0x5 is stored, the new bit taken and the old 0x4 kept.
    if (((newFlags ^ flags) & kCompartmentFlagSecondVariant) != 0) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "SceneCompartment::setFlags: flag 0x4 is fixed at creation");
        stored = (newFlags & ~kCompartmentFlagSecondVariant) | (flags & kCompartmentFlagSecondVariant);
    }
    flags = stored;
    // The stepper gets the corrected value, not the requested one, so that its flags agree with
    // the compartment's.
    if (stepper != nullptr) {
        stepper->applyFlags(stored);
    }
}

void SceneCompartment::setTimeScale(float scale) {
    PhysicsWriteGuard guard(writeLock, "SceneCompartment::setTimeScale", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    // Written as a negated comparison so that NaN, for which every ordered comparison is false, is
    // refused here as well. Zero is accepted, and infinity falls to the second test.
    if (!(scale >= kCompartmentMinTimeScale) || !std::isfinite(scale)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "SceneCompartment::setTimeScale: the scale %g is below %g or not finite",
                           static_cast<double>(scale), static_cast<double>(kCompartmentMinTimeScale));
        return;
    }
    // Two copies must stay equal: the list's join and fetch passes read the compartment's, while
    // the stepper has its own to work from.
    timeScale = scale;
    if (stepper != nullptr) {
        stepper->timeScale = scale;
    }
}

// The notifier is kept in the stepper alone, so without a stepper the call has no effect. At
// creation the stepper starts with the scene's notifier.
void SceneCompartment::setStepNotifier(SceneStepNotifier* notifier) {
    PhysicsWriteGuard guard(writeLock, "SceneCompartment::setStepNotifier", __FILE__, __LINE__);
    if (guard.isLocked() && stepper != nullptr) {
        stepper->stepNotifier = notifier;
    }
}

void SceneCompartment::setStepTiming(float maxStep, uint32_t maxIterations, int32_t method) {
    PhysicsWriteGuard guard(writeLock, "SceneCompartment::setStepTiming", __FILE__, __LINE__);
    if (!guard.isLocked() || stepper == nullptr) {
        return;
    }
    // The compartment's own timing follows the scene's rules: a zero step with a huge count would run
    // 0xFFFFFFFF sub-steps.
    if (method != kCompartmentTimingInherit &&
        (method == kSubStepMethodRefused || !isValidStepTiming(maxStep, maxIterations))) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "SceneCompartment::setStepTiming: the timing is refused (step %g, count %u)",
                           static_cast<double>(maxStep), maxIterations);
        return;
    }
    // Under the inherited method the step and count arrive here unchecked. That does not show in
    // getStepTiming, which answers with the scene's timing until another method is set.
    stepper->maxStepSize = maxStep;
    stepper->maxSubSteps = maxIterations;
    stepper->timingMethod = method;
}

void SceneCompartment::getStepTiming(float& maxStep, uint32_t& maxIterations, int32_t& method,
                                     uint32_t* subSteps) const {
    // The outputs are left unwritten in this case, so a caller that may meet a compartment without
    // a stepper has to initialise them first.
    if (stepper == nullptr) {
        return;
    }
    if (stepper->timingMethod == kCompartmentTimingInherit) {
        scene->getStepTiming(maxStep, maxIterations, method, subSteps);
        return;
    }
    maxStep = stepper->maxStepSize;
    maxIterations = stepper->maxSubSteps;
    method = stepper->timingMethod;
    if (subSteps != nullptr) {
        *subSteps = stepper->getSubStepCount();
    }
}

SceneCore* SceneCompartment::getLowLevelScene() const {
    return stepper != nullptr ? stepper->getLowLevelScene() : nullptr;
}

// Without a stepper the answer is false even when blocking, so false does not by itself mean that
// a step is still running.
bool SceneCompartment::pollStepStatus(bool block) {
    return stepper != nullptr && stepper->waitDone(block);
}

// ---- creation ----

SceneCore* CompartmentList::createLowLevelScene(uint32_t kind, const CompartmentDescriptor& descriptor) {
    // The new core starts from the scene's own descriptor, so settings not overridden below follow
    // the primary. The overrides must come after the fill, which writes the same record.
    SceneDescriptor sceneDescriptor;
    scene->copyDescriptor(sceneDescriptor);
    LowLevelSceneDescriptor record;
    fillLowLevelSceneDescriptor(record, sceneDescriptor, scene, &scene->getBuiltInScheduler());
    record.gravity = scene->getLowLevelScene()->getGravity();
    record.pairStructureAxes = 4;
    record.floatParameter = 0.0f;
    record.subdivisionMode = record.subdivisionCountA = record.subdivisionCountB = 0;
    record.auxiliaryVector.set(0.0f, 0.0f, 0.0f);
    record.workerThreadCount = 0;
    record.mirrorManager = mirrors;
    // With the option-from-SDK flag, the variant bit stays as the fill left it. Otherwise the
    // compartment's own flag decides in both directions; the clearing branch matters because the
    // fill may have set the bit.
    if ((descriptor.flags & kCompartmentFlagOptionFromSdk) == 0) {
        if ((descriptor.flags & kCompartmentFlagSecondVariant) != 0) {
            record.flags |= kSceneFlagSecondLowLevelVariant;
        } else {
            record.flags &= ~kSceneFlagSecondLowLevelVariant;
        }
    }
    LowLevelSdk* factory = getLowLevelSdk();
    SceneCore* core = factory != nullptr
                          ? factory->createLowLevelScene(record, sceneDescriptor.simulationType, 0)
                          : nullptr;
    // Only actor cores take over the primary's materials, group tables and filters here; cores of
    // the other kinds keep what their creation gave them.
    if (core != nullptr && kind == kCompartmentKindActors) {
        copyPrimarySettings(*core);
    }
    return core;
}

void CompartmentList::copyPrimarySettings(SceneCore& target) const {
    SceneCore& primary = *scene->getLowLevelScene();
    // Material 0 is loaded into the one the target already has rather than created, which leaves
    // index 1 as the first that createMaterial hands out below.
    if (const MaterialCoreDescriptor* values = primary.getMaterialParameters(0)) {
        target.getMaterial(0)->loadDescriptor(*values);
    }
    // Indices are handed out in order, so re-creating 1 to the highest gives each its primary's index; an
    // index the primary released is released again.
    for (uint32_t index = 1; index <= primary.getHighestMaterialIndex(); ++index) {
        // Parameters can still be had for an index whose material is gone. That is what lets the
        // loop create a placeholder, keep the numbering in step, and then release it.
        const MaterialCoreDescriptor* values = primary.getMaterialParameters(static_cast<uint16_t>(index));
        uint16_t made = 0;
        MaterialCore* material = values != nullptr ? target.createMaterial(*values, made) : nullptr;
        if (material != nullptr && primary.getMaterial(static_cast<uint16_t>(index)) == nullptr) {
            target.releaseMaterial(material);
        }
    }
    uint32_t groups[kSceneGroupCount];
    primary.getGroupCollisionTable(groups);
    target.setGroupCollisionTable(groups);
    uint32_t dominance[kSceneGroupCount][2];
    primary.getDominanceTable(dominance);
    target.setDominanceTable(dominance);
    PairFlagEntry entries[20];
    uint32_t cursor = 0;
    // Reads the pair flags in pages of 20, with the cursor carrying the position between calls,
    // and a short page ends the loop. 45 entries come as 20, 20 and 5; exactly 40 come as 20, 20
    // and an empty page.
    for (;;) {
        const uint32_t got = primary.getGroupPairFlagArray(entries, 20, cursor);
        for (uint32_t i = 0; i < got; ++i) {
            target.setGroupPairFlags(entries[i].first, entries[i].second, entries[i].flags);
        }
        if (got < 20) {
            break;
        }
    }
    uint32_t ops[3];
    primary.getFilterOps(ops[0], ops[1], ops[2]);
    target.setFilterOps(ops[0], ops[1], ops[2]);
    target.setFilterBool(primary.getFilterBool());
    // One local serves both constants, so the first has to be handed to the target before the
    // second is read over it.
    GroupMask constant;
    primary.getFilterConstant0(constant);
    target.setFilterConstant0(constant);
    primary.getFilterConstant1(constant);
    target.setFilterConstant1(constant);
}

// Validates first, then obtains the core and all the memory, and only then constructs. Every
// failure therefore happens before the compartment is listed, and a single block undoes the
// partial work.
SceneCompartment* CompartmentList::create(const CompartmentDescriptor& descriptor) {
    // Any-device is resolved to device 0 before anything is stored. Each code other than the
    // software one counts as a device from here on.
    const uint32_t code = descriptor.deviceCode == kDeviceCodeAnyDevice ? 0u : descriptor.deviceCode;
    const bool device = code != kDeviceCodeSoftware;
    const uint32_t kind = compartmentKindOf(descriptor.type, device);
    // These refusals return null without reporting an error, unlike the range checks below.
    if (kind == 0 || scene == nullptr || scene->getLowLevelScene() == nullptr) {
        return nullptr;
    }
    // The exponent is reduced modulo 32 before the range test: 40 becomes 8, and -1, as an
    // unsigned value, becomes 31. The stepper receives the reduced number, while the compartment
    // keeps the descriptor's.
    const uint32_t bucketBits = static_cast<uint32_t>(descriptor.pagingBucketBits) % 32u;
    if (!compartmentCellSizeUsable(descriptor.pagingCellSize) || bucketBits > kPagingMaxBucketBits ||
        !(descriptor.timeScale >= kCompartmentMinTimeScale) || !std::isfinite(descriptor.timeScale)) {
        reportPhysicsError(
            kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
            "createCompartment: the cell size %g, bucket exponent %d or time scale %g is unusable",
            static_cast<double>(descriptor.pagingCellSize), descriptor.pagingBucketBits,
            static_cast<double>(descriptor.timeScale));
        return nullptr;
    }
    SceneCore* core = createLowLevelScene(kind, descriptor);
    if (core == nullptr) {
        return nullptr;
    }
    const uint32_t sceneFlags = scene->getFlags();
    // Direct paging applies to type one compartments alone, and the scene's flag can switch it off
    // for them.
    const bool direct = (kind == kCompartmentKindOneDevice || kind == kCompartmentKindOneSoftware) &&
                        (sceneFlags & kSceneFlagNoDirectPaging) == 0;
    void* stepperMemory = physicsAllocate(sizeof(CompartmentStepper), kPhysicsTagCompartmentStepper);
    void* objectMemory = physicsAllocate(sizeof(SceneCompartment), kPhysicsTagCompartment);
    api::SceneObjectCore* objectCore =
        kind == kCompartmentKindActors ? api::createSceneObjectCore(scene, core) : nullptr;
    // The reservation comes last, so it is tried only when all the memory is there. It makes room
    // for the new entry now, so that pushBack does not need to grow the list after construction,
    // when nothing is undone any more.
    const bool listed = stepperMemory != nullptr && objectMemory != nullptr &&
                        (kind != kCompartmentKindActors || objectCore != nullptr) &&
                        compartments.reserveExact(compartments.size() + 1);
    if (!listed) {
        // Neither block holds a constructed object yet, so both are freed as raw memory. The
        // object core goes before the scene core it was built on.
        physicsFreeIfSet(stepperMemory);
        physicsFreeIfSet(objectMemory);
        api::destroySceneObjectCore(objectCore);
        SceneCore::release(core);
        return nullptr;
    }
    SceneDescriptor sceneDescriptor;
    scene->copyDescriptor(sceneDescriptor);
    // The stepper is constructed first because the compartment takes its pointer. It keeps the
    // address of the list's signal, which stays valid because the list's destructor destroys the
    // steppers before its members go.
    auto* stepper = sdkConstructIn<CompartmentStepper>(
        stepperMemory, core, mirrors, sceneDescriptor.stepThreadStackSize, descriptor.pagingCellSize,
        bucketBits, extension, direct, scene->getStepNotifier(), descriptor.workerAffinity, &signal,
        kind == kCompartmentKindActors, sceneFlags);
    auto* compartment =
        sdkConstructIn<SceneCompartment>(objectMemory, scene, descriptor, code, kind, stepper);
    compartment->setObjectCore(objectCore);
    if (objectCore != nullptr) {
        objectCore->setCompartmentIdentity(compartment);
    }
    // Flags and time scale are not constructor arguments of the stepper, so they are set here to
    // match what the compartment took from the descriptor.
    stepper->applyFlags(descriptor.flags);
    stepper->timeScale = descriptor.timeScale;
    fillDefault(compartment);
    compartments.pushBack(compartment);
    RemoteDebuggerLink* link = objectDebuggerLink();
    // Announcing comes before attaching, since the attachment refers to the object that the
    // announcement creates in the debugger.
    if (link->isConnected()) {
        announceCompartment(*compartment, *link);
        link->attachObject(scene, compartment, kCompartmentDebugGroup);
    }
    return compartment;
}

// The first compartment of a type and device class becomes its default, and later ones do not
// replace it. After two device cloth compartments, unnamed device cloths still go to the first.
// Actor compartments have no default slot.
void CompartmentList::fillDefault(SceneCompartment* compartment) {
    SceneCompartment** slot = nullptr;
    if (compartment->getType() == kCompartmentTypeOne) {
        slot = compartment->isDevice() ? &defaultTypeOneDevice : &defaultTypeOneSoftware;
    } else if (compartment->getType() == kCompartmentTypeCloth) {
        slot = compartment->isDevice() ? &defaultClothDevice : &defaultClothSoftware;
    }
    if (slot != nullptr && *slot == nullptr) {
        *slot = compartment;
    }
}

SceneCompartment* CompartmentList::getDefault(int32_t type, bool device) const {
    if (type == kCompartmentTypeOne) {
        return device ? defaultTypeOneDevice : defaultTypeOneSoftware;
    }
    if (type == kCompartmentTypeCloth) {
        return device ? defaultClothDevice : defaultClothSoftware;
    }
    return nullptr;
}

bool CompartmentList::hasDefaultCompartment() const {
    return defaultTypeOneSoftware != nullptr || defaultTypeOneDevice != nullptr ||
           defaultClothSoftware != nullptr || defaultClothDevice != nullptr;
}

// A successful create fills the default slot through fillDefault, so the next call finds the
// compartment and makes no second one. After a failure the slot stays empty, null is returned, and
// a later call tries again.
SceneCore* CompartmentList::getDefaultClothCompartment(bool device) {
    SceneCompartment* existing = device ? defaultClothDevice : defaultClothSoftware;
    if (existing == nullptr) {
        CompartmentDescriptor descriptor;
        descriptor.type = kCompartmentTypeCloth;
        descriptor.deviceCode = device ? kDeviceCodeAnyDevice : kDeviceCodeSoftware;
        existing = create(descriptor);
    }
    return lowLevelSceneOf(existing);
}

// ---- routing ----

SceneCompartment* CompartmentList::find(const void* compartment) const {
    // Only addresses are compared, so any pointer may be passed in; null matches nothing.
    for (uint32_t i = 0; compartment != nullptr && i < compartments.size(); ++i) {
        if (compartments.at(i) == compartment) {
            return at(i);
        }
    }
    return nullptr;
}

// Null counts as a compartment that does not belong here and is reported, whereas routeCloth takes
// null as a request for the default destination.
SceneCompartment* CompartmentList::routeActor(const void* named) {
    // An address that is not one of this scene's compartments is never read.
    SceneCompartment* compartment = find(named);
    if (compartment == nullptr || compartment->getType() != kCompartmentTypeActors) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           compartment == nullptr
                               ? "createActor: the compartment does not belong to this scene"
                               : "createActor: the compartment does not take actors");
        return nullptr;
    }
    return compartment;
}

SceneCore* CompartmentList::routeCloth(const void* named, uint32_t clothFlags) {
    const bool device = (clothFlags & kClothFlagDevice) != 0;
    if (named != nullptr) {
        SceneCompartment* compartment = find(named);
        // The order of the tests matters: the later ones read the compartment, so a failed lookup
        // has to be caught first. A cloth without the device flag may go to a device compartment;
        // only the reverse is refused.
        const char* refusal = compartment == nullptr ? "the compartment does not belong to this scene"
                              : compartment->getType() != kCompartmentTypeCloth
                                  ? "the compartment does not take cloths"
                              : device && !compartment->isDevice() ? "the compartment runs in software"
                                                                   : nullptr;
        if (refusal != nullptr) {
            reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr, "createCloth: %s",
                               refusal);
            return nullptr;
        }
        return lowLevelSceneOf(compartment);
    }
    // An unnamed software cloth goes to the primary core, even when a default software cloth
    // compartment exists.
    return device ? getDefaultClothCompartment(true) : scene->getLowLevelScene();
}

uint32_t CompartmentList::copyOut(SceneCompartment** buffer, uint32_t capacity, uint32_t& cursor) const {
    const uint32_t count = compartments.size();
    if (cursor >= count || buffer == nullptr) {
        return 0;
    }
    // The cursor is below the count here, so the subtraction cannot wrap, and no sum of cursor and
    // capacity can overflow. With five compartments and a capacity of 2, successive calls return
    // 2, 2, 1 and then 0.
    const uint32_t n = capacity < count - cursor ? capacity : count - cursor;
    for (uint32_t i = 0; i < n; ++i) {
        buffer[i] = at(cursor + i);
    }
    cursor += n;
    return n;
}

SceneCore* CompartmentList::lowLevelSceneOf(const SceneCompartment* compartment) const {
    return compartment != nullptr ? compartment->getLowLevelScene() : nullptr;
}

// Uses the same type test as actorSceneAt, so indices from 0 up to this count reach each actor
// compartment in list order.
uint32_t CompartmentList::actorCompartmentCount() const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        count += at(i)->getType() == kCompartmentTypeActors ? 1u : 0u;
    }
    return count;
}

SceneCore* CompartmentList::actorSceneAt(uint32_t index) const {
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        // The index is decremented only at actor compartments, because the type test
        // short-circuits. For types 2, 0, 0 and index 1, the first entry is skipped, the second
        // lowers the index to 0 and the third is returned.
        if (at(i)->getType() == kCompartmentTypeActors && index-- == 0) {
            return lowLevelSceneOf(at(i));
        }
    }
    return nullptr;
}

void CompartmentList::destroyAll() {
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        SceneCompartment* compartment = at(i);
        CompartmentStepper* stepper = compartment->getStepper();
        // The core is fetched before the stepper is deleted, because the compartment reaches its
        // core only through the stepper.
        SceneCore* core = lowLevelSceneOf(compartment);
        if (stepper != nullptr) {
            sdkDelete(stepper);
        }
        // The object core goes after the stepper, whose worker may use the scene, and before the
        // scene core it is built on.
        api::destroySceneObjectCore(compartment->getObjectCore());
        if (core != nullptr) {
            SceneCore::release(core);
        }
        sdkDelete(compartment);
    }
    // Emptying the list and the default slots makes a repeated call harmless, such as the
    // destructor's after an explicit one.
    compartments.release();
    defaultTypeOneSoftware = defaultTypeOneDevice = defaultClothSoftware = defaultClothDevice = nullptr;
}

// ---- stepping ----

void CompartmentList::startAllSteps(float stepSize, uint32_t stepCount, float elapsed) {
    // Two passes are needed, because no step can start until the largest count is known. If the
    // compartments compute 2, 5 and 3 sub-steps, each is started with 5.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        CompartmentStepper* stepper = at(i)->getStepper();
        // A step that was started and never joined (a time scale of 0) ends before its timing is written
        // again: its worker reads it.
        if (stepper->isStepPending()) {
            stepper->waitDone(true);
        }
        const uint32_t count = stepper->computeSubSteps(stepSize, stepCount, elapsed);
        largest = count > largest ? count : largest;
    }
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        at(i)->getStepper()->startStep(largest);
    }
    // Without this flag the steps are left running, and joinAllSteps and fetchAll finish them
    // later.
    if ((scene->getFlags() & kSceneFlagSynchronousCompartments) == 0) {
        return;
    }
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        SceneCompartment* compartment = at(i);
        // A compartment with a zero time scale was started above but is not waited for here; the
        // pending check at the next start joins it.
        if (compartment->getTimeScale() == 0.0f) {
            continue;
        }
        uint32_t status = 0;
        CompartmentStepper* stepper = compartment->getStepper();
        stepper->completeStep(*scene, true, compartment->getType() == kCompartmentTypeActors, status);
        stepper->updatePaging();
        stepper->flushPagingEvents();
    }
}

void CompartmentList::joinAllSteps() {
    // The wait set works on the same signal that create gave each stepper, so this thread can
    // sleep until any of them finishes and then look again.
    WaitSet waits(signal, true);
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        if (at(i)->getTimeScale() != 0.0f) {
            waits.add(&at(i)->getStepper()->getDoneEvent(), at(i));
        }
    }
    while (!waits.isAllDone()) {
        waits.waitAny(kWaitForever);
    }
    // Paging events are flushed only once the whole set is done, on this thread and in list order,
    // so no awaited worker is still stepping meanwhile.
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        if (at(i)->getTimeScale() != 0.0f) {
            at(i)->getStepper()->flushPagingEvents();
            // The wait reset the event; the fetch finds it set again.
            at(i)->getStepper()->getDoneEvent().set();
        }
    }
}

void CompartmentList::fetchAll() {
    uint32_t status = 0;
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        SceneCompartment* compartment = at(i);
        if (compartment->getTimeScale() != 0.0f) {
            compartment->getStepper()->completeStep(*scene, true,
                                                    compartment->getType() == kCompartmentTypeActors, status);
        } else {
            // Not fetched, but its worker is done before the caller may touch its objects again.
            compartment->getStepper()->waitDone(true);
        }
    }
    // Reported after the loop, so that a failing status in one compartment does not keep the rest
    // from being fetched or waited for.
    if (status != 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "completeStep: a compartment's step ended with status %u", status);
    }
}

bool CompartmentList::fetchOne(SceneCompartment* compartment, bool block) {
    // The lookup comes before any use of the pointer. False therefore means either that the
    // compartment is not in this list or that its step has not been completed.
    if (find(compartment) == nullptr) {
        return false;
    }
    uint32_t status = 0;
    const bool done = compartment->getStepper()->completeStep(
        *scene, block, compartment->getType() == kCompartmentTypeActors, status);
    if (status != 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "completeStep: a compartment's step ended with status %u", status);
    }
    return done;
}

void CompartmentList::setPagingTarget(CompartmentPagingTarget* target) {
    // Remembered as well as passed on: compartments created later take the target from here, for
    // both their scene core and their stepper.
    mirrors = target;
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        at(i)->getStepper()->setMirrors(target);
    }
}

// ---- the remote debugger ----

void CompartmentList::announceCompartment(const SceneCompartment& compartment,
                                          RemoteDebuggerLink& link) const {
    if (!link.isConnected()) {
        return;
    }
    link.createObject(&compartment, kCompartmentDebugKind, compartmentDebugClass(compartment.getType()),
                      kCompartmentDebugGroup);
    // The values are copied into locals because the link takes addresses and the getters return by
    // value. The device code is sent as a signed integer, so the software code 0xFFFF0000 goes out
    // as -65536.
    const int32_t type = compartment.getType();
    const auto code = static_cast<int32_t>(compartment.getDeviceCode());
    const float cellSize = compartment.getPagingCellSize();
    const int32_t bucketBits = compartment.getPagingBucketBits();
    const float timeScale = compartment.getTimeScale();
    link.sendInteger(&type, &compartment, true, "type", kCompartmentDebugGroup);
    link.sendInteger(&code, &compartment, true, "deviceCode", kCompartmentDebugGroup);
    link.sendFloat(&cellSize, &compartment, true, "pagingCellSize", kCompartmentDebugGroup);
    link.sendInteger(&bucketBits, &compartment, true, "pagingBucketBits", kCompartmentDebugGroup);
    link.sendFloat(&timeScale, &compartment, true, "timeScale", kCompartmentDebugGroup);
}

void CompartmentList::announceAll(RemoteDebuggerLink& link, bool linkChildren) const {
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        announceCompartment(*at(i), link);
        // The connection is tested again for each compartment, since it may have dropped during
        // the announcement just made.
        if (linkChildren && link.isConnected()) {
            link.attachObject(scene, at(i), kCompartmentDebugGroup);
        }
    }
}

// Removes the compartments from the debugger's view only; the list and its objects stay as they
// are.
void CompartmentList::withdrawAll() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    for (uint32_t i = 0; i < compartments.size(); ++i) {
        link->removeObject(at(i), kCompartmentDebugGroup);
    }
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

SceneCompartment* SdkScene::createCompartment(const CompartmentDescriptor& descriptor) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createCompartment", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    SceneCompartment* compartment = m_extension.createCompartment(descriptor);
    // The change is announced only for a compartment that was really made, and while the write
    // lock is still held.
    if (compartment != nullptr) {
        notifyChange(SceneChangeRecord{kSceneChangeCompartmentCreated, compartment});
    }
    return compartment;
}

uint32_t SdkScene::getCompartments(SceneCompartment** buffer, uint32_t capacity, uint32_t& cursor) const {
    // A call with no room is reported as an error, because its 0 would otherwise look like the end
    // of the list. The cursor stays where it was.
    if (buffer == nullptr || capacity == 0) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getCompartments: no room to write into");
        return 0;
    }
    return m_extension.compartments().copyOut(buffer, capacity, cursor);
}

} // namespace vireo::physicssdk
