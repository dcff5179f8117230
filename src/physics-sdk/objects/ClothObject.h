#pragma once
// The scene's implementation of PhysicsCloth: a checked front over one CoreCloth of a scene's cloth
// registry. It keeps the user data, the compartment and the creation's device-compartment flag bit; every
// other value lives in the CoreCloth. The scene builds it (SceneCloths.cpp), fills in its SceneObjectBase
// and releases the CoreCloth itself: the destructor leaves the core alone.
//
// At the remote debugger the cloth is its own address and its valid-bounds box that address plus one,
// both under the scene's address plus two (cloth meshes are not mirrored, so none is a parent).

#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/public/PhysicsCloth.h"

#include <cstdint>

namespace vireo::physicssdk {

class CoreCloth;
class ShapeCore;

// The allocation tag of a cloth object.
inline constexpr int32_t kPhysicsTagClothObject = 96;
// The debugger's type code of a cloth, and the group words of its announcement and of its values.
inline constexpr uint32_t kClothDebugTypeCode = 15;
inline constexpr uint32_t kClothDebugGroupObject = 512;
inline constexpr uint32_t kClothDebugGroupBuffers = 1024;
inline constexpr uint32_t kClothDebugGroupValues = 2048;

class ClothObject final : public PhysicsCloth, public SceneObjectBase {
public:
    // User data and compartment 0; the full report runs with the initial flag. deviceFlag is the
    // creation's kClothFlagDeviceCompartment bit (0 or that bit), which the cloth keeps for life.
    ClothObject(CoreCloth* core, PhysicsScene* scene, uint32_t deviceFlag);
    // The name leaves the name table and the cloth leaves the debugger; the CoreCloth stays.
    ~ClothObject() override;

    CoreCloth* getCore() const { return m_core; }
    void setCompartment(const void* compartment) { m_compartment = compartment; }
    // The cloth mesh the cloth was made on (the scene counts its use).
    void setClothMesh(PhysicsClothMesh* mesh) { m_mesh = mesh; }

