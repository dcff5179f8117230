#pragma once
// Surface materials: the MaterialDescriptor with its check, the simulation-side MaterialCoreInterface the
// object fronts, and PhysicsMaterialObject, whose setters are checked operations with no argument check that
// forward to the core, tell the debugger and copy the complete settings into the scene's material table
// at the material's index.

#include "physics-sdk/objects/ObjectLayer.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsScene;

// Allocation tag of a material object.
inline constexpr int32_t kPhysicsTagMaterialObject = 33;
// Material flag: friction along frictionDirection uses the second pair of coefficients.
inline constexpr uint32_t kMaterialFlagDirectionalFriction = 1;
// The number of combine modes of friction and restitution.
inline constexpr int32_t kMaterialMixModeCount = 4;
// The squared length of a directional-friction direction lies within these (a unit-length tolerance).
inline constexpr float kMaterialDirectionLengthMin = 0.99f;
inline constexpr float kMaterialDirectionLengthMax = 1.01f;
// Debugger group of every material report, and its type code.
inline constexpr uint32_t kMaterialDebugGroup = 1;
inline constexpr uint32_t kMaterialDebugType = 0;

struct MaterialDescriptor {
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionAlongDirection = 0.0f;
    float staticFrictionAlongDirection = 0.0f;
    Vector3 frictionDirection{1.0f, 0.0f, 0.0f};
    uint32_t materialFlags = 0;
    int32_t frictionMixMode = 0;
    int32_t restitutionMixMode = 0;
    uint32_t reserved = 0;

    void setToDefault() { *this = MaterialDescriptor(); }
    // Frictions finite and at least 0, restitution within [0, 1]; with directional friction a unit
    // direction and finite directional frictions of at least 0; mix modes below 4 (signed).
    bool isValid() const;
};

class PhysicsMaterialObject;

// The simulation-side material. Writes take the value unchecked; every read answers the value last
// written or loaded.
class MaterialCoreInterface {
public:
    virtual ~MaterialCoreInterface() = default;
    virtual void loadDescriptor(const MaterialDescriptor& descriptor) = 0;
    virtual void fillDescriptor(MaterialDescriptor& out) const = 0;
    virtual void writeDynamicCoefficient(float value) = 0;
    virtual float readDynamicCoefficient() const = 0;
    virtual void writeStaticCoefficient(float value) = 0;
    virtual float readStaticCoefficient() const = 0;
    virtual void writeRestitution(float value) = 0;
    virtual float readRestitution() const = 0;
    virtual void writeDirectionalDynamicCoefficient(float value) = 0;
    virtual float readDirectionalDynamicCoefficient() const = 0;
    virtual void writeDirectionalStaticCoefficient(float value) = 0;
    virtual float readDirectionalStaticCoefficient() const = 0;
    virtual void writeFrictionDirection(const Vector3& value) = 0;
    virtual void readFrictionDirection(Vector3& out) const = 0;
    virtual void writeMaterialFlags(uint32_t value) = 0;
    virtual uint32_t readMaterialFlags() const = 0;
    virtual void writeFrictionMixMode(int32_t value) = 0;
    virtual int32_t readFrictionMixMode() const = 0;
    virtual void writeRestitutionMixMode(int32_t value) = 0;
    virtual int32_t readRestitutionMixMode() const = 0;
    virtual void setOwner(PhysicsMaterialObject* owner) = 0;
};

// What a material needs of its scene: the write lock and identity it copies, and the material table.
class MaterialScene {
public:
    virtual ~MaterialScene() = default;
    virtual PhysicsMutex* getWriteLock() = 0;
    virtual uint32_t getIdentity() const = 0;
    // Replaces the table entry at index with the complete values.
    virtual void storeMaterialValues(uint16_t index, const MaterialDescriptor& values) = 0;
};

