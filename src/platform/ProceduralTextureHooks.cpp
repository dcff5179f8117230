/*
 * Ties the procedural texture service to scene loads, the background loader and the frame. A load
 * opens an epoch and later waits for it with its progress; the loader asks whether the epoch is
 * idle and steps the service meanwhile. Each function looks the service up when called and does
 * nothing without one.
 */
#include "platform/ProceduralTextureHooks.h"

#include "proctex/engine/ProceduralTextureService.h"
#include "resources/BackgroundLoader.h"
#include "resources/ResourceDatabase.h"
#include "resources/SceneLoadOperation.h"

namespace vireo {

namespace {

void proceduralHooksBeginLoad() {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->beginLoadEpoch();
    }
}

void proceduralHooksFinishLoad(LoadProgress& progress) {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->waitForEpoch(&progress);
    }
}

// No service counts as no unfinished work, so the loader has nothing to step for.
bool proceduralHooksHasUnfinishedWork() {
    ProceduralTextureService* service = getProceduralTextureService();
    return service != nullptr && !service->isEpochIdle();
}

} // namespace

void updateProceduralTexturesOfFrame() {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->update(false);
    }
}

void finishProceduralWorkOfLoadedScene() {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->waitForEpoch(nullptr);
    }
}

void installProceduralTextureLoadHooks() {
    // The current table is copied, changed in two fields and set again, which keeps the hooks
    // others installed before.
    SceneLoadServices scene = getSceneLoadServices();
    scene.beginProceduralLoad = &proceduralHooksBeginLoad;
    scene.finishProceduralWork = &proceduralHooksFinishLoad;
    setSceneLoadServices(scene);
    BackgroundLoaderServices loader = getBackgroundLoaderServices();
    loader.hasUnfinishedProceduralWork = &proceduralHooksHasUnfinishedWork;
    // The loader's step is the frame's own step function.
    loader.stepProceduralWork = &updateProceduralTexturesOfFrame;
    setBackgroundLoaderServices(loader);
}

} // namespace vireo
