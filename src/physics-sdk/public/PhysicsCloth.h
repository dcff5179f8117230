#pragma once
// The application's handle on one simulated cloth of a scene. The scene makes it from a ClothDescriptor
// (PhysicsScene::createCloth) together with the cloth's simulation object, and destroys it only through
// PhysicsScene::releaseCloth (or with the scene).
//
// Setters are checked operations: each takes the scene write lock without waiting (code 2 with the
// operation's name while another thread holds it; the lock is re-entrant for its holder), refuses an
// argument outside its rule with code 1 (nothing changed, nothing sent to the debugger), forwards the value
// to the simulation and tells the remote debugger link. Every float rule also refuses a value that is not
// finite. Getters take no lock and answer the simulation's current value. An operation with a result
// answers its neutral value (false, 0) when it did not run.
//
// Which simulation value each scalar stands for:
//   unitCoefficientA         bending stiffness              0 <= v <= 1
//   positiveUnitCoefficient  stretching stiffness           0 < v <= 1
//   factorAtLeastOne         tether scale                   v >= 1
//   magnitudeA               pressure                       v >= 0
//   magnitudeB               thickness                      v >= 0
//   magnitudeC               self-collision thickness       v >= 0
//   magnitudeD               collision response             v >= 0
//   magnitudeE               drag distance                  v >= 0
//   magnitudeF, magnitudeG   the simulation's reserved parameters A and B, v >= 0
//   unitCoefficientB         friction                       0 <= v <= 1
//   unitCoefficientC         damping                        0 <= v <= 1
//   unitCoefficientD         attachment response            0 <= v <= 1
//   factorAboveOneA          tear factor                    v > 1
//   factorAboveOneB          attachment tear factor         v > 1
//   vectorA / vectorB        external and wind acceleration
// The cloth components reach some of them under names of their own (setCoefficientC, setValueD, ...);
// those are the same checked operations.

#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/ClothDescriptor.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;
class PhysicsActor;
class PhysicsClothMesh;
class PhysicsScene;
class PhysicsShape;

// Hold flags of the pin operations: the hold pushes back on the shape's body, and it may tear.
inline constexpr uint32_t kClothPinTwoWay = 0x1;
inline constexpr uint32_t kClothPinTearable = 0x2;
// Force modes of the applyInput operations.
inline constexpr uint32_t kClothInputForce = 0;
inline constexpr uint32_t kClothInputImpulse = 1;
inline constexpr uint32_t kClothInputVelocityChange = 2;
inline constexpr uint32_t kClothInputAcceleration = 5;

class PhysicsCloth {
public:
    // ---- the cloth mesh and the scalars whose order callers rely on ----
    virtual PhysicsClothMesh* getClothMesh() const = 0;
    virtual void setUnitCoefficientB(float value) = 0;
    virtual float getUnitCoefficientB() const = 0;
    virtual void setMagnitudeA(float value) = 0;
    virtual float getMagnitudeA() const = 0;
    virtual void setFactorAboveOneA(float value) = 0;
    virtual float getFactorAboveOneA() const = 0;
    virtual void setFactorAboveOneB(float value) = 0;
    virtual float getFactorAboveOneB() const = 0;

    // ---- the other scalars ----
    virtual void setUnitCoefficientA(float value) = 0;
    virtual float getUnitCoefficientA() const = 0;
    virtual void setPositiveUnitCoefficient(float value) = 0;
    virtual float getPositiveUnitCoefficient() const = 0;
    virtual void setFactorAtLeastOne(float value) = 0;
    virtual float getFactorAtLeastOne() const = 0;
    virtual void setMagnitudeB(float value) = 0;
    virtual float getMagnitudeB() const = 0;
    virtual void setMagnitudeC(float value) = 0;
    virtual float getMagnitudeC() const = 0;
    virtual void setUnitCoefficientC(float value) = 0;
    virtual float getUnitCoefficientC() const = 0;
    virtual void setMagnitudeD(float value) = 0;
    virtual float getMagnitudeD() const = 0;
    virtual void setUnitCoefficientD(float value) = 0;
    virtual float getUnitCoefficientD() const = 0;
    virtual void setMagnitudeE(float value) = 0;
    virtual float getMagnitudeE() const = 0;
    virtual void setMagnitudeF(float value) = 0;
    virtual float getMagnitudeF() const = 0;
    virtual void setMagnitudeG(float value) = 0;
    virtual float getMagnitudeG() const = 0;

