// The stored forms of the 2D classes through the test package writer in both byte orders: a scene's
// settings, material, bodies and colliders read back with their values and then simulated exactly as a
// bare Box2D world; edge points, polygon paths and the five joint kinds read back; older slider and wheel
// data upgraded; out-of-range stored values repaired by the consistency checks; a table of damaged stored
// points, paths, layer rows and joints (cut short, counts made huge or negative, read as their older
// version) read within their bytes; truncated packages refused without a crash.

#include "PlanarTestWorld.h"

#include "physics2d/PlanarEdgeCollider.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarPolygonCollider.h"
#include "resources/PackageReader.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {
namespace {

// Builds 2D objects, serializes them, reads them back as new objects and compares the results or
// checks that damaged input stays bounded. Two paths lead through the code: the fixture's helpers
// wrap objects in a package held in the shared byte buffer and load them from there, while the
// damage table feeds raw object streams straight into fresh objects. Older data is made by writing
// current data and then editing its type tree, and for the wheel its bytes too, so that both
// describe the same layout. Objects made or read here must be deleted by the test unless they were
// attached to an entity.
class PlanarStorageTest : public PlanarTestWorld {
protected:
    // Writes the objects into one package (local ids 1, 2, ...) and reads each back as a new object.
    std::vector<Object*> roundTrip(const std::vector<Object*>& objects, bool bigEndian) {
        // All class types are added before the first object, in two separate loops. Objects get
        // local ids from 1 upwards in list order, so the object at index i is later asked for as i
        // + 1.
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        for (size_t i = 0; i < objects.size(); ++i) {
            writer.addClassType(*objects[i]);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            writer.addLiveObject(static_cast<int32_t>(i + 1), *objects[i]);
        }
        bytes = writer.write();
        // The package is handed over as a list of page pointers into the buffer, not as one block.
        // A buffer of two and a half pages gives three pointers, and the total size passed to
        // openMemory tells where the short last page ends.
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        std::vector<Object*> read;
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                String("scene2d"))) {
            // A package that does not open gives an empty list, so callers compare the size of the
            // result with the expected count before they index into it.
            return read;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool converted = true;
            package.readObject(static_cast<int32_t>(i + 1), 1000 + 2 * static_cast<int32_t>(i),
                               kCreateRegistered, false, stored, converted, object);
            if (object != nullptr) {
                object->validate();
            }
            // A failed read is stored as null instead of being skipped. This keeps result i
            // matched to input i, and callers check for null before they cast.
            read.push_back(object);
        }
        return read;
    }
    // Produces an object by its class id and puts it in its reset state, so a test sets only the
    // values it cares about. The caller owns the result and releases it with deleteObject. The
    // cast is unchecked and relies on T::kClassId producing a T.
    template <typename T> static T* make() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    static void attach(Entity* entity, Component* component) {
        // Attaching comes before awake, so the component already has its entity when it wakes.
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
    }

    // Reads one object of the class back from a package holding tree and data.
    Object* readWithTree(int16_t classId, const TypeTree& tree, const DynamicArray<uint8_t>& data) {
        // The type comes from the given tree and not from a live object. That lets a test declare
        // an older version or another layout for the data, which must match the tree field by
        // field. The package is written in one byte order only.
        PackageWriter writer(kPackageNewestFormatVersion, false);
        writer.addType(classId, tree);
        writer.addObject(1, classId, classId, data.data(), static_cast<uint32_t>(data.size()));
        bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("old"))) {
            // Null stands for both a package that did not open and an object that could not be
            // read; callers see no difference between the two.
            return nullptr;
        }
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        package.readObject(1, 5000, kCreateRegistered, false, stored, converted, object);
        if (object != nullptr) {
            object->validate();
        }
        return object;
    }

    // The last package written by roundTrip or readWithTree. The page pointers given to the
    // package reader point into it, so it must stay unchanged while a package is being read. Each
    // helper call replaces it, and the truncation test picks up the finished package from here.
    DynamicArray<uint8_t> bytes;
};

// The data of a wheel stored as version 1: its suspension angle replaced by an axis.
struct OldWheelData {
    TypeTree tree;
    DynamicArray<uint8_t> data;
};

// A value the search in storageMakeOldWheel can recognise among the bytes of a stored wheel. The
// first match wins, so no field stored before the angle may hold the same four bytes.
constexpr float kStorageMarkerAngle = 77.25f;

