// The cloth base: settings, lifecycle, pausing, the per-step acceleration and the SDK cloth's creation
// record. The vertex sets are built and folded in ClothVertexChannels.cpp.
#include "physics/ClothComponent.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/Mesh.h"
#include "particles/modules/RandomGenerator.h"
#include "physics/MeshCooking.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/sdk/MemoryStream.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkCloth.h"
#include "physics/sdk/SdkCooking.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

using physicssdk::ClothDescriptor;
using physicssdk::ClothReceiveBuffers;
using physicssdk::PhysicsCloth;
using physicssdk::PhysicsClothMesh;

namespace {

// The field name handed to resolveStored together with the stored reference in resolveMesh.
constexpr char kClothMeshField[] = "mesh";

// One generator state shared by all cloths: every stepUpdate draws from it, so what one cloth
// draws depends on how many draws came before it since the last reseed.
ClothRandomState g_clothRandom;

// The clamps of the settings, each with its report: the value to store.
float clothClampUnit(float value) {
    // The finite test has to come first: NaN compares false with both bounds below and would pass
    // through unchanged. Otherwise -0.2 becomes 0 and 1.7 becomes 1, each with its own report.
    if (!std::isfinite(value)) {
        VIREO_REPORT(kClothValueNotFinite, kDiagnosticError, 0);
        return 0.0f;
    }
    if (value < 0.0f) {
        VIREO_REPORT(kClothValueBelowZero, kDiagnosticError, 0);
        return 0.0f;
    }
    if (value > 1.0f) {
        VIREO_REPORT(kClothValueAboveOne, kDiagnosticError, 0);
        return 1.0f;
    }
    return value;
}

// Like clothClampUnit, but 0 itself is out of range and is reported. An infinity of either sign
// takes the first branch, so it is reported as not finite and gives 0, not 1.
float clothClampPositiveUnit(float value) {
    if (!std::isfinite(value) || value <= 0.0f) {
        VIREO_REPORT(std::isfinite(value) ? kClothValueNotAboveZero : kClothValueNotFinite, kDiagnosticError,
                     0);
        return 0.0f;
    }
    if (value > 1.0f) {
        VIREO_REPORT(kClothValueAboveOne, kDiagnosticError, 0);
        return 1.0f;
    }
    return value;
}

// Has no upper bound: 250 is stored as 250, while 0, -3 and infinity are reported and become 0.
float clothClampPositive(float value) {
    if (!std::isfinite(value) || value <= 0.0f) {
        VIREO_REPORT(std::isfinite(value) ? kClothValueNotAboveZero : kClothValueNotFinite, kDiagnosticError,
                     0);
        return 0.0f;
    }
    return value;
}

// Compares exactly, without a tolerance, so even the smallest change counts as a change of setting
// and can wake the cloth.
bool clothVectorsDiffer(const Vector3& a, const Vector3& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// The main scene or a scene of the cloth pool.
bool clothSceneIsLive(const physicssdk::PhysicsScene* scene) {
    // The scene pointer may belong to a scene that was already released, so it is only compared
    // with the scenes in use and never dereferenced here.
    if (scene == nullptr) {
        return false;
    }
    if (scene == getMainPhysicsScene()) {
        return true;
    }
    for (const physicssdk::PhysicsScene* entry : getClothScenePool()) {
        if (entry == scene) {
            return true;
        }
    }
    return false;
}

bool clothVectorFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// ---- the shared random state ----

ClothRandomState& getClothRandom() {
    return g_clothRandom;
}

// The seed is fixed, so the sequence starts again at the same point each time this runs. It is
// installed as a scene-loaded hook, which makes the jitter after a load repeatable for the same
// order of draws.
void reseedClothRandom() {
    RandomGenerator generator;
    generator.seed(1u);
    g_clothRandom.words[0] = generator.x;
    g_clothRandom.words[1] = generator.y;
    g_clothRandom.words[2] = generator.z;
    g_clothRandom.words[3] = generator.w;
}

// Loads the four words into a temporary generator, draws once and writes the advanced words back.
// Without the write-back each call would return the same jitter for the same amplitude.
Vector3 drawClothJitter(ClothRandomState& state, const Vector3& amplitude) {
    RandomGenerator generator;
    generator.x = state.words[0];
    generator.y = state.words[1];
    generator.z = state.words[2];
    generator.w = state.words[3];
    const Vector3 jitter = generator.inBox(amplitude);
    state.words[0] = generator.x;
    state.words[1] = generator.y;
    state.words[2] = generator.z;
    state.words[3] = generator.w;
    return jitter;
}

// ---- construction ----

ClothComponent::ClothComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), simulatedPositions(kMemLabelPhysicsSdk),
      renderPositions(kMemLabelPhysicsSdk), currentPositions(&simulatedPositions),
      simulatedNormals(kMemLabelPhysicsSdk), renderNormals(kMemLabelPhysicsSdk),
      currentNormals(&simulatedNormals), simulatedIndices(kMemLabelPhysicsSdk),
      renderIndices(kMemLabelPhysicsSdk), currentIndices(&simulatedIndices), tangents(kMemLabelPhysicsSdk),
      uv0(kMemLabelPhysicsSdk), uv1(kMemLabelPhysicsSdk), colors(kMemLabelPhysicsSdk),
      parentIndices(kMemLabelCookingArrays), vertexRemap(kMemLabelCookingArrays), fixedStepLink(this),
      tornRenderSources(kMemLabelCookingArrays) {}

ClothComponent::~ClothComponent() {
    // The derived destructor has run: release the SDK cloth here without its overrides.
    ClothComponent::destroyCloth();
    // The link is a member of this object, so it must leave the fixed-step list before its memory
    // goes, or the list would keep pointing at it.
    fixedStepLink.unlink();
}

// Sets the stored settings only. A live cloth keeps its old values until awake sends the new ones,
// and the pause count and the cloth itself are untouched.
void ClothComponent::reset() {
    EnableableComponent::reset();
    coefficientA = 0.0f;
    coefficientB = 1.0f;
    coefficientC = 0.0f;
    valueD = kClothDefaultB;
    switchA = 1;
    switchB = 0;
    constantAcceleration = {0.0f, 0.0f, 0.0f};
    jitterAcceleration = {0.0f, 0.0f, 0.0f};
}

// Repairs values that were loaded or edited without passing through the setters. Nothing is sent
// to a live cloth here; awake does that.
void ClothComponent::validate() {
    validateOwnerLink();
    // A stored float that is not finite takes its reset value with an error naming the cloth and the field
    // (the setters' repair, 0, would make the scene refuse a cloth of no stretching stiffness); the others
    // take the setters' ranges without a report.
    const struct {
        float* value;
        float fallback;
        const char* field;
    } storedFloats[] = {{&coefficientA, 0.0f, "coefficientA"},
                        {&coefficientB, 1.0f, "coefficientB"},
                        {&coefficientC, 0.0f, "coefficientC"},
                        {&valueD, kClothDefaultB, "valueD"}};
    // Must run before the clamps below: std::fmax(NaN, 0) returns 0, so a NaN coefficientB would
    // end as 0 instead of its reset value 1, and without a report.
    for (const auto& stored : storedFloats) {
        if (!std::isfinite(*stored.value)) {
            String text;
            formatString(text, "A cloth's stored %s is %g, which is not finite; it takes its reset value %g",
                         stored.field, double(*stored.value), double(stored.fallback));
            reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
            *stored.value = stored.fallback;
        }
    }
    // Finite values out of range are clamped silently: 1.5 becomes 1 and -0.5 becomes 0.
    coefficientA = std::fmin(std::fmax(coefficientA, 0.0f), 1.0f);
    coefficientB = std::fmin(std::fmax(coefficientB, 0.0f), 1.0f);
    coefficientC = std::fmin(std::fmax(coefficientC, 0.0f), 1.0f);
    valueD = std::fmax(valueD, 0.0f);
    // The switches must be exactly 0 or 1, because setSwitchA and setSwitchB compare them with a
    // bool converted to 0 or 1; a stored 2 would look different from true.
    switchA = switchA != 0 ? 1 : 0;
    switchB = switchB != 0 ? 1 : 0;
    bool damaged = false;
    for (Vector3* vector : {&constantAcceleration, &jitterAcceleration}) {
        if (!clothVectorFinite(*vector)) {
            *vector = {0.0f, 0.0f, 0.0f};
            damaged = true;
        }
    }
    // One report covers both vectors, however many of them were replaced by zero.
    if (damaged) {
        VIREO_REPORT(kClothStoredVectorNotFinite, kDiagnosticError, 0);
    }
}

Mesh* ClothComponent::resolveMesh() const {
    return resolveStored<Mesh>(mesh, this, kClothMeshField);
}

// A cloth without an entity falls back to layer 0. fillDescriptor uses the result as the collision
// group.
uint16_t ClothComponent::ownerLayer() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<uint16_t>(entity->getLayer()) : uint16_t{0};
}

