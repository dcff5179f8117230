#pragma once
// SkinAttachedCloth (class 163): a cloth driven by the skinned vertices of the SkinningRenderer on its
// entity. It builds its cloth from that renderer's mesh in one of the cloth pool scenes (ClothScenePool.h).
// Every frame the skinning pass hands it the freshly skinned positions and normals, which become the SDK
// cloth's targets together with one coefficient record per simulated vertex; after the pool scene has
// stepped, the simulated vertices are written back into the skinning output, which the renderer then
// uploads and draws. The motion of the renderer's root transform is not simulated: its velocity and
// acceleration enter the cloth as an extra acceleration (a quadratic drag and an inertia term), applied
// from the post-update list. The coefficients blend in and out over time: `first` of every record reaches
// the SDK multiplied by the current blend weight; a blend down to 0 disables the component.
//
// Threads: everything runs on the main thread except setSkinnedVertices, which the skinning pass may call
// from the thread it skins on, and writeBackSimulatedVertices, which runs in the job that steps the
// cloth's pool scene. A hand-over off the main thread that finds the renderer's mesh changed does not make
// the cloth anew there (that would create SDK objects and perhaps a pool scene from a worker): it marks the
// component, and completeSkinnedClothHandOvers, run by the cloth pass on the main thread before the pool
// scenes step, makes the cloth anew and repeats the hand-over.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "physics/ClothComponent.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class SkinningRenderer;
class Transform;

// The blend duration of a (re-)enabled component, in seconds, and `first` of a new coefficient record.
inline constexpr float kSkinBlendDuration = 1.0f;
inline constexpr float kSkinCoefficientDefault = 1.0f;
// The post-update list order key of the skin-attached cloth.
inline constexpr int32_t kSkinClothPostUpdateOrder = -1;
// A coefficient record's stream form: four 32-bit floats.
inline constexpr uint32_t kSkinVertexCoefficientsStoredBytes = 16;

inline constexpr char kSkinClothStoredFactorNotFinite[] =
    "A skin-attached cloth's stored world-motion factor is not finite; it is set to its default";
inline constexpr char kSkinClothStoredCoefficientNotFinite[] =
    "A skin-attached cloth's stored vertex coefficients are not finite; those records are set to the "
    "defaults";

// The four per-vertex floats handed to the SDK cloth (records of 16 bytes).
struct SkinVertexCoefficients {
    float first = kSkinCoefficientDefault;
    float second = 0.0f;
    float third = kClothDefaultA;
    float fourth = 0.0f;

    bool isFinite() const;
    template <typename Kind> void transfer(Kind& kind);
};
static_assert(sizeof(SkinVertexCoefficients) == kSkinVertexCoefficientsStoredBytes,
              "the SDK takes the coefficient records as they are");

class SkinAttachedCloth final : public ClothComponent {
public:
    static constexpr int32_t kClassId = 163;
    static constexpr char kClassName[] = "SkinAttachedCloth";