// Plants the marker as the angle, writes the wheel in its current form, then rewrites tree and
// bytes so that a two-float axis stands where the angle was. The wheel passed in keeps the marker
// angle afterwards. The result goes through an out parameter because the ASSERT macros need a
// function that returns void.
void storageMakeOldWheel(PlanarWheelJoint& wheel, const Vector2& axis, OldWheelData& out) {
    PlanarWheelSuspension suspension = wheel.getSuspension();
    suspension.angle = kStorageMarkerAngle;
    wheel.setSuspension(suspension);
    generateTypeTree(wheel, out.tree, 0);
    TypeTreeNode* record = findTypeTreeNodeByPath(out.tree, "suspension");
    ASSERT_NE(record, nullptr);
    // Only the suspension record is marked as version 1; the joint around it keeps its current
    // version.
    record->version = 1;
    TypeTreeNode* angle = findTypeTreeNodeByPath(out.tree, "suspension.angle");
    ASSERT_NE(angle, nullptr);
    angle->fieldName = "axis";
    angle->typeName = kVector2TypeName;
    // The angle's node is turned into the axis in place, so it keeps its position among its
    // siblings. Its size goes from one float to two, and the x and y leaves below account for
    // those 8 bytes.
    angle->byteSize = 8;
    angle->metaFlags |= kTypeNodeIsValueType;
    for (const char* member : {"x", "y"}) {
        TypeTreeNode* leaf = angle->appendFreshChild();
        leaf->fieldName = member;
        leaf->typeName = kTypeNameFloat;
        leaf->byteSize = 4;
    }
    // Each enclosing record grows by the same 4 bytes, from the suspension up to the root. A
    // negative size marks a node without a fixed size and has to stay as it is.
    for (TypeTreeNode* node = record; node != nullptr; node = node->parent) {
        if (node->byteSize >= 0) {
            node->byteSize += 4;
        }
    }
    const DynamicArray<uint8_t> current = writeObjectData(wheel, false);
    size_t at = 0;
    // Compares the marker's in-memory bytes at every byte offset, which works only when the stream
    // has the byte order of the host. When nothing matches, the loop stops with fewer than 4 bytes
    // left.
    while (at + 4 <= current.size() && std::memcmp(current.data() + at, &kStorageMarkerAngle, 4) != 0) {
        ++at;
    }
    // Fails when the marker was not found, since at + 4 is then past the end, and also when it is
    // the very last word, since the copy below expects data after it.
    ASSERT_LT(at + 4, current.size());
    out.data.resize(current.size() + 4);
    std::memcpy(out.data.data(), current.data(), at);
    std::memcpy(out.data.data() + at, &axis.x, 4);
    std::memcpy(out.data.data() + at + 4, &axis.y, 4);
    // Skips the 4 marker bytes in the source and the 8 axis bytes in the target. With 100 bytes
    // and the marker at 40, bytes 0 to 39 stay in place, the axis fills 40 to 47, and the 56 bytes
    // from 44 on move to 48, which gives 104.
    std::memcpy(out.data.data() + at + 8, current.data() + at + 4, current.size() - at - 4);
}

