#pragma once
// ClothComponent (class 183, abstract): the base of the two cloth components, FreeCloth (a cloth on a mesh
// of its own in world space) and the skin-attached cloth (a cloth that follows a skinned mesh). It holds
// the settings both share, owns the SDK cloth and its cooked cloth mesh, and turns a Mesh asset into two
// vertex sets:
//   - the simulated set: the mesh's positions with equal positions welded into one vertex, and the
//     triangles over them; the SDK writes these back every step into the receive buffers held here;
//   - the render set: what the cloth renderer draws. When the welded vertices carry the same texture
//     coordinates and colours as the vertices they replace, it is the simulated set itself; otherwise
//     every mesh vertex keeps a render vertex of its own, filled through vertexRemap.
// Each fixed step hands the SDK cloth an acceleration with a random part; while any pause request is
// outstanding (the component disabled, the renderer not visible) the SDK cloth is put to sleep.
//
// Vertex and index values are 16-bit: a cloth holds at most kClothMaxVertices simulated and as many render
// vertices, growth by tearing included. All of it runs on the main thread, except the write-back of a
// skin-attached cloth after its pool scene's step.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "physics/sdk/SdkCloth.h"
#include "serialize/ObjectTransfer.h"
#include "world/ComponentUpdateList.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsCloth;
class PhysicsClothMesh;
class PhysicsScene;
struct ClothReceiveBuffers;
} // namespace physicssdk

class Mesh;

// The most vertices (simulated or render) a cloth may hold: its indices are 16-bit.
inline constexpr uint32_t kClothMaxVertices = 65536;
// The SDK cloth's own defaults that the engine's settings start from: kClothDefaultA of two unit
// coefficients, kClothDefaultB of valueD and coefficientI, and the wake counter of every wake-up.
inline constexpr float kClothDefaultA = physicssdk::kClothDefaultCoefficient;
inline constexpr float kClothDefaultB = physicssdk::kClothDefaultResponse;
inline constexpr float kClothWakeCounter = physicssdk::kClothDefaultWakeCountdown;
// The fixed-step list order key of the cloth components.
inline constexpr int32_t kClothFixedStepOrder = -1;

// The SDK cloth flags the engine drives (read-modify-write of the whole word), named by the setting that
// drives each; what they do is the SDK cloth's business.
inline constexpr uint32_t kClothFlagAmountF = physicssdk::kClothPressure;   // FreeCloth amountF > 0, not torn
inline constexpr uint32_t kClothFlagPausedFirst = physicssdk::kClothStatic; // while a FreeCloth is paused
inline constexpr uint32_t kClothFlagPausedSecond = physicssdk::kClothNoShapeCollision; // the same
inline constexpr uint32_t kClothFlagSwitchB = physicssdk::kClothSelfCollision;
inline constexpr uint32_t kClothFlagSwitchA = physicssdk::kClothGravity;
inline constexpr uint32_t kClothFlagCoefficientA = physicssdk::kClothBending;   // coefficientA > 0
inline constexpr uint32_t kClothFlagCoefficientC = physicssdk::kClothDamping;   // coefficientC > 0
inline constexpr uint32_t kClothFlagAmountG = physicssdk::kClothTwoWayContacts; // FreeCloth amountG > 0
inline constexpr uint32_t kClothFlagTearable = physicssdk::kClothTearable;      // fixed at creation

// The cooking record of a cloth mesh: 16-bit triangles, in the tearable form on request.
inline constexpr uint32_t kClothCookIndices16 = 0x2;
inline constexpr uint32_t kClothCookTearable = 0x102;
struct ClothMeshCookingDescriptor {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStride = 12;
    uint32_t triangleStride = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = kClothCookIndices16;
    uint32_t unused[5] = {};
    float unusedFloat = 0.0f;
};

// The diagnostics of the cloth components.
inline constexpr char kClothValueBelowZero[] = "A cloth setting below 0 is set to 0";
inline constexpr char kClothValueAboveOne[] = "A cloth setting above 1 is set to 1";
inline constexpr char kClothValueNotAboveZero[] = "A cloth setting must be above 0; it is set to 0";
inline constexpr char kClothValueNotFinite[] = "A cloth setting that is not a finite number is set to 0";
inline constexpr char kClothMeshNotReadable[] =
    "The cloth's mesh cannot be used: its vertex data is not kept in memory";
