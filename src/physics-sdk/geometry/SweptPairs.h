#pragma once
// The scene's swept pair lists: shape pairs whose bodies move fast enough for swept (continuous)
// collision, kept as pairs against static geometry and pairs of two moving shapes; the swept-collision
// pass reads them.

#include "physics-sdk/geometry/TriggerPairs.h"

namespace vireo::physicssdk {

class ShapeCore;

struct SweptPair {
    ShapeCore* moving;
    ShapeCore* other;
};

class SweptPairLists {
public:
    void addStaticPair(ShapeCore* a, ShapeCore* b) { staticPairs.pushBack(SweptPair{a, b}); }
    void addMovingPair(ShapeCore* a, ShapeCore* b) { movingPairs.pushBack(SweptPair{a, b}); }

    RecordArray<SweptPair> staticPairs;
    RecordArray<SweptPair> movingPairs;
};

inline constexpr int32_t kPhysicsTagSweptPairs = 102;
// Frees lists made by SceneCore::registerSweptPair (nothing for null).
void releaseSweptPairLists(SweptPairLists* lists);

} // namespace vireo::physicssdk