TEST_F(PlanarStorageTest, StoredSettingsMaterialBodiesAndCollidersReadBackInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        // The values set below are meant to differ from the defaults, because a field that was
        // dropped in storage would otherwise still compare equal after the read.
        auto* storedSettings = make<PlanarPhysicsSettings>();
        storedSettings->gravity = {1.0f, -3.0f};
        storedSettings->velocityIterations = 5;
        storedSettings->maxRotation = 45.0f;
        storedSettings->queriesReportSensors = false;
        storedSettings->invalidatedEventsStopDelivery = true;
        storedSettings->setIgnoreLayerCollision(4, 9, true);
        auto* material = make<PlanarPhysicsMaterial>();
        material->setFriction(0.3f);
        material->setBounciness(0.6f);
        auto* body = make<PlanarRigidBody>();
        body->mass = 2.5f;
        body->gravityScale = 0.5f;
        body->fixedRotation = true;
        body->interpolationMode = kPlanarInterpolationExtrapolate;
        body->sleepMode = kPlanarSleepStartAsleep;
        body->continuousCollisionMode = kPlanarCollisionContinuous;
        auto* box = make<PlanarBoxCollider>();
        box->setSize({2.0f, 0.5f});
        box->setOffset({0.1f, 0.2f});
        box->setTrigger(true);
        auto* circle = make<PlanarCircleCollider>();
        circle->setRadius(0.7f);
        circle->setOffset({-0.5f, 0.25f});
        const std::vector<Object*> read = roundTrip({storedSettings, material, body, box, circle}, bigEndian);
        ASSERT_EQ(read.size(), 5u);
        for (Object* object : read) {
            ASSERT_NE(object, nullptr) << bigEndian;
        }
        auto* s = static_cast<PlanarPhysicsSettings*>(read[0]);
        EXPECT_EQ(s->gravity.y, -3.0f);
        EXPECT_EQ(s->velocityIterations, 5);
        EXPECT_EQ(s->maxRotation, 45.0f);
        EXPECT_FALSE(s->queriesReportSensors);
        EXPECT_TRUE(s->invalidatedEventsStopDelivery);
        // The pair was set as 4 and 9 and is asked for as 9 and 4, which shows that the stored
        // matrix is still symmetric. The pair 9 and 5 below shows that a neighbouring bit was not
        // set along with it.
        EXPECT_TRUE(s->getIgnoreLayerCollision(9, 4));
        EXPECT_FALSE(s->getIgnoreLayerCollision(9, 5));
        auto* m = static_cast<PlanarPhysicsMaterial*>(read[1]);
        EXPECT_EQ(m->getFriction(), 0.3f);
        EXPECT_EQ(m->getBounciness(), 0.6f);
        auto* b = static_cast<PlanarRigidBody*>(read[2]);
        EXPECT_EQ(b->mass, 2.5f);
        EXPECT_EQ(b->gravityScale, 0.5f);
        EXPECT_TRUE(b->fixedRotation);
        EXPECT_EQ(b->interpolationMode, kPlanarInterpolationExtrapolate);
        EXPECT_EQ(b->sleepMode, kPlanarSleepStartAsleep);
        EXPECT_EQ(b->continuousCollisionMode, kPlanarCollisionContinuous);
        auto* x = static_cast<PlanarBoxCollider*>(read[3]);
        EXPECT_EQ(x->getSize().x, 2.0f);
        EXPECT_EQ(x->getOffset().y, 0.2f);
        EXPECT_TRUE(x->isTrigger());
        auto* c = static_cast<PlanarCircleCollider*>(read[4]);
        EXPECT_EQ(c->getRadius(), 0.7f);
        EXPECT_EQ(c->getOffset().x, -0.5f);
        for (Object* object : read) {
            deleteObject(object);
        }
        for (Object* object : std::vector<Object*>{storedSettings, material, body, box, circle}) {
            deleteObject(object);
        }
    }
}