    // ---- PhysicsCloth ----
    PhysicsClothMesh* getClothMesh() const override;
    void setUnitCoefficientB(float value) override;
    float getUnitCoefficientB() const override;
    void setMagnitudeA(float value) override;
    float getMagnitudeA() const override;
    void setFactorAboveOneA(float value) override;
    float getFactorAboveOneA() const override;
    void setFactorAboveOneB(float value) override;
    float getFactorAboveOneB() const override;
    void setUnitCoefficientA(float value) override;
    float getUnitCoefficientA() const override;
    void setPositiveUnitCoefficient(float value) override;
    float getPositiveUnitCoefficient() const override;
    void setFactorAtLeastOne(float value) override;
    float getFactorAtLeastOne() const override;
    void setMagnitudeB(float value) override;
    float getMagnitudeB() const override;
    void setMagnitudeC(float value) override;
    float getMagnitudeC() const override;
    void setUnitCoefficientC(float value) override;
    float getUnitCoefficientC() const override;
    void setMagnitudeD(float value) override;
    float getMagnitudeD() const override;
    void setUnitCoefficientD(float value) override;
    float getUnitCoefficientD() const override;
    void setMagnitudeE(float value) override;
    float getMagnitudeE() const override;
    void setMagnitudeF(float value) override;
    float getMagnitudeF() const override;
    void setMagnitudeG(float value) override;
    float getMagnitudeG() const override;
    void setCoefficientC(float value) override;
    void setValueD(float value) override;
    void setValueDSecond(float value) override;
    void setAcceleration(float x, float y, float z) override;
    Vector3 getAcceleration() const override;
    float getCreationValue() const override;
    void setAmountG(float value) override;
    void setCoefficientI(float value) override;
    void setIterationCount(uint32_t count) override;
    uint32_t getIterationCount() const override;
    void setIntegerValue(int32_t value) override;
    int32_t getIntegerValue() const override;
    float getDensity() const override;
    float getCreationValueB() const override;
    void setVectorA(const Vector3& value) override;
    Vector3 getVectorA() const override;
    void setVectorB(const Vector3& value) override;
    Vector3 getVectorB() const override;
    void setValidBounds(const MinMaxBox& box) override;
    MinMaxBox getValidBounds() const override;
    void setVertexValueA(const Vector3& value, uint32_t vertex) override;
    void setVertexValueB(const Vector3& value, uint32_t vertex) override;
    Vector3 getVertexValueA(uint32_t vertex) const override;
    Vector3 getVertexValueB(uint32_t vertex) const override;
    void setSingleValue(uint32_t value) override;
    void setPairValue(uint32_t first, uint32_t second) override;
    void setRestLinearSpeed(float speed) override;
    float getRestLinearSpeed() const override;
    void pinToShape(PhysicsShape* shape, uint32_t pinFlags) override;
    void pinToTouchingShapes(uint32_t pinFlags) override;
    void detachFromShape(PhysicsShape* shape) override;
    void pinVertexToShape(uint32_t vertex, PhysicsShape* shape, const Vector3& localPosition,
                          uint32_t pinFlags) override;
    void pinVertexAtWorldPosition(uint32_t vertex, const Vector3& position) override;
    void unpinVertex(uint32_t vertex) override;
    void setVertexScalarPair(uint32_t vertex, float duration, float weight) override;
    void attachToActor(PhysicsActor* actor, float first, float second, float third) override;
    void setParticlePositions(const void* positions, uint32_t stride) override;
    void setBufferValuesB(const void* velocities, uint32_t stride) override;
    void setBufferValuesC(const void* records, uint32_t stride) override;
    void setCoreValueA(uint32_t value) override;
    void setCoreValueB(uint32_t value) override;
    bool queryPair(uint32_t vertex, const Vector3* normal) override;
    void applyInputA(const Vector3& force, uint32_t vertex, uint32_t mode) override;
    void applyInputB(const Vector3* centre, float magnitude, float radius, uint32_t mode) override;
    void setTargetPositions(const void* positions, uint32_t stride) override;
    void setTargetNormals(const void* normals, uint32_t stride) override;
    void setVertexCoefficients(const void* records, uint32_t stride) override;
    uint32_t getVertexCount() const override;
    void setReceiveBuffers(const ClothReceiveBuffers& buffers) override;
    void getReceiveBuffers(ClothReceiveBuffers& out) const override;
    void setCollisionGroup(uint16_t group) override;
    uint16_t getCollisionGroup() const override;
    void setFilterMask(const uint32_t (&mask)[4]) override;
    void getFilterMask(uint32_t (&out)[4]) const override;
    bool isSleeping() const override;
    void wakeUp(float counter) override;
    void forceSleep() override;
    void setFlags(uint32_t flags) override;
    uint32_t getFlags() const override;
    void setName(const char* name) override;
    void applyInputC(const Vector3* centre, const Vector3* direction, float radius, uint32_t mode) override;
    const char* getName() const override;
    uint32_t getCoreValueA() const override;
    uint32_t getCoreValueB() const override;
    uint32_t getCoreValueC() const override;
    uint32_t getCoreValueD() const override;
    uint32_t getCoreValueF(uint32_t vertex) const override;
    Vector3 getCoreValueG(uint32_t vertex) const override;
    MinMaxBox getCoreValueH() const override;
    uint32_t getCoreValueJ() const override;
    uint32_t getCoreValueK() const override;
    ClothParticle getCoreValueL(uint32_t particle) const override;
    uint32_t getCoreValueM() const override;
    ClothSplitRecordBuffer getCoreValueN() const override;
    uint32_t getCoreValueO() const override;
    float getCoreValueP() const override;
    bool getCoreValueQ() const override;
    bool writeDescriptor(ClothDescriptor& out) const override;
    void visualize(DebugRenderer& renderer) override;
    void resynchronise() override;
    void reportToDebugger(bool initial) override;
    PhysicsScene* getScene() const override { return m_scene; }
    const void* getCompartment() const override { return m_compartment; }

private:
    // How a checked float setter writes the accepted value into the core.
    using FloatWrite = void (*)(CoreCloth& core, float value);
    // A checked float setter: the lock, the rule (code 1 with the message when it fails), the write, and a
    // float report of the value as passed under the parameter's name.
    void setCheckedFloat(const char* operation, float value, bool (*rule)(float), const char* refusal,
                         FloatWrite write, const char* parameter);
    // The shape core behind a shape of this scene; false (code 1 reported) for a shape of another scene.
    bool shapeOfThisScene(const char* operation, PhysicsShape* shape, ShapeCore*& core) const;
    const void* boundsIdentity() const;
    void sendFloat(float value, const char* name, bool initial) const;
    void sendInteger(int32_t value, const char* name, bool initial) const;
    void sendBoundsBox(const MinMaxBox& box, bool initial) const;
    void sendFlags(uint32_t flags, bool initial) const;
    void announceToDebugger() const;

    CoreCloth* m_core;
    PhysicsScene* m_scene;
    PhysicsClothMesh* m_mesh = nullptr;
    const void* m_compartment = nullptr;
    uint32_t m_deviceFlag;
};

} // namespace vireo::physicssdk
