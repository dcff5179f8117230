#pragma once
// The rigid core of a cloth: a dynamic actor with a sphere, box or capsule shape (or several sphere and
// box shapes, a compound) that stands in for the cloth's volume in the rigid world. After every solver
// pass the core's shapes are refitted to the particles, the actor is moved to their centre and its mass
// frame recomputed; the particles are kept within a distance of their rest places relative to the core;
// a contact impulse on the core above a threshold gives the cloth a push (with a cool-down of ten steps).
//
// The scene core knows no shape with sub-shapes: a core whose actor holds more than one shape is a
// compound of the actor's shapes.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class RigidBodyCore;
class ShapeCore;

// The steps an impulse check waits after it triggered.
inline constexpr int32_t kCoreImpulseCoolDown = 10;
// The most cells a compound fit lays over the particles.
inline constexpr uint32_t kCoreCompoundMaxCells = 4096;
// What fitToParticles answers.
inline constexpr int32_t kCoreFitDone = 0;
inline constexpr int32_t kCoreFitNoShapes = 1; // the actor holds no sphere, box or capsule
inline constexpr int32_t kCoreFitNoMass = 2;   // the shapes have no volume, or the body no mass

class CoreBodyLink {
public:
    CoreBodyLink();
    CoreBodyLink(const CoreBodyLink&) = delete;
    CoreBodyLink& operator=(const CoreBodyLink&) = delete;

    // False (nothing changed) for a shape without an actor. The core's body reports its contacts (with
    // their forces, which the impulse check reads).
    bool attach(ShapeCore* core, float impulseThreshold, float push, float deformation);
    // The link lets go of its core (the actor keeps its flag).
    void detach();
    ShapeCore* getShape() const { return shape; }
    ActorCore* getActor() const;
    bool isCoreShape(const ShapeCore* candidate) const;
    RigidBodyCore* getCoreBody() const;
    // True when the link has a shape whose actor has no body.
    bool lacksBody() const;
    void pollImpulse(float dt, bool& triggered, Vector3& push);
    bool checkImpulse(float dt);
    void constrainParticles(Vector3* positions, uint32_t count, uint32_t stride, const Vector3& centreShift);
    // Positions in the core actor's frame; they are recentred on the fit. 0 or a kCoreFit code.
    int32_t fitToParticles(Vector3* positions, uint32_t count, uint32_t stride, float thickness);
    // minimumExtent keeps the cells of coincident particles from shrinking to nothing.
    void fitCompound(const Vector3* positions, uint32_t count, uint32_t stride, float minimumExtent);
    // The number of cells and their edge that a compound fit lays over the extents for n sub-shapes.
    static void compoundCells(const Vector3& extents, uint32_t subShapes, float minimumExtent, float& edge,
                              uint32_t (&cells)[3]);
    bool isCompound() const;

    ShapeCore* shape = nullptr;
    float impulseThresholdSquared;
    float pushDistance = 0.0f;
    float maxDeformation = 0.0f;
    Vector3 pushVector{0.0f, 0.0f, 0.0f};
    int32_t coolDown = 0;
    MinMaxBox particleBounds;
    ClothArray<Vector3> restOffsets;
    ClothArray<MinMaxBox> cellBoxes;
    ClothArray<Vector3> cellCentres;
    ClothArray<Vector3> cellHalfSizes;
    ClothArray<float> cellDistances;

private:
    int32_t updateMass();
};

} // namespace vireo::physicssdk