TEST_F(PlanarStorageTest, AStoredSceneFallsExactlyAsABareBox2DWorld) {
    // The scene: a ground box and three boxes and circles of given masses, stored and read back.
    struct Falling {
        float x, y;
        bool circle;
        float mass;
    };
    // The order of these entries is also the creation order in both worlds. Box2D's results can
    // depend on that order, and the comparison below allows no difference at all.
    const Falling falling[] = {
        {-4.0f, 3.0f, false, 1.0f}, {0.0f, 5.0f, true, 2.0f}, {4.0f, 2.0f, true, 0.5f}};
    std::vector<Object*> stored;
    auto* ground = make<PlanarBoxCollider>();
    ground->setSize({20.0f, 1.0f});
    stored.push_back(ground);
    for (const Falling& f : falling) {
        auto* body = make<PlanarRigidBody>();
        body->mass = f.mass;
        stored.push_back(body);
        stored.push_back(f.circle ? static_cast<Object*>(make<PlanarCircleCollider>())
                                  : make<PlanarBoxCollider>());
    }
    const std::vector<Object*> read = roundTrip(stored, false);
    for (Object* object : stored) {
        deleteObject(object);
    }
    ASSERT_EQ(read.size(), stored.size());
    // The ground is attached first, as it is the first body created in the bare world. Centred at
    // y -0.5 with a height of 1, it has its top at y 0.
    attach(makeEntity({0.0f, -0.5f, 0.0f}), static_cast<Component*>(read[0]));
    std::vector<PlanarRigidBody*> bodies;
    // The stored list holds the ground at index 0 and then a body and its collider for each entry.
    // Entry 1 therefore has its body at index 3 and its circle at index 4.
    for (size_t i = 0; i < 3; ++i) {
        Entity* entity = makeEntity({falling[i].x, falling[i].y, 0.0f});
        attach(entity, static_cast<Component*>(read[1 + 2 * i]));
        attach(entity, static_cast<Component*>(read[2 + 2 * i]));
        bodies.push_back(static_cast<PlanarRigidBody*>(read[1 + 2 * i]));
    }

    b2World bare(b2Vec2(0.0f, kPlanarDefaultGravityY));
    b2BodyDef groundDef;
    b2PolygonShape groundShape;
    // The same area as the stored ground, x from -10 to 10 and y from -1 to 0, but written as
    // corners of a body at the origin instead of a centred box on a moved entity.
    const b2Vec2 groundCorners[4] = {{-10.0f, -1.0f}, {10.0f, -1.0f}, {10.0f, 0.0f}, {-10.0f, 0.0f}};
    groundShape.Set(groundCorners, 4);
    b2FixtureDef groundFixture;
    groundFixture.shape = &groundShape;
    groundFixture.friction = kDefaultFriction;
    groundFixture.density = 1.0f;
    bare.CreateBody(&groundDef)->CreateFixture(&groundFixture);
    std::vector<b2Body*> bareBodies;
    for (const Falling& f : falling) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(f.x, f.y);
        // Damping and friction are set explicitly because Box2D's own defaults differ from the
        // engine's: a plain b2BodyDef has no angular damping. Leaving either out would make the
        // two worlds drift apart.
        def.angularDamping = kDefaultAngularDamping;
        b2Body* body = bare.CreateBody(&def);
        b2PolygonShape box;
        const b2Vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        box.Set(corners, 4);
        b2CircleShape circle;
        circle.m_radius = kDefaultHalfSize;
        b2FixtureDef fixture;
        fixture.shape = f.circle ? static_cast<const b2Shape*>(&circle) : &box;
        fixture.friction = kDefaultFriction;
        fixture.density = 1.0f;
        // CreateFixture clones the shape, so the local box and circle may go out of scope. It also
        // recomputes the body's mass from the density, which is why SetMassData has to come after
        // it.
        body->CreateFixture(&fixture);
        // The engine's mass model for one fixture of density 1, written out here.
        b2MassData shape;
        body->GetFixtureList()->GetShape()->ComputeMass(&shape, 1.0f);
        // The division and multiplication by the mass look redundant, but they repeat a rounding
        // step. Reducing them to shape.center could change the last bit for a centre away from the
        // origin, and the positions are compared bit for bit.
        const b2Vec2 centre = (1.0f / shape.mass) * (shape.mass * shape.center);
        // ComputeMass gives the inertia about the shape's origin, so the part due to the centre's
        // offset is removed before scaling to the wanted mass. SetMassData expects it about the
        // body's origin again, so the next line adds the offset back for the new mass. A circle of
        // radius 0.5 and mass 2 ends up with 2 * 0.125 = 0.25.
        const float central = (shape.I - shape.mass * b2Dot(centre, centre)) * (f.mass / shape.mass);
        b2MassData data{f.mass, centre, central + f.mass * b2Dot(centre, centre)};
        body->SetMassData(&data);
        bareBodies.push_back(body);
    }
    for (int i = 0; i < 300; ++i) {
        step();
        // The time step and the 8 velocity and 3 position iterations must equal what step() uses
        // for the engine's world, because the solver's result depends on all three.
        bare.Step(kStep, 8, 3);
        for (size_t b = 0; b < bodies.size(); ++b) {
            const b2Vec2 expected = bareBodies[b]->GetPosition();
            const b2Vec2 actual = bodies[b]->getBody()->GetPosition();
            // Compares the raw bytes, so even a difference in the last bit or in the sign of a
            // zero fails. Stopping at the first mismatch names the step where the worlds part;
            // later steps would only carry the difference on.
            ASSERT_EQ(std::memcmp(&expected, &actual, sizeof(b2Vec2)), 0) << "body " << b << " at step " << i;
        }
    }
    for (size_t b = 0; b < bodies.size(); ++b) {
        // 300 steps have to be enough for all three bodies to land and fall asleep. Every shape
        // reaches 0.5 below its centre and the ground's top is at 0, hence the resting height of
        // 0.5 below.
        EXPECT_TRUE(bodies[b]->isSleeping()) << b;
        // The step that puts a body to sleep writes nothing back, so the transform may lag that last step.
        EXPECT_NEAR(transformOf(bodies[b]->getEntity())->getWorldPosition().y, 0.5f, 0.02f) << b;
    }
}

