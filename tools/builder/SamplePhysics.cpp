// The sample scene's 3D physics yard (SamplePhysicsLayout.h says where each part stands): a static ground
// collider, a pyramid and a tower of boxes with a ball dropped on the tower, a ramp whose ball rolls through
// a trigger into a box that changes colour when struck (the ball's rubber material bounces it back), a door
// on a motored hinge, balls dropped into the terrain's hollows, a ramp of a mesh of its own under a
// triangle-mesh collider with a ball dropped onto its top, a cart on four suspension wheels driven by its
// script through a gate whose trigger adds points, a flag of free cloth pinned to a pole, a rope of capsules
// on swing-twist joints, and a target box whose script pushes it when the recording right-clicks it, each
// part drawn with the scene's lit shader in a colour of its own.

#include "SampleBuilder.h"
#include "SamplePhysicsLayout.h"

#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "physics-sdk/scenecore/MaterialCombination.h"
#include "physics/ClothMeshRenderer.h"
#include "physics/FreeCloth.h"
#include "physics/JointKinds.h"
#include "physics/JointRecords.h"
#include "physics/MeshCollider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SuspensionWheelCollider.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The lit shader's colour input.
constexpr char kSamplePhysicsColourName[] = "_Colour";

// The mesh ramp's faces, flat-shaded: four corners each, with the outward normal; each face's two triangles
// wound so that the normal faces out.
struct SampleRampMesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint16_t> indices;

    void face(const Vector3 (&corners)[4], Vector3 normal) {
        const auto first = static_cast<uint16_t>(positions.size());
        for (const Vector3& corner : corners) {
            positions.push_back(corner);
            normals.push_back(normal);
            uvs.push_back(Vector2{0.5f, 0.5f});
        }
        const Vector3 a = corners[1] - corners[0];
        const Vector3 b = corners[2] - corners[0];
        const Vector3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const bool outward = cross.x * normal.x + cross.y * normal.y + cross.z * normal.z > 0.0f;
        const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t flipped[6] = {0, 2, 1, 0, 3, 2};
        for (const uint16_t k : outward ? order : flipped) {
            indices.push_back(static_cast<uint16_t>(first + k));
        }
    }
};

// The ramp's closed mesh in its entity's frame (the foot's middle at the origin): the slope, the top, the
// wall, the bottom and the two sides.
Mesh* sampleRampMesh() {
    const float slope = kSampleMeshRampSlope;
    const float end = kSampleMeshRampSlope + kSampleMeshRampTop;
    const float h = kSampleMeshRampHeight;
    const float w = 0.5f * kSampleMeshRampWidth;
    const float rise = std::sqrt(slope * slope + h * h);
    SampleRampMesh shape;
    shape.face({{0.0f, 0.0f, -w}, {0.0f, 0.0f, w}, {slope, h, w}, {slope, h, -w}},
               Vector3{-h / rise, slope / rise, 0.0f});
    shape.face({{slope, h, -w}, {slope, h, w}, {end, h, w}, {end, h, -w}}, Vector3{0.0f, 1.0f, 0.0f});
    shape.face({{end, h, -w}, {end, h, w}, {end, 0.0f, w}, {end, 0.0f, -w}}, Vector3{1.0f, 0.0f, 0.0f});
    shape.face({{end, 0.0f, -w}, {end, 0.0f, w}, {0.0f, 0.0f, w}, {0.0f, 0.0f, -w}},
               Vector3{0.0f, -1.0f, 0.0f});
    for (const float z : {-w, w}) {
        shape.face({{0.0f, 0.0f, z}, {slope, h, z}, {end, h, z}, {end, 0.0f, z}},
                   Vector3{0.0f, 0.0f, z > 0.0f ? 1.0f : -1.0f});
    }
    auto* mesh = static_cast<Mesh*>(sampleBuilderMake(Mesh::kClassId));
    mesh->setName("yard mesh ramp");
    const auto count = static_cast<uint32_t>(shape.positions.size());
    const bool made = mesh->setVertices(shape.positions.data(), count) &&
                      mesh->setNormals(shape.normals.data(), count) &&
                      mesh->setUVs(0, shape.uvs.data(), count) &&
                      mesh->setIndices(shape.indices.data(), static_cast<uint32_t>(shape.indices.size()), 0,
                                       kMeshTopologyTriangles, kIndices16Bit);
    if (!made) {
        std::fprintf(stderr, "vireo_sample_builder: the mesh ramp's mesh cannot be made\n");
        std::exit(1);
    }
    mesh->recalculateBounds();
    return mesh;
}

