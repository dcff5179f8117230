// The whole 3D physics script interface from C# under the managed runtime:
// - every instance call of every physics class reaches its native function and, on a wrapper that stands
//   for nothing or for a destroyed object, raises the null-reference exception; every name the physics
//   tables register for those classes is among the calls made; every static call reaches its function
//   (the material's creation is the material test's);
// - ray results name the collider they hit, with the distance, point and normal the boxes' placement
//   gives, in the single-hit form and in every element of the all-hits array; a collider's own ray test
//   names itself; the overlap test lists the colliders the sphere reaches;
// - a zero or too short direction finds nothing in any ray cast, capsule cast or body sweep;
// - a hit on a heightfield carries its texture coordinate; a wheel's ground contact names the ground;
// - a cloth's vertices are its simulated positions; skin-cloth coefficients of the wrong length or not
//   finite are refused with a report and change nothing;
// - an impulse at a point gives the body the velocity and turn its lever arm gives;
// - script-made materials, the settings, the refusal of unusable values, and ignoring a pair with a
//   missing collider.
#include "scripting/bindings/PhysicsBindingSupport.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include "PhysicsBindingsTestWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr char kApiProbe[] = "PhysicsScriptApiProbe";
// The calls that take no receiver: the material's creation and the two collider calls on their arguments.
const std::set<std::string> kStaticCalls = {"Collider::IgnoreCollision",
                                            "Collider::ComputeHitTextureCoordinateByRef",
                                            "PhysicsMaterial::CreateNative"};