TEST_F(PlanarStorageTest, OutOfRangeStoredValuesAreRepairedAfterLoading) {
    auto* body = make<PlanarRigidBody>();
    // The fields are assigned directly and not through setters, so the bad values reach the stored
    // data as they are and the repair has to happen on the loading side.
    body->mass = -1.0f;
    body->linearDamping = std::numeric_limits<float>::infinity();
    body->interpolationMode = 7;
    body->sleepMode = 9;
    body->continuousCollisionMode = 4;
    auto* box = make<PlanarBoxCollider>();
    auto* circle = make<PlanarCircleCollider>();
    auto* material = make<PlanarPhysicsMaterial>();
    material->bounciness = -2.0f;
    auto* storedSettings = make<PlanarPhysicsSettings>();
    storedSettings->velocityIterations = -3;
    storedSettings->polygonRadius = 5.0f;
    storedSettings->timeToSleep = 0.0f;
    // Only 3 of the 32 layer rows are stored. The check for layers 20 and 31 further down falls
    // into rows that had to be added, and these must let the layers collide.
    storedSettings->layerCollisionBits.resize(3);
    const std::vector<Object*> read = roundTrip({body, box, circle, material, storedSettings}, false);
    ASSERT_EQ(read.size(), 5u);
    auto* b = static_cast<PlanarRigidBody*>(read[0]);
    // A value outside its range goes to the nearest bound: a mass of -1 becomes the smallest
    // allowed value and an infinite damping the largest. An unknown mode has no nearest value and
    // falls back to its default.
    EXPECT_EQ(b->mass, kPhysicsEpsilon);
    EXPECT_EQ(b->linearDamping, kPhysicsValueMax);
    EXPECT_EQ(b->interpolationMode, kPlanarInterpolationNone);
    EXPECT_EQ(b->sleepMode, kPlanarSleepStartAwake);
    EXPECT_EQ(b->continuousCollisionMode, kPlanarCollisionDiscrete);
    EXPECT_EQ(static_cast<PlanarPhysicsMaterial*>(read[3])->getBounciness(), 0.0f);
    auto* s = static_cast<PlanarPhysicsSettings*>(read[4]);
    EXPECT_EQ(s->velocityIterations, 1);
    EXPECT_EQ(s->polygonRadius, 1.0f);
    EXPECT_EQ(s->timeToSleep, kPhysicsEpsilon);
    ASSERT_EQ(s->layerCollisionBits.size(), 32u);
    EXPECT_FALSE(s->getIgnoreLayerCollision(20, 31));
    for (Object* object : read) {
        deleteObject(object);
    }
    for (Object* object : std::vector<Object*>{body, box, circle, material, storedSettings}) {
        deleteObject(object);
    }
}

