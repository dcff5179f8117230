// The graphics device base: construction, and the defaults of the operations a back end implements
// (programs, vertex buffers and skinning jobs, textures, frames, immediate mode, capture and read-back,
// compute, threads). A default that a device does not override reports the operation as unsupported once
// per call and does nothing; the cached state lives in GraphicsDeviceState.cpp and the dynamic batches in
// GraphicsDeviceBatching.cpp.

#include "gfx/device/GraphicsDevice.h"

#include "core/jobs/JobQueue.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/SkinningJob.h"
#include "gfx/device/VertexBuffer.h"
#include "math/BatchGeometry.h"

#include <atomic>
#include <cmath>

namespace vireo {

namespace {

// The process-wide ids handed out by the base defaults (incremented before use, so never 0).
std::atomic<int32_t> g_nextTextureId{0};
// Counted apart from the texture ids, so a texture and a compute buffer may carry the same number.
std::atomic<uint32_t> g_nextComputeHandle{0};

// The debug sphere's angles.
constexpr float kDebugSolidPi = 3.14159265358979323846f;

} // namespace

// ---- construction ----

struct GraphicsDevice::PendingSkinJob {
    // A copy of the caller's job. Workers receive a pointer to this copy, so the record must
    // neither move nor go away until its group has finished.
    SkinningJob job;
    // The buffer whose stream 0 stays locked until endSkinning, or null when the job brought its
    // own destination.
    VertexBuffer* target;
    void* mapped;
};

GraphicsDevice::GraphicsDevice() : pendingSkinJobs(kMemLabelGfxDynamicArrays) {
    // The map from texture ids to back-end objects exists from the first device on.
    findNativeTexture(0);
    resetBindingCaches();
}

GraphicsDevice::~GraphicsDevice() {
    // Resources outlive nothing of the device: they are only told to forget it.
    while (!resources.isEmptyList()) {
        // The loop ends because unlinking takes the head off the list. The resources themselves
        // are not deleted here.
        resources.next->unlink();
    }
    closeDynamicBatches();
    for (size_t i = 0; i < pendingSkinJobs.size(); ++i) {
        pendingSkinJobs[i].job.releaseBuffer();
    }
}

void GraphicsDevice::reportUnsupported(const char* operation) const {
    // The text is built in a named local so that the pointer passed to the report stays valid
    // during the call.
    const String message = String("Graphics device operation not supported: ") + operation;
    VIREO_REPORT_ERROR(message.c_str());
}

// ---- programs, textures and material data ----

GpuProgram* GraphicsDevice::createGpuProgram(int32_t, const GpuProgramParameterEntry*, const PropertySheet*,
                                             bool, bool) {
    reportUnsupported("createGpuProgram");
    return nullptr;
}

// Takes the address of the caller's pointer in order to clear it. A second call with the same
// variable then deletes null, which does nothing.
void GraphicsDevice::destroyGpuProgram(GpuProgram** program) {
    if (program == nullptr) {
        return;
    }
    delete *program;
    *program = nullptr;
}

// Sorts the texture parameters into two bit masks that the hasTextureKind and isTextureKind
// queries read until the next call. Bit i stands for position i in the entries array, not for the
// entry's index field.
void GraphicsDevice::setGpuProgramParameters(const GpuProgramParameterList& parameters,
                                             const PropertySheet*) {
    uint32_t kindA = 0;
    uint32_t kindB = 0;
    // A null array or a count of zero or less becomes an empty list. Both masks are then stored as
    // 0, so nothing of the previous program remains.
    const int32_t count = parameters.entries != nullptr && parameters.count > 0 ? parameters.count : 0;
    // The masks have 32 bits, and a shift by 32 would be undefined. The bound equals
    // kGpuProgramParameterLimit.
    for (int32_t i = 0; i < count && i < 32; ++i) {
        const int32_t kind = parameters.entries[i].textureKind;
        // Texture kinds 2, 0, 4, 3 in that order set bits 0 and 3 of the first mask (9) and bit 2
        // of the second (4). Kind 0 sets neither.
        if (kind == 2 || kind == 3) {
            kindA |= 1u << i;
        } else if (kind == 1 || kind == 4 || kind == 5) {
            kindB |= 1u << i;
        }
    }
    textureKindAMask = kindA;
    textureKindBMask = kindB;
}

void GraphicsDevice::setTexture(int32_t, int32_t, int32_t, TextureId, int32_t, float) {
    reportUnsupported("setTexture");
}

void GraphicsDevice::setTextureParams(TextureId, int32_t, int32_t, int32_t, int32_t, bool, int32_t) {
    reportUnsupported("setTextureParams");
}

void GraphicsDevice::setTextureTransform(int32_t, int32_t, int32_t, bool, const Matrix4x4&) {
    reportUnsupported("setTextureTransform");
}

void GraphicsDevice::setTextureCombiners(int32_t, const char*) {
    reportUnsupported("setTextureCombiners");
}

bool GraphicsDevice::beginPassStateRecording() {
    // Answers no without reporting an error, so asking for a recording on a device that has none
    // leaves no message.
    return false;
}

bool GraphicsDevice::endPassStateRecording(RecordedPassState*& recorded) {
    (void)recorded;
    return false;
}

void GraphicsDevice::setMaterialPropertyBlock(const MaterialPropertyBlock* block) {
    // Null is a valid argument and means that no block applies any more.
    if (block == nullptr) {
        propertyBlock.clear();
        return;
    }
    propertyBlock.assign(*block);
}

GpuProgram* GraphicsDevice::createProgramFromSource(const String& source, int32_t kind) {
    GpuProgramFactory factory = getGpuProgramFactory();
    // The base compiles nothing itself. A missing factory is reported, whereas a null result from
    // an installed factory is passed on without a message.
    if (factory == nullptr) {
        VIREO_REPORT_ERROR("No GPU program factory is installed");
        return nullptr;
    }
    return factory(source, kind);
}

// The base remembers only which stages have a program, not the programs. The mask is built from
// zero, so a stage left out of this set loses its bit, and hasStageProgram answers from the latest
// call alone.
void GraphicsDevice::setStagePrograms(const StageProgramSet& programs, int32_t) {
    uint8_t mask = 0;
    for (int s = 0; s < kShaderStageCount; ++s) {
        if (programs.stages[s] != nullptr) {
            mask |= static_cast<uint8_t>(1u << s);
        }
    }
    stageProgramMask = mask;
}

bool GraphicsDevice::hasStageProgram(int32_t stage) {
    // The range test must come before the shift, which is undefined for a negative stage.
    return stage >= 0 && stage < kShaderStageCount && (stageProgramMask & (1u << stage)) != 0;
}

void GraphicsDevice::releaseProgramHandle(int32_t) {}

// Takes the pointer by value, unlike destroyGpuProgram, so the caller's own copy still holds the
// old address and must be dropped.
void GraphicsDevice::destroyShaderProgram(GpuProgram* program) {
    delete program;
}

int32_t GraphicsDevice::queryProgramHandle(int32_t, int32_t) {
    return 0;
}

// ---- vertex buffers and skinning ----

VertexBuffer* GraphicsDevice::createVertexBuffer() {
    reportUnsupported("createVertexBuffer");
    return nullptr;
}

void GraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

DynamicVertexBuffer* GraphicsDevice::getDynamicVertexBuffer() {
    reportUnsupported("getDynamicVertexBuffer");
    return nullptr;
}

// Opens a batch that skinMesh fills and endSkinning closes. The count should cover all the jobs to
// come, because it fixes both the group's size and the room for their records.
void GraphicsDevice::beginSkinning(int32_t jobCount) {
    if (skinningOpen != 0) {
        VIREO_REPORT_ERROR("Skinning begun twice without an end");
        // Closing the open batch first waits for its workers and unlocks its buffers; clearing the
        // records below without that would take them from running jobs.
        endSkinning();
    }
    JobQueue* queue = getJobQueue();
    // A group of -1 stands for no queue or no announced jobs, and skinMesh then runs each job on
    // the calling thread.
    skinningGroup = queue != nullptr && jobCount > 0 ? queue->createGroup(jobCount) : -1;
    pendingSkinJobs.clear();
    // The room is taken in advance so that adding a record does not reallocate the array while
    // workers hold pointers into it.
    pendingSkinJobs.reserve(jobCount > 0 ? static_cast<size_t>(jobCount) : 0);
    skinningOpen = 1;
}

// Copies the job, points it at the target's locked stream, stores the copy in the batch and hands
// the stored copy to a worker. Past the null check, each failing path calls releaseBuffer on the
// copy, while an accepted job keeps its buffer until endSkinning.
bool GraphicsDevice::skinMesh(const SkinningJob* job, VertexBuffer* target) {
    if (job == nullptr) {
        return false;
    }
    SkinningJob copy = *job;
    SkinningJobRoutine routine = getSkinningJobRoutine();
    if (skinningOpen == 0 || routine == nullptr) {
        VIREO_REPORT_ERROR(skinningOpen == 0 ? "Skinning job outside beginSkinning and endSkinning"
                                             : "No skinning routine is installed");
        copy.releaseBuffer();
        return false;
    }
    void* mapped = nullptr;
    if (target != nullptr) {
        StreamWriteWindow window{};
        // The lock outlasts this method, since a worker may write to the stream after the return.
        // If locking fails there is nothing to unlock.
        if (!target->lockStream(window, 0)) {
            copy.releaseBuffer();
            return false;
        }
        mapped = window.data;
        // The target's memory replaces any destination that the job brought along.
        copy.destinationVertices = mapped;
    }
    // A job needs somewhere to write: without a target buffer it must bring its own destination.
    if (copy.destinationVertices == nullptr) {
        VIREO_REPORT_ERROR("A skinning job has no destination: no vertex buffer and no vertices of its own");
        copy.releaseBuffer();
        return false;
    }
    // The pending array never grows while jobs run: their records must stay where the workers read them.
    if (pendingSkinJobs.size() >= pendingSkinJobs.capacity() && pendingSkinJobs.size() != 0) {
        VIREO_REPORT_ERROR("More skinning jobs than announced");
        if (target != nullptr) {
            // No record was stored for this job, so endSkinning would never see the lock; it has
            // to be undone here.
            target->unlockStream(0);
        }
        copy.releaseBuffer();
        return false;
    }
    pendingSkinJobs.pushBack(PendingSkinJob{copy, target, mapped});
    // The reference is taken after the push, so the worker gets the stored record and not the
    // local copy, which ends with this method.
    PendingSkinJob& pending = pendingSkinJobs.back();
    JobQueue* queue = getJobQueue();
    // The tests run from left to right, so the queue is used only when it and a group exist. If
    // the queue declines the job, the routine runs right here, and the job is carried out either
    // way.
    if (queue == nullptr || skinningGroup < 0 ||
        !queue->scheduleJob(skinningGroup, routine, &pending.job, nullptr)) {
        routine(&pending.job);
    }
    // True means accepted, not finished. The skinned vertices are complete only after endSkinning.
    return true;
}

void GraphicsDevice::endSkinning() {
    JobQueue* queue = getJobQueue();
    if (queue != nullptr && skinningGroup >= 0) {
        // Waiting has to come before the loop below: unlocking a stream or releasing a job's
        // buffer earlier would pull memory from under a running worker.
        queue->waitForGroup(skinningGroup);
    }
    // Forgetting the group keeps a repeated endSkinning from waiting on it again. With no records
    // left, such a call does nothing.
    skinningGroup = -1;
    for (size_t i = 0; i < pendingSkinJobs.size(); ++i) {
        PendingSkinJob& pending = pendingSkinJobs[i];
        if (pending.target != nullptr) {
            pending.target->unlockStream(0);
        }
        pending.job.releaseBuffer();
    }
    pendingSkinJobs.clear();
    skinningOpen = 0;
}

GpuSkinningBuffer* GraphicsDevice::createGpuSkinningBuffer() {
    // Null comes without an error report, and the other GPU skinning defaults below do nothing, so
    // a device without this ability needs no overrides for it.
    return nullptr;
}

void GraphicsDevice::deleteGpuSkinningBuffer(GpuSkinningBuffer*) {}

void GraphicsDevice::applyGpuSkinning(GpuSkinningBuffer*, bool) {}

void GraphicsDevice::updateGpuSkinningSource(GpuSkinningBuffer*, int32_t, const void*, bool) {}

void GraphicsDevice::setGpuSkinningBones(GpuSkinningBuffer*, int32_t, const Matrix4x4*) {}

// ---- textures ----

TextureId GraphicsDevice::createTextureId() {
    // fetch_add returns the value before the addition, so the first caller gets 0 + 1 = 1. Relaxed
    // ordering is enough because the ids only have to differ; no other data is published through
    // the counter.
    return g_nextTextureId.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GraphicsDevice::releaseTextureId(TextureId) {}

void* GraphicsDevice::wrapNativeTexture(void*) {
    reportUnsupported("wrapNativeTexture");
    return nullptr;
}

bool GraphicsDevice::isTextureSizeSupported(int32_t width, int32_t height) {
    const int32_t maxSize = getGraphicsCaps().maxTextureSize;
    // The limit itself is allowed: with a maximum of 256, a 256 x 256 texture passes and a 257 x 1
    // texture does not.
    return width <= maxSize && height <= maxSize;
}

void GraphicsDevice::uploadTexture2D(TextureId, int32_t, const void*, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t, int32_t) {
    reportUnsupported("uploadTexture2D");
}

void GraphicsDevice::uploadTextureSubRect(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t, int32_t) {
    reportUnsupported("uploadTextureSubRect");
}

void GraphicsDevice::uploadTextureCube(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t) {
    reportUnsupported("uploadTextureCube");
}

void GraphicsDevice::uploadTexture3D(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t) {
    reportUnsupported("uploadTexture3D");
}

void GraphicsDevice::deleteTexture(TextureId) {
    reportUnsupported("deleteTexture");
}

void GraphicsDevice::createTiledTexture(int32_t out[2], TextureId, int32_t, int32_t, int32_t, int32_t,
                                        const TiledTextureSettings*) {
    reportUnsupported("createTiledTexture");
    // Both results are zeroed so that a caller who goes on after the report does not read leftover
    // values.
    if (out != nullptr) {
        out[0] = 0;
        out[1] = 0;
    }
}

void GraphicsDevice::uploadTextureTile(TextureId, int32_t, int32_t, int32_t, const void*, int32_t, int32_t) {
    reportUnsupported("uploadTextureTile");
}

// ---- frames ----

int32_t GraphicsDevice::getPendingFrameCount() {
    return 0;
}

void GraphicsDevice::beginFrame() {
    inFrame = 1;
}

void GraphicsDevice::endFrame() {
    inFrame = 0;
}

// A back end can override present alone and keep this bookkeeping. Both active surfaces are marked
// undefined before the frame is handed over, so their old contents are not counted on afterwards.
void GraphicsDevice::presentFrame(const PresentParameters*) {
    if (activeColorSurface != nullptr) {
        activeColorSurface->loadState = kSurfaceLoadUndefined;
    }
    if (activeDepthSurface != nullptr) {
        activeDepthSurface->loadState = kSurfaceLoadUndefined;
    }
    present();
}

void GraphicsDevice::present() {
    reportUnsupported("present");
}

bool GraphicsDevice::isValidState() {
    return true;
}

bool GraphicsDevice::handleInvalidState() {
    return false;
}

void GraphicsDevice::prepareForDeviceReset() {
    notifyResourcesDeviceLost();
}

void GraphicsDevice::finishRendering() {}

// The fence defaults fit together: each fence is 0, and waiting on one returns at once.
int32_t GraphicsDevice::insertCpuFence() {
    return 0;
}

int32_t GraphicsDevice::getNextCpuFence() {
    return 0;
}

void GraphicsDevice::waitOnCpuFence(int32_t) {}

void GraphicsDevice::acquireThreadOwnership() {
    // The default only counts, so acquisitions may nest: two of them need two releases to come
    // back to 0.
    ++threadOwnershipDepth;
}

void GraphicsDevice::releaseThreadOwnership() {
    // Without this guard the count could fall to -1, and the next acquisition would bring it to 0,
    // as if nobody held the device.
    if (threadOwnershipDepth <= 0) {
        VIREO_REPORT_ERROR("Thread ownership of the graphics device released more often than acquired");
        return;
    }
    --threadOwnershipDepth;
}

void GraphicsDevice::syncFrame() {}

// ---- immediate mode ----

void GraphicsDevice::immediateVertex(float, float, float) {
    reportUnsupported("immediateVertex");
}

void GraphicsDevice::immediateNormal(float, float, float) {
    reportUnsupported("immediateNormal");
}

void GraphicsDevice::immediateColor(float, float, float, float) {
    reportUnsupported("immediateColor");
}

void GraphicsDevice::immediateTexCoordAll(float, float, float) {
    reportUnsupported("immediateTexCoordAll");
}

void GraphicsDevice::immediateTexCoord(int32_t, float, float, float) {
    reportUnsupported("immediateTexCoord");
}

void GraphicsDevice::immediateBegin(int32_t) {
    reportUnsupported("immediateBegin");
}

void GraphicsDevice::immediateEnd() {
    reportUnsupported("immediateEnd");
}

// Draws through the immediate-mode operations, so it needs a device that overrides them; on the
// base defaults each vertex is reported as unsupported. The size is half the cube's edge or the
// sphere's radius.
void GraphicsDevice::drawDebugSolid(float x, float y, float z, float size, int32_t kind) {
    if (kind == 0) {
        // The six faces of the cube: z - s, z + s, x - s, x + s, y - s, y + s, four corners each.
        static constexpr float kFaces[6][4][3] = {
            {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
            {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}},
            {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},
            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
        };
        // Each face sends its own four corners in order around its edge, as quads need, which
        // makes 24 vertices with none shared.
        immediateBegin(kTopologyQuads);
        immediateNormal(0.0f, 0.0f, 0.0f);
        for (const auto& face : kFaces) {
            for (const auto& corner : face) {
                // With x = 10 and size 2, a corner value of -1 gives 8 and a value of 1 gives 12.
                immediateVertex(x + size * corner[0], y + size * corner[1], z + size * corner[2]);
            }
        }
        immediateEnd();
        return;
    }
    if (kind == 1) {
        // A sphere of 6 slices and 4 stacks: two caps of 6 triangles and two bands of 12.
        constexpr int kSlices = 6;
        constexpr int kStacks = 4;
        // Gives a unit vector with y as the polar axis. Stacks step by 45 degrees and slices by
        // 60, so stack 0 is the top pole (0, 1, 0), and stack 2 with slice 0 points along x, up to
        // rounding.
        auto direction = [](int stack, int slice) {
            const float polar = kDebugSolidPi * static_cast<float>(stack) / kStacks;
            const float azimuth = 2.0f * kDebugSolidPi * static_cast<float>(slice) / kSlices;
            return Vector3{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                           std::sin(polar) * std::sin(azimuth)};
        };
        immediateBegin(kTopologyTriangles);
        immediateNormal(0.0f, 0.0f, 0.0f);
        auto emit = [&](const Vector3& d) {
            immediateVertex(x + size * d.x, y + size * d.y, z + size * d.z);
        };
        // Each step covers one patch between two stacks and two slices: a and b on the upper ring,
        // c and d on the lower. It is split along the edge from b to c.
        for (int stack = 0; stack < kStacks; ++stack) {
            for (int slice = 0; slice < kSlices; ++slice) {
                const Vector3 a = direction(stack, slice);
                // In the last slice this asks for slice 6, an angle of a full turn, which closes
                // the ring at slice 0.
                const Vector3 b = direction(stack, slice + 1);
                const Vector3 c = direction(stack + 1, slice);
                const Vector3 d = direction(stack + 1, slice + 1);
                // In the first stack a and b are both the top pole, so this triangle would have no
                // area.
                if (stack != 0) {
                    emit(a);
                    emit(b);
                    emit(c);
                }
                // In the last stack c and d meet at the bottom pole, so here the second triangle
                // is left out. In all, 6 + 12 + 12 + 6 = 36 triangles are sent.
                if (stack != kStacks - 1) {
                    emit(b);
                    emit(d);
                    emit(c);
                }
            }
        }
        immediateEnd();
        return;
    }
    VIREO_REPORT_ERROR("Unknown debug solid kind");
}

// ---- capture and read-back ----

bool GraphicsDevice::beginCommandCapture() {
    return false;
}

bool GraphicsDevice::endCommandCapture(CapturedCommandList** out) {
    // The output is optional. When given, it is cleared, so the caller cannot take an old pointer
    // for a capture.
    if (out != nullptr) {
        *out = nullptr;
    }
    return false;
}

bool GraphicsDevice::readPixels(int32_t, int32_t, int32_t, int32_t, void*) {
    reportUnsupported("readPixels");
    return false;
}

bool GraphicsDevice::readbackImage(int32_t, int32_t, int32_t, int32_t, ImageView*, int32_t, int32_t) {
    reportUnsupported("readbackImage");
    return false;
}

void GraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t,
                                           int32_t, int32_t) {
    reportUnsupported("grabIntoRenderTexture");
}

RenderSurfaceHandle GraphicsDevice::beforeDraw(bool) {
    if (!areFrameStatsRunning()) {
        return nullptr;
    }
    for (int32_t i = 0; i < boundColorCount; ++i) {
        // A bound slot may be empty, so each one is tested and the loop goes on past the gaps.
        if (boundColorSurfaces[i] != nullptr) {
            boundColorSurfaces[i]->loadState = kSurfaceLoadRendered;
        }
    }
    if (boundDepthSurface != nullptr) {
        boundDepthSurface->loadState = kSurfaceLoadRendered;
    }
    return boundDepthSurface;
}

void GraphicsDevice::reservedDrawOperation() {}

bool GraphicsDevice::hasTextureKindA() {
    return textureKindAMask != 0;
}

bool GraphicsDevice::isTextureKindA(int32_t index) {
    // The index is a position in the list last given to setGpuProgramParameters. Values outside 0
    // to 31 answer false before they can reach the shift.
    return index >= 0 && index < 32 && (textureKindAMask & (1u << index)) != 0;
}

bool GraphicsDevice::hasTextureKindB() {
    return textureKindBMask != 0;
}

bool GraphicsDevice::isTextureKindB(int32_t index) {
    return index >= 0 && index < 32 && (textureKindBMask & (1u << index)) != 0;
}

int32_t GraphicsDevice::queryDeviceValue(int32_t) {
    return 0;
}

// ---- compute ----

ComputeHandle GraphicsDevice::createComputeBufferHandle() {
    return g_nextComputeHandle.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GraphicsDevice::releaseComputeBufferHandle(ComputeHandle) {}

void GraphicsDevice::setComputeBufferData(ComputeHandle, const void*, int32_t) {
    reportUnsupported("setComputeBufferData");
}

void GraphicsDevice::getComputeBufferData(ComputeHandle, void*, int32_t) {
    reportUnsupported("getComputeBufferData");
}

void GraphicsDevice::copyBufferCounter(ComputeHandle, ComputeHandle, int32_t) {
    reportUnsupported("copyBufferCounter");
}

void GraphicsDevice::setUnorderedAccessSurface(int32_t, RenderSurfaceHandle) {
    reportUnsupported("setUnorderedAccessSurface");
}

void GraphicsDevice::setUnorderedAccessBuffer(int32_t, ComputeHandle) {
    reportUnsupported("setUnorderedAccessBuffer");
}

void GraphicsDevice::clearUnorderedAccessTargets() {}

void GraphicsDevice::createComputeProgram(ComputeHandle& out, const void*, int32_t) {
    reportUnsupported("createComputeProgram");
    // 0 is the value for no program, so the caller's variable is set even though the operation
    // failed.
    out = 0;
}

void GraphicsDevice::destroyComputeProgram(ComputeHandle& program) {
    // The base creates no compute programs, so there is nothing to free and only the caller's
    // handle is cleared.
    program = 0;
}

void GraphicsDevice::createComputeBuffers(int32_t count, const int32_t*, ComputeHandle* outHandles) {
    reportUnsupported("createComputeBuffers");
    // Tolerates a null array and writes at most 16 handles, the same limit that
    // destroyComputeBuffers applies.
    for (int32_t i = 0; outHandles != nullptr && i < count && i < 16; ++i) {
        outHandles[i] = 0;
    }
}

void GraphicsDevice::destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) {
    // Too large a count is reported but not refused: for 20 handles the first 16 are still cleared
    // and the last four keep their values.
    if (count > 16) {
        VIREO_REPORT_ERROR("At most 16 compute buffers are destroyed at once");
        count = 16;
    }
    for (int32_t i = 0; handles != nullptr && i < count; ++i) {
        // The array holds pointers to the callers' handle variables, and single entries may be
        // null.
        if (handles[i] != nullptr) {
            *handles[i] = 0;
        }
    }
}

void GraphicsDevice::createComputeBuffer(ComputeHandle, int32_t, int32_t, int32_t) {
    reportUnsupported("createComputeBuffer");
}

void GraphicsDevice::destroyComputeBuffer(ComputeHandle) {}

void GraphicsDevice::setComputeConstants(int32_t, const ComputeConstantBinding*, uint32_t, const void*,
                                         int32_t) {
    reportUnsupported("setComputeConstants");
}

void GraphicsDevice::setComputeResources(int32_t, const int32_t*, int32_t, const int32_t*, int32_t,
                                         const int32_t*, int32_t, const int32_t*) {
    reportUnsupported("setComputeResources");
}

void GraphicsDevice::dispatchCompute(ComputeHandle, int32_t, int32_t, int32_t) {
    reportUnsupported("dispatchCompute");
}

void GraphicsDevice::drawGeneratedVertices(int32_t, int32_t, int32_t) {
    reportUnsupported("drawGeneratedVertices");
}

void GraphicsDevice::drawGeneratedVerticesIndirect(int32_t, ComputeHandle, int32_t) {
    reportUnsupported("drawGeneratedVerticesIndirect");
}

void GraphicsDevice::setStereoTarget(int32_t) {}

void GraphicsDevice::makeContextCurrent(GlContextRecord*) {}

void GraphicsDevice::unbindResources() {}

int32_t GraphicsDevice::getDefaultDepthFormat() {
    return 0;
}

uint32_t GraphicsDevice::prepareGpuProgramVariant(GpuProgram*, int32_t) {
    return 0;
}

// ---- threads and resolved programs ----

void GraphicsDevice::bindToThread(bool) {}

bool GraphicsDevice::supportsProgramParameter(int32_t) {
    // The base refuses no kind of parameter value; a device with limits has to override this.
    return true;
}

void GraphicsDevice::setResolvedGpuProgramParameters(const GpuProgramParameterList&, const void*) {
    reportUnsupported("setResolvedGpuProgramParameters");
}

void GraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                              GpuProgram* const[kShaderStageCount],
                                              const int32_t[kShaderStageCount],
                                              const void* const[kShaderStageCount]) {
    reportUnsupported("setResolvedStagePrograms");
}