std::vector<std::string> apiSplit(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<float> apiNumbers(const std::string& text) {
    std::vector<float> numbers;
    for (const std::string& word : apiSplit(text, ' ')) {
        numbers.push_back(std::strtof(word.c_str(), nullptr));
    }
    return numbers;
}

void apiCollectName(const char* name, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

class PhysicsScriptApiTest : public PhysicsBindingsTestWorld {
protected:
    std::string probe(const char* method, std::vector<void*> arguments) {
        return call(method, std::move(arguments), kApiProbe);
    }
    BoxCollider* staticBox(const Vector3& position, const Vector3& size) {
        auto* box = add<BoxCollider>(placed(position));
        box->setSize(size);
        return box;
    }
    // The three static boxes the ray tests aim at, left to right.
    struct Boxes {
        Vector3 centre[3] = {{-3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
        Vector3 size[3] = {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, {1.5f, 1.5f, 1.5f}};
        BoxCollider* box[3] = {};
    };
    Boxes makeBoxes() {
        Boxes boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.box[i] = staticBox(boxes.centre[i], boxes.size[i]);
        }
        return boxes;
    }
    // Every line of the dead-receiver probe, checked: the call raised the null-reference exception.
    std::set<std::string> expectEveryCallRaises(Object* object, bool unbound, const char* what) {
        const std::string lines = probe("CallEveryInstanceCall", {bindingWrapperResult(object), &unbound});
        std::set<std::string> called;
        for (const std::string& line : apiSplit(lines, '\n')) {
            EXPECT_EQ(line.find('!'), std::string::npos) << what << ": " << line;
            called.insert(line.substr(0, line.find(' ')));
        }
        EXPECT_FALSE(called.empty()) << what;
        return called;
    }
};

// Every registered name of a class that the calls reached: the class part of each call's name.
void expectEveryRegisteredNameCalled(const std::set<std::string>& called, const char* what) {
    std::set<std::string> classes;
    for (const std::string& name : called) {
        classes.insert(name.substr(0, name.find("::")));
    }
    std::vector<std::string> registered;
    forEachRegisteredBindingName(apiCollectName, &registered);
    for (const std::string& full : registered) {
        const std::string name = full.substr(std::string("VireoEngine.").size());
        const std::string owner = name.substr(0, name.find("::"));
        if (full.rfind("VireoEngine.", 0) == 0 && classes.count(owner) != 0 &&
            kStaticCalls.count(name) == 0) {
            EXPECT_EQ(called.count(name), 1u) << what << ": " << name << " was not called";
        }
    }
}

TEST_F(PhysicsScriptApiTest, EveryPhysicsCallOnANullOrDestroyedWrapperRaisesTheNullReferenceException) {
    Entity* bodyEntity = placed({0.0f, 5.0f, 0.0f});
    add<RigidBody>(bodyEntity);
    add<BoxCollider>(bodyEntity);
    Entity* wheelEntity = makeEntity();
    static_cast<Transform*>(wheelEntity->getTransform())
        ->setParent(static_cast<Transform*>(bodyEntity->getTransform()));
    auto* material = static_cast<PhysicsMaterial*>(
        produceObject(PhysicsMaterial::kClassId, 0, kMemLabelObject, kCreateRegistered));
    material->reset();
    material->awake(kAwakeDefault);
    struct Case {
        const char* what;
        Object* object;
    };
    const std::vector<Case> cases = {
        {"RigidBody", bodyEntity->findComponentDerivedFrom(RigidBody::kClassId)},
        {"BoxCollider", add<BoxCollider>(placed({5.0f, 0.0f, 0.0f}))},
        {"SphereCollider", add<SphereCollider>(placed({6.0f, 0.0f, 0.0f}))},
        {"CapsuleCollider", add<CapsuleCollider>(placed({7.0f, 0.0f, 0.0f}))},
        {"SegmentCollider", add<SegmentCollider>(placed({8.0f, 0.0f, 0.0f}))},
        {"MeshCollider", add<MeshCollider>(placed({9.0f, 0.0f, 0.0f}))},
        {"HeightfieldCollider", add<HeightfieldCollider>(placed({10.0f, 0.0f, 0.0f}))},
        {"CharacterMover", add<CharacterMover>(placed({11.0f, 0.0f, 0.0f}))},
        {"SuspensionWheelCollider", add<SuspensionWheelCollider>(wheelEntity)},
        {"HingeJoint", add<HingeJoint>(bodyEntity)},
        {"SpringJoint", add<SpringJoint>(bodyEntity)},
        {"SwingTwistJoint", add<SwingTwistJoint>(bodyEntity)},
        {"SixDofJoint", add<SixDofJoint>(bodyEntity)},
        {"SteadyForce", add<SteadyForce>(bodyEntity)},
        {"FreeCloth", add<FreeCloth>(placed({12.0f, 0.0f, 0.0f}))},
        {"SkinAttachedCloth", add<SkinAttachedCloth>(placed({13.0f, 0.0f, 0.0f}))},
        {"ClothMeshRenderer", add<ClothMeshRenderer>(placed({14.0f, 0.0f, 0.0f}))},
        {"PhysicsMaterial", material},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr) << c.what;
        ASSERT_NE(bindingWrapperResult(c.object), nullptr) << c.what;
        expectEveryRegisteredNameCalled(expectEveryCallRaises(c.object, true, c.what), c.what);
    }
    // Destroyed in reverse, so that the wheel and the joints go before the body they are on.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        ManagedObject* wrapper = bindingWrapperResult(it->object);
        destroyObjectImmediately(it->object, true);
        bool bound = false;
        const std::string lines = probe("CallEveryInstanceCall", {wrapper, &bound});
        EXPECT_EQ(lines.find('!'), std::string::npos) << it->what << ":\n" << lines;
    }
}

TEST_F(PhysicsScriptApiTest, EveryStaticPhysicsCallReachesItsNativeFunction) {
    std::set<std::string> called;
    for (const std::string& line : apiSplit(probe("CallEveryStaticCall", {}), '\n')) {
        EXPECT_EQ(line.find('!'), std::string::npos) << line;
        called.insert(line.substr(0, line.find(' ')));
    }
    std::vector<std::string> registered;
    forEachRegisteredBindingName(apiCollectName, &registered);
    for (const std::string& full : registered) {
        const std::string name = full.substr(full.find('.') + 1);
        if (full.rfind("VireoEngine.Physics::", 0) == 0 || kStaticCalls.count(name) != 0) {
            EXPECT_TRUE(called.count(name) != 0 || name == "PhysicsMaterial::CreateNative") << name;
        }
    }
}

TEST_F(PhysicsScriptApiTest, RayResultsNameTheColliderTheyHitWithItsDistancePointAndNormal) {
    const Boxes boxes = makeBoxes();
    step();
    constexpr float kAbove = 10.0f;
    for (int i = 0; i < 3; ++i) {
        Vector3 origin{boxes.centre[i].x, kAbove, 0.0f};
        Vector3 down{0.0f, -1.0f, 0.0f};
        const float top = boxes.centre[i].y + 0.5f * boxes.size[i].y;
        const std::vector<std::string> fields =
            apiSplit(probe("Closest", {&origin, &down, bindingWrapperResult(boxes.box[i])}), ',');
        ASSERT_EQ(fields.size(), 4u) << i;
        EXPECT_EQ(fields[0], "same") << i;
        EXPECT_NEAR(std::strtof(fields[1].c_str(), nullptr), kAbove - top, 1e-4f) << i;
        const std::vector<float> point = apiNumbers(fields[2]);
        const std::vector<float> normal = apiNumbers(fields[3]);
        EXPECT_NEAR(point[0], origin.x, 1e-4f);
        EXPECT_NEAR(point[1], top, 1e-4f);
        EXPECT_NEAR(normal[1], 1.0f, 1e-4f);
    }

    // Through all three from the left: one element per box, each at the box's left face.
    Vector3 start{-10.0f, 0.2f, 0.1f};
    Vector3 right{1.0f, 0.0f, 0.0f};
    const std::vector<std::string> hits = apiSplit(probe("Every", {&start, &right}), ';');
    ASSERT_EQ(hits.size(), 3u);
    std::set<int32_t> seen;
    for (const std::string& hit : hits) {
        const std::vector<std::string> fields = apiSplit(hit, ',');
        ASSERT_EQ(fields.size(), 4u) << hit;
        const int32_t id = std::atoi(fields[0].c_str());
        const int i =
            static_cast<int>(std::find_if(std::begin(boxes.box), std::end(boxes.box),
                                          [id](BoxCollider* b) { return b->getInstanceId() == id; }) -
                             std::begin(boxes.box));
        ASSERT_LT(i, 3) << "the hit names no box: " << hit;
        seen.insert(id);
        const float face = boxes.centre[i].x - 0.5f * boxes.size[i].x;
        EXPECT_NEAR(std::strtof(fields[1].c_str(), nullptr), face - start.x, 1e-4f) << hit;
        EXPECT_NEAR(apiNumbers(fields[2])[0], face, 1e-4f) << hit;
        EXPECT_NEAR(apiNumbers(fields[3])[0], -1.0f, 1e-4f) << hit;
    }
    EXPECT_EQ(seen.size(), 3u);

    // A collider's own ray test names the collider; it misses a ray that passes it by.
    Vector3 aboveFirst{boxes.centre[0].x, 5.0f, 0.0f};
    Vector3 aboveMiddle{0.0f, 5.0f, 0.0f};
    Vector3 down{0.0f, -1.0f, 0.0f};
    const std::vector<std::string> own =
        apiSplit(probe("OwnRay", {bindingWrapperResult(boxes.box[0]), &aboveFirst, &down}), ',');
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0], "self");
    EXPECT_NEAR(std::strtof(own[1].c_str(), nullptr), aboveFirst.y - 0.5f * boxes.size[0].y, 1e-4f);
    EXPECT_EQ(probe("OwnRay", {bindingWrapperResult(boxes.box[0]), &aboveMiddle, &down}), "miss");

    // The sphere round the middle box reaches it alone.
    Vector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 1.2f;
    EXPECT_EQ(probe("Overlapping", {&centre, &radius}), std::to_string(boxes.box[1]->getInstanceId()));
}