class PhysicsMaterialObject {
public:
    virtual ~PhysicsMaterialObject() = default;
    virtual uint16_t getMaterialIndex() const = 0;
    // Code 1, nothing changed, for an invalid descriptor.
    virtual void applyDescriptor(const MaterialDescriptor& descriptor) = 0;
    virtual void writeDescriptor(MaterialDescriptor& out) const = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual float getDynamicFriction() const = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual float getStaticFriction() const = 0;
    virtual void setRestitution(float value) = 0;
    virtual float getRestitution() const = 0;
    virtual void setDynamicFrictionAlongDirection(float value) = 0;
    virtual float getDynamicFrictionAlongDirection() const = 0;
    virtual void setStaticFrictionAlongDirection(float value) = 0;
    virtual float getStaticFrictionAlongDirection() const = 0;
    virtual void setFrictionDirection(const Vector3& value) = 0;
    virtual Vector3& getFrictionDirection(Vector3& out) const = 0;
    virtual void setFlags(uint32_t value) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setFrictionMixMode(int32_t value) = 0;
    virtual int32_t getFrictionMixMode() const = 0;
    virtual void setRestitutionMixMode(int32_t value) = 0;
    virtual int32_t getRestitutionMixMode() const = 0;

    void* userData = nullptr;
};

class MaterialObjectImpl final : public PhysicsMaterialObject, public SceneObjectBase {
public:
    // Stores core, index and scene, makes itself the core's owner, copies the scene's write lock and
    // identity and announces itself to the debugger.
    MaterialObjectImpl(MaterialCoreInterface* core, uint16_t index, MaterialScene* scene);
    // Withdraws the material from the debugger; the scene releases the core.
    ~MaterialObjectImpl() override;

    uint16_t getMaterialIndex() const override { return m_index; }
    void applyDescriptor(const MaterialDescriptor& descriptor) override;
    void writeDescriptor(MaterialDescriptor& out) const override { m_core->fillDescriptor(out); }
    void setDynamicFriction(float value) override;
    float getDynamicFriction() const override { return m_core->readDynamicCoefficient(); }
    void setStaticFriction(float value) override;
    float getStaticFriction() const override { return m_core->readStaticCoefficient(); }
    void setRestitution(float value) override;
    float getRestitution() const override { return m_core->readRestitution(); }
    void setDynamicFrictionAlongDirection(float value) override;
    float getDynamicFrictionAlongDirection() const override {
        return m_core->readDirectionalDynamicCoefficient();
    }
    void setStaticFrictionAlongDirection(float value) override;
    float getStaticFrictionAlongDirection() const override {
        return m_core->readDirectionalStaticCoefficient();
    }
    void setFrictionDirection(const Vector3& value) override;
    Vector3& getFrictionDirection(Vector3& out) const override {
        m_core->readFrictionDirection(out);
        return out;
    }
    void setFlags(uint32_t value) override;
    uint32_t getFlags() const override { return m_core->readMaterialFlags(); }
    void setFrictionMixMode(int32_t value) override;
    int32_t getFrictionMixMode() const override { return m_core->readFrictionMixMode(); }
    void setRestitutionMixMode(int32_t value) override;
    int32_t getRestitutionMixMode() const override { return m_core->readRestitutionMixMode(); }

    // The complete settings from the core into the scene's table at the material's index.
    void refreshSceneTable() const;
    void mirrorToDebugger(bool create) const;
    MaterialCoreInterface* getCore() const { return m_core; }

private:
    void sendFloatChange(const float& value, const char* name) const;
    void sendIntegerChange(int32_t value, const char* name) const;

    MaterialCoreInterface* m_core;
    uint16_t m_index;
    MaterialScene* m_scene;
};

// Allocates a material object (tag 33) through the physics allocator and constructs it; null with a
// code-3 report when the allocation fails. destroyMaterialObject runs the destructor and frees it.
MaterialObjectImpl* createMaterialObject(MaterialCoreInterface* core, uint16_t index, MaterialScene* scene);
void destroyMaterialObject(MaterialObjectImpl* material);

} // namespace vireo::physicssdk