inline constexpr char kClothMeshNoNormals[] = "The cloth's mesh has no normals; the cloth gets zero normals";
inline constexpr char kClothCookingFailed[] = "The cloth's mesh could not be cooked into a cloth mesh";
inline constexpr char kClothTooManyVertices[] =
    "The cloth's mesh holds more vertices than a cloth can (65536, torn vertices included); no cloth is made";
inline constexpr char kClothStoredVectorNotFinite[] =
    "A cloth's stored acceleration is not finite; it is set to zero";

// The random part of the cloth acceleration: one xorshift128 state shared by all cloth components.
struct ClothRandomState {
    uint32_t words[4] = {1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
};
ClothRandomState& getClothRandom();
// Seeds the shared state with 1 (the scene-loaded hook).
void reseedClothRandom();
// A vector whose axis c lies in [-amplitude.c, amplitude.c], three draws of the state: z, then y, then x.
Vector3 drawClothJitter(ClothRandomState& state, const Vector3& amplitude);

class ClothComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 183;
    static constexpr char kClassName[] = "ClothComponent";

    ClothComponent(MemoryLabel label, ObjectCreationMode mode);
    // Releases the cloth and its cloth mesh, leaves the fixed-step list and frees every array.
    ~ClothComponent() override;
    int32_t getClassId() const override { return kClassId; }

    // The setting defaults.
    void reset() override;
    // The stored settings brought into their ranges (one report for a value that is not finite).
    void validate() override;
    // With a cloth the settings again through the setters; the active state; then, on an active entity,
    // the cloth made (or woken at the next step), on an inactive one released; then the pause state.
    void awake(int32_t mode) override;
    // The entity was deactivated: the active state ends and the cloth is released.
    void onDeactivate(int32_t mode) override;
    void setEnabled(bool value) override;
    void onEnable() override;
    void onDisable() override;
    void onFixedStep() override { stepUpdate(); }

    // ---- operations the two kinds override ----
    // Folds what the SDK wrote into the receive buffers into the render arrays; the index count received.
    virtual uint32_t fetchSimulationResults();
    // The SDK cloth put to sleep by the engine, unless it sleeps already.
    virtual void pauseSimulation();
    // The engine's sleep ended (the cloth woken).
    virtual void resumeSimulation();
    // Makes the SDK cloth anew; false (without a cloth) when it cannot be made.
    virtual bool createCloth() = 0;
    // Releases the SDK cloth and its cloth mesh; zeroes the counts (the arrays keep their contents).
    virtual void destroyCloth();

    // The fixed-step operation: the acceleration with its random part, and a wake-up after a change.
    virtual void stepUpdate();
    // The renderer's pause requests.
    void changePauseCount(bool add);
    // Paused while disabled or while a pause request is outstanding.
    void updatePauseState();

    // ---- settings ----
    float getCoefficientA() const { return coefficientA; }
    float getCoefficientB() const { return coefficientB; }
    float getCoefficientC() const { return coefficientC; }
    float getValueD() const { return valueD; }
    bool getSwitchA() const { return switchA != 0; }
    bool getSwitchB() const { return switchB != 0; }
    const Vector3& getConstantAcceleration() const { return constantAcceleration; }
    const Vector3& getJitterAcceleration() const { return jitterAcceleration; }
    // Clamped to 0..1 with a report.
    void setCoefficientA(float value);
    // Up to 0 (a value not above 0 is reported) and 1.
    void setCoefficientB(float value);
    void setCoefficientC(float value);
    // A value not above 0 becomes 0 (reported).
    void setValueD(float value);
    void setSwitchA(bool value);
    void setSwitchB(bool value);
    void setConstantAcceleration(const Vector3& value);
    void setJitterAcceleration(const Vector3& value);

    // ---- the vertex sets ----
    // Builds the simulated and render sets from mesh (see the file comment); false when the mesh cannot be
    // used or the capacity (the welded count times capacityFactor) passes kClothMaxVertices, which is
    // reported. toWorld moves the simulated set into world space; keepRemap keeps the weld's remap and the
    // simulated set as the render set.
    bool rebuildVertexChannels(bool toWorld, bool keepRemap, int capacityFactor);
    // The cooked SDK cloth mesh of the simulated set, or null (cooking failures reported).
    physicssdk::PhysicsClothMesh* cookClothMesh(bool tearableForm);
    // The creation record: receive buffers, collision group, cooked mesh, the shared settings and flags.
    void fillDescriptor(physicssdk::ClothDescriptor& descriptor, bool tearableForm);
    void fillReceiveBuffers(physicssdk::ClothReceiveBuffers& buffers);