TEST_F(PhysicsScriptApiTest, AZeroOrTooShortDirectionFindsNothingInAnyCastOrSweep) {
    makeBoxes();
    Entity* ball = placed({3.0f, 5.0f, 0.0f});
    RigidBody* body = add<RigidBody>(ball);
    add<SphereCollider>(ball)->setRadius(0.25f);
    body->setGravityEnabled(false);
    step();
    Vector3 origin{0.0f, 5.0f, 0.0f};
    struct Case {
        Vector3 direction;
        const char* expected;
    };
    const Case cases[] = {
        {{0.0f, -1.0f, 0.0f}, "True,True,True,1,1,True,1"},
        // Just above the least length: still a direction, cast at unit length.
        {{0.0f, -2.0f * kMinimumRayDirectionLength, 0.0f}, "True,True,True,1,1,True,1"},
        {{0.0f, 0.0f, 0.0f}, "False,False,False,0,0,False,0"},
        {{0.0f, -0.5f * kMinimumRayDirectionLength, 0.0f}, "False,False,False,0,0,False,0"},
        {{0.3f * kMinimumRayDirectionLength, 0.0f, -0.3f * kMinimumRayDirectionLength},
         "False,False,False,0,0,False,0"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Vector3 direction = cases[i].direction;
        EXPECT_EQ(probe("AlongDirection", {&origin, &direction, bindingWrapperResult(body)}),
                  cases[i].expected)
            << i;
    }
}

TEST_F(PhysicsScriptApiTest, AHeightfieldHitCarriesTheTextureCoordinateOfItsPlace) {
    TerrainDataAsset* terrain = makeTerrain();
    auto* collider = add<HeightfieldCollider>(placed(kPhysicsBindingsTerrainPlace));
    ObjectReference reference;
    reference.instanceId = terrain->getInstanceId();
    collider->setTerrainAsset(reference);
    step();
    const float across = 2.0f;
    const float along = 6.0f;
    Vector3 origin{kPhysicsBindingsTerrainPlace.x + across, 10.0f, kPhysicsBindingsTerrainPlace.z + along};
    const std::vector<std::string> fields =
        apiSplit(probe("TextureCoordinateBelow", {&origin, bindingWrapperResult(collider)}), ',');
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "same");
    EXPECT_NEAR(std::strtof(fields[1].c_str(), nullptr), across / kPhysicsBindingsTerrainSide, 1e-5f);
    EXPECT_NEAR(std::strtof(fields[2].c_str(), nullptr), along / kPhysicsBindingsTerrainSide, 1e-5f);
}