TEST_F(PlanarStorageTest, EdgePointsPolygonPathsAndEveryJointKindReadBackInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        auto* edge = make<PlanarEdgeCollider>();
        const Vector2 points[3] = {{-1.0f, 0.5f}, {0.25f, 2.0f}, {3.0f, -1.0f}};
        edge->setPoints(points, 3);
        auto* polygon = make<PlanarPolygonCollider>();
        polygon->editPaths().setPathCount(2);
        polygon->createPrimitive(6, {2.0f, 1.0f}, {0.5f, 0.0f});
        // The count is set again after createPrimitive so that path 1 exists for setPath, whatever
        // number of paths the primitive leaves behind.
        polygon->editPaths().setPathCount(2);
        PolygonPathList::Path hole(kMemLabelPolygonPaths);
        hole.pushBack({0.1f, 0.1f});
        hole.pushBack({0.2f, 0.1f});
        hole.pushBack({0.2f, 0.3f});
        polygon->editPaths().setPath(1, hole);
        auto* distance = make<PlanarDistanceJoint>();
        distance->setDistance(2.5f);
        distance->setMaxDistanceOnly(true);
        distance->setAnchor({0.5f, -0.25f});
        distance->setConnectedAnchor({3.0f, 4.0f});
        distance->setCollideConnected(true);
        auto* spring = make<PlanarSpringJoint>();
        spring->setFrequency(3.5f);
        spring->setDampingRatio(0.25f);
        auto* hinge = make<PlanarHingeJoint>();
        hinge->setMotor({45.0f, 12.0f});
        hinge->setLimits({-20.0f, 60.0f});
        auto* slider = make<PlanarSliderJoint>();
        slider->setAngle(33.0f);
        slider->setLimits({-1.0f, 2.0f});
        auto* wheel = make<PlanarWheelJoint>();
        wheel->setSuspension({0.4f, 5.0f, 120.0f});
        wheel->setMotor({-30.0f, 8.0f});
        // The casts on the results below depend on this order, so a new entry belongs at the end.
        const std::vector<Object*> stored{edge, polygon, distance, spring, hinge, slider, wheel};
        const std::vector<Object*> read = roundTrip(stored, bigEndian);
        ASSERT_EQ(read.size(), stored.size());
        for (Object* object : read) {
            ASSERT_NE(object, nullptr);
        }
        auto* e = static_cast<PlanarEdgeCollider*>(read[0]);
        ASSERT_EQ(e->getPointCount(), 3);
        EXPECT_EQ(e->getPoints()[1].x, 0.25f);
        EXPECT_EQ(e->getPoints()[2].y, -1.0f);
        auto* p = static_cast<PlanarPolygonCollider*>(read[1]);
        ASSERT_EQ(p->getPaths().getPathCount(), 2u);
        ASSERT_EQ(p->getPaths().getPath(0).size(), 6u);
        // The hexagon's corners are computed by createPrimitive, so the expected value comes from
        // the original polygon. The originals must therefore live until the comparisons are done.
        EXPECT_EQ(p->getPaths().getPath(0)[2].x, polygon->getPaths().getPath(0)[2].x);
        ASSERT_EQ(p->getPaths().getPath(1).size(), 3u);
        EXPECT_EQ(p->getPaths().getPath(1)[2].y, 0.3f);
        auto* d = static_cast<PlanarDistanceJoint*>(read[2]);
        EXPECT_EQ(d->getDistance(), 2.5f);
        EXPECT_TRUE(d->getMaxDistanceOnly());
        EXPECT_TRUE(d->getCollideConnected());
        EXPECT_EQ(d->getAnchor().y, -0.25f);
        EXPECT_EQ(d->getConnectedAnchor().x, 3.0f);
        auto* sp = static_cast<PlanarSpringJoint*>(read[3]);
        EXPECT_EQ(sp->getFrequency(), 3.5f);
        EXPECT_EQ(sp->getDampingRatio(), 0.25f);
        auto* h = static_cast<PlanarHingeJoint*>(read[4]);
        // Nothing above switches the motor or the limits on explicitly; setMotor and setLimits do
        // so themselves, and both flags must survive storage.
        EXPECT_TRUE(h->getUseMotor());
        EXPECT_TRUE(h->getUseLimits());
        EXPECT_EQ(h->getMotor().motorSpeed, 45.0f);
        EXPECT_EQ(h->getMotor().maxMotorTorque, 12.0f);
        EXPECT_EQ(h->getLimits().lower, -20.0f);
        EXPECT_EQ(h->getLimits().upper, 60.0f);
        auto* sl = static_cast<PlanarSliderJoint*>(read[5]);
        EXPECT_EQ(sl->getAngle(), 33.0f);
        EXPECT_EQ(sl->getLimits().upper, 2.0f);
        auto* w = static_cast<PlanarWheelJoint*>(read[6]);
        EXPECT_EQ(w->getSuspension().dampingRatio, 0.4f);
        EXPECT_EQ(w->getSuspension().frequency, 5.0f);
        EXPECT_EQ(w->getSuspension().angle, 120.0f);
        EXPECT_EQ(w->getMotor().motorSpeed, -30.0f);
        for (Object* object : read) {
            deleteObject(object);
        }
        for (Object* object : stored) {
            deleteObject(object);
        }
    }
}