GpuProgram* GraphicsDevice::createStageProgram(const GpuProgramList*, int32_t) {
    reportUnsupported("createStageProgram");
    return nullptr;
}

// ---- surfaces and textures shared with outside code ----

void GraphicsDevice::touchRenderSurface(RenderSurfaceHandle) {
    reportUnsupported("touchRenderSurface");
}

void GraphicsDevice::updateExternalTexture(TextureId, void*) {
    reportUnsupported("updateExternalTexture");
}

void GraphicsDevice::keepSurfaceContents(RenderSurfaceHandle surface) {
    // Null is accepted and ignored, so callers need not test for a missing surface.
    if (surface != nullptr) {
        surface->loadState = kSurfaceLoadKeepContents;
    }
}

// Unpacks a texture's packed settings into the two device calls that bind it. Without a device it
// does nothing.
void bindTextureWithSettings(int32_t unit, TextureId textureId, const TextureBindingSettings& settings) {
    GraphicsDevice* device = getRealGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // The flags hold three fields. A value of 0x112 gives dimension 2 from the lowest four bits, 1
    // from the next four, and true from bit 8.
    const int32_t dimension = static_cast<int32_t>(settings.flags & 0xFu);
    device->setTexture(2, unit, settings.sampler, textureId, dimension, settings.mipBias);
    // The texture is set on whatever unit was passed, but a transform is sent only for units 0 to
    // 7.
    if (unit >= 0 && unit < 8) {
        // The shift binds tighter than the mask, so this reads bits 4 to 7: 0x112 >> 4 is 0x11,
        // and masking leaves 1.
        device->setTextureTransform(unit, dimension, static_cast<int32_t>(settings.flags >> 4 & 0xFu),
                                    (settings.flags & 0x100u) != 0, settings.matrix);
    }
}

} // namespace vireo
