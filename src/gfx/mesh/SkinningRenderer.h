#pragma once
// SkinningRenderer (class 137): draws a Mesh deformed by bones and blend shapes. It holds the mesh, one
// bone transform per bind pose, an optional root bone whose space the skinned vertices are expressed in,
// and the blend-shape weights. Every frame the skinning pass (skinVisibleRenderers) prepares one
// SkinningJob per visible renderer and the device runs them in one job group, each writing stream 0 of the
// renderer's own vertex buffer; a renderer drawn before it was skinned in the frame skins itself then.
//
// Skinned space: the vertices are relative to the root's world position and rotation without its scale,
// so the renderer draws them with a translation-rotation world matrix and the scale is in the vertices.
//
// Files: SkinningRenderer.cpp (the component), SkinningPass.cpp (jobs, the pass, drawing),
// SkinningBounds.cpp (bounds from the bones and baking into a plain mesh).

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "render/Renderer.h"

#include <cstdint>

namespace vireo {

class GpuSkinningBuffer;
class Transform;
class VertexBuffer;
struct SkinningJob;

// The label of the renderer's arrays of bones, skeleton indices and the processor copy.
inline constexpr MemoryLabel kMemLabelSkinnedRenderer = 58;

// Job-preparation flags.
inline constexpr uint32_t kSkinPrepareNoDeviceBuffer = 1; // baking: no vertex buffer is involved
inline constexpr uint32_t kSkinPrepareIntoCopy = 2;       // write into skinnedVertexCopy (cloth)
inline constexpr uint32_t kSkinPrepareWorldOrientation = 4;
inline constexpr uint32_t kSkinPrepareGpuAllowed = 8;

// The channels the skinned stream may hold: position, normal and tangent.
inline constexpr uint32_t kSkinnedStreamChannels =
    kChannelMaskPosition | kChannelMaskNormal | kChannelMaskTangent;

// Tolerance of the scale classification of an unskinned mesh's root matrix.
inline constexpr float kSkinnedScaleTolerance = 1e-5f;

// The list node by which a renderer is in the global list of renderers skinned each frame.
struct SkinnedListNode : ListNode {
    class SkinningRenderer* owner = nullptr;
};

// One renderer's bone matrices from an animator's evaluated skeleton pose, computed by the animator
// module's job on the job queue before the skinning jobs: destination[i] = space x the pose's world
// transform of skeleton bone skeletonBoneIndices[i] x bindPoses[i]. The pass fills one for each renderer
// whose animator offers a pose and waits for all of them before it submits the skinning.
struct BoneMatrixJob {
    void* poseHandle = nullptr;
    const uint16_t* skeletonBoneIndices = nullptr;
    Matrix4x4 space;
    uint32_t boneCount = 0;
    const Matrix4x4* bindPoses = nullptr;
    Matrix4x4* destination = nullptr;
};

class SkinningRenderer : public Renderer {
public:
    static constexpr int32_t kClassId = 137;
    static constexpr char kClassName[] = "SkinningRenderer";
    static constexpr int32_t kTransferVersion = 2;

