#pragma once
// The scene's swept pair lists: shape pairs whose bodies move fast enough for swept (continuous)
// collision, kept as pairs against static geometry and pairs of two moving shapes; the swept-collision
// pass reads them every step. A pair stays listed while the broad phase keeps it (the pair manager takes
// it out when the pair or one of its shapes goes). The lists also hold the pass's working context, made
// and freed by the pass the program installs.

#include "physics-sdk/scenecore/TriggerPairs.h"

namespace vireo::physicssdk {

class SceneCore;
class ShapeCore;

struct SweptPair {
    ShapeCore* moving;
    ShapeCore* other;
};

class SweptPairLists {
public:
    ~SweptPairLists();
    void addStaticPair(ShapeCore* a, ShapeCore* b) { addOnce(staticPairs, a, b); }
    void addMovingPair(ShapeCore* a, ShapeCore* b) { addOnce(movingPairs, a, b); }
    // Both lists lose the pair (in either order), or every pair with the shape.
    void removePair(const ShapeCore* a, const ShapeCore* b);
    void removeShape(const ShapeCore* shape);

    RecordArray<SweptPair> staticPairs;
    RecordArray<SweptPair> movingPairs;
    // The swept-collision pass's own working state, freed through releaseContext.
    void* sweepContext = nullptr;
    void (*releaseContext)(void* context) = nullptr;

private:
    static void addOnce(RecordArray<SweptPair>& list, ShapeCore* a, ShapeCore* b);
};

// The swept-collision pass of the step (after the island pass and the second broad phase of a
// parameter-driven step); the simulation library installs it, none runs without.
using SweptCollisionPass = void (*)(SceneCore& scene);
void setSweptCollisionPass(SweptCollisionPass pass);
SweptCollisionPass getSweptCollisionPass();

inline constexpr int32_t kPhysicsTagSweptPairs = 102;
// Frees lists made by SceneCore::registerSweptPair (nothing for null).
void releaseSweptPairLists(SweptPairLists* lists);

} // namespace vireo::physicssdk
