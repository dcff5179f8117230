// The sample scene's 3D physics yard (SamplePhysicsLayout.h says where each part stands): a static ground
// collider, a pyramid and a tower of boxes with a ball dropped on the tower, a ramp whose ball rolls through
// a trigger into a box that changes colour when struck, a door on a motored hinge, each part drawn with the
// scene's lit shader in a colour of its own.

#include "SampleBuilder.h"
#include "SamplePhysicsLayout.h"

#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/shaders/Material.h"
#include "physics/JointKinds.h"
#include "physics/JointRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <string>

namespace vireo {

namespace {

// The lit shader's colour input.
constexpr char kSamplePhysicsColourName[] = "_Colour";

struct SamplePhysicsYard {
    SampleBuilderPackage& package;
    SampleScripts& scripts;
    const Material& look;
    int32_t& nextLocalId;

    // A material of the scene look's shader in one colour.
    Material* colour(const char* name, const float (&rgba)[4]) {
        auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
        material->setName(name);
        material->setShader(look.getShaderOrDefault());
        material->setColor(NameId(kSamplePhysicsColourName).id,
                           ColorRGBA{rgba[0], rgba[1], rgba[2], rgba[3]});
        package.add(nextLocalId++, material);
        return material;
    }
    // An entity of the scale at the position (turned by the angles), drawn as the shape when a material is
    // given.
    Entity* part(const char* name, Vector3 position, Vector3 scale, PrimitiveMeshShape shape,
                 Material* material, Vector3 anglesDegrees = {0.0f, 0.0f, 0.0f}) {
        Entity* entity = sampleBuilderEntity(name, position, nullptr, package, nextLocalId);
        auto* transform = static_cast<Transform*>(entity->getTransform());
        transform->setLocalScale(scale);
        transform->setLocalAnglesDegrees(anglesDegrees);
        if (material != nullptr) {
            sampleBuilderMeshOn(entity, shape, material, package, nextLocalId);
        }
        return entity;
    }
    template <typename T> T* attach(Entity* entity) {
        auto* component = static_cast<T*>(sampleBuilderMake(T::kClassId));
        entity->attachComponent(component);
        package.add(nextLocalId++, component);
        return component;
    }
    // A box collider of the unit size (the entity's scale sizes it, as it does the drawn cube).
    BoxCollider* box(Entity* entity) {
        auto* collider = attach<BoxCollider>(entity);
        collider->setSize(Vector3{1.0f, 1.0f, 1.0f});
        return collider;
    }
    RigidBody* body(Entity* entity, float mass) {
        auto* rigidBody = attach<RigidBody>(entity);
        rigidBody->setMass(mass);
        return rigidBody;
    }
    void script(Entity* entity, ScriptAsset* asset) {
        auto* component = attach<ScriptComponent>(entity);
        component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    }

    void ground() {
        const Vector3 size{kSampleYardGroundSize[0], kSampleYardGroundSize[1], kSampleYardGroundSize[2]};
        Entity* entity = part("Yard Ground", Vector3{0.0f, -0.5f * size.y, 0.0f}, size,
                              PrimitiveMeshShape::kCube, nullptr);
        box(entity);
    }

    void pyramid() {
        Material* material = colour("yard pyramid", kSampleYardPyramidColour);
        const float side = kSampleYardBoxSide;
        const float pitch = side + kSampleYardPyramidGap;
        for (int32_t layer = 0; layer < kSampleYardPyramidLayers; ++layer) {
            const int32_t count = kSampleYardPyramidLayers - layer;
            for (int32_t i = 0; i < count; ++i) {
                const float x = kSampleYardPyramidCentre[0] +
                                pitch * (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1));
                const std::string name = "Yard Pyramid " + std::to_string(layer) + "." + std::to_string(i);
                Entity* entity =
                    part(name.c_str(),
                         Vector3{x, side * (0.5f + static_cast<float>(layer)), kSampleYardPyramidCentre[1]},
                         Vector3{side, side, side}, PrimitiveMeshShape::kCube, material);
                body(entity, 1.0f);
                box(entity);
            }
        }
    }

    void tower() {
        Material* material = colour("yard tower", kSampleYardTowerColour);
        Material* top = colour("yard tower top", kSampleYardTowerTopColour);
        const float side = kSampleYardBoxSide;
        for (int32_t k = 0; k < kSampleYardTowerBoxes; ++k) {
            const std::string name = "Yard Tower " + std::to_string(k);
            Entity* entity = part(name.c_str(),
                                  Vector3{kSampleYardTowerCentre[0], side * (0.5f + static_cast<float>(k)),
                                          kSampleYardTowerCentre[1]},
                                  Vector3{side, side, side}, PrimitiveMeshShape::kCube,
                                  k + 1 == kSampleYardTowerBoxes ? top : material);
            body(entity, 1.0f);
            box(entity);
        }
        const float diameter = 2.0f * kSampleYardDropRadius;
        Entity* ball =
            part("Yard Dropped Ball",
                 Vector3{kSampleYardDropStart[0], kSampleYardDropStart[1], kSampleYardDropStart[2]},
                 Vector3{diameter, diameter, diameter}, PrimitiveMeshShape::kSphere,
                 colour("yard dropped ball", kSampleYardBallColour));
        body(ball, kSampleYardDropMass);
        attach<SphereCollider>(ball)->setRadius(0.5f);
    }

