#pragma once
// Surface materials as the SDK's users see them: the MaterialDescriptor with its check (defined with the
// object layer's materials), its flag and limits, and PhysicsMaterialObject, the material a scene creates
// from a descriptor and holds at an index of its material table.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Material flag: friction along frictionDirection uses the second pair of coefficients.
inline constexpr uint32_t kMaterialFlagDirectionalFriction = 1;
// The number of combine modes of friction and restitution.
inline constexpr int32_t kMaterialMixModeCount = 4;
// The squared length of a directional-friction direction lies within these (a unit-length tolerance).
inline constexpr float kMaterialDirectionLengthMin = 0.99f;
inline constexpr float kMaterialDirectionLengthMax = 1.01f;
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

} // namespace vireo::physicssdk