// ---- lifecycle ----

void ClothComponent::awake(int32_t mode) {
    // A cloth that already exists may be out of date after reset or a load wrote the fields
    // directly. The setters send their value to the SDK cloth even when it equals the stored one,
    // so calling them with the current fields is enough to bring it in line.
    if (cloth != nullptr) {
        setValueD(valueD);
        setCoefficientA(coefficientA);
        setCoefficientB(coefficientB);
        setCoefficientC(coefficientC);
        setConstantAcceleration(constantAcceleration);
        setJitterAcceleration(jitterAcceleration);
        applyFlag(kClothFlagSwitchA, switchA != 0);
        applyFlag(kClothFlagSwitchB, switchB != 0);
    }
    EnableableComponent::awake(mode);
    Entity* entity = getEntity();
    // Three outcomes: an inactive or missing entity leaves no cloth, an existing cloth is kept and
    // woken by the next stepUpdate through settingsChanged, and otherwise a cloth is created.
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        destroyCloth();
    } else if (cloth != nullptr) {
        settingsChanged = 1;
    } else {
        createCloth();
    }
    // Comes last because a cloth just made by createCloth knows nothing of the enabled state or
    // the pause count; a disabled component's new cloth is put to sleep here.
    updatePauseState();
}

void ClothComponent::onDeactivate(int32_t mode) {
    (void)mode;
    disableIfEnabled();
    destroyCloth();
}