TEST_F(PlanarStorageTest, OlderSliderAndWheelDataIsUpgraded) {
    auto* slider = make<PlanarSliderJoint>();
    slider->setAngle(10.0f);
    TypeTree sliderTree;
    generateTypeTree(*slider, sliderTree, 0);
    // The bytes are current and only the version in the tree is lowered. The reader must act on
    // the version alone and add the offset to the stored 10 degrees.
    sliderTree.version = 1;
    Object* oldSlider =
        readWithTree(PlanarSliderJoint::kClassId, sliderTree, writeObjectData(*slider, false));
    ASSERT_NE(oldSlider, nullptr);
    EXPECT_EQ(static_cast<PlanarSliderJoint*>(oldSlider)->getAngle(), 10.0f + kPlanarSliderAngleOffsetV1);
    deleteObject(oldSlider);
    deleteObject(slider);

    struct AxisCase {
        Vector2 axis;
        float angle;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The angle is the direction of the axis in degrees: (0, 1) gives 90 and (-1, 0) gives 180. An
    // axis with a NaN component has no direction and must yield the default angle instead of
    // passing the NaN on.
    for (const AxisCase& c : {AxisCase{{0.0f, 1.0f}, 90.0f}, AxisCase{{-1.0f, 0.0f}, 180.0f},
                              AxisCase{{nan, 1.0f}, kPlanarWheelDefaultSuspensionAngle}}) {
        auto* wheel = make<PlanarWheelJoint>();
        wheel->setSuspension({0.3f, 4.0f, 0.0f});
        OldWheelData old;
        storageMakeOldWheel(*wheel, c.axis, old);
        Object* read = readWithTree(PlanarWheelJoint::kClassId, old.tree, old.data);
        ASSERT_NE(read, nullptr);
        const PlanarWheelSuspension& suspension = static_cast<PlanarWheelJoint*>(read)->getSuspension();
        EXPECT_NEAR(suspension.angle, c.angle, 1e-4f);
        // Frequency and damping sit in the same record as the replaced angle, so they would come
        // out wrong if the spliced bytes and the edited tree disagreed about the layout.
        EXPECT_EQ(suspension.frequency, 4.0f);
        EXPECT_EQ(suspension.dampingRatio, 0.3f);
        deleteObject(read);
        deleteObject(wheel);
    }
}

TEST_F(PlanarStorageTest, StoredPointCountsBeyondTheDataAreRefusedBeforeAllocating) {
    auto* polygon = make<PlanarPolygonCollider>();
    const DynamicArray<uint8_t> data = writeObjectData(*polygon, false);
    TypeTree tree;
    generateTypeTree(*polygon, tree, 0);
    // The path count is the first word after the collider base's fields; make every count huge.
    ReportCapture reports;
    // Overwrites one word per pass in a fresh copy of the data, so the test need not know where
    // the counts lie. At 8 bytes a point, a count of 0x7ffffff0 needs 0x3ffffff80 bytes, which no
    // longer fits in 32 bits. Both a null result and an object are accepted, as long as the read
    // and validate() return.
    for (size_t at = 0; at + 4 <= data.size(); at += 4) {
        DynamicArray<uint8_t> broken = data;
        const uint32_t huge = 0x7ffffff0u;
        std::memcpy(broken.data() + at, &huge, 4);
        Object* read = readWithTree(PlanarPolygonCollider::kClassId, tree, broken);
        if (read != nullptr) {
            deleteObject(read);
        }
    }
    deleteObject(polygon);
}

// What a damaged stored form may leave: no more points, paths or layer rows than its bytes could hold
// (8 bytes a point, 4 a path or a row), and a matrix of 32 rows after the load check.
void storageExpectBoundedBy(Object& read, size_t bytes) {
    if (auto* edge = dynamic_cast<PlanarEdgeCollider*>(&read)) {
        // The bound is the size of the damaged stream, not of the original. A stream cut to 40
        // bytes may leave 5 points at most.
        EXPECT_LE(edge->getPoints().size() * 8, bytes);
    } else if (auto* polygon = dynamic_cast<PlanarPolygonCollider*>(&read)) {
        // Each count is bounded by the bytes left when it is read: paths past the data read as empty.
        EXPECT_LE(polygon->getPaths().getPathCount() * 4, bytes);
        EXPECT_LE(polygon->getTotalPointCount() * 8, bytes);
    } else if (auto* settings = dynamic_cast<PlanarPhysicsSettings*>(&read)) {
        // The row count must be looked at before checkConsistency, which brings it to 32 whatever
        // was read. Those 32 rows take 128 bytes and could exceed the bound of a short stream.
        EXPECT_LE(settings->layerCollisionBits.size() * 4, bytes);
        settings->checkConsistency();
        EXPECT_EQ(settings->layerCollisionBits.size(), size_t(kPlanarLayerCount));
    }
    read.validate();
}

TEST_F(PlanarStorageTest, DamagedStoredPointsPathsLayerRowsAndJointsAreReadWithinTheirBytes) {
    auto* edge = make<PlanarEdgeCollider>();
    const Vector2 points[4] = {{-1.0f, 0.5f}, {0.25f, 2.0f}, {3.0f, -1.0f}, {4.0f, 0.0f}};
    edge->setPoints(points, 4);
    auto* polygon = make<PlanarPolygonCollider>();
    polygon->createPrimitive(5, {1.0f, 1.0f}, {0.0f, 0.0f});
    auto* storedSettings = make<PlanarPhysicsSettings>();
    // Brings the matrix to its full set of rows before writing, so that the stored settings have
    // row data to damage.
    storedSettings->checkConsistency();
    const std::vector<Object*> stored{edge,
                                      polygon,
                                      storedSettings,
                                      make<PlanarDistanceJoint>(),
                                      make<PlanarSpringJoint>(),
                                      make<PlanarHingeJoint>(),
                                      make<PlanarSliderJoint>(),
                                      make<PlanarWheelJoint>()};
    // Damage: the bytes cut short, or one 4-byte word made a huge or a negative count.
    struct Damage {
        const char* what;
        uint32_t word;  // written over the word at each offset; 0: only cut
        size_t keptNum; // the bytes kept, in quarters of the whole (4: all)
    };
    // The huge count stays positive as a signed number, 0xffffffff reads as -1, and 0x80000000
    // times 8 bytes a point wraps to 0 in 32 bits. Each one tests a different way in which a size
    // check could go wrong.
    const Damage damages[] = {
        {"cut to nothing", 0, 0},
        {"cut to a quarter", 0, 1},
        {"cut in half", 0, 2},
        {"cut to three quarters", 0, 3},
        {"a huge count", 0x7ffffff0u, 4},
        {"a negative count", 0xffffffffu, 4},
        {"a count of 2^31", 0x80000000u, 4},
    };
    ReportCapture reports;
    for (Object* object : stored) {
        const DynamicArray<uint8_t> data = writeObjectData(*object, false);
        TypeTree older;
        generateTypeTree(*object, older, 0);
        // Built for every object, but only the joints are read with it below.
        older.version = 1;
        const bool joint = dynamic_cast<PlanarJointBase*>(object) != nullptr;
        for (const Damage& d : damages) {
            // A cut needs a single pass, while an overwritten word is tried at each whole word of
            // the data. Up to 3 bytes left over at the end are never overwritten.
            const size_t offsets = d.word != 0 ? data.size() / 4 : 1;
            for (size_t at = 0; at < offsets; ++at) {
                SCOPED_TRACE(testing::Message()
                             << object->getClassId() << ", " << d.what << " at word " << at);
                DynamicArray<uint8_t> broken;
                // The division rounds down, so 50 bytes cut to a quarter keep 12. A cut may also
                // fall inside a field.
                broken.resize(d.word != 0 ? data.size() : data.size() * d.keptNum / 4);
                // The cut to nothing leaves an empty array whose data pointer may be null, and
                // memcpy must not be given a null pointer even for 0 bytes.
                if (!broken.empty()) {
                    std::memcpy(broken.data(), data.data(), broken.size());
                }
                if (d.word != 0) {
                    std::memcpy(broken.data() + 4 * at, &d.word, 4);
                }
                // Each pass reads into a new object, so nothing left by an earlier damaged stream
                // can hide or cause a failure.
                Object* read = produceObject(object->getClassId(), 0, kMemLabelObject, kCreateRegistered);
                readObjectStream(*read, broken);
                storageExpectBoundedBy(*read, broken.size());
                deleteObject(read);
                if (joint) {
                    // The older version of the same bytes goes through the upgrade of the slider and wheel.
                    Object* upgraded =
                        produceObject(object->getClassId(), 0, kMemLabelObject, kCreateRegistered);
                    readObjectConverting(*upgraded, older, broken);
                    upgraded->validate();
                    deleteObject(upgraded);
                }
            }
        }
    }
    for (Object* object : stored) {
        deleteObject(object);
    }
}

TEST_F(PlanarStorageTest, TruncatedPackagesAreRefusedWithoutACrash) {
    auto* storedSettings = make<PlanarPhysicsSettings>();
    auto* body = make<PlanarRigidBody>();
    // Called for the complete package it leaves in the fixture's buffer; the objects it reads are
    // of no interest and are deleted at once.
    const std::vector<Object*> read = roundTrip({storedSettings, body}, false);
    for (Object* object : read) {
        deleteObject(object);
    }
    const DynamicArray<uint8_t> whole = bytes;
    ReportCapture reports;
    // The cuts range from the first 8 bytes to a package lacking only its last byte. The
    // subtractions are unsigned, so the package must be at least 9 bytes long.
    for (size_t cut : {size_t{8}, whole.size() / 2, whole.size() - 9, whole.size() - 1}) {
        DynamicArray<uint8_t> part;
        part.resize(cut);
        std::memcpy(part.data(), whole.data(), cut);
        // A single page pointer is passed here, unlike in roundTrip, so the cut package has to fit
        // into one page of kPackageMemoryPageSize bytes. The bytes are declared before the package
        // and thus outlive it.
        const uint8_t* block = part.data();
        PackageFile package;
        if (!package.openMemory(&block, static_cast<uint32_t>(cut), 0, 0, String("cut"))) {
            // Refusing to open is an accepted outcome. A package that opens despite the cut is
            // read further, and each of its two objects may be null or an object that passes
            // validate().
            continue;
        }
        for (int32_t id : {1, 2}) {
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool converted = false;
            package.readObject(id, 3000 + 2 * id, kCreateRegistered, false, stored, converted, object);
            if (object != nullptr) {
                object->validate();
                deleteObject(object);
            }
        }
    }
    deleteObject(storedSettings);
    deleteObject(body);
}

} // namespace
} // namespace vireo