    // ---- the cloth components' names ----
    // setCoefficientC is setUnitCoefficientC, setValueD setMagnitudeB, setValueDSecond setMagnitudeC,
    // setAmountG setMagnitudeD, setCoefficientI setUnitCoefficientD, getCreationValue getDensity, and
    // setAcceleration / getAcceleration are setVectorA / getVectorA.
    virtual void setCoefficientC(float value) = 0;
    virtual void setValueD(float value) = 0;
    virtual void setValueDSecond(float value) = 0;
    virtual void setAcceleration(float x, float y, float z) = 0;
    virtual Vector3 getAcceleration() const = 0;
    virtual float getCreationValue() const = 0;
    virtual void setAmountG(float value) = 0;
    virtual void setCoefficientI(float value) = 0;

    // ---- counts and values without a float rule ----
    // Code 1 for 0.
    virtual void setIterationCount(uint32_t count) = 0;
    virtual uint32_t getIterationCount() const = 0;
    // The hierarchical solver's iteration count; no check.
    virtual void setIntegerValue(int32_t value) = 0;
    virtual int32_t getIntegerValue() const = 0;
    // The density and the relative grid spacing: fixed at creation.
    virtual float getDensity() const = 0;
    virtual float getCreationValueB() const = 0;
    virtual void setVectorA(const Vector3& value) = 0;
    virtual Vector3 getVectorA() const = 0;
    virtual void setVectorB(const Vector3& value) = 0;
    virtual Vector3 getVectorB() const = 0;
    // The box particles may not leave (in force while flag kClothValidBounds is set).
    virtual void setValidBounds(const MinMaxBox& box) = 0;
    virtual MinMaxBox getValidBounds() const = 0;
    // One vertex's position (A) and velocity (B).
    virtual void setVertexValueA(const Vector3& value, uint32_t vertex) = 0;
    virtual void setVertexValueB(const Vector3& value, uint32_t vertex) = 0;
    virtual Vector3 getVertexValueA(uint32_t vertex) const = 0;
    virtual Vector3 getVertexValueB(uint32_t vertex) const = 0;
    // The stored reserved group word.
    virtual void setSingleValue(uint32_t value) = 0;
    // Both of the simulation's reserved words (setCoreValueA and setCoreValueB set one each).
    virtual void setPairValue(uint32_t first, uint32_t second) = 0;
    // A negative speed stands for the SDK's default: the square root of SDK parameter 2.
    virtual void setRestLinearSpeed(float speed) = 0;
    virtual float getRestLinearSpeed() const = 0;

    // ---- holds ----
    // Every free particle touching the shape is held by it.
    virtual void pinToShape(PhysicsShape* shape, uint32_t pinFlags) = 0;
    // Every free particle touching a shape near the cloth is held by that shape.
    virtual void pinToTouchingShapes(uint32_t pinFlags) = 0;
    // Every particle the shape holds is let go.
    virtual void detachFromShape(PhysicsShape* shape) = 0;
    virtual void pinVertexToShape(uint32_t vertex, PhysicsShape* shape, const Vector3& localPosition,
                                  uint32_t pinFlags) = 0;
    virtual void pinVertexAtWorldPosition(uint32_t vertex, const Vector3& position) = 0;
    virtual void unpinVertex(uint32_t vertex) = 0;
    // The vertex pinned where it is for the duration, pulled with the weight.
    virtual void setVertexScalarPair(uint32_t vertex, float duration, float weight) = 0;
    // Every free particle touching one of the actor's shapes is held by it; the three values are kept by
    // nothing (the simulation has no per-actor hold parameters).
    virtual void attachToActor(PhysicsActor* actor, float first, float second, float third) = 0;