// Disabling keeps the SDK cloth and only puts it to sleep; deactivating the entity is what
// destroys it. The base call goes first because updatePauseState reads the enabled state.
void ClothComponent::setEnabled(bool value) {
    if (value == enabled) {
        return;
    }
    EnableableComponent::setEnabled(value);
    updatePauseState();
}

void ClothComponent::onEnable() {
    // The list may be null; the component is then not linked and gets no stepUpdate from it.
    if (ComponentUpdateList* list = getFixedStepComponentList()) {
        list->add(&fixedStepLink, kClothFixedStepOrder);
    }
}

void ClothComponent::onDisable() {
    fixedStepLink.unlink();
}

// Ends with no cloth and all counts at zero, whether or not anything had to be released, so it can
// be called again or without a cloth.
void ClothComponent::destroyCloth() {
    // A scene released before the component (at shutdown, or the pool's scenes when the main scene is made
    // anew) took its cloths with it: only a scene still in use releases the cloth.
    if (cloth != nullptr && clothSceneIsLive(scene)) {
        // The mesh has to be read from the cloth before releaseCloth, as the cloth must not be
        // used afterwards. The mesh is released second, once the cloth that uses it is gone.
        PhysicsClothMesh* clothMesh = cloth->getClothMesh();
        scene->releaseCloth(cloth);
        if (clothMesh != nullptr) {
            releaseEngineClothMesh(clothMesh);
        }
    }
    cloth = nullptr;
    simulatedVertexCount = 0;
    receivedVertexCount = 0;
    renderVertexCount = 0;
    simulatedIndexCount = 0;
    receivedIndexCount = 0;
    renderIndexCount = 0;
}

