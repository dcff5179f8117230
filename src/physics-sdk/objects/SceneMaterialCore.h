#pragma once
// The material object's core over the scene core's material: the object layer's settings written into
// and read from the scene core's descriptor words (frictions and restitution, the friction direction in
// the scale and two words, the flags and the two mix modes).

#include "physics-sdk/objects/MaterialObject.h"

namespace vireo::physicssdk {

class MaterialCore;
struct MaterialCoreDescriptor;

// Allocation tag of a material core adapter.
inline constexpr int32_t kPhysicsTagSceneMaterialCore = 33;

// The scene core's form of the settings, and back.
void materialCoreDescriptorOf(const MaterialDescriptor& in, MaterialCoreDescriptor& out);
void materialDescriptorOf(const MaterialCoreDescriptor& in, MaterialDescriptor& out);

class SceneMaterialCore final : public MaterialCoreInterface {
public:
    explicit SceneMaterialCore(MaterialCore* material) : m_material(material) {}

    MaterialCore* getMaterial() const { return m_material; }
    PhysicsMaterialObject* getOwner() const { return m_owner; }

    void loadDescriptor(const MaterialDescriptor& descriptor) override;
    void fillDescriptor(MaterialDescriptor& out) const override;
    void writeDynamicCoefficient(float value) override;
    float readDynamicCoefficient() const override;
    void writeStaticCoefficient(float value) override;
    float readStaticCoefficient() const override;
    void writeRestitution(float value) override;
    float readRestitution() const override;
    void writeDirectionalDynamicCoefficient(float value) override;
    float readDirectionalDynamicCoefficient() const override;
    void writeDirectionalStaticCoefficient(float value) override;
    float readDirectionalStaticCoefficient() const override;
    void writeFrictionDirection(const Vector3& value) override;
    void readFrictionDirection(Vector3& out) const override;
    void writeMaterialFlags(uint32_t value) override;
    uint32_t readMaterialFlags() const override;
    void writeFrictionMixMode(int32_t value) override;
    int32_t readFrictionMixMode() const override;
    void writeRestitutionMixMode(int32_t value) override;
    int32_t readRestitutionMixMode() const override;
    void setOwner(PhysicsMaterialObject* owner) override { m_owner = owner; }

private:
    // Reads, changes and stores back the scene core's descriptor.
    template <typename Change> void change(Change&& apply);

    MaterialCore* m_material;
    PhysicsMaterialObject* m_owner = nullptr;
};

} // namespace vireo::physicssdk
