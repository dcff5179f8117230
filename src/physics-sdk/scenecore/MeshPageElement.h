#pragma once
// The broad-phase element of one page of a paged triangle mesh (MeshPage::pageObject): an element of kind
// kElementKindMeshPage that carries its mesh shape and page index. The scene's page factory
// (SceneCore::createPageElement) makes it, registered with the broad phase at the page's world box, and
// takes it back (its pairs go, then its registration). Its pair list holds the linked pairs that link its
// page; they are refreshed when the page is mapped or unmapped.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cstdint>

namespace vireo::physicssdk {

// Memory tag of a page element.
inline constexpr int32_t kPhysicsTagMeshPageElement = 143;

struct MeshPageElement : ShapeElement {
    // Kind kElementKindMeshPage for the shape's owner actor; the pair and entry lists empty.
    MeshPageElement(ShapeCore* shape, uint32_t page);

    // The pair list, then the entry list, are emptied (the element is about to be reused or freed).
    void reset() {
        pairs.clear();
        entries.clear();
    }

    uint32_t pageIndex;
    ShapeCore* meshShape;
    // The element's own growable list of 32-bit entries (its storage goes with the element).
    GrowableArray entries;
};

// Every linked pair in the element's pair list brings its links up to date (the page was mapped or
// unmapped); other pairs are left alone.
void refreshPagePairs(MeshPageElement& element);

} // namespace vireo::physicssdk