TEST_F(PhysicsScriptApiTest, AnImpulseAtAPointPushesAndTurnsTheBodyAsItsLeverArmSays) {
    const Vector3 centre{10.0f, 5.0f, 0.0f};
    Entity* entity = placed(centre);
    RigidBody* body = add<RigidBody>(entity);
    add<BoxCollider>(entity)->setSize({1.0f, 1.0f, 1.0f});
    body->setGravityEnabled(false);
    body->setAngularResistance(0.0f);
    // Far above the turn the impulse gives, which the body's default limit would clamp.
    body->setAngularSpeedLimit(100.0f);
    constexpr float kMass = 2.0f;
    body->setMass(kMass);
    Vector3 impulse{0.0f, 0.0f, 4.0f};
    const Vector3 arm{0.5f, 0.0f, 0.0f};
    Vector3 point{centre.x + arm.x, centre.y + arm.y, centre.z + arm.z};
    // A unit cube's principal inertia is m / 6 about every axis; the turn is the arm's moment over it.
    const float inertia = kMass / 6.0f;
    const Vector3 moment{arm.y * impulse.z - arm.z * impulse.y, arm.z * impulse.x - arm.x * impulse.z,
                         arm.x * impulse.y - arm.y * impulse.x};
    void* push[] = {bindingWrapperResult(body), &impulse, &point};
    scriptingTestInvoke(scriptingTestMethod(kApiProbe, "PushAtPoint", 3), push);
    // The impulse reaches the velocities in the next step; nothing else acts on the body (no gravity, no
    // resistance), and a cube keeps turning about the axis it turns about.
    step();
    const std::vector<std::string> fields = apiSplit(probe("Motion", {bindingWrapperResult(body)}), ',');
    ASSERT_EQ(fields.size(), 2u);
    const std::vector<float> velocity = apiNumbers(fields[0]);
    const std::vector<float> turn = apiNumbers(fields[1]);
    const float expectedVelocity[3] = {impulse.x / kMass, impulse.y / kMass, impulse.z / kMass};
    const float expectedTurn[3] = {moment.x / inertia, moment.y / inertia, moment.z / inertia};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(velocity[axis], expectedVelocity[axis], 1e-4f) << axis;
        EXPECT_NEAR(turn[axis], expectedTurn[axis], 1e-3f) << axis;
    }
}

TEST_F(PhysicsScriptApiTest, AWheelsGroundContactNamesTheGroundItStandsOn) {
    // Ground whose top is at height 0; a cart resting on one wheel of radius 0.3 below its centre.
    BoxCollider* ground = staticBox({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
    Entity* cart = placed({0.0f, 0.6f, 0.0f});
    add<RigidBody>(cart);
    add<BoxCollider>(cart)->setSize({1.0f, 0.2f, 1.0f});
    Entity* corner = makeEntity();
    static_cast<Transform*>(corner->getTransform())->setParent(static_cast<Transform*>(cart->getTransform()));
    static_cast<Transform*>(corner->getTransform())->setLocalPosition({0.0f, -0.2f, 0.0f});
    auto* wheel = add<SuspensionWheelCollider>(corner);
    wheel->setRadius(0.3f);
    bool grounded = false;
    for (int i = 0; i < 100 && !grounded; ++i) {
        step();
        grounded = wheel->hasGroundContact();
    }
    ASSERT_TRUE(grounded);
    const std::vector<std::string> fields =
        apiSplit(probe("GroundHit", {bindingWrapperResult(wheel), bindingWrapperResult(ground)}), ',');
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], "True");
    EXPECT_EQ(fields[1], "True");
    EXPECT_EQ(fields[2], "same");
    EXPECT_NEAR(std::strtof(fields[3].c_str(), nullptr), 0.0f, 1e-3f);
    EXPECT_NEAR(std::strtof(fields[4].c_str(), nullptr), 1.0f, 1e-4f);
}

