#pragma once
// GPU skinning on the OpenGL ES 3 device: a vertex shader applies the bone matrices to the source vertices
// and transform feedback writes the results into the destination vertex buffer's feedback ring, with
// rasterisation off. The bone matrices (three rows of four floats each) reach the shader through a uniform
// vec4 array, a uniform block or a float texture, the first of them that holds the bone count. Queued skins
// run together, ordered by program.

#include "gfx/device/GpuSkinningBuffer.h"

#include <cstdint>

namespace vireo {

class GLES3GraphicsDevice;
struct Matrix4x4;

// Where the bones are kept.
enum Gles3BoneStorageKind : int32_t {
    kBonesInUniformArray = 0,
    kBonesInUniformBuffer = 1,
    kBonesInTexture = 2,
};

// The device limits the storages are chosen by (read once per context by the capability set-up).
struct Gles3SkinningLimits {
    int32_t maxVertexUniformComponents = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxTextureSize = 0;
    uint8_t uniformBufferBonesAllowed = 0;
    uint8_t bufferMappingUsable = 0;
    uint8_t transformFeedbackSkinning = 0;
    // The driver needs a flush before each skin.
    uint8_t flushBeforeSkinning = 0;
};
Gles3SkinningLimits& getGles3SkinningLimits();

class GLES3BoneStorage;
struct GLES3SkinningProgram;

class GLES3GpuSkin : public GpuSkinningBuffer {
public:
    explicit GLES3GpuSkin(GLES3GraphicsDevice& device);
    // Leaves the batch; its buffers, vertex array, feedback object and bone storage go.
    ~GLES3GpuSkin() override;

    // Interleaves the vertices (getSourceStride bytes each) with the influence records into the source
    // buffer; uploads only when the buffer was (re)made or force is set. False for a description the skin
    // cannot take (reported).
    bool setSourceVertices(const void* vertices, const void* influences, bool force);
    // The first boneCount matrices into the bone storage (chosen for the count rounded up to 8), then the
    // program and vertex array for them.
    void setBones(int32_t boneCount, const Matrix4x4* matrices);
    // Into the batch; executeNow runs the whole batch.
    void queue(bool executeNow);

    int32_t roundedBoneCount() const { return boneSlots; }
    // -1 while there is no storage.
    int32_t boneStorageKind() const;
    bool hasProgram() const { return program != nullptr; }

private:
    friend void executeSkinningBatch();
    void run();

    GLES3GraphicsDevice& device;
    uint32_t sourceBuffer = 0;
    uint32_t sourceCapacity = 0;
    GLES3BoneStorage* storage = nullptr;
    int32_t boneSlots = 0;
    uint32_t vertexArray = 0;
    uint32_t feedbackObject = 0;
    GLES3SkinningProgram* program = nullptr;
    uint8_t queued = 0;
};

// Runs and empties the batch.
void executeSkinningBatch();
// The skins waiting in the batch.
int32_t skinningBatchSize();
// Deletes every cached skinning program, its vertex shader and the shared fragment shader.
void shutdownSkinningPrograms();
// Forgets them without deleting (their context is gone).
void forgetSkinningPrograms();
// Programs made so far (cached).
int32_t skinningProgramCount();
// The storage kind a skin of the rounded bone count gets on this device (-1: none holds it).
int32_t chooseBoneStorageKind(int32_t roundedBones);

} // namespace vireo
