#pragma once
// PhysicsMaterial (class 134, a named asset): the surface material colliders reference. Each asset owns one
// SDK material in the main scene and remembers its 16-bit material index, which shapes carry. The asset
// keeps its values itself, so that the SDK material can be released and made again when the scenes are
// re-created, forwards every change to the live SDK material at once, and, when it is the project's
// default material, mirrors its values into the scene's default material (index 0). Per-collider
// instances are made on demand, so that a script can change one collider's material alone.
//
// Combine modes: scripts and the engine's public numbering swap values 1 and 2 of the SDK's numbering (in
// which the fields are stored), keep 3 and turn every other value into 0; the mapping is its own inverse.

#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsMaterialObject;
struct MaterialDescriptor;
} // namespace physicssdk

// The combine mode in the other numbering: 1 and 2 swapped, 3 kept, anything else 0.
uint32_t mapPhysicsCombineMode(uint32_t mode);

class PhysicsMaterial : public NamedAsset {
public:
    static constexpr int32_t kClassId = 134;
    static constexpr char kClassName[] = "PhysicsMaterial";
    // The frictions of a reset material.
    static constexpr float kDefaultFriction = 0.6f;
    // A friction direction shorter than this switches directional friction off.
    static constexpr float kMinimumDirectionLength = 1.0e-5f;
    // The name suffix of a per-collider instance, and the name of one made for a collider without a
    // material.
    static constexpr char kInstanceNameSuffix[] = " (Instance)";
    static constexpr char kColliderOwnMaterialName[] = "Collider Material";
    // The older stored name of the restitution field.
    static constexpr char kFormerRestitutionName[] = "bounciness";

    // No SDK material, index -1, a zero friction direction.
    PhysicsMaterial(MemoryLabel label, ObjectCreationMode mode);
    // Releases the SDK material first.
    ~PhysicsMaterial() override;
    int32_t getClassId() const override { return kClassId; }

    // The reset values: both frictions kDefaultFriction, everything else 0.
    void reset() override;
    // Loaded values as the setters keep them: frictions that are negative or not finite become 0,
    // restitution is clamped to 0-1 (0 when not a number), a friction direction that is not finite becomes
    // the zero vector, combine modes above 3 become 0; one error naming the material for each value
    // changed.
    void validate() override;
    // The fields into the SDK material (created in the main scene when there is none; the index follows
    // it), then the friction direction, then the scene's default material when this is the project's.
    void awake(int32_t mode) override;

    // ---- values (each setter stores, then sends to the SDK material) ----
    float getDynamicFriction() const { return dynamicFriction; }
    float getStaticFriction() const { return staticFriction; }
    float getRestitution() const { return restitution; }
    float getDynamicFrictionAlongDirection() const { return dynamicFrictionAlongDirection; }
    float getStaticFrictionAlongDirection() const { return staticFrictionAlongDirection; }
    const Vector3& getFrictionDirection() const { return frictionDirection; }
    // The combine modes in the public numbering.
    uint32_t getFrictionMixMode() const { return mapPhysicsCombineMode(frictionMixMode); }
    uint32_t getRestitutionMixMode() const { return mapPhysicsCombineMode(restitutionMixMode); }
    // Below 0 (or not a number): an error naming the material, and 0. These two do not touch the scene's
    // default material; it follows at the next awake or applyDefaultMaterial.
    void setDynamicFriction(float value);
    void setStaticFriction(float value);
    // Outside 0-1: an error, and the nearer bound (0 for not a number).
    void setRestitution(float value);
    void setDynamicFrictionAlongDirection(float value);
    void setStaticFrictionAlongDirection(float value);
    // Public numbering in, stored mapped.
    void setFrictionMixMode(uint32_t mode);
    void setRestitutionMixMode(uint32_t mode);
    void setFrictionDirection(const Vector3& direction);

    // ---- the SDK material ----
    // The descriptor of the fields: restitution clamped to 0-1, the descriptor's own unit-x direction and
    // flags 0 (the direction follows through applyFrictionDirection), the stored combine modes.
    void buildDescriptor(physicssdk::MaterialDescriptor& out) const;
    // A direction shorter than kMinimumDirectionLength: the zero vector and flag bit 0 cleared; else the
    // unit direction and bit 0 set. Nothing without an SDK material.
    void applyFrictionDirection();
    // This material's SDK values into the main scene's default material.
    void copyToSceneDefault();
    // Releases the SDK material through the main scene; the index stays. True.
    bool releaseSdkMaterial();
    // After a scene replacement: the new SDK material (null when its creation failed; the index is then
    // 0) and its index.
    void adoptSdkMaterial(physicssdk::PhysicsMaterialObject* material);
    physicssdk::PhysicsMaterialObject* getSdkMaterial() const { return sdkMaterial; }
    // The SDK index shapes take: the low 16 bits, 0xFFFF before the first SDK material existed.
    uint16_t getShapeMaterialIndex() const { return static_cast<uint16_t>(sdkIndex); }
    int32_t getSdkIndex() const { return sdkIndex; }
    int32_t getInstanceOwner() const { return instanceOwner; }
    // True when this is the loaded manager's default material.
    bool isProjectDefault() const;

    // The material a collider uses as its own: shared, when it already is that collider's instance; else a
    // new run-time copy of shared (named with kInstanceNameSuffix), or a reset one named
    // kColliderOwnMaterialName without shared; its owner is the collider and it is awoken.
    static PhysicsMaterial* getInstanceFor(PhysicsMaterial* shared, int32_t colliderInstanceId);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 frictionDirection;
    // The SDK's numbering, 0-3.
    uint32_t frictionMixMode = 0;
    uint32_t restitutionMixMode = 0;
    float dynamicFriction = kDefaultFriction;
    float staticFriction = kDefaultFriction;
    float restitution = 0.0f;
    float dynamicFrictionAlongDirection = 0.0f;
    float staticFrictionAlongDirection = 0.0f;

private:
    // Frictions kept at >= 0 and restitution within 0-1, each refusal reported with the setter's format.
    float checkFriction(float value, const char* format) const;
    float checkRestitution(float value) const;
    void copyToSceneDefaultWhenProjectDefault();

    int32_t sdkIndex = -1;
    physicssdk::PhysicsMaterialObject* sdkMaterial = nullptr;
    int32_t instanceOwner = 0;
};

void registerPhysicsMaterialClass();
// The class callbacks of class 134: its record, and at start-up the older restitution name.
void registerPhysicsMaterialCallbacks();

} // namespace vireo