// ---- pausing ----

void ClothComponent::pauseSimulation() {
    if (cloth != nullptr && !cloth->isSleeping()) {
        sleptByEngine = 1;
        cloth->forceSleep();
    }
}

void ClothComponent::resumeSimulation() {
    if (cloth != nullptr && sleptByEngine != 0) {
        sleptByEngine = 0;
        cloth->wakeUp(kClothWakeCounter);
    }
}

// Pauses nest: after two adds and one removal the count is 1 and the cloth still sleeps. Each add
// needs its matching removal.
void ClothComponent::changePauseCount(bool add) {
    pauseCount += add ? 1 : -1;
    updatePauseState();
}

// The one place that decides between sleep and running: the cloth runs only while the component is
// enabled and the pause count is not above zero. Call it after changing either of them.
void ClothComponent::updatePauseState() {
    if (cloth == nullptr) {
        return;
    }
    if (!enabled || pauseCount > 0) {
        pauseSimulation();
    } else {
        resumeSimulation();
    }
}

void ClothComponent::changeClothFlags(uint32_t set, uint32_t clear) {
    if (cloth != nullptr) {
        // Clears before it sets, so a bit in both masks ends up set. With flags 0110, set 0001 and
        // clear 0010 the result is 0101.
        cloth->setFlags((cloth->getFlags() & ~clear) | set);
    }
}

// ---- the fixed step ----

void ClothComponent::stepUpdate() {
    if (cloth != nullptr) {
        // The acceleration is replaced at each step, not added up: a constant (0, 1, 0) with a
        // jitter of (0.2, -0.1, 0) gives (0.2, 0.9, 0). The draw advances the shared state even
        // when the amplitude is zero.
        const Vector3 jitter = drawClothJitter(g_clothRandom, jitterAcceleration);
        cloth->setAcceleration(constantAcceleration.x + jitter.x, constantAcceleration.y + jitter.y,
                               constantAcceleration.z + jitter.z);
        // A cloth at rest would not react to a new setting, so a change wakes it, unless the
        // engine put it to sleep for a pause.
        if (settingsChanged != 0 && sleptByEngine == 0) {
            cloth->wakeUp(kClothWakeCounter);
        }
    }
    // Cleared during a pause too. The change is not lost, since resumeSimulation wakes a cloth
    // that the pause put to sleep.
    settingsChanged = 0;
}

// ---- setters ----

void ClothComponent::setCoefficientA(float value) {
    const float clamped = clothClampUnit(value);
    if (clamped != coefficientA) {
        coefficientA = clamped;
        settingsChanged = 1;
    }
    if (cloth != nullptr) {
        // A coefficient of 0 is expressed by clearing its flag, and the 0 itself is not sent.
        // fillDescriptor sets the flag by the same test, so a new cloth and a changed one agree.
        if (coefficientA > 0.0f) {
            cloth->setUnitCoefficientA(coefficientA);
        }
        applyFlag(kClothFlagCoefficientA, coefficientA > 0.0f);
    }
}

void ClothComponent::setCoefficientB(float value) {
    const float clamped = clothClampPositiveUnit(value);
    if (clamped != coefficientB) {
        coefficientB = clamped;
        settingsChanged = 1;
    }
    // Unlike the coefficients A and C this one has no flag that turns it off, so the value is sent
    // in every case.
    if (cloth != nullptr) {
        cloth->setPositiveUnitCoefficient(coefficientB);
    }
}