    physicssdk::PhysicsCloth* getCloth() const { return cloth; }
    physicssdk::PhysicsScene* getClothScene() const { return scene; }
    Mesh* resolveMesh() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- data (the order of the declarations is the design's) ----
    ObjectReference mesh;
    float coefficientA = 0.0f;
    float coefficientB = 1.0f;
    float coefficientC = 0.0f;
    float valueD = kClothDefaultB;
    uint8_t switchA = 1;
    uint8_t switchB = 0;
    Vector3 constantAcceleration{0.0f, 0.0f, 0.0f};
    Vector3 jitterAcceleration{0.0f, 0.0f, 0.0f};

    physicssdk::PhysicsCloth* cloth = nullptr;
    physicssdk::PhysicsScene* scene = nullptr;
    int32_t pauseCount = 0;
    uint8_t sleptByEngine = 0;
    uint8_t settingsChanged = 0;
    uint32_t simulatedVertexCount = 0;
    uint32_t receivedVertexCount = 0;
    uint32_t renderVertexCount = 0;
    uint32_t simulatedIndexCount = 0;
    uint32_t receivedIndexCount = 0;
    uint32_t renderIndexCount = 0;
    DynamicArray<Vector3> simulatedPositions;
    DynamicArray<Vector3> renderPositions;
    DynamicArray<Vector3>* currentPositions;
    DynamicArray<Vector3> simulatedNormals;
    DynamicArray<Vector3> renderNormals;
    DynamicArray<Vector3>* currentNormals;
    DynamicArray<uint16_t> simulatedIndices;
    DynamicArray<uint16_t> renderIndices;
    DynamicArray<uint16_t>* currentIndices;
    DynamicArray<Vector4> tangents;
    DynamicArray<Vector2> uv0;
    DynamicArray<Vector2> uv1;
    DynamicArray<uint32_t> colors;
    uint32_t receivedParentCount = 0;
    DynamicArray<uint16_t> parentIndices;
    DynamicArray<uint16_t> vertexRemap;
    UpdateListNode fixedStepLink;
    // With a split render set: for each render vertex made after the mesh's (for a torn corner), the mesh
    // vertex whose texture coordinates, colour and tangent it carries.
    DynamicArray<uint16_t> tornRenderSources;

protected:
    // Reads a flag word of the cloth, sets or clears bits and writes it back; nothing without a cloth.
    void changeClothFlags(uint32_t set, uint32_t clear);
    void applyFlag(uint32_t flag, bool on) { changeClothFlags(on ? flag : 0u, on ? 0u : flag); }
    // The owner entity's layer, or 0 without an entity.
    uint16_t ownerLayer() const;

private:
    // The split test and the render arrays of rebuildVertexChannels.
    bool renderSetIsSplit(const Mesh& source) const;
    void sizeRenderArrays(const Mesh& source, bool split, uint32_t capacityFactor, uint32_t vertexCapacity);
    void fillSimulatedNormals(const Mesh& source);
    void copyRenderAttributes(const Mesh& source, uint32_t attributeCapacity);
    void moveSimulatedSetToWorld(const Mesh& source);
    // The torn vertices' attributes (render set = simulated set), then the counts.
    void adoptTornVertices();
    void refreshSplitRenderSet();
    // The split render set's triangles re-pointed as the SDK re-pointed the simulated ones, and its
    // triangles appended after the SDK's appended ones; both in render vertices.
    void followSimulatedTriangles();
    void appendSimulatedTriangles(uint32_t received);
    // The render vertex drawing simulated vertex s with the attributes of mesh vertex source, made (with
    // its attributes) when there is none; -1 when the render set cannot grow.
    int32_t renderVertexFor(uint16_t s, uint16_t source);
    uint16_t renderSourceOf(uint16_t renderVertex) const;
    bool growRenderArrays(uint32_t wanted);
};

// Registers class 183 (abstract), registering class 8 first when it is missing.
void registerClothComponentClass();
// The class callbacks of class 183: the registration above; at start-up the random reseed joins the
// scene-loaded hooks, at clean-up it leaves them.
void registerClothComponentCallbacks();

} // namespace vireo
