#pragma once
// The force-field kernel: what force acts at a point given in a force field's own coordinates. The linear
// kernel's force is a constant, plus a matrix times the error to a target position, plus a matrix times the
// error to a target velocity, scaled per component by noise and weakened with the distance to the target.
//
// One kernel may serve several force fields. A scene keeps one working copy of each kernel its fields use
// (clone), which every evaluation reads; the fields bring the copy up to date with copyInto, which copies
// only when the kernel changed since (every setter counts a change).
//
// Setters are checked operations under the scene write lock (code 2 while another thread holds it, nothing
// stored); getters, evaluation, clone and copyInto take no lock.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ObjectLayer.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneForceFields;

// Memory tag of a kernel and of its copies.
inline constexpr int32_t kPhysicsTagForceFieldKernel = 81;
// The kernel types a force field asks its working copy for.
inline constexpr uint32_t kForceFieldKernelTypeLinear = 0;
inline constexpr uint32_t kForceFieldKernelTypeTuned = 1;
// Coordinate kinds: the frame the field evaluates its kernel in.
inline constexpr uint32_t kForceFieldCoordinatesCartesian = 0;
inline constexpr uint32_t kForceFieldCoordinatesSpherical = 1;
inline constexpr uint32_t kForceFieldCoordinatesCylindrical = 2;
inline constexpr uint32_t kForceFieldCoordinatesToroidal = 3;
// The squared length below which the toroidal position has no ring direction or no ring distance.
inline constexpr float kForceFieldKernelEpsilon = 1.0e-12f;
// Maps the 16 random bits of a noisy component onto [0, 2], so that u x scale - 1 spans [-1, 1].
inline constexpr float kForceFieldNoiseScale = 2.0f / 65535.0f;
// The random generator the noise advances once per evaluation: x = x * multiplier + increment.
inline constexpr uint32_t kForceFieldRandomMultiplier = 2147001325u;
inline constexpr uint32_t kForceFieldRandomIncrement = 715136305u;
// A falloff component below 0 is stored as this value.
inline constexpr float kForceFieldFalloffReplacement = 1.0f;

