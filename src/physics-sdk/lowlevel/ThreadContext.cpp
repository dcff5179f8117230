/*
 * Lends working contexts from a scene's idle list and creates one when the list is empty, so a
 * context's buffers serve task after task. Taking or returning a context clears nothing; beginPass
 * resets what a pass gathers.
 */
#include "physics-sdk/lowlevel/ThreadContext.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include <new>

namespace vireo::physicssdk {

ThreadContext::~ThreadContext() {
    solverBodies.release();
    rows.release();
    solverReports.release();
    forceAccumulator.release();
    foldedReports.release();
    newTouchBits.release();
    movedProxies.release();
    cacheRing.release();
}

void ThreadContext::beginPass() {
    poseCache.beginPass();
    newTouchBits.clearAll();
    touchesGained = 0;
    touchesLost = 0;
    movedProxies.clearAll();
}

ThreadContext* acquireThreadContext(LowLevelScene& scene) {
    if (void* idle = scene.threadContexts().pop()) {
        return static_cast<ThreadContext*>(idle);
    }
    auto* context = sdkNewFrom<ThreadContext>(LowLevelAlignedHeap{});
    // A popped context already has its ring, so only a new one is given it here.
    context->cacheRing.init(kThreadContextRingCapacity);
    return context;
}

void releaseThreadContext(LowLevelScene& scene, ThreadContext* context) {
    // Bits and counters stay as the task left them, for the scene to merge later.
    scene.threadContexts().push(context);
}

void destroyThreadContext(ThreadContext* context) {
    sdkDeleteFrom(LowLevelAlignedHeap{}, context);
}

} // namespace vireo::physicssdk
