/*
 * Builds the element of one mesh page and refreshes the linked pairs found in an element's pair
 * list.
 */
#include "physics-sdk/scenecore/MeshPageElement.h"

#include "physics-sdk/scenecore/LinkedPairs.h"

namespace vireo::physicssdk {

MeshPageElement::MeshPageElement(ShapeCore* shape, uint32_t page) : pageIndex(page), meshShape(shape) {
    elementKind = kElementKindMeshPage;
    owner = shape != nullptr ? shape->getOwner() : nullptr;
}

void refreshPagePairs(MeshPageElement& element) {
    for (uint32_t i = 0; i < element.pairs.size(); ++i) {
        PairInteraction* pair = PairInteraction::fromElement(element.pairs.at(i));
        // The kind test comes before the cast, which is valid for linked pairs only.
        if (pair != nullptr && pair->kind == kPairKindLinked) {
            static_cast<LinkedPair*>(pair)->updateLinks(false);
        }
    }
}

} // namespace vireo::physicssdk