void ClothComponent::setCoefficientC(float value) {
    const float clamped = clothClampUnit(value);
    if (clamped != coefficientC) {
        coefficientC = clamped;
        settingsChanged = 1;
    }
    if (cloth != nullptr) {
        if (coefficientC > 0.0f) {
            cloth->setCoefficientC(coefficientC);
        }
        applyFlag(kClothFlagCoefficientC, coefficientC > 0.0f);
    }
}

void ClothComponent::setValueD(float value) {
    const float clamped = clothClampPositive(value);
    if (clamped != valueD) {
        valueD = clamped;
        settingsChanged = 1;
    }
    if (cloth != nullptr) {
        // The one stored value drives two settings of the SDK cloth. fillDescriptor mirrors this
        // by writing it to both scalar1 and scalar2, and the two places must stay in step.
        cloth->setValueD(valueD);
        cloth->setValueDSecond(valueD);
    }
}

void ClothComponent::setSwitchA(bool value) {
    if (static_cast<uint8_t>(value) != switchA) {
        switchA = value ? 1 : 0;
        settingsChanged = 1;
    }
    applyFlag(kClothFlagSwitchA, value);
}

void ClothComponent::setSwitchB(bool value) {
    if (static_cast<uint8_t>(value) != switchB) {
        switchB = value ? 1 : 0;
        settingsChanged = 1;
    }
    applyFlag(kClothFlagSwitchB, value);
}

// Makes no SDK call: stepUpdate reads the field at the next fixed step, and settingsChanged makes
// that step wake a resting cloth.
void ClothComponent::setConstantAcceleration(const Vector3& value) {
    if (clothVectorsDiffer(value, constantAcceleration)) {
        constantAcceleration = value;
        settingsChanged = 1;
    }
}

void ClothComponent::setJitterAcceleration(const Vector3& value) {
    if (clothVectorsDiffer(value, jitterAcceleration)) {
        jitterAcceleration = value;
        settingsChanged = 1;
    }
}

// ---- the creation record ----

PhysicsClothMesh* ClothComponent::cookClothMesh(bool tearableForm) {
    if (getEnginePhysicsSdk() == nullptr) {
        return nullptr;
    }
    ClothMeshCookingDescriptor record;
    record.vertexCount = simulatedVertexCount;
    // Three indices make a triangle: 36 indices give 12 triangles.
    record.triangleCount = simulatedIndexCount / 3;
    record.points = simulatedPositions.data();
    record.triangles = simulatedIndices.data();
    record.flags = tearableForm ? kClothCookTearable : kClothCookIndices16;
    physicssdk::ClothMeshDescription description;
    description.kind = physicssdk::kClothPrimitiveTriangles;
    description.vertexCount = record.vertexCount;
    description.positionStride = record.pointStride;
    description.triangleCount = record.triangleCount;
    description.triangleStride = record.triangleStride;
    description.positions = record.points;
    description.triangles = record.triangles;
    description.flags = record.flags;
    MemoryStream stream(nullptr, 0);
    if (!physicssdk::getCookingInterface()->cookClothMesh(description, stream)) {
        VIREO_REPORT(kClothCookingFailed, kDiagnosticError, 0);
        return nullptr;
    }
    // Cooking wrote into this same stream, so it goes back to the start before the mesh is read
    // from it.
    stream.rewind();
    return createEngineClothMesh(stream);
}