    // ---- whole-cloth buffers (one record per cloth vertex at the byte stride) ----
    virtual void setParticlePositions(const void* positions, uint32_t stride) = 0;
    virtual void setBufferValuesB(const void* velocities, uint32_t stride) = 0;
    // Coefficient records as setVertexCoefficients takes them; the graph's smoothing is switched off.
    virtual void setBufferValuesC(const void* records, uint32_t stride) = 0;
    virtual void setCoreValueA(uint32_t value) = 0;
    virtual void setCoreValueB(uint32_t value) = 0;
    // Tears the cloth at the vertex (across the plane of the normal when one is given); false when it did
    // not tear or the operation did not run.
    virtual bool queryPair(uint32_t vertex, const Vector3* normal) = 0;
    // A force of the mode on one vertex.
    virtual void applyInputA(const Vector3& force, uint32_t vertex, uint32_t mode) = 0;
    // A radial force of the magnitude on the vertices within the radius of the centre.
    virtual void applyInputB(const Vector3* centre, float magnitude, float radius, uint32_t mode) = 0;
    virtual void setTargetPositions(const void* positions, uint32_t stride) = 0;
    virtual void setTargetNormals(const void* normals, uint32_t stride) = 0;
    // Four floats a vertex: how far each vertex may leave its target, and its backstop. Code 1 for a null
    // address, a stride below 16 or a record holding a value that is not finite.
    virtual void setVertexCoefficients(const void* records, uint32_t stride) = 0;
    virtual uint32_t getVertexCount() const = 0;
    virtual void setReceiveBuffers(const ClothReceiveBuffers& buffers) = 0;
    virtual void getReceiveBuffers(ClothReceiveBuffers& out) const = 0;
    // Code 1 for 32 and above.
    virtual void setCollisionGroup(uint16_t group) = 0;
    virtual uint16_t getCollisionGroup() const = 0;
    virtual void setFilterMask(const uint32_t (&mask)[4]) = 0;
    virtual void getFilterMask(uint32_t (&out)[4]) const = 0;

    // ---- sleep, flags and name ----
    virtual bool isSleeping() const = 0;
    // Code 1 below 0; 0 puts the cloth to sleep.
    virtual void wakeUp(float counter) = 0;
    virtual void forceSleep() = 0;
    // Bit kClothFlagDeviceCompartment stays as the cloth was created (warning 206 when asked to change).
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags() const = 0;
    // The text is kept, not copied: it must outlive the name.
    virtual void setName(const char* name) = 0;
    // A force of the mode along the direction on the vertices within the radius of the centre.
    virtual void applyInputC(const Vector3* centre, const Vector3* direction, float radius,
                             uint32_t mode) = 0;
    virtual const char* getName() const = 0;

    // ---- read-outs of the simulation ----
    virtual uint32_t getCoreValueA() const = 0;                // bytes of the saved state
    virtual uint32_t getCoreValueB() const = 0;                // particles, torn copies included
    virtual uint32_t getCoreValueC() const = 0;                // triangles
    virtual uint32_t getCoreValueD() const = 0;                // tetrahedra
    virtual uint32_t getCoreValueF(uint32_t vertex) const = 0; // the vertex's hold: 0 none, 1 world, 2 shape
    virtual Vector3 getCoreValueG(uint32_t vertex) const = 0;  // the vertex's hold position
    virtual MinMaxBox getCoreValueH() const = 0;               // the bounds of the last published step
    virtual uint32_t getCoreValueJ() const = 0;                // the simulation's type code
    virtual uint32_t getCoreValueK() const = 0;                // the particle stride
    virtual ClothParticle getCoreValueL(uint32_t particle) const = 0; // a copy of one particle
    virtual uint32_t getCoreValueM() const = 0;                       // constraint records
    virtual ClothSplitRecordBuffer getCoreValueN() const = 0;         // the tear buffer
    virtual uint32_t getCoreValueO() const = 0;                       // removed particles
    virtual float getCoreValueP() const = 0;                          // the cloth's clock
    virtual bool getCoreValueQ() const = 0; // the vertex count changed in the last step

    // ---- the rest ----
    // The cloth's current state with its user data, name and compartment; false when it cannot be saved
    // (the descriptor is left as it was).
    virtual bool writeDescriptor(ClothDescriptor& out) const = 0;
    virtual void visualize(DebugRenderer& renderer) = 0;
    // Every value sent to a connected debugger again.
    virtual void resynchronise() = 0;
    // The full report: nothing without a connected debugger; initial announces the cloth first.
    virtual void reportToDebugger(bool initial) = 0;
    virtual PhysicsScene* getScene() const = 0;
    virtual const void* getCompartment() const = 0;

    void* userData = nullptr;

protected:
    PhysicsCloth() = default;
    // Destroyed only by its scene.
    virtual ~PhysicsCloth() = default;
    PhysicsCloth(const PhysicsCloth&) = delete;
    PhysicsCloth& operator=(const PhysicsCloth&) = delete;
};

} // namespace vireo::physicssdk