    SkinningRenderer(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the GPU skinning object and the vertex buffer through the device and leaves both lists.
    ~SkinningRenderer() override;
    int32_t getClassId() const override { return kClassId; }
    void reset() override;
    // Asks the device for a GPU skinning object (none when it cannot skin on the GPU), the renderer's
    // awake, the mesh, list membership, transform changed; the weights sized to the mesh's channels.
    void awake(int32_t mode) override;
    // Out of the per-frame list as well.
    void onDeactivate(int32_t mode) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- mesh and bones (SkinningRenderer.cpp) ----
    Mesh* getMesh();
    void setMesh(Mesh* mesh);
    // Resolves the mesh reference; on a change marks the mesh changed and the bounds dirty and moves the
    // renderer to the new mesh's users. Caches the channel count.
    void refreshMesh();
    void setBones(const DynamicArray<ObjectReference>& array);
    Transform* getRootTransform() const;
    // True when bones is empty and the mesh has a bind pose (the bones would come from an animator).
    bool usesAnimatorSkeleton();

    // ---- the animator binding ----
    // Drops any binding, then binds to the nearest animator on the owner entity or an ancestor's: the
    // mesh's bone identifiers mapped to the animator's skeleton (no indices when the mapping fails), and
    // the animator's skeleton-changed event dropping the binding again. A mesh whose identifier count is
    // not its bind-pose count is reported and not bound. Without an animator module (or an animator) no
    // animator is bound.
    void bindToAnimator();
    // Each binds first when no animator is bound.
    const DynamicArray<uint16_t>& getSkeletonBoneIndices();
    Object* getBoundAnimator();
    void releaseAnimatorBinding();

    // ---- blend shapes ----
    // Reported (nothing changes) for an index at or past the mesh's channel count; grows the weights with
    // zeros to the channel count when needed.
    void setBlendShapeWeight(uint32_t index, float value);
    // 0 at or past min(weight count, channel count).
    float getBlendShapeWeight(uint32_t index) const;
    // 1 + the highest index whose weight is above the blend-shape threshold, or 0.
    int32_t getActiveBlendShapeCount() const;

    // ---- settings ----
    void setQuality(int32_t value) { quality = value; }
    // quality when set, else the current quality level's weights per vertex (1 without quality levels).
    int32_t getBonesPerVertex() const;
    void setUpdateWhenOffscreen(bool flag);
    void setLocalBounds(const CenterExtentBox& box);
    // The bounds of the last bounds update while updateWhenOffscreen is set (updating first), else
    // localBounds.
    CenterExtentBox getLocalBounds();

    // ---- visibility and the per-frame list ----
    void onEnterView() override;
    void onLeaveView() override;
    // In the list exactly when visible, enabled and the owner is active.
    void updateSkinnedListMembership(bool active);
    void onMeshDestroyed();
    void onMeshDataChanged() { meshChanged = 1; }

    // ---- skinning and drawing (SkinningPass.cpp) ----
    bool prepareSkinningJob(uint32_t channels, uint32_t flags, SkinningJob& job, BoneMatrixJob* boneJob);
    bool ensureVertexBuffer(bool skin, bool blend, bool gpu, uint32_t flags);
    bool prepareForSubmission(uint32_t channels, uint32_t flags, SkinningJob& job, BoneMatrixJob* boneJob);
    void submitSkinningJob(SkinningJob& job, bool isLastGpuJob, int32_t fence, uint32_t flags);
    // Skins this renderer alone, on the processor; false when no job could be prepared.
    bool skinNow(uint32_t channels);
    // Skins first when the frame's pass missed it or the mesh changed, then draws the sub-mesh from the
    // renderer's own buffer.
    void drawSubMesh(int32_t subMeshIndex) override;
    // Each bone's local-to-world matrix (identity for a bone that does not resolve); false when count
    // exceeds the bones or none resolved.
    bool computeBoneWorldMatrices(Matrix4x4* destination, int32_t count);
    // M x world x bindPose for each bone.
    bool computeSkinningMatrices(const Matrix4x4& space, Matrix4x4* destination, int32_t count);

    // ---- bounds and baking (SkinningBounds.cpp) ----
    bool computeBoneMatricesRelativeTo(const Matrix4x4& space, Matrix4x4* destination, int32_t count);
    bool computeBoundsFromBones(const Matrix4x4* matrices, int32_t count, MinMaxBox& out);
    bool computeRootSpaceBoundsFromBones(MinMaxBox& out);
    // World matrix, transform kind and inverse scale for drawing, then the world and root-space bounds.
    void updateWorldBounds() override;
    // The current skinned pose as a plain mesh in the renderer transform's space; target is unchanged when
    // no job can be prepared.
    void bakeMesh(Mesh& target);

    ObjectReference mesh;
    Mesh* cachedMesh = nullptr;
    DynamicArray<ObjectReference> bones;
    ObjectReference rootBone;
    DynamicArray<uint16_t> skeletonBoneIndices;
    Object* boundAnimator = nullptr;
    uint32_t blendShapeChannelCount = 0;
    DynamicArray<float> blendShapeWeights;
    CenterExtentBox storedLocalBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CenterExtentBox rootSpaceBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t quality = 0;
    uint8_t updateWhenOffscreen = 0;
    uint8_t localBoundsDirty = 1;
    uint8_t isVisible = 0;
    uint8_t localBoundsChanged = 0;
    VertexBuffer* vertexBuffer = nullptr;
    // The kind of the vertex buffer: written by the processor, or by the device (GPU skinning).
    uint8_t vertexBufferGpuWritten = 0;
    // The buffer holds the mesh's last upload.
    uint8_t vertexBufferFilled = 0;
    DynamicArray<uint8_t> skinnedVertexCopy;
    uint32_t channelMask = 0;
    uint8_t meshChanged = 0;
    uint8_t needsSkinning = 0;
    uint8_t gpuSkinInitialised = 0;
    // The skin-attached cloth that drives this renderer (null: none). While set, the renderer is skinned in
    // the cloth pass into its copy, which is handed to the cloth through the physics module interface and
    // receives the cloth's simulated vertices before it is uploaded.
    void* attachedCloth = nullptr;
    GpuSkinningBuffer* gpuSkinObject = nullptr;
    MeshUserNode meshUserNode;
    SkinnedListNode skinnedListNode;

private:
    bool skinningMeshIsUsable(Mesh& skinned, bool& skin, bool& blend);
    bool fillSkinningMatrices(Mesh& skinned, uint32_t flags, SkinningJob& job, BoneMatrixJob* boneJob);
    // Fills boneJob for the animator's job when the bound animator offers an evaluated pose and the module
    // a job function; false (boneJob untouched) when the matrices are to be computed here.
    bool fillBoneMatrixJob(Mesh& skinned, const Matrix4x4& space, SkinningJob& job, BoneMatrixJob& boneJob);
    void describeSkinnedSource(Mesh& skinned, bool gpu, uint32_t flags, SkinningJob& job);
    void setUpGpuSkin(Mesh& skinned, SkinningJob& job);
};

// The head of the global list of renderers skinned each frame.
ListNode& getSkinnedRendererList();

// The per-frame pass: every listed renderer of the pass (cloth-driven ones in the cloth pass) gets a job;
// the bone matrices that come from animators' evaluated poses are computed in one job group first, then
// the device runs the skinning jobs in one group. In the cloth pass each renderer's skinned copy then goes
// to its cloth (PhysicsModuleInterface::setSkinnedClothVertices). outRenderers, when given, receives the
// renderers processed.
void skinVisibleRenderers(bool clothPass, DynamicArray<SkinningRenderer*>* outRenderers);
// For each renderer with a processor copy: the copy into its vertex buffer.
void uploadSkinnedVertexCopies(const DynamicArray<SkinningRenderer*>& renderers);

// Whether the application lets renderers skin on the GPU (on by default).
void setGpuSkinningEnabled(bool enabled);
bool isGpuSkinningEnabled();

Object* createSkinningRenderer(MemoryLabel label, ObjectCreationMode mode);
void registerSkinningRendererMessageHandlers();
// The class callbacks of class 137 (registration and the message handlers).
void registerSkinningRendererClassCallbacks();

} // namespace vireo
