// The scene core's share of paged triangle meshes: the page factory that makes and takes back the pages'
// broad-phase elements, and the deferred-unmap pass of the step.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/LinkedPairs.h"
#include "physics-sdk/scenecore/MeshPageElement.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

MeshPageElement* SceneCore::createPageElement(ShapeCore* shape, uint32_t page, const MinMaxBox& box) {
    if (shape == nullptr || sceneKind == kSceneKindPassive) {
        return nullptr;
    }
    auto* element = sdkNew<MeshPageElement>(kPhysicsTagMeshPageElement, shape, page);
    if (element == nullptr) {
        return nullptr;
    }
    if (!broadPhaseClient.addElement(*element, box, broadPhaseClient.shapeGroup(shape))) {
        sdkDelete(element);
        return nullptr;
    }
    return element;
}

void SceneCore::releasePageElement(MeshPageElement* element) {
    if (element == nullptr) {
        return;
    }
    broadPhaseClient.removeElement(*element);
    element->reset();
    sdkDelete(element);
}

void SceneCore::processDeferredUnmaps() {
    // A shape's pass cannot list shapes again (nothing falls out of use in it), so the list is walked
    // as it stands.
    for (uint32_t i = 0; i < deferredUnmapShapes.size(); ++i) {
        static_cast<LinkedShape*>(deferredUnmapShapes.at(i))->processDeferredUnmaps();
    }
    deferredUnmapShapes.clear();
}

void SceneCore::unlistDeferredUnmaps(LinkedShape* shape) {
    deferredUnmapShapes.removeSwapLast(shape, nullptr);
}

} // namespace vireo::physicssdk