// Points the SDK at this component's own arrays and counters instead of copies. The arrays must
// not be resized or freed while a cloth still writes to them.
void ClothComponent::fillReceiveBuffers(ClothReceiveBuffers& buffers) {
    buffers = ClothReceiveBuffers();
    buffers.positions = reinterpret_cast<float*>(simulatedPositions.data());
    buffers.normals = simulatedNormals.empty() ? nullptr : reinterpret_cast<float*>(simulatedNormals.data());
    buffers.positionStride = sizeof(Vector3);
    buffers.normalStride = sizeof(Vector3);
    // The limit is the size of the array, not simulatedVertexCount, which is what cooking uses. An
    // array of 200 entries holding 100 vertices therefore leaves room for 100 more.
    buffers.maxVertices = static_cast<uint32_t>(simulatedPositions.size());
    buffers.vertexCountOut = &receivedVertexCount;
    buffers.indices = simulatedIndices.data();
    buffers.indexStride = sizeof(uint16_t);
    buffers.maxIndices = static_cast<uint32_t>(simulatedIndices.size());
    buffers.indexCountOut = &receivedIndexCount;
    // Without parent indices these fields keep the defaults assigned at the top, so no address of
    // an empty array is passed on.
    if (!parentIndices.empty()) {
        buffers.parentIndices = parentIndices.data();
        buffers.parentIndexStride = sizeof(uint16_t);
        buffers.maxParentIndices = static_cast<uint32_t>(parentIndices.size());
        buffers.parentIndexCountOut = &receivedParentCount;
    }
    buffers.flags = physicssdk::kReceiveSixteenBitIndices;
}

// Fills only what all cloths share and leaves the other fields as the caller set them. The mesh is
// null when cooking failed, so the caller has to check it before creating a cloth.
void ClothComponent::fillDescriptor(ClothDescriptor& descriptor, bool tearableForm) {
    fillReceiveBuffers(descriptor.meshData);
    descriptor.collisionGroup = ownerLayer();
    descriptor.mesh = cookClothMesh(tearableForm);
    descriptor.scalar4 = coefficientA;
    descriptor.scalar5 = coefficientB;
    descriptor.scalar7 = coefficientC;
    descriptor.scalar1 = valueD;
    descriptor.scalar2 = valueD;
    descriptor.userData = this;
    // Starts from the flags already in the descriptor and changes just the four bits below, so
    // other flags the caller chose survive.
    uint32_t flags = descriptor.flags;
    const auto put = [&flags](uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); };
    put(kClothFlagCoefficientA, coefficientA > 0.0f);
    put(kClothFlagCoefficientC, coefficientC > 0.0f);
    put(kClothFlagSwitchA, switchA != 0);
    put(kClothFlagSwitchB, switchB != 0);
    descriptor.flags = flags;
}

// ---- transfers and registration ----

template <typename Kind> void ClothComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(coefficientA, "coefficientA");
    kind.transfer(coefficientB, "coefficientB");
    kind.transfer(coefficientC, "coefficientC");
    kind.transfer(valueD, "valueD");
    transferStoredSwitch(kind, switchA, "switchA");
    transferStoredSwitch(kind, switchB, "switchB");
    // The two switches before this are small stored values; the alignment puts the vectors that
    // follow back on a boundary.
    kind.align();
    transferValueField(kind, constantAcceleration, "constantAcceleration");
    transferValueField(kind, jitterAcceleration, "jitterAcceleration");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ClothComponent, ClothComponent::kClassName);

namespace {

void clothComponentStart() {
    // The hook lives from the module's start to its stop; clothComponentStop must remove the same
    // function, or a later scene load would still call it.
    addPhysicsSceneLoadedHook(reseedClothRandom);
}

void clothComponentStop() {
    removePhysicsSceneLoadedHook(reseedClothRandom);
}

} // namespace

void registerClothComponentClass() {
    // The base class record has to exist before a class can name it as its parent, and the check
    // avoids registering it twice.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(ClothComponent::kClassId, EnableableComponent::kClassId, ClothComponent::kClassName,
                   static_cast<int32_t>(sizeof(ClothComponent)), nullptr, true);
}

void registerClothComponentCallbacks() {
    registerClassCallbacks(ClothComponent::kClassId, registerClothComponentClass, clothComponentStart,
                           nullptr, clothComponentStop);
}

} // namespace vireo