TEST_F(PhysicsScriptApiTest, AClothsVerticesAreItsSimulatedPositions) {
    // A 2 x 2 quad grid of spacing 0.5 in the plane z = 0, moved into world space at the entity.
    constexpr uint32_t kSide = 3;
    constexpr float kSpacing = 0.5f;
    const Vector3 place{1.0f, 2.0f, 3.0f};
    std::vector<Vector3> positions;
    std::vector<Vector3> normals(kSide * kSide, Vector3{0.0f, 0.0f, 1.0f});
    for (uint32_t r = 0; r < kSide; ++r) {
        for (uint32_t c = 0; c < kSide; ++c) {
            positions.push_back({static_cast<float>(c) * kSpacing, static_cast<float>(r) * kSpacing, 0.0f});
        }
    }
    std::vector<uint32_t> triangles;
    for (uint32_t r = 0; r + 1 < kSide; ++r) {
        for (uint32_t c = 0; c + 1 < kSide; ++c) {
            const uint32_t a = r * kSide + c;
            triangles.insert(triangles.end(), {a, a + 1, a + kSide + 1, a, a + kSide + 1, a + kSide});
        }
    }
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    mesh->reset();
    ASSERT_TRUE(mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size())));
    ASSERT_TRUE(mesh->setNormals(normals.data(), static_cast<uint32_t>(normals.size())));
    mesh->setSubMeshCount(1, false);
    ASSERT_TRUE(mesh->setIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0,
                                 kMeshTopologyTriangles, 0));
    Entity* entity = placed(place);
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    entity->attachComponent(cloth);
    // The simulated set is built as the cloth is made, in world space.
    cloth->awake(kAwakeDefault);

    void* arguments[] = {bindingWrapperResult(cloth)};
    auto* vertices = reinterpret_cast<ManagedArray*>(
        scriptingTestInvoke(scriptingTestMethod(kApiProbe, "ClothVertices", 1), arguments));
    ASSERT_NE(vertices, nullptr);
    ASSERT_EQ(managedArrayLength(vertices), cloth->simulatedPositions.size());
    ASSERT_GE(managedArrayLength(vertices), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        Vector3 vertex;
        std::memcpy(&vertex, managedArrayElementAddress(vertices, i, sizeof(Vector3)), sizeof(vertex));
        EXPECT_FLOAT_EQ(vertex.x, positions[i].x + place.x) << i;
        EXPECT_FLOAT_EQ(vertex.y, positions[i].y + place.y) << i;
        EXPECT_FLOAT_EQ(vertex.z, positions[i].z + place.z) << i;
    }
}