    // The ramp down to the trigger and the struck box, and the ball that rolls down it.
    void ramp() {
        const float turn = kSampleYardRampDegrees * 3.14159265f / 180.0f;
        const float halfLength = 0.5f * kSampleYardRampSize[0];
        const float halfThickness = 0.5f * kSampleYardRampSize[1];
        // The plank's top face meets the ground at its lower end.
        const Vector3 centre{kSampleYardRampFoot + halfLength * std::cos(turn),
                             halfLength * std::sin(turn) - halfThickness * std::cos(turn), kSampleYardLane};
        Entity* plank = part("Yard Ramp", centre,
                             Vector3{kSampleYardRampSize[0], kSampleYardRampSize[1], kSampleYardRampSize[2]},
                             PrimitiveMeshShape::kCube, colour("yard ramp", kSampleYardRampColour),
                             Vector3{0.0f, 0.0f, kSampleYardRampDegrees});
        box(plank);
        // Resting on the plank's top face, a hair above it.
        const float lift = halfThickness + kSampleYardRollRadius + 0.005f;
        const Vector3 start{centre.x + kSampleYardRollStart * std::cos(turn) - lift * std::sin(turn),
                            centre.y + kSampleYardRollStart * std::sin(turn) + lift * std::cos(turn),
                            kSampleYardLane};
        const float diameter = 2.0f * kSampleYardRollRadius;
        Entity* ball = part(kSampleYardRollingBallName, start, Vector3{diameter, diameter, diameter},
                            PrimitiveMeshShape::kSphere, colour("yard rolling ball", kSampleYardBallColour));
        body(ball, 1.0f);
        attach<SphereCollider>(ball)->setRadius(0.5f);

        const Vector3 triggerSize{kSampleYardTriggerSize[0], kSampleYardTriggerSize[1],
                                  kSampleYardTriggerSize[2]};
        Entity* trigger =
            part("Yard Trigger", Vector3{kSampleYardTriggerX, 0.5f * triggerSize.y, kSampleYardLane},
                 triggerSize, PrimitiveMeshShape::kCube, nullptr);
        box(trigger)->setTriggerMode(true);
        script(trigger, scripts.asset("YardTrigger"));
        constexpr float kPadHeight = 0.01f;
        part("Yard Trigger Pad", Vector3{kSampleYardTriggerX, 0.5f * kPadHeight, kSampleYardLane},
             Vector3{triggerSize.x, kPadHeight, triggerSize.z}, PrimitiveMeshShape::kCube,
             colour("yard trigger pad", kSampleYardTriggerColour));

        const Vector3 struckSize{kSampleYardStruckSize[0], kSampleYardStruckSize[1],
                                 kSampleYardStruckSize[2]};
        Entity* struck =
            part("Yard Struck Box", Vector3{kSampleYardStruckX, 0.5f * struckSize.y, kSampleYardLane},
                 struckSize, PrimitiveMeshShape::kCube, colour("yard struck box", kSampleYardStruckColour));
        box(struck);
        script(struck, scripts.asset("StruckBox"));
    }

    // The door: a panel with its body, its collider and its hinge, whose anchor is the panel's left edge
    // (in the panel's own scaled frame) and whose axis is vertical.
    void door() {
        const Vector3 size{kSampleYardDoorSize[0], kSampleYardDoorSize[1], kSampleYardDoorSize[2]};
        Entity* panel =
            part("Yard Door",
                 Vector3{kSampleYardHinge[0] + 0.5f * size.x, kSampleYardHinge[1], kSampleYardHinge[2]}, size,
                 PrimitiveMeshShape::kCube, colour("yard door", kSampleYardDoorColour));
        body(panel, 1.0f);
        box(panel);
        auto* hinge = attach<HingeJoint>(panel);
        hinge->setAnchor(Vector3{-0.5f, 0.0f, 0.0f});
        hinge->setAxis(Vector3{0.0f, 1.0f, 0.0f});
        HingeMotorSettings motor;
        motor.targetVelocity = kSampleYardDoorSpeed;
        motor.maxForce = kSampleYardDoorTorque;
        hinge->setMotorSettings(motor);
        hinge->setMotorOn(true);
        HingeAngleLimits limits;
        limits.lowAngle = 0.0f;
        limits.highAngle = kSampleYardDoorOpenDegrees;
        hinge->setAngleLimits(limits);
        hinge->setLimitsOn(true);
    }
};

} // namespace

PhysicsManager* sampleBuilderPhysicsSettings() {
    auto* manager = static_cast<PhysicsManager*>(sampleBuilderMake(PhysicsManager::kClassId));
    // The setting lives in the builder's SDK, from which the manager's stream writes it.
    manager->setAngularSpeedLimit(kSampleYardAngularSpeedLimit);
    return manager;
}

void sampleBuilderPhysicsYard(SampleBuilderPackage& package, SampleScripts& scripts, const Material& look,
                              int32_t& nextLocalId) {
    SamplePhysicsYard yard{package, scripts, look, nextLocalId};
    yard.ground();
    yard.pyramid();
    yard.tower();
    yard.ramp();
    yard.door();
}

} // namespace vireo