// The kernel's parameters; the same record is its creation descriptor.
struct ForceFieldKernelParameters {
    Vector3 constant{0.0f, 0.0f, 0.0f};
    Matrix3x3 positionMultiplier{{0, 0, 0, 0, 0, 0, 0, 0, 0}}; // row-major
    Vector3 positionTarget{0.0f, 0.0f, 0.0f};
    Matrix3x3 velocityMultiplier{{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    Vector3 velocityTarget{0.0f, 0.0f, 0.0f};
    float torusRadius = 0.0f; // not negative at creation
    Vector3 falloffLinear{0.0f, 0.0f, 0.0f};
    Vector3 falloffQuadratic{0.0f, 0.0f, 0.0f};
    Vector3 noise{0.0f, 0.0f, 0.0f}; // per component; 0 is none
    const char* name = nullptr;
    void* userData = nullptr;
};
using ForceFieldKernelDescriptor = ForceFieldKernelParameters;

// Each component below 0 becomes kForceFieldFalloffReplacement (a NaN is kept).
Vector3 forceFieldFalloffRule(const Vector3& falloff);

// The interface every kernel kind offers the force fields.
class ForceFieldKernel {
public:
    virtual ~ForceFieldKernel() = default;
    virtual uint32_t getType() const = 0;
    // Force and torque at a point given by its position and velocity in the field's coordinates; false
    // when the kernel has no answer there.
    virtual bool evaluate(Vector3& force, Vector3& torque, const Vector3& position,
                          const Vector3& velocity) = 0;
    // A new kernel of the same kind and parameters in the same scene, one change behind this one; null when
    // memory fails.
    virtual ForceFieldKernel* clone() = 0;
    // Brings target (a kernel of the same kind) to this kernel's parameters unless it already is.
    virtual void copyInto(ForceFieldKernel& target) const = 0;
    // Called by clone with the new copy.
    virtual void onCloned(ForceFieldKernel& copy) = 0;
    // Checked: counts a change like every setter.
    virtual void setCoordinateKind(uint32_t kind) = 0;
    // The field's own frame handed to its working copy before an evaluation: stored without the lock and
    // without counting a change, so that the copy's count keeps following the kernel it was made from (a
    // counted change here could make the two counts meet while the parameters differ, and a later
    // copyInto would skip a real change).
    virtual void useCoordinateKind(uint32_t kind) = 0;
    // The scene's tuning value, for a kernel of kForceFieldKernelTypeTuned.
    virtual void setTuning(float) {}
    virtual const char* getName() const = 0;
};

// The linear kernel's own operations.
class LinearForceFieldKernel : public ForceFieldKernel {
public:
    virtual void setConstant(const Vector3& value) = 0;
    virtual Vector3& getConstant(Vector3& out) const = 0;
    virtual void setPositionMultiplier(const Matrix3x3& value) = 0;
    virtual Matrix3x3& getPositionMultiplier(Matrix3x3& out) const = 0;
    virtual void setVelocityMultiplier(const Matrix3x3& value) = 0;
    virtual Matrix3x3& getVelocityMultiplier(Matrix3x3& out) const = 0;
    virtual void setTorusRadius(float value) = 0;
    virtual float getTorusRadius() const = 0;
    virtual void setPositionTarget(const Vector3& value) = 0;
    virtual Vector3& getPositionTarget(Vector3& out) const = 0;
    virtual void setVelocityTarget(const Vector3& value) = 0;
    virtual Vector3& getVelocityTarget(Vector3& out) const = 0;
    // Each component below 0 is stored as kForceFieldFalloffReplacement.
    virtual void setFalloffLinear(const Vector3& value) = 0;
    virtual Vector3& getFalloffLinear(Vector3& out) const = 0;
    virtual void setFalloffQuadratic(const Vector3& value) = 0;
    virtual Vector3& getFalloffQuadratic(Vector3& out) const = 0;
    virtual void setNoise(const Vector3& value) = 0;
    virtual Vector3& getNoise(Vector3& out) const = 0;
    // The parameters, with the name from the SDK name table.
    virtual void writeDescriptor(ForceFieldKernelDescriptor& out) const = 0;
};

class LinearForceFieldKernelImpl final : public LinearForceFieldKernel, public SceneObjectBase {
public:
    // Every parameter copied (falloff by the setters' rule), the name entered in the SDK name table, the
    // scene's write lock and identity taken.
    LinearForceFieldKernelImpl(const ForceFieldKernelParameters& parameters, SceneForceFields& scene);
    // Drops the kernel's name-table entry.
    ~LinearForceFieldKernelImpl() override;

    uint32_t getType() const override { return kForceFieldKernelTypeLinear; }
    bool evaluate(Vector3& force, Vector3& torque, const Vector3& position, const Vector3& velocity) override;
    ForceFieldKernel* clone() override;
    void copyInto(ForceFieldKernel& target) const override;
    // The copy is brought up to date at once.
    void onCloned(ForceFieldKernel& copy) override { copyInto(copy); }
    void setCoordinateKind(uint32_t kind) override;
    void useCoordinateKind(uint32_t kind) override { coordinateKind = kind; }
    const char* getName() const override;

    void setConstant(const Vector3& value) override;
    Vector3& getConstant(Vector3& out) const override { return out = parameters.constant; }
    void setPositionMultiplier(const Matrix3x3& value) override;
    Matrix3x3& getPositionMultiplier(Matrix3x3& out) const override {
        return out = parameters.positionMultiplier;
    }
    void setVelocityMultiplier(const Matrix3x3& value) override;
    Matrix3x3& getVelocityMultiplier(Matrix3x3& out) const override {
        return out = parameters.velocityMultiplier;
    }
    void setTorusRadius(float value) override;
    float getTorusRadius() const override { return parameters.torusRadius; }
    void setPositionTarget(const Vector3& value) override;
    Vector3& getPositionTarget(Vector3& out) const override { return out = parameters.positionTarget; }
    void setVelocityTarget(const Vector3& value) override;
    Vector3& getVelocityTarget(Vector3& out) const override { return out = parameters.velocityTarget; }
    void setFalloffLinear(const Vector3& value) override;
    Vector3& getFalloffLinear(Vector3& out) const override { return out = parameters.falloffLinear; }
    void setFalloffQuadratic(const Vector3& value) override;
    Vector3& getFalloffQuadratic(Vector3& out) const override { return out = parameters.falloffQuadratic; }
    void setNoise(const Vector3& value) override;
    Vector3& getNoise(Vector3& out) const override { return out = parameters.noise; }
    void writeDescriptor(ForceFieldKernelDescriptor& out) const override;

    uint32_t getCoordinateKind() const { return coordinateKind; }
    uint32_t getChangeCount() const { return changeCount; }
    SceneForceFields& getScene() const { return *scene; }

    ForceFieldKernelParameters parameters;
    uint32_t coordinateKind = kForceFieldCoordinatesCartesian;
    uint32_t changeCount = 0;
    SceneForceFields* scene;

private:
    // The checked setter's frame: the lock taken, change counted and value stored by store.
    template <typename Store> void checkedChange(const char* operation, Store&& store);
};

} // namespace vireo::physicssdk