TEST_F(PhysicsScriptApiTest, SkinClothCoefficientsOfTheWrongLengthOrNotFiniteAreRefusedAndChangeNothing) {
    auto* cloth = add<SkinAttachedCloth>(placed({0.0f, 0.0f, 0.0f}));
    // Three simulated vertices with a record each, as a made cloth has them.
    constexpr uint32_t kRecords = 3;
    cloth->simulatedVertexCount = kRecords;
    cloth->vertexCoefficients.resize(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
        cloth->vertexCoefficients[i] = {static_cast<float>(i) + 2.0f, 1.0f, 0.5f, 0.0f};
    }
    const std::string before = probe("Coefficients", {bindingWrapperResult(cloth)});
    EXPECT_EQ(before, "2 1 0.5 0;3 1 0.5 0;4 1 0.5 0");
    struct Case {
        int32_t count;
        float first;
        const char* report;
    };
    const Case refused[] = {
        {2, 7.0f, "the array holds 2 records but the cloth has 3"},
        {4, 7.0f, "the array holds 4 records but the cloth has 3"},
        {0, 7.0f, "the array holds 0 records but the cloth has 3"},
        {3, std::numeric_limits<float>::quiet_NaN(), "record 0 holds a value that is not finite"},
        {3, std::numeric_limits<float>::infinity(), "record 0 holds a value that is not finite"},
    };
    for (const Case& c : refused) {
        ReportCapture reports;
        int32_t count = c.count;
        float first = c.first;
        void* arguments[] = {bindingWrapperResult(cloth), &count, &first};
        scriptingTestInvoke(scriptingTestMethod(kApiProbe, "SetCoefficients", 3), arguments);
        EXPECT_EQ(reports.count(), 1u) << c.report;
        EXPECT_TRUE(reports.contains(c.report)) << c.report;
        EXPECT_EQ(probe("Coefficients", {bindingWrapperResult(cloth)}), before) << c.report;
    }
    int32_t count = kRecords;
    float first = 7.0f;
    void* arguments[] = {bindingWrapperResult(cloth), &count, &first};
    scriptingTestInvoke(scriptingTestMethod(kApiProbe, "SetCoefficients", 3), arguments);
    EXPECT_EQ(probe("Coefficients", {bindingWrapperResult(cloth)}),
              "7 0.5 0.25 0;8 0.5 0.25 -1;9 0.5 0.25 -2");
}

TEST_F(PhysicsScriptApiTest, AScriptMadeMaterialIsSharedAndACollidersOwnMaterialIsItsCopy) {
    BoxCollider* box = staticBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(probe("MaterialOf", {bindingWrapperResult(box)}),
              "Ice,shared,Ice (Instance),0.05,0.5,0.25,kept");
}

TEST_F(PhysicsScriptApiTest, TheSettingsReadBackWhatTheyKeep) {
    EXPECT_EQ(probe("Settings", {}),
              "0 -3 1," + std::to_string(kPhysicsSolverPassesMax) + ",True,False,False");
    EXPECT_FLOAT_EQ(manager->getGravity().y, -3.0f);
}

TEST_F(PhysicsScriptApiTest, UnusableValuesAreRefusedWithAReportAndChangeNothing) {
    BoxCollider* box = staticBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    auto* capsule = add<CapsuleCollider>(placed({4.0f, 0.0f, 0.0f}));
    Entity* bodyEntity = placed({8.0f, 5.0f, 0.0f});
    RigidBody* body = add<RigidBody>(bodyEntity);
    add<SphereCollider>(bodyEntity);
    body->setGravityEnabled(false);
    auto* joint = add<HingeJoint>(bodyEntity);
    ReportCapture reports;
    EXPECT_EQ(probe("Refusals", {bindingWrapperResult(box), bindingWrapperResult(capsule),
                                 bindingWrapperResult(body), bindingWrapperResult(joint)}),
              "2 2 2,2,1,0 0 0,10,Infinity");
    EXPECT_EQ(reports.count(), 5u);
    EXPECT_TRUE(reports.contains("BoxCollider.Size: the value from the script is not finite"));
    EXPECT_TRUE(reports.contains("CapsuleCollider.Direction: 3 lies outside 0..2"));
    EXPECT_TRUE(reports.contains("RigidBody.Interpolation: 300 lies outside 0..2"));
    EXPECT_TRUE(reports.contains("RigidBody.AddForce: 9 lies outside 0..5"));
    EXPECT_TRUE(reports.contains("Joint.BreakForce: the threshold from the script is negative"));
    EXPECT_FLOAT_EQ(box->getSize().x, 2.0f);
    EXPECT_EQ(capsule->getAxis(), kCapsuleAxisZ);
}

TEST_F(PhysicsScriptApiTest, IgnoringAPairWithAMissingColliderRaisesTheNullReferenceException) {
    BoxCollider* first = staticBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    BoxCollider* second = staticBox({3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    BoxCollider* gone = staticBox({6.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    ManagedObject* goneWrapper = bindingWrapperResult(gone);
    destroyObjectImmediately(gone, true);
    EXPECT_EQ(probe("IgnoreWith", {bindingWrapperResult(first), nullptr}), "null reference");
    EXPECT_EQ(probe("IgnoreWith", {nullptr, bindingWrapperResult(second)}), "null reference");
    EXPECT_EQ(probe("IgnoreWith", {bindingWrapperResult(first), goneWrapper}), "null reference");
    EXPECT_EQ(probe("IgnoreWith", {bindingWrapperResult(first), bindingWrapperResult(second)}), "done");
}

} // namespace
} // namespace vireo