// The flag's grid in its entity's frame: kSampleYardFlagColumns x kSampleYardFlagRows vertices over
// (0, 0) to the flag's size in the x-y plane, the normal towards -z (the camera), each cell two triangles
// wound to face it.
Mesh* sampleFlagMesh() {
    const int32_t columns = kSampleYardFlagColumns;
    const int32_t rows = kSampleYardFlagRows;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint16_t> indices;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const float u = static_cast<float>(column) / static_cast<float>(columns - 1);
            const float v = static_cast<float>(row) / static_cast<float>(rows - 1);
            positions.push_back(Vector3{u * kSampleYardFlagSize[0], v * kSampleYardFlagSize[1], 0.0f});
            normals.push_back(Vector3{0.0f, 0.0f, -1.0f});
            uvs.push_back(Vector2{u, v});
        }
    }
    // Seen from -z, +x runs right and +y up: (low left, high left, high right) turns clockwise, the front.
    for (int32_t row = 0; row + 1 < rows; ++row) {
        for (int32_t column = 0; column + 1 < columns; ++column) {
            const auto lowLeft = static_cast<uint16_t>(row * columns + column);
            const auto lowRight = static_cast<uint16_t>(lowLeft + 1);
            const auto highLeft = static_cast<uint16_t>(lowLeft + columns);
            const auto highRight = static_cast<uint16_t>(highLeft + 1);
            for (const uint16_t k : {lowLeft, highLeft, highRight, lowLeft, highRight, lowRight}) {
                indices.push_back(k);
            }
        }
    }
    auto* mesh = static_cast<Mesh*>(sampleBuilderMake(Mesh::kClassId));
    mesh->setName("yard flag");
    const auto count = static_cast<uint32_t>(positions.size());
    const bool made = mesh->setVertices(positions.data(), count) && mesh->setNormals(normals.data(), count) &&
                      mesh->setUVs(0, uvs.data(), count) &&
                      mesh->setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                                       kMeshTopologyTriangles, kIndices16Bit);
    if (!made) {
        std::fprintf(stderr, "vireo_sample_builder: the flag's mesh cannot be made\n");
        std::exit(1);
    }
    mesh->recalculateBounds();
    return mesh;
}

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
    // A physics material asset of the frictions and restitution, the restitution combined by the larger.
    PhysicsMaterial* surface(const char* name, float friction, float restitution) {
        auto* material = static_cast<PhysicsMaterial*>(sampleBuilderMake(PhysicsMaterial::kClassId));
        material->setName(name);
        material->setDynamicFriction(friction);
        material->setStaticFriction(friction);
        material->setRestitution(restitution);
        material->setRestitutionMixMode(mapPhysicsCombineMode(physicssdk::kCombineMaximum));
        package.add(nextLocalId++, material);
        return material;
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
        auto* ballCollider = attach<SphereCollider>(ball);
        ballCollider->setRadius(0.5f);
        PhysicsMaterial* rubber =
            surface(kSampleYardRubberName, kSampleYardRubberFriction, kSampleYardRubberRestitution);
        ballCollider->setMaterial(ObjectReference{rubber->getInstanceId()});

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

    // A ball of the radius at the place, falling from the start.
    void ball(const char* name, Vector3 position, float radius, Material* material) {
        const float diameter = 2.0f * radius;
        Entity* entity = part(name, position, Vector3{diameter, diameter, diameter},
                              PrimitiveMeshShape::kSphere, material);
        body(entity, 1.0f);
        attach<SphereCollider>(entity)->setRadius(0.5f);
    }

    // The balls over the terrain's hollows. The terrain and its collider come from the game's script at its
    // start; the balls fall from high enough to meet them.
    void terrainBalls() {
        Material* material = colour("terrain ball", kSampleTerrainBallColour);
        int32_t index = 0;
        for (const auto& sample : kSampleTerrainBallSamples) {
            float surface[3] = {};
            sampleTerrainSamplePosition(sample[0], sample[1], surface);
            const std::string name = "Terrain Ball " + std::to_string(index++);
            ball(name.c_str(),
                 Vector3{surface[0], surface[1] + kSampleTerrainBallRadius + kSampleTerrainBallDrop,
                         surface[2]},
                 kSampleTerrainBallRadius, material);
        }
    }

    // The mesh ramp, drawn with its own mesh and colliding through a triangle mesh cooked from the same
    // mesh, and the ball dropped onto its top.
    void meshRamp() {
        Entity* entity = part("Yard Mesh Ramp", Vector3{kSampleMeshRampFoot, 0.0f, kSampleMeshRampLane},
                              Vector3{1.0f, 1.0f, 1.0f}, PrimitiveMeshShape::kCube, nullptr);
        Mesh* mesh = sampleRampMesh();
        package.add(nextLocalId++, mesh);
        auto* link = static_cast<MeshLink*>(sampleBuilderMake(MeshLink::kClassId));
        auto* renderer = static_cast<UnskinnedRenderer*>(sampleBuilderMake(UnskinnedRenderer::kClassId));
        entity->attachComponent(link);
        entity->attachComponent(renderer);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(
            ObjectReference{colour("yard mesh ramp", kSampleMeshRampColour)->getInstanceId()}, 0);
        package.add(nextLocalId++, link);
        package.add(nextLocalId++, renderer);
        auto* collider = attach<MeshCollider>(entity);
        collider->setBuildConvex(false);
        collider->setMesh(ObjectReference{mesh->getInstanceId()});

        const float topMiddle = kSampleMeshRampFoot + kSampleMeshRampSlope + 0.5f * kSampleMeshRampTop;
        ball("Yard Mesh Ramp Ball",
             Vector3{topMiddle, kSampleMeshRampHeight + kSampleMeshRampBallRadius + kSampleMeshRampBallDrop,
                     kSampleMeshRampLane},
             kSampleMeshRampBallRadius, colour("yard mesh ramp ball", kSampleMeshRampBallColour));
    }

    // The cart: an unscaled root with the body, its box collider and its script, facing +x (its own +z, the
    // wheels' rolling direction); the drawn box a scaled child; the four wheels children at the body's
    // bottom corners, each with a drawn ball of the wheel's size. Then the gate across its lane.
    void cart() {
        const float length = kSampleCartSize[0];
        const float height = kSampleCartSize[1];
        const float width = kSampleCartSize[2];
        const float radius = kSampleCartWheelRadius;
        // The wheels hang below the body's box (a suspension ray starting inside it would meet the cart's own
        // collider); set down with the springs half compressed.
        const float hang = 0.5f * height + kSampleCartWheelDrop;
        const float rest = radius + 0.5f * kSampleCartWheelTravel + hang;
        Entity* root =
            part(kSampleCartName, Vector3{kSampleCartStart, rest, kSampleCartLane}, Vector3{1.0f, 1.0f, 1.0f},
                 PrimitiveMeshShape::kCube, nullptr, Vector3{0.0f, 90.0f, 0.0f});
        body(root, kSampleCartMass);
        attach<BoxCollider>(root)->setSize(Vector3{width, height, length});
        Entity* shell =
            sampleBuilderEntity("Yard Cart Body", Vector3{0.0f, 0.0f, 0.0f}, root, package, nextLocalId);
        static_cast<Transform*>(shell->getTransform())->setLocalScale(Vector3{width, height, length});
        sampleBuilderMeshOn(shell, PrimitiveMeshShape::kCube, colour("yard cart", kSampleCartColour), package,
                            nextLocalId);
        Material* tyre = colour("yard cart wheel", kSampleCartWheelColour);
        const float x = 0.5f * width - kSampleCartWheelInset;
        const float z = 0.5f * length - kSampleCartWheelInset;
        // The front pair first (the script steers those).
        const Vector3 corners[4] = {{-x, -hang, z}, {x, -hang, z}, {-x, -hang, -z}, {x, -hang, -z}};
        for (int32_t k = 0; k < 4; ++k) {
            const std::string name = kSampleCartWheelPrefix + std::to_string(k);
            Entity* wheelEntity = sampleBuilderEntity(name.c_str(), corners[k], root, package, nextLocalId);
            auto* wheel = attach<SuspensionWheelCollider>(wheelEntity);
            wheel->setRadius(radius);
            wheel->setSuspensionRange(kSampleCartWheelTravel);
            wheel->setWheelMass(kSampleCartWheelMass);
            wheel->setSuspension(
                physicssdk::SpringRecord{kSampleCartWheelSpring[0], kSampleCartWheelSpring[1], 0.0f});
            const std::string drawn = name + " Tyre";
            Entity* shown =
                sampleBuilderEntity(drawn.c_str(), Vector3{0.0f, -0.5f * kSampleCartWheelTravel, 0.0f},
                                    wheelEntity, package, nextLocalId);
            static_cast<Transform*>(shown->getTransform())
                ->setLocalScale(Vector3{0.5f * radius, 2.0f * radius, 2.0f * radius});
            sampleBuilderMeshOn(shown, PrimitiveMeshShape::kSphere, tyre, package, nextLocalId);
        }
        script(root, scripts.asset("YardCart"));

        Material* white = colour("yard cart gate", kSampleCartGateColour);
        const Vector3 post{kSampleCartGatePostSize[0], kSampleCartGatePostSize[1],
                           kSampleCartGatePostSize[2]};
        for (const float side : {-0.5f, 0.5f}) {
            const Vector3 at{kSampleCartGateX, 0.5f * post.y, kSampleCartLane + side * kSampleCartGateWidth};
            box(part("Yard Cart Gate Post", at, post, PrimitiveMeshShape::kCube, white));
        }
        const Vector3 triggerSize{kSampleCartGateTriggerSize[0], kSampleCartGateTriggerSize[1],
                                  kSampleCartGateTriggerSize[2]};
        Entity* trigger =
            part("Yard Cart Gate", Vector3{kSampleCartGateX, 0.5f * triggerSize.y, kSampleCartLane},
                 triggerSize, PrimitiveMeshShape::kCube, nullptr);
        box(trigger)->setTriggerMode(true);
        script(trigger, scripts.asset("CartGate"));
    }

    // The flag: the pole (a static box), and the free cloth of the flag's grid whose stored attachment
    // to the pole's collider pins the column inside it, drawn by its cloth renderer.
    void flag() {
        const Vector3 poleSize{kSampleYardPoleSize[0], kSampleYardPoleSize[1], kSampleYardPoleSize[2]};
        Entity* pole =
            part("Yard Flag Pole", Vector3{kSampleYardPole[0], 0.5f * poleSize.y, kSampleYardPole[1]},
                 poleSize, PrimitiveMeshShape::kCube, colour("yard flag pole", kSampleYardPoleColour));
        BoxCollider* holder = box(pole);

        const float bottom = poleSize.y - kSampleYardFlagDrop - kSampleYardFlagSize[1];
        Entity* entity = part("Yard Flag", Vector3{kSampleYardPole[0], bottom, kSampleYardPole[1]},
                              Vector3{1.0f, 1.0f, 1.0f}, PrimitiveMeshShape::kCube, nullptr);
        Mesh* mesh = sampleFlagMesh();
        package.add(nextLocalId++, mesh);
        auto* cloth = attach<FreeCloth>(entity);
        cloth->mesh = ObjectReference{mesh->getInstanceId()};
        cloth->constantAcceleration =
            Vector3{kSampleYardFlagWind[0], kSampleYardFlagWind[1], kSampleYardFlagWind[2]};
        cloth->jitterAcceleration =
            Vector3{kSampleYardFlagJitter[0], kSampleYardFlagJitter[1], kSampleYardFlagJitter[2]};
        cloth->attachments.pushBack({ObjectReference{holder->getInstanceId()}, 0, 0});
        auto* renderer = attach<ClothMeshRenderer>(entity);
        renderer->setPauseWhileHidden(true);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{colour("yard flag", kSampleYardFlagColour)->getInstanceId()},
                                0);
    }

    // The rope: capsules end to end down from the fixed point, each with its body, its collider and a
    // swing-twist joint at its top end (its own frame's (0, 1, 0)) about the rope's line: the top one to
    // the world, each other one to the link above.
    void rope() {
        Material* material = colour("yard rope", kSampleYardRopeColour);
        const float diameter = 2.0f * kSampleYardRopeRadius;
        RigidBody* above = nullptr;
        for (int32_t k = 0; k < kSampleYardRopeLinks; ++k) {
            const float centre =
                kSampleYardRopeTop[1] - kSampleYardRopeLinkLength * (0.5f + static_cast<float>(k));
            const std::string name = "Yard Rope " + std::to_string(k);
            // The capsule mesh and collider are 2 high and 1 across at unit scale.
            Entity* link = part(name.c_str(), Vector3{kSampleYardRopeTop[0], centre, kSampleYardRopeTop[2]},
                                Vector3{diameter, 0.5f * kSampleYardRopeLinkLength, diameter},
                                PrimitiveMeshShape::kCapsule, material);
            RigidBody* linkBody = body(link, 0.1f);
            auto* collider = attach<CapsuleCollider>(link);
            collider->setRadius(0.5f);
            collider->setHeight(2.0f);
            auto* joint = attach<SwingTwistJoint>(link);
            joint->setAnchor(Vector3{0.0f, 1.0f, 0.0f});
            joint->setAxis(Vector3{0.0f, 1.0f, 0.0f});
            joint->setBodiesCollide(false);
            if (above != nullptr) {
                joint->setOtherBody(ObjectReference{above->getInstanceId()});
            }
            above = linkBody;
        }
    }

    // The target box and the picking script on it.
    void target() {
        const float side = kSampleYardTargetSide;
        Entity* entity =
            part(kSampleYardTargetName, Vector3{kSampleYardTarget[0], 0.5f * side, kSampleYardTarget[1]},
                 Vector3{side, side, side}, PrimitiveMeshShape::kCube,
                 colour("yard target box", kSampleYardTargetColour));
        body(entity, 1.0f);
        box(entity);
        script(entity, scripts.asset("YardPicker"));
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
    yard.terrainBalls();
    yard.meshRamp();
    yard.cart();
    yard.flag();
    yard.rope();
    yard.target();
}

} // namespace vireo