    SkinAttachedCloth(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the post-update list and the pending hand-overs; the base releases the cloth.
    ~SkinAttachedCloth() override;
    int32_t getClassId() const override { return kClassId; }

    // The base defaults and the two world-motion factors' (the coefficients untouched).
    void reset() override;
    // The base checks, then a stored factor or coefficient that is not finite is reported (once for the
    // factors, once for the coefficients) and set to its default.
    void validate() override;
    // Turning on restarts the blend from weight 0 towards 1 and attaches the cloth to the renderer; turning
    // off detaches it. Nothing when unchanged.
    void setEnabled(bool value) override;
    void onEnable() override;
    void onDisable() override;
    // The per-frame work of the post-update list: the world-motion acceleration, then the weight blend.
    void postUpdate() override;
    bool createCloth() override;
    void destroyCloth() override;

    // On: enabled when disabled, blending towards weight 1; off: blending towards 0, after which the
    // component disables itself. duration is the time of a full blend; one that is not above 0 (NaN
    // included) jumps at the next post-update.
    void setActive(bool on, float duration);
    // Copies as many records as vertexCoefficients holds, then hands them to the SDK.
    void setVertexCoefficients(const SkinVertexCoefficients* records);
    const DynamicArray<SkinVertexCoefficients>& getVertexCoefficients() const { return vertexCoefficients; }
    float getWorldMotionVelocityFactor() const { return worldMotionVelocityFactor; }
    float getWorldMotionAccelerationFactor() const { return worldMotionAccelerationFactor; }
    void setWorldMotionVelocityFactor(float value) { worldMotionVelocityFactor = value; }
    void setWorldMotionAccelerationFactor(float value) { worldMotionAccelerationFactor = value; }
    float getCoefficientWeight() const { return coefficientWeight; }
    float getTargetCoefficientWeight() const { return targetCoefficientWeight; }

    // The skinning pass's hand-over: positions (and normals when not null) of every mesh vertex, stride
    // bytes apart, become the cloth's targets; the three streams are remembered for the write-back.
    // Returns positions.
    const float* setSkinnedVertices(const float* positions, const float* normals, void* tangents,
                                    uint32_t strideBytes);
    // After the pool scene's step: the simulated vertices back into the remembered streams, turned into
    // the root transform's orientation. Nothing without streams.
    void writeBackSimulatedVertices();
    // Whether a hand-over off the main thread left the cloth to be made anew.
    bool isRecreationPending() const { return recreationPending.load(std::memory_order_acquire) != 0; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- stored ----
    float worldMotionVelocityFactor = kClothDefaultA;
    float worldMotionAccelerationFactor = 1.0f;
    DynamicArray<SkinVertexCoefficients> vertexCoefficients;

    // ---- runtime (the order of the declarations is the design's) ----
    float coefficientWeight = 0.0f;
    float targetCoefficientWeight = 1.0f;
    float weightBlendDuration = kSkinBlendDuration;
    uint8_t firstHandOver = 1;
    float* skinPositionsOut = nullptr;
    float* skinNormalsOut = nullptr;
    void* skinTangentsOut = nullptr;
    ColumnMatrix3x3 skinToLocalRotation;
    uint32_t outputStride = 0;
    Vector3 previousPosition{0.0f, 0.0f, 0.0f};
    Vector3 previousRelativeVelocity{0.0f, 0.0f, 0.0f};
    UpdateListNode postUpdateLink;

private:
    friend void completeSkinnedClothHandOvers();

    SkinningRenderer* findRenderer() const;
    // The renderer's root-bone transform when it has one, else its own transform.
    Transform* rootTransform() const;
    Vector3 rootWorldPosition() const;
    // Sets the renderer's cloth pointer to this (attach) or clears it when it points here.
    void attachToRenderer(bool attach);
    // The coefficients sized to the simulated vertices and handed to the SDK, `first` times the weight.
    void applyVertexCoefficients();
    void applyWorldMotionAcceleration();
    void blendCoefficientWeight();
    // The hand-over proper, once the cloth matches the renderer's mesh.
    const float* takeSkinnedVertices(const float* positions, const float* normals, void* tangents,
                                     uint32_t strideBytes);
    bool clothMatchesRenderer();
    void forgetSkinOutputs();

    // A hand-over left for the main thread: the flag and the streams it brought.
    std::atomic<uint8_t> recreationPending{0};
    const float* pendingPositions = nullptr;
    const float* pendingNormals = nullptr;
    void* pendingTangents = nullptr;
    uint32_t pendingStride = 0;
};

// On the main thread, before the pool scenes step: every skin-attached cloth whose hand-over found its
// renderer's mesh changed off the main thread is made anew and takes the streams of that hand-over.
void completeSkinnedClothHandOvers();

// Registers class 163, registering class 183 first when it is missing, and installs the pool jobs'
// write-back.
void registerSkinAttachedClothClass();

} // namespace vireo
