// Transforms: scale kinds, change notification and who receives it, re-parenting and sibling order, world
// queries and setters, the cached local-to-world matrix against an independent product, the memoised
// uncached matrix after changes of every kind against a product of the test's own, paths, load repair
// (a stored position that is not finite reported with the name and the values) and the stored form.
#include "world/Transform.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/StoredReference.h"
#include "math/Rotation.h"
#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"
#include "serialize/TypeTree.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vireo {

// ---- recording components -------------------------------------------------------------------------------

struct TransformTestEvent {
    // Kept purely as an identity: changesOf, countOf and the order checks compare this pointer and
    // never follow it, so an event stays comparable whatever happens to the component after the
    // message.
    const Object* component;
    int messageId;
    // The integer payload of the message, or -1 when the message came without data or with data of
    // another type. Of the messages registered in SetUp, the change message is the one registered
    // with an integer parameter, so its value is a set of change bits such as 0x101.
    int value;
};

// Global because message handlers are plain functions with no access to the fixture. Events are
// appended in the order of delivery, and the re-parenting test relies on that when it looks at the
// first two and the last two entries.
std::vector<TransformTestEvent> g_transformTestEvents;
// Counts error reports since the last reset. SetUp zeroes it, and a test that causes errors while
// preparing its objects zeroes it again just before the step it measures.
int g_transformTestErrors = 0;

// Counts error-level diagnostics and lets other levels pass uncounted, so the exact counts in the
// tests are not disturbed by warnings or plain log lines.
bool transformTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_transformTestErrors;
    }
    return true;
}

// One handler serves all four messages; the message id stored with the event tells them apart. The
// type is checked before getInt because three of the messages are registered with parameter type 0
// and carry no integer to read.
int transformTestRecord(Object* component, int messageId, MessageData* data) {
    g_transformTestEvents.push_back(
        {component, messageId,
         data != nullptr && data->type == kMessageParameterValueKindBase ? data->getInt() : -1});
    return 0;
}

// These ids tie the parts together: SetUp registers the classes and their handlers under them,
// makeComponent produces objects by them, and listenerOf searches an entity for the first one. The
// getClassId overrides must return the same values.
constexpr int32_t kTransformTestListenerId = 226;
constexpr int32_t kTransformTestObserverId = 227;

// Handles all four transform messages.
class TransformTestListener : public Component {
public:
    TransformTestListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kTransformTestListenerId; }
    // The factory stored in the class record; produceObject reaches the constructor through it.
    // The first label goes to the allocation and the second, with the mode, to the constructor.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(TransformTestListener, label, label, mode);
    }
};

// Handles the hierarchy, parent-changing and children messages, not the change message.
class TransformTestObserver : public Component {
public:
    // Identical to the listener apart from its class id. The whole difference lies in the handler
    // registration in SetUp, where this class gets no handler for the change message; its owner
    // therefore does not count as listening.
    TransformTestObserver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kTransformTestObserverId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(TransformTestObserver, label, label, mode);
    }
};

// A stand-in for the user-interface transform class: it records its two re-parenting steps.
class TransformTestUiRect : public Transform {
public:
    TransformTestUiRect(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
    // Returning the real class id of the user-interface transform, together with the class record
    // added in SetUp, is what makes re-parenting treat this object as one of that class and run
    // the two steps.
    int32_t getClassId() const override { return kUiAnchoredRectClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(TransformTestUiRect, label, label, mode);
    }
    // The steps in the order they ran. A test clears the list between two re-parentings so that
    // each call is judged alone.
    std::vector<std::string> steps;
    Vector3 beforePosition = {0, 0, 0};

protected:
    // Records the step and the world position handed over, and changes nothing on the transform.
    // The position is the one before the move, so a test can compare it with where the object
    // stood under its old parent.
    void onBeforeReparent(const Vector3& worldPosition) override {
        steps.push_back("before");
        beforePosition = worldPosition;
    }
    void onAfterReparent() override { steps.push_back("after"); }
};

// Gives each test a fresh entity world with the three recording classes, helpers that build
// entities, transforms and listeners, and filters over the recorded events. The helpers register
// objects through produceObject, so objects belong to the world and tests never delete them.
class TransformTestWorld : public testing::Test {
protected:
    void SetUp() override {
        // The two callbacks split the work: the first adds the class records, the second registers
        // message handlers under the ids of those classes. The handlers name class ids, so a new
        // recording class needs an entry in both.
        startEntityTestWorld(
            [] {
                addClassRecord(kTransformTestListenerId, Component::kClassId, "TransformTestListener",
                               sizeof(TransformTestListener), &TransformTestListener::create, false);
                addClassRecord(kTransformTestObserverId, Component::kClassId, "TransformTestObserver",
                               sizeof(TransformTestObserver), &TransformTestObserver::create, false);
                addClassRecord(kUiAnchoredRectClassId, Transform::kClassId, "TransformTestUiRect",
                               sizeof(TransformTestUiRect), &TransformTestUiRect::create, false);
            },
            [] {
                // This registration is what separates a listener from an observer. An entity
                // holding a component of this class reports flag 8 to its transform, and without
                // that flag the transform sends its owner no change message.
                registerMessageHandler(kTransformTestListenerId, kTransformChangedMessage,
                                       transformTestRecord, kMessageParameterValueKindBase);
                // Parameter type 0 means these three messages carry no integer, so
                // transformTestRecord stores -1 for them. Tests therefore count them with countOf
                // and do not look at their value.
                for (int32_t classId : {kTransformTestListenerId, kTransformTestObserverId}) {
                    registerMessageHandler(classId, kTransformHierarchyChangedMessage, transformTestRecord,
                                           0);
                    registerMessageHandler(classId, kTransformParentChangingMessage, transformTestRecord, 0);
                    registerMessageHandler(classId, kTransformChildrenChangedMessage, transformTestRecord, 0);
                }
            });
        g_transformTestEvents.clear();
        g_transformTestErrors = 0;
        // The log listener is added once per process while the fixture is built anew for each
        // test. Without the static flag a second test would add it again and each error would be
        // counted twice.
        static bool listening = false;
        if (!listening) {
            addLogListener(transformTestCountErrors);
            listening = true;
        }
    }
    void TearDown() override {
        // The deep chain test ends on the scalar multiply path and may also leave early through a
        // failed assertion. Switching the vector path back on here keeps that setting from leaking
        // into the next test.
        setSimd4MathEnabled(true);
        stopEntityTestWorld();
    }

    Entity* makeEntity(const char* name) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // A produced object has not been given its default values yet, so it is reset before the
        // name is set. Reversing the two would put the name at the mercy of the reset.
        entity->reset();
        entity->setName(name);
        created.push_back(entity->getInstanceId());
        return entity;
    }
    template <typename T = Component> T* makeComponent(int32_t classId, Entity* entity) {
        // The cast is unchecked: the caller must choose a T that matches classId. With the default
        // T the result is simply a Component. Unlike makeEntity and makeTransform, this does not
        // reset the object.
        auto* component = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        created.push_back(component->getInstanceId());
        if (entity != nullptr) {
            entity->attachComponent(component);
        }
        return component;
    }
    Transform* makeTransform(Entity* entity, int32_t classId = Transform::kClassId) {
        auto* transform =
            static_cast<Transform*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        // The reset matters: a newly produced transform has scale (0, 0, 0), as the life cycle
        // test shows, and it becomes (1, 1, 1) here. It happens before the transform is attached,
        // so no entity is there to be told of it.
        transform->reset();
        created.push_back(transform->getInstanceId());
        // A null entity leaves the transform without an owner. Such transforms take part in
        // hierarchies and matrices but send no messages, and they are named after their class,
        // which the nesting limit test uses.
        if (entity != nullptr) {
            entity->attachComponent(transform);
        }
        return transform;
    }
    // An entity with a transform (and a listener unless told otherwise) under parent.
    Transform* makeNode(const char* name, Transform* parent, bool listener = true) {
        // The listener is attached before the transform is put under its parent, so building a
        // node already records messages. Tests that count events clear the list after building
        // their hierarchy.
        Entity* entity = makeEntity(name);
        Transform* transform = makeTransform(entity);
        if (listener) {
            makeComponent(kTransformTestListenerId, entity);
        }
        if (parent != nullptr) {
            // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be
            // used in a function that returns a pointer.
            EXPECT_TRUE(transform->setParent(parent));
        }
        return transform;
    }
    static Component* listenerOf(Transform* transform) {
        // Needs a transform that has an entity, since the entity is followed without a check;
        // transforms made with makeTransform(nullptr) do not qualify.
        return transform->getEntity()->findComponentByClassId(kTransformTestListenerId);
    }
    // The values of the change messages that component received.
    static std::vector<int> changesOf(const Object* component) {
        // The values come back in delivery order, and an empty vector means that no change message
        // arrived. Comparing the whole vector checks two things at once: the flags, and that the
        // message came exactly once.
        std::vector<int> values;
        for (const TransformTestEvent& event : g_transformTestEvents) {
            if (event.component == component && event.messageId == kTransformChangedMessage.id) {
                values.push_back(event.value);
            }
        }
        return values;
    }
    // With no component given, the messages to all receivers are counted, which lets a test show
    // that nobody else was told. With one given, the count is limited to that receiver.
    static int countOf(const MessageIdentifier& message, const Object* component = nullptr) {
        int count = 0;
        for (const TransformTestEvent& event : g_transformTestEvents) {
            if (event.messageId == message.id && (component == nullptr || event.component == component)) {
                ++count;
            }
        }
        return count;
    }

    std::vector<int32_t> created;
};

// ---- an independent product of local matrices -----------------------------------------------------------

struct TransformTestMatrix {
    // Column by column: element (row, column) is m[row + 4 * column], so the translation sits in
    // m[12], m[13] and m[14]. This matches the element order of Matrix4x4, which lets
    // transformTestNear compare index by index. Doubles keep the error of the reference well below
    // that of the float matrices under test.
    double m[16];
};

TransformTestMatrix transformTestIdentity() {
    TransformTestMatrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

// Returns a * b, so b is applied to a point first. The translation in x, for example, is a.m[0] *
// b.m[12] + a.m[4] * b.m[13] + a.m[8] * b.m[14] + a.m[12] * b.m[15]. The sum is built in a
// separate result, so a caller may assign it over one of the arguments.
TransformTestMatrix transformTestMultiply(const TransformTestMatrix& a, const TransformTestMatrix& b) {
    TransformTestMatrix r{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[row + 4 * k] * b.m[k + 4 * column];
            }
            r.m[row + 4 * column] = sum;
        }
    }
    return r;
}

// Translation * rotation * scale of the local values, in double precision.
TransformTestMatrix transformTestLocal(const Transform& t) {
    // Normalises in double precision because a stored float quaternion is unit only to within
    // rounding, and that small error would grow along a chain of hundreds of levels. A zero
    // quaternion would divide by zero, so callers must hold a real rotation.
    const Quaternion& q = t.localRotation;
    const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    const double x = q.x / n, y = q.y / n, z = q.z / n, w = q.w / n;
    // Written column by column: the first three numbers are where the x axis goes. For a quarter
    // turn about z, z = w = 0.7071 and x = y = 0, which gives (1 - 2 * 0.5, 2 * 0.5, 0) = (0, 1,
    // 0), so x turns into y.
    const double rotation[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                                2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                                2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    const double scale[3] = {t.localScale.x, t.localScale.y, t.localScale.z};
    TransformTestMatrix r = transformTestIdentity();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // Each column is multiplied by the scale of its own axis, which is rotation * scale,
            // with the scale applied first. A scale of (2, 1, 1) doubles m[0] to m[2] and leaves
            // the other columns alone. Multiplying rows instead would scale after rotating.
            r.m[row + 4 * column] = rotation[row + 3 * column] * scale[column];
        }
    }
    r.m[12] = t.localPosition.x;
    r.m[13] = t.localPosition.y;
    r.m[14] = t.localPosition.z;
    return r;
}

// The product up the chain of parents (as the transforms hold them).
TransformTestMatrix transformTestChainProduct(Transform* t) {
    // Begins with the leaf and multiplies each parent on from the left, ending with root * ... *
    // leaf. It follows getParent, so it cannot notice a wrong parent link; the two randomised
    // tests keep a parent table of their own for that reason.
    TransformTestMatrix product = transformTestLocal(*t);
    for (Transform* up = t->getParent(); up != nullptr; up = up->getParent()) {
        product = transformTestMultiply(transformTestLocal(*up), product);
    }
    return product;
}

::testing::AssertionResult transformTestNear(const Matrix4x4& actual, const TransformTestMatrix& expected,
                                             double relative) {
    double magnitude = 0.0;
    for (double v : expected.m) {
        magnitude = std::fmax(magnitude, std::fabs(v));
    }
    // The tolerance grows with the largest expected element, and the added 1 keeps it from
    // vanishing for small matrices. With a relative value of 1e-5 and a largest element of 99,
    // each element may differ by 1e-5 * 100 = 1e-3.
    const double tolerance = relative * (1.0 + magnitude);
    for (int i = 0; i < 16; ++i) {
        // Written as a negated comparison so that a NaN on either side counts as a mismatch: NaN
        // <= tolerance is false, and the negation turns that into a failure. The plain form with >
        // would let NaN through.
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element " << i << ": " << actual.m[i] << " vs "
                                                 << expected.m[i] << " (tolerance " << tolerance << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult transformTestNear(const Vector3& a, const Vector3& b, float tolerance) {
    // The tolerance is absolute and applies to each component separately. A tolerance of 0 demands
    // equal values, and a NaN component makes the condition false and so ends in the failure
    // below.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Same rotation: q or -q.
::testing::AssertionResult transformTestSameRotation(const Quaternion& a, const Quaternion& b,
                                                     float tolerance) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // absolute value makes q and -q equal. The measure is coarse near 1: a tolerance of 1e-6
    // admits a half angle of about sqrt(2e-6) = 0.0014, so about 0.0028 radians of rotation.
    // Inputs that are not unit length give meaningless answers.
    if (std::fabs(std::fabs(dotQuaternion(a, b)) - 1.0f) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

// The angle is in radians and the axis may have any length but zero, because its length is divided
// out. The axis (0, 1, 0) with 1.5707964 gives s = sin(0.7854) = 0.7071 and so the quaternion (0,
// 0.7071, 0, 0.7071).
Quaternion transformTestAxisAngle(Vector3 axis, float angle) {
    const float length = lengthVector3(axis);
    const float s = std::sin(angle * 0.5f) / length;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Four independent normal values, scaled to unit length, point in a uniformly distributed
// direction in four dimensions, so no rotation is favoured. Uniform values in a cube would crowd
// towards its corners.
Quaternion transformTestRandomRotation(std::mt19937& rng) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    Quaternion q = {normal(rng), normal(rng), normal(rng), normal(rng)};
    Quaternion unit;
    return normalizeQuaternion(unit, q);
}

// ---- scale kinds ----------------------------------------------------------------------------------------

TEST_F(TransformTestWorld, ScaleKindsOfSingleScalesAndOfChains) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector3 scale;
        // The expected kind: 0 for no scale, 1 for a uniform one, 2 for a non-uniform one. 6 is 2
        // with the mirror bit 4 added.
        uint8_t kind;
    };
    // The rows probe the borders: 1.000001 still counts as 1, and a negative, zero or NaN factor
    // gives 6. Note that (-2, -2, -2) gives 6 as well, although its three factors are equal, so a
    // uniform scale earns kind 1 only when it is positive.
    const Case cases[] = {
        {{1, 1, 1}, 0},  {{1.000001f, 1, 1}, 0}, {{2, 2, 2}, 1},   {{-2, -2, -2}, 6},       {{1, 2, 1}, 2},
        {{1, -1, 1}, 6}, {{2, 2, 0}, 6},         {{nan, 1, 1}, 6}, {{0.5f, 0.5f, 0.5f}, 1},
    };
    Transform* t = makeTransform(nullptr);
    for (const Case& c : cases) {
        t->setLocalScale(c.scale);
        EXPECT_EQ(t->scaleKind, c.kind) << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;
    }

    // Combined over a chain: 1 and 2 ORed (2 drops 1), the mirror bit XORed.
    struct ChainCase {
        Vector3 parentScale;
        Vector3 childScale;
        uint8_t combined;
    };
    // Two mirrored levels have kinds 6 and 6: the 2 stays, 4 XOR 4 is 0, and the result is 2, so
    // two mirrorings cancel but the chain is still treated as non-uniform. With kinds 1 and 2 the
    // OR gives 3, and dropping the 1 leaves 2. With kinds 6 and 1 the result is 6.
    const ChainCase chains[] = {
        {{-1, -1, -1}, {-1, -1, -1}, 2}, {{-1, -1, -1}, {1, 1, 1}, 6}, {{2, 2, 2}, {3, 3, 3}, 1},
        {{2, 2, 2}, {1, 2, 1}, 2},       {{1, 1, 1}, {1, 1, 1}, 0},    {{1, -1, 1}, {2, 2, 2}, 6},
    };
    for (const ChainCase& c : chains) {
        Transform* parent = makeTransform(nullptr);
        Transform* child = makeTransform(nullptr);
        ASSERT_TRUE(child->setParent(parent));
        // The scales are set after the two are linked, so the combined kind has to come from the
        // present values of both levels and not from what held when the parent was assigned.
        parent->setLocalScale(c.parentScale);
        child->setLocalScale(c.childScale);
        Matrix4x4 m;
        EXPECT_EQ(child->computeLocalToWorldCached(m), c.combined);
        Vector3 p;
        Quaternion q;
        EXPECT_EQ(child->getWorldPositionRotationAndKind(p, q), c.combined);
        // The cached kind survives a second query from the cache.
        EXPECT_EQ(child->computeLocalToWorldCached(m), c.combined);
    }
}

// ---- notification ---------------------------------------------------------------------------------------

TEST_F(TransformTestWorld, ChangeMessagesReachOnlyOwnersWhoseComponentsHandleThem) {
    Entity* quietEntity = makeEntity("quiet");
    // The entity that holds only an observer is the control: it has a component with transform
    // handlers, yet none for the change message, so its flag must stay 0 throughout.
    Transform* quiet = makeTransform(quietEntity);
    Component* observer = makeComponent(kTransformTestObserverId, quietEntity);
    Entity* entity = makeEntity("loud");
    Transform* loud = makeTransform(entity);
    g_transformTestEvents.clear();

    // No receiver yet: nothing is sent.
    EXPECT_EQ(loud->ownerListensForChanges, 0);
    loud->setLocalPosition({1, 2, 3});
    EXPECT_TRUE(g_transformTestEvents.empty());

    // The listener arrives after the transform, so attaching a component has to refresh the flag
    // of a transform that is already there. The same bit must then be visible in three places: the
    // field, getEntityFlags and the entity's own component flags.
    Component* listener = makeComponent(kTransformTestListenerId, entity);
    EXPECT_EQ(loud->ownerListensForChanges, 8);
    EXPECT_EQ(loud->getEntityFlags(), 8u);
    EXPECT_EQ(entity->getComponentFlags(), 8u);
    EXPECT_EQ(quiet->ownerListensForChanges, 0);
    EXPECT_EQ(quiet->getEntityFlags(), 0u);
    g_transformTestEvents.clear();

    // Normalising (0, 0, 0, 2) gives the identity that the transform already holds, and the
    // message is still expected: this setter does not compare old and new values. The deferred
    // setters do, as a later test shows.
    loud->setLocalRotation({0, 0, 0, 2});
    quiet->setLocalRotation({0, 0, 0, 2});
    EXPECT_EQ(changesOf(listener), (std::vector<int>{0x02}));
    EXPECT_TRUE(changesOf(observer).empty());
    EXPECT_EQ(g_transformTestEvents.size(), 1u);
    EXPECT_FLOAT_EQ(loud->localRotation.w, 1.0f);

    // The flag the entity hands back decides alone.
    loud->onEntityFlagsChanged(0);
    loud->setLocalScale({2, 2, 2});
    EXPECT_EQ(changesOf(listener).size(), 1u);
    // 0x18 is 0x10 | 0x08, and the field keeps just the 8, so bits meant for others do not make
    // the transform listen. The earlier call with 0 silenced it although the listener was still
    // attached, which is why the size stayed at 1.
    loud->onEntityFlagsChanged(0x18);
    EXPECT_EQ(loud->ownerListensForChanges, 8);
    loud->setLocalScale({3, 3, 3});
    EXPECT_EQ(changesOf(listener), (std::vector<int>{0x02, 0x0b}));

    // Removing the listener takes the flag away again.
    entity->removeComponentAt(entity->indexOfComponent(listener));
    EXPECT_EQ(loud->ownerListensForChanges, 0);
}

// The normalised rotation by its definition: each component over the length, the identity for a length
// below 1e-5 or NaN.
Quaternion transformTestNormalised(const Quaternion& q) {
    // Computed in float, with the same steps as the definition, because the result is compared bit
    // for bit; doing it in double would round differently in the last place. The negated
    // comparison also sends a NaN length to the identity.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length >= 1.0e-5f)) {
        return kQuaternionIdentity;
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Compares the raw bytes, which is stricter than ==: 0 and -0 count as different. That is what
// catches a setter that drops the sign of a zero component.
bool transformTestSameBits(const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof(Quaternion)) == 0;
}

TEST_F(TransformTestWorld, RotationSettersStoreTheNormalisedRotationAndEveryListenerHearsEachChangeOnce) {
    // A root and a child under it, each with two listeners and an observer, and one quiet entity beside.
    Transform* root = makeNode("root", nullptr);
    Component* rootSecond = makeComponent(kTransformTestListenerId, root->getEntity());
    makeComponent(kTransformTestObserverId, root->getEntity());
    Transform* child = makeNode("child", root);
    Component* childSecond = makeComponent(kTransformTestListenerId, child->getEntity());
    Transform* quiet = makeTransform(makeEntity("quiet"));
    const Component* rootFirst = listenerOf(root);
    const Component* childFirst = listenerOf(child);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Unit to the bit (signed zeros among them), near unit, far from unit, too short and not a number.
    const Quaternion rotations[] = {
        {0.0f, 0.0f, 0.0f, 1.0f},       {-0.0f, 0.0f, -0.0f, -1.0f},
        {0.6f, 0.0f, 0.0f, 0.8f},       {0.0f, 0.0f, 0.70710677f, 0.70710677f},
        {0.1f, 0.2f, 0.3f, 0.9273618f}, {0.0f, 0.0f, 0.0f, 2.0f},
        {1.0f, -2.0f, 3.0f, -4.0f},     {0.0f, 0.0f, 1.0e-7f, 0.0f},
        {nan, 0.0f, 0.0f, 1.0f},
    };
    using Setter = void (*)(Transform&, const Quaternion&);
    struct SetterCase {
        const char* name;
        Setter set;
        uint32_t flags;
    };
    // For each way of setting a rotation, the bits its own listener must receive. The position and
    // scale passed along are fixed, so the rotation is the one input that varies between rounds.
    const SetterCase setters[] = {
        {"local rotation", [](Transform& t, const Quaternion& q) { t.setLocalRotation(q); },
         kTransformChangedRotation},
        {"world rotation", [](Transform& t, const Quaternion& q) { t.setWorldRotation(q); },
         kTransformChangedRotation},
        {"world position and rotation",
         [](Transform& t, const Quaternion& q) {
             t.setWorldPositionAndRotation({1.0f, 2.0f, 3.0f}, q);
         },
         kTransformChangedPosition | kTransformChangedRotation},
        {"local values",
         [](Transform& t, const Quaternion& q) {
             t.setLocalPositionRotationScale({1.0f, 2.0f, 3.0f}, q, {1.0f, 1.0f, 1.0f});
         },
         kTransformChangedLocalValues},
    };
    for (const SetterCase& setter : setters) {
        for (const Quaternion& q : rotations) {
            g_transformTestEvents.clear();
            // The root has no parent: its local rotation is the one given, normalised.
            setter.set(*root, q);
            setter.set(*quiet, q);
            const std::string label = std::string(setter.name) + " (" + std::to_string(q.x) + ", " +
                                      std::to_string(q.y) + ", " + std::to_string(q.z) + ", " +
                                      std::to_string(q.w) + ")";
            EXPECT_TRUE(transformTestSameBits(root->localRotation, transformTestNormalised(q))) << label;
            EXPECT_TRUE(transformTestSameBits(quiet->localRotation, transformTestNormalised(q))) << label;
            EXPECT_EQ(changesOf(rootFirst), (std::vector<int>{static_cast<int>(setter.flags)})) << label;
            EXPECT_EQ(changesOf(rootSecond), (std::vector<int>{static_cast<int>(setter.flags)})) << label;
            // For the child just the number of messages is checked here, because its flags are the
            // inherited ones that the next test covers. Two listeners on the root and two on the
            // child make up the total of four.
            EXPECT_EQ(changesOf(childFirst).size(), 1u) << label;
            EXPECT_EQ(changesOf(childSecond).size(), 1u) << label;
            // The observer takes no change message, and nothing else was sent.
            EXPECT_EQ(g_transformTestEvents.size(), 4u) << label;

            // The child below a turned parent: each of its listeners hears its own change once.
            g_transformTestEvents.clear();
            // The root has been turned by q, so the world setters must convert to a local rotation
            // here. The total of two shows that a change on the child does not travel up to the
            // root.
            setter.set(*child, q);
            EXPECT_EQ(changesOf(childFirst), (std::vector<int>{static_cast<int>(setter.flags)})) << label;
            EXPECT_EQ(changesOf(childSecond), (std::vector<int>{static_cast<int>(setter.flags)})) << label;
            EXPECT_EQ(g_transformTestEvents.size(), 2u) << label;
        }
    }
}

TEST_F(TransformTestWorld, DescendantsGetInheritedFlagsAndMergeTheirOwnPendingChanges) {
    Transform* root = makeNode("root", nullptr);
    Transform* child = makeNode("child", root);
    Transform* grandchild = makeNode("grandchild", child);
    g_transformTestEvents.clear();

    root->setLocalPosition({1, 0, 0});
    EXPECT_EQ(changesOf(listenerOf(root)), (std::vector<int>{0x01}));
    // 0x101 is the position bit 0x01 with 0x100 added, which marks a change that came from above
    // and not from the transform itself.
    EXPECT_EQ(changesOf(listenerOf(child)), (std::vector<int>{0x101}));
    EXPECT_EQ(changesOf(listenerOf(grandchild)), (std::vector<int>{0x101}));
    g_transformTestEvents.clear();

    // The child's own deferred change: merged into what it sends, and no longer only inherited.
    child->setLocalScaleDeferred({2, 2, 2});
    EXPECT_EQ(child->pendingChanges, 0x08);
    EXPECT_TRUE(g_transformTestEvents.empty());
    // The turn of the root reaches the child as 0x02 with 0x01 added, since turning a parent also
    // moves its children. Merged with the pending 0x08 this gives 0x0b, and the 0x100 falls away
    // because the child changed by itself. The grandchild inherits that sum and gets 0x10b.
    root->setLocalRotation(transformTestAxisAngle({0, 1, 0}, 0.5f));
    EXPECT_EQ(changesOf(listenerOf(root)), (std::vector<int>{0x02}));
    EXPECT_EQ(changesOf(listenerOf(child)), (std::vector<int>{0x0b}));
    EXPECT_EQ(changesOf(listenerOf(grandchild)), (std::vector<int>{0x10b}));
    EXPECT_EQ(child->pendingChanges, 0);
    g_transformTestEvents.clear();

    // Deferred writes that change nothing measurable are skipped; flushing finds pending bits below.
    child->setLocalPositionDeferred(child->localPosition);
    child->setLocalRotationDeferred(child->localRotation);
    // Every component negated gives the same rotation, so a plain comparison of the four numbers
    // would wrongly see a change here.
    const Quaternion negated = {-child->localRotation.x, -child->localRotation.y, -child->localRotation.z,
                                -child->localRotation.w};
    child->setLocalRotationDeferred(negated);
    child->setLocalScaleDeferred({2, 2, 2.0000001f});
    EXPECT_EQ(child->pendingChanges, 0);
    // The two deferred writes collect 0x01 | 0x02 = 0x03. The flush starts at the root, which has
    // nothing pending, and must still go down two levels to find them, sending nothing for the
    // levels in between.
    grandchild->setLocalPositionDeferred({0, 5, 0});
    grandchild->setLocalRotationDeferred(transformTestAxisAngle({1, 0, 0}, 1.0f));
    root->flushPendingChanges();
    EXPECT_TRUE(changesOf(listenerOf(root)).empty());
    EXPECT_TRUE(changesOf(listenerOf(child)).empty());
    EXPECT_EQ(changesOf(listenerOf(grandchild)), (std::vector<int>{0x03}));
    EXPECT_TRUE(
        transformTestNear(grandchild->getWorldPosition(), root->transformPointFrom({0, 10, 0}), 1e-5f));

    // Under a mirrored chain a deferred rotation also counts as a scale change.
    root->setLocalScale({-1, 1, 1});
    Matrix4x4 m;
    // The query brings the cached matrix and the combined kind of the chain up to date, including
    // the new mirroring of the root, before the deferred write is judged against it. The rotation
    // then raises 0x02 | 0x08 = 0x0a.
    grandchild->computeLocalToWorldCached(m);
    grandchild->setLocalRotationDeferred(transformTestAxisAngle({0, 0, 1}, 0.3f));
    EXPECT_EQ(grandchild->pendingChanges, 0x0a);
}

// The walk down the children trusts a link only for what it names: a transform of a derived class is
// notified like any other, and a link to an object of another class (resolved or still an id) is dropped
// with one report and never treated as a transform.
TEST_F(TransformTestWorld, TheChangeWalkNotifiesDerivedTransformsAndDropsLinksToOtherClasses) {
    // The test expects exactly one report for a pair of owner and object, so what earlier tests
    // have already reported must be forgotten first.
    resetStoredReferenceReports();
    Transform* root = makeNode("root", nullptr);
    Transform* plain = makeNode("plain", root);
    Entity* rectEntity = makeEntity("rect");
    Transform* rect = makeTransform(rectEntity, kUiAnchoredRectClassId);
    makeComponent(kTransformTestListenerId, rectEntity);
    ASSERT_TRUE(rect->setParent(root));
    Transform* below = makeNode("below", rect);
    Component* stranger = makeComponent(kTransformTestObserverId, makeEntity("stranger"));
    // The same wrong object is linked twice in different states, once resolved to a pointer and
    // once as a bare id, because the walk meets the two in different ways and has to check the
    // class in both.
    LazyObjectReference resolvedStranger;
    resolvedStranger.setObject(stranger);
    LazyObjectReference strangerById;
    strangerById.setInstanceId(stranger->getInstanceId());
    // The strangers go to both ends, giving stranger, plain, rect, stranger. A walk that stopped
    // at the first bad link would miss the two real children in the middle.
    root->children.insert(0, resolvedStranger);
    root->children.pushBack(strangerById);
    g_transformTestEvents.clear();

    // The first round meets the bad links and drops them, the second shows that the cleaned list
    // still works. The error count is not reset between rounds, so 1 in the second round means
    // that no new report was made.
    for (int round = 0; round < 2; ++round) {
        root->setLocalPosition({static_cast<float>(round + 1), 0, 0});
        EXPECT_EQ(changesOf(listenerOf(root)), (std::vector<int>{0x01})) << "round " << round;
        EXPECT_EQ(changesOf(listenerOf(plain)), (std::vector<int>{0x101})) << "round " << round;
        EXPECT_EQ(changesOf(listenerOf(rect)), (std::vector<int>{0x101})) << "round " << round;
        EXPECT_EQ(changesOf(listenerOf(below)), (std::vector<int>{0x101})) << "round " << round;
        EXPECT_EQ(countOf(kTransformHierarchyChangedMessage, stranger), 0) << "round " << round;
        // One report for the owner and the object both links name.
        EXPECT_EQ(g_transformTestErrors, 1) << "round " << round;
        // A dropped link is set to null in its place and the list keeps its length, which is why
        // the second one is still found at index 3.
        EXPECT_TRUE(root->children[0].isNull());
        EXPECT_TRUE(root->children[3].isNull());
        g_transformTestEvents.clear();
    }
}

TEST_F(TransformTestWorld, HierarchyMessagesFollowParentAndSiblingChanges) {
    // The observer handles the hierarchy message but not the change message, so its transform does not
    // listen: a sibling-order change reaches it not at all, a parent change always.
    Entity* observed = makeEntity("observed");
    Transform* observedTransform = makeTransform(observed);
    Component* observer = makeComponent(kTransformTestObserverId, observed);
    Transform* root = makeNode("root", nullptr);
    Transform* first = makeNode("first", root);
    ASSERT_TRUE(observedTransform->setParent(root));
    EXPECT_EQ(observedTransform->getChildPosition(), 1);
    g_transformTestEvents.clear();

    // The order really changes, as the next line confirms, yet the observer hears nothing: its
    // transform does not listen, and a change of sibling order is announced only where someone
    // does.
    observedTransform->moveToFirstSibling();
    EXPECT_EQ(root->getChild(0), observedTransform);
    EXPECT_EQ(countOf(kTransformHierarchyChangedMessage, observer), 0);
    // The first node stands at index 1 after the move before, so this is a real move. Its listener
    // gets the order bit 0x80 and one hierarchy message, while the parent's listener gets no
    // change message.
    first->moveToFirstSibling();
    EXPECT_EQ(changesOf(listenerOf(first)), (std::vector<int>{0x80}));
    EXPECT_EQ(countOf(kTransformHierarchyChangedMessage, listenerOf(first)), 1);
    EXPECT_TRUE(changesOf(listenerOf(root)).empty());
    g_transformTestEvents.clear();

    // Already first: nothing at all.
    first->moveToFirstSibling();
    EXPECT_TRUE(g_transformTestEvents.empty());

    // A change of parent, unlike a change of order, sends the hierarchy message even where nobody
    // listens for changes. With no new parent, one children message is sent, and it goes to the
    // old one.
    ASSERT_TRUE(observedTransform->setParent(nullptr));
    EXPECT_EQ(countOf(kTransformHierarchyChangedMessage, observer), 1);
    EXPECT_EQ(countOf(kTransformParentChangingMessage, observer), 1);
    // Children changed: the old parent only.
    EXPECT_EQ(countOf(kTransformChildrenChangedMessage), 1);
    EXPECT_EQ(countOf(kTransformChildrenChangedMessage, listenerOf(root)), 1);
}

TEST_F(TransformTestWorld, ReparentingRefreshesTheActivationOfTheMovedEntities) {
    Transform* activeRoot = makeNode("active", nullptr);
    Transform* inactiveRoot = makeNode("inactive", nullptr);
    Transform* child = makeNode("child", activeRoot);
    Transform* grandchild = makeNode("grandchild", child);
    // The flag is written directly, so the two entities are marked active but not yet activated.
    // Activating the root then has to bring in the whole branch, which the assertion on the
    // grandchild confirms.
    child->getEntity()->active = 1;
    grandchild->getEntity()->active = 1;
    activeRoot->getEntity()->activate();
    ASSERT_TRUE(grandchild->getEntity()->isInEntityList());

    // The child's own active flag stays 1, but under an inactive parent it must leave the entity
    // list, and its subtree with it. Moved to no parent, the same flag is enough again and both
    // come back.
    ASSERT_TRUE(child->setParent(inactiveRoot));
    EXPECT_FALSE(child->getEntity()->isInEntityList());
    EXPECT_FALSE(grandchild->getEntity()->isActiveInHierarchy());
    ASSERT_TRUE(child->setParent(nullptr));
    EXPECT_TRUE(child->getEntity()->isInEntityList());
    EXPECT_TRUE(grandchild->getEntity()->isInEntityList());
}

TEST_F(TransformTestWorld, ReparentingIsRefusedForCyclesAndEntitiesInTransition) {
    Transform* root = makeNode("root", nullptr);
    Transform* child = makeNode("child", root);
    Transform* grandchild = makeNode("grandchild", child);
    Transform* other = makeNode("other", nullptr);
    g_transformTestEvents.clear();

    // Cycles: silently refused.
    EXPECT_FALSE(root->setParent(root));
    EXPECT_FALSE(root->setParent(grandchild));
    EXPECT_FALSE(child->setParent(grandchild));
    EXPECT_EQ(g_transformTestErrors, 0);

    // An entity being destroyed: silently refused, on either side.
    grandchild->getEntity()->beingDestroyed = 1;
    EXPECT_FALSE(grandchild->setParent(other));
    EXPECT_FALSE(other->setParent(grandchild));
    grandchild->getEntity()->beingDestroyed = 0;
    EXPECT_EQ(g_transformTestErrors, 0);

    // The old or the new parent's entity being activated: refused with a report.
    child->getEntity()->activating = 1;
    EXPECT_FALSE(grandchild->setParent(other));
    EXPECT_FALSE(other->setParent(child));
    child->getEntity()->activating = 0;
    EXPECT_EQ(g_transformTestErrors, 2);

    // Checked after all the refusals together: none of them may have sent a message, moved a link
    // or changed a child list on the way to being refused.
    EXPECT_TRUE(g_transformTestEvents.empty());
    EXPECT_EQ(grandchild->getParent(), child);
    EXPECT_EQ(other->getParent(), nullptr);
    ASSERT_EQ(child->getChildCount(), 1u);
    EXPECT_EQ(root->getDepth(), 0);
    EXPECT_EQ(grandchild->getDepth(), 2);
    EXPECT_EQ(grandchild->getRoot(), root);
    EXPECT_TRUE(grandchild->isDescendantOf(root));
    // A transform counts as a descendant of itself, which is also why making it its own parent is
    // refused. A null ancestor gives false.
    EXPECT_TRUE(grandchild->isDescendantOf(grandchild));
    EXPECT_FALSE(root->isDescendantOf(grandchild));
    EXPECT_FALSE(root->isDescendantOf(nullptr));
}

TEST_F(TransformTestWorld, ReparentingKeepsLocalValuesOrTheWorldPlaceAndQuietModeSendsNothing) {
    Transform* from = makeNode("from", nullptr);
    Transform* to = makeNode("to", nullptr);
    // Both parents have uniform scales, 2 and 0.5. That makes keeping the world place exact for a
    // child with scale (1, 3, 1): under a non-uniform parent a rotated child can end up sheared,
    // and position, rotation and scale cannot express that.
    from->setLocalPositionRotationScale({1, 2, 3}, transformTestAxisAngle({0, 0, 1}, 0.7f), {2, 2, 2});
    to->setLocalPositionRotationScale({-4, 0, 1}, transformTestAxisAngle({1, 1, 0}, 1.1f),
                                      {0.5f, 0.5f, 0.5f});
    Transform* child = makeNode("child", from);
    Transform* grandchild = makeNode("grandchild", child);
    child->setLocalPositionRotationScale({0, 1, 0}, transformTestAxisAngle({0, 1, 0}, 0.2f), {1, 3, 1});
    // The place under the first parent is taken once. Each round sets up the same parent and local
    // values again before moving, so these values hold for every round.
    const Vector3 worldBefore = child->getWorldPosition();
    const Quaternion rotationBefore = child->getWorldRotation();
    const ColumnMatrix3x3 rotationScaleBefore = child->getWorldRotationScaleMatrix();

    struct Case {
        const char* name;
        uint32_t options;
    };
    for (const Case& c : {Case{"keep world place", kSetParentKeepWorldPlace}, Case{"keep local values", 0},
                          Case{"quiet", kSetParentQuiet}}) {
        SCOPED_TRACE(c.name);
        // In the first round the child is already under this parent, so the call also shows that
        // naming the present parent again succeeds.
        ASSERT_TRUE(child->setParent(from));
        child->setLocalPositionRotationScale({0, 1, 0}, transformTestAxisAngle({0, 1, 0}, 0.2f), {1, 3, 1});
        Matrix4x4 stale;
        // Fills the grandchild's cache on purpose. Without it, the later check that cacheValid is
        // 0 would prove nothing about the move having invalidated it.
        grandchild->computeLocalToWorldCached(stale);
        g_transformTestEvents.clear();

        ASSERT_TRUE(child->setParent(to, c.options));
        EXPECT_EQ(child->getParent(), to);
        EXPECT_EQ(from->getChildCount(), 0u);
        EXPECT_EQ(to->getChild(0), child);
        // Checked for all three options, the quiet one included: sending no messages must not mean
        // leaving stale matrices below the moved transform.
        EXPECT_EQ(grandchild->cacheValid, 0);
        EXPECT_TRUE(transformTestNear(grandchild->getLocalToWorldMatrixCached(),
                                      transformTestChainProduct(grandchild), 1e-5));
        if (c.options == kSetParentKeepWorldPlace) {
            // 0x20 alone says that the parent changed while the place in the world did not. The
            // grandchild inherits it as 0x20 | 0x101 = 0x121.
            EXPECT_EQ(changesOf(listenerOf(child)), (std::vector<int>{0x20}));
            EXPECT_EQ(changesOf(listenerOf(grandchild)), (std::vector<int>{0x121}));
            EXPECT_TRUE(transformTestNear(child->getWorldPosition(), worldBefore, 1e-4f));
            EXPECT_TRUE(transformTestSameRotation(child->getWorldRotation(), rotationBefore, 1e-5f));
            const ColumnMatrix3x3 after = child->getWorldRotationScaleMatrix();
            for (int i = 0; i < 9; ++i) {
                EXPECT_NEAR(after.m[i], rotationScaleBefore.m[i], 1e-4f) << i;
            }
        } else if (c.options == 0) {
            // Keeping the local values moves the child in the world, so the local value bits 0x0b
            // join 0x20 and make 0x2b. The grandchild receives 0x2b | 0x101 = 0x12b.
            EXPECT_EQ(changesOf(listenerOf(child)), (std::vector<int>{0x2b}));
            EXPECT_EQ(changesOf(listenerOf(grandchild)), (std::vector<int>{0x12b}));
            EXPECT_TRUE(transformTestNear(child->localPosition, {0, 1, 0}, 0.0f));
            EXPECT_TRUE(
                transformTestNear(child->getWorldPosition(), to->transformPointFrom({0, 1, 0}), 1e-5f));
            // Parent changing to the moved subtree first, children changed to both parents last.
            ASSERT_GE(g_transformTestEvents.size(), 2u);
            EXPECT_EQ(g_transformTestEvents[0].messageId, kTransformParentChangingMessage.id);
            EXPECT_EQ(g_transformTestEvents[0].component, listenerOf(child));
            EXPECT_EQ(g_transformTestEvents[1].messageId, kTransformParentChangingMessage.id);
            EXPECT_EQ(g_transformTestEvents[1].component, listenerOf(grandchild));
            const size_t n = g_transformTestEvents.size();
            EXPECT_EQ(g_transformTestEvents[n - 2].messageId, kTransformChildrenChangedMessage.id);
            EXPECT_EQ(g_transformTestEvents[n - 2].component, listenerOf(from));
            EXPECT_EQ(g_transformTestEvents[n - 1].messageId, kTransformChildrenChangedMessage.id);
            EXPECT_EQ(g_transformTestEvents[n - 1].component, listenerOf(to));
        } else {
            EXPECT_TRUE(g_transformTestEvents.empty());
            EXPECT_TRUE(transformTestNear(child->localPosition, {0, 1, 0}, 0.0f));
        }
    }
}

TEST_F(TransformTestWorld, TheUserInterfaceClassGetsItsOwnStepsAroundReparenting) {
    Transform* parent = makeNode("parent", nullptr);
    parent->setLocalPosition({5, 0, 0});
    Entity* entity = makeEntity("rect");
    // The cast holds because the class record for this id creates a TransformTestUiRect; any other
    // id would make it invalid.
    auto* rect = static_cast<TransformTestUiRect*>(makeTransform(entity, kUiAnchoredRectClassId));
    rect->setLocalPosition({1, 2, 3});
    // The rect stands at (1, 2, 3) without a parent, and the new parent is at (5, 0, 0). Keeping
    // the world place gives a local position of (1 - 5, 2, 3) = (-4, 2, 3).
    ASSERT_TRUE(rect->setParent(parent, kSetParentKeepWorldPlace));
    EXPECT_EQ(rect->steps, (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(transformTestNear(rect->beforePosition, {1, 2, 3}, 0.0f));
    EXPECT_TRUE(transformTestNear(rect->localPosition, {-4, 2, 3}, 1e-6f));
    rect->steps.clear();
    // Going to no parent with the default options runs the first step and not the second. The
    // position handed over is again the world one, 5 - 4 = 1 in x, not the local -4.
    ASSERT_TRUE(rect->setParent(nullptr));
    EXPECT_EQ(rect->steps, (std::vector<std::string>{"before"}));
    EXPECT_TRUE(transformTestNear(rect->beforePosition, {1, 2, 3}, 1e-6f));
}

TEST_F(TransformTestWorld, DetachingUnlinksFromTheParentButKeepsTheParentField) {
    Transform* parent = makeNode("parent", nullptr);
    Transform* first = makeNode("first", parent);
    Transform* last = makeNode("last", parent);
    g_transformTestEvents.clear();

    // With false the detaching is silent. It removes the entry from the parent's list and leaves
    // the child's own parent field pointing there, so the two sides disagree until someone settles
    // it.
    last->detachFromParent(false);
    EXPECT_TRUE(g_transformTestEvents.empty());
    EXPECT_EQ(last->getParent(), parent);
    ASSERT_EQ(parent->getChildCount(), 1u);

    // Puts the last child back into the list by hand: a second entry is added and then pointed at
    // it, giving first, last. The detaching that follows must remove the right one of two.
    parent->children.pushBack(parent->children[0]);
    parent->children[1].setObject(last);
    first->detachFromParent(true);
    ASSERT_EQ(parent->getChildCount(), 1u);
    EXPECT_EQ(parent->getChild(0), last);
    EXPECT_EQ(first->getParent(), parent);
    EXPECT_EQ(countOf(kTransformParentChangingMessage, listenerOf(first)), 1);
    EXPECT_EQ(changesOf(listenerOf(first)), (std::vector<int>{0x20}));
    EXPECT_EQ(countOf(kTransformChildrenChangedMessage, listenerOf(parent)), 1);
    last->detachFromParent(false);
    // The parent no longer lists either child, so the fields are cleared by hand. This leaves both
    // sides in agreement before the world is taken down.
    first->parent.setObject(nullptr);
    last->parent.setObject(nullptr);
}

TEST_F(TransformTestWorld, ChildPositionsClampToTheFrontAndTheEnd) {
    Transform* parent = makeNode("parent", nullptr);
    Transform* kids[4];
    const char* names[4] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        kids[i] = makeNode(names[i], parent);
    }
    // Joins the one-letter names in child order, so a whole ordering can be compared as one short
    // string.
    auto order = [&] {
        std::string s;
        for (size_t i = 0; i < parent->getChildCount(); ++i) {
            s += parent->getChild(i)->getName();
        }
        return s;
    };
    struct Case {
        int mover;
        int32_t index;
        const char* order;
        int messages;
    };
    // The rows build on each other: each starts from the order the one before left. From acbd,
    // moving a to 2 takes it out, leaving cbd, and puts it back at index 2, which gives cbad; the
    // index counts places after the removal. -5 acts as 0 and 9 as the end. A move that changes
    // nothing sends nothing.
    const Case cases[] = {
        {2, -5, "cabd", 1}, {2, 0, "cabd", 0}, {2, 1, "acbd", 1}, {0, 2, "cbad", 1},
        {0, 3, "cbda", 1},  {1, 9, "cdab", 1}, {1, 3, "cdab", 0}, {3, 2, "cadb", 1},
    };
    for (const Case& c : cases) {
        g_transformTestEvents.clear();
        kids[c.mover]->setChildPosition(c.index);
        EXPECT_EQ(order(), c.order) << names[c.mover] << " to " << c.index;
        EXPECT_EQ(static_cast<int>(changesOf(listenerOf(kids[c.mover])).size()), c.messages)
            << names[c.mover] << " to " << c.index;
    }
    EXPECT_EQ(kids[1]->getChildPosition(), 3);
    EXPECT_EQ(kids[3]->getChildPosition(), 2);
    // A transform without a parent answers 0, the same as a first child, so the position alone
    // does not tell the two apart.
    EXPECT_EQ(parent->getChildPosition(), 0);
    // Without a parent nothing happens.
    parent->setChildPosition(3);
    parent->moveToLastSibling();
}

// ---- world queries and setters --------------------------------------------------------------------------

TEST_F(TransformTestWorld, WorldQueriesAgreeWithTheMatrixAndTheSettersInvertThem) {
    Transform* root = makeTransform(nullptr);
    Transform* middle = makeTransform(nullptr);
    Transform* leaf = makeTransform(nullptr);
    ASSERT_TRUE(middle->setParent(root));
    ASSERT_TRUE(leaf->setParent(middle));
    // The uniform scales 2, 1 and 0.5 multiply to 1 at the leaf. That makes vectors and directions
    // agree and lets the rigid matrix coincide with the full one, while the steps in between still
    // involve scaling.
    root->setLocalPositionRotationScale({1, -2, 3}, transformTestAxisAngle({1, 2, 3}, 0.9f), {2, 2, 2});
    middle->setLocalPositionRotationScale({0.5f, 0, -1}, transformTestAxisAngle({0, 1, 0}, -0.4f), {1, 1, 1});
    leaf->setLocalPositionRotationScale({2, 1, 0}, transformTestAxisAngle({1, 0, 0}, 0.3f),
                                        {0.5f, 0.5f, 0.5f});

    const TransformTestMatrix expected = transformTestChainProduct(leaf);
    EXPECT_TRUE(transformTestNear(leaf->getLocalToWorldMatrixCached(), expected, 1e-5));
    // The cached and the uncached matrix are computed in different ways, so both are held against
    // the reference and not against each other.
    EXPECT_TRUE(transformTestNear(leaf->getLocalToWorldMatrix(), expected, 1e-5));
    const Vector3 position = leaf->getWorldPosition();
    EXPECT_TRUE(transformTestNear(
        position, {float(expected.m[12]), float(expected.m[13]), float(expected.m[14])}, 1e-5f));
    const Vector3 point = {0.3f, -0.7f, 1.5f};
    const Vector3 worldPoint = leaf->transformPointFrom(point);
    // The reference matrix is applied to the point by hand, so the expected value does not depend
    // on any function of the class under test.
    const Vector3 byMatrix = {
        float(expected.m[0] * point.x + expected.m[4] * point.y + expected.m[8] * point.z + expected.m[12]),
        float(expected.m[1] * point.x + expected.m[5] * point.y + expected.m[9] * point.z + expected.m[13]),
        float(expected.m[2] * point.x + expected.m[6] * point.y + expected.m[10] * point.z + expected.m[14])};
    EXPECT_TRUE(transformTestNear(worldPoint, byMatrix, 1e-5f));
    EXPECT_TRUE(transformTestNear(leaf->worldToLocalPoint(worldPoint), point, 1e-5f));
    const Vector3 vector = leaf->localToWorldVector(point);
    // A vector is the transformed point without the translation, hence the subtraction of the
    // leaf's world position.
    EXPECT_TRUE(transformTestNear(vector, byMatrix - position, 1e-5f));
    EXPECT_TRUE(transformTestNear(leaf->worldToLocalVector(vector), point, 1e-5f));
    // Directions ignore the scale: uniform scales 2 and 0.5 cancel here, so they match the vectors.
    EXPECT_TRUE(transformTestNear(leaf->transformDirection(point), vector, 1e-5f));
    EXPECT_TRUE(
        transformTestNear(leaf->inverseTransformDirection(leaf->transformDirection(point)), point, 1e-5f));
    EXPECT_TRUE(transformTestNear(leaf->getApproximateWorldScale(), {1, 1, 1}, 1e-5f));
    const ColumnMatrix3x3 rotationScale = leaf->getWorldRotationScaleMatrix();
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(rotationScale.at(r, c), expected.m[r + 4 * c], 1e-5);
        }
    }
    Matrix4x4 rigid = leaf->getRigidLocalToWorldMatrix();
    Matrix4x4 inverseRigid = leaf->getWorldToLocalMatrix();
    Matrix4x4 identity;
    // The product must be the identity, which shows that getWorldToLocalMatrix undoes the rigid
    // matrix, the one without scale.
    multiplyMatrix4x4(rigid, inverseRigid, identity);
    EXPECT_TRUE(identity.isIdentity(1e-5f));

    // Setters: each lands the world value where it was asked, and notifies once.
    leaf->setWorldPosition({4, 5, 6});
    EXPECT_TRUE(transformTestNear(leaf->getWorldPosition(), {4, 5, 6}, 1e-5f));
    const Quaternion target = transformTestAxisAngle({0, 0, 1}, 1.3f);
    leaf->setWorldRotation(target);
    EXPECT_TRUE(transformTestSameRotation(leaf->getWorldRotation(), target, 1e-6f));
    leaf->setWorldPositionAndRotation({-1, 0, 0}, transformTestAxisAngle({1, 0, 0}, 2.0f));
    EXPECT_TRUE(transformTestNear(leaf->getWorldPosition(), {-1, 0, 0}, 1e-5f));
    EXPECT_TRUE(
        transformTestSameRotation(leaf->getWorldRotation(), transformTestAxisAngle({1, 0, 0}, 2.0f), 1e-6f));
    // This setter keeps the length it is given: the parents' rotations have length 1, so the local
    // quaternion has length 2 and its dot product with itself is 4.
    leaf->setWorldRotationUnnormalized({0, 0, 0, 2});
    EXPECT_NEAR(dotQuaternion(leaf->localRotation, leaf->localRotation), 4.0f, 1e-4f);

    // Moving a local point onto a target.
    leaf->setWorldRotation(kQuaternionIdentity);
    leaf->moveLocalPointTo({10, 10, 10}, {1, 0, 0});
    EXPECT_TRUE(transformTestNear(leaf->transformPointFrom({1, 0, 0}), {10, 10, 10}, 1e-4f));
    // The local point already lies on the target, so the position that would bring it there must
    // be the present one.
    EXPECT_TRUE(transformTestNear(leaf->getPositionMovingLocalPointTo({10, 10, 10}, {1, 0, 0}),
                                  leaf->getWorldPosition(), 1e-4f));

    // Rotations about parent and world axes.
    leaf->setWorldRotation(kQuaternionIdentity);
    const Quaternion before = leaf->getWorldRotation();
    // The axis has length 3 on purpose; the angle must not be scaled by it. Turning about a world
    // axis multiplies on the left of the old world rotation, and the wrong order would turn about
    // the leaf's own axis.
    leaf->rotateAboutWorldAxis({0, 0, 3}, 0.5f);
    Quaternion expectedWorld;
    quaternionMultiply(expectedWorld, transformTestAxisAngle({0, 0, 1}, 0.5f), before);
    EXPECT_TRUE(transformTestSameRotation(leaf->getWorldRotation(), expectedWorld, 1e-5f));
    // Read before the call because the expected value is built from the old local rotation. An
    // axis in the parent's space multiplies on the left of that local rotation.
    const Quaternion local = leaf->localRotation;
    leaf->rotateAboutParentAxis({2, 0, 0}, 0.25f);
    Quaternion expectedLocal;
    quaternionMultiply(expectedLocal, transformTestAxisAngle({1, 0, 0}, 0.25f), local);
    EXPECT_TRUE(transformTestSameRotation(leaf->localRotation, expectedLocal, 1e-5f));
    // Zero axes do nothing.
    leaf->rotateAboutParentAxis({0, 0, 0}, 1.0f);
    leaf->rotateAboutWorldAxis({0, 0, 0}, 1.0f);
    EXPECT_TRUE(transformTestSameRotation(leaf->localRotation, expectedLocal, 1e-5f));

    // Euler angles in degrees.
    leaf->setLocalAnglesDegrees({0, 90, 0});
    EXPECT_TRUE(
        transformTestSameRotation(leaf->localRotation, transformTestAxisAngle({0, 1, 0}, 1.5707964f), 1e-6f));
    EXPECT_TRUE(transformTestNear(leaf->getLocalAnglesDegrees(), {0, 90, 0}, 1e-3f));
}

TEST_F(TransformTestWorld, NonUniformScalesSplitIntoARigidPartAndAResidual) {
    Transform* root = makeTransform(nullptr);
    Transform* leaf = makeTransform(nullptr);
    ASSERT_TRUE(leaf->setParent(root));
    root->setLocalPositionRotationScale({1, 2, 3}, transformTestAxisAngle({0, 1, 0}, 0.6f), {2, 2, 2});
    leaf->setLocalPositionRotationScale({0, 1, 0}, transformTestAxisAngle({1, 0, 0}, 0.4f), {3, 3, 3});

    Matrix4x4 main;
    Matrix4x4 residual;
    float uniformScale = 0.0f;
    // With uniform scales 2 and 3 the whole matrix goes into the main part, the residual is the
    // identity, and the uniform scale is 2 * 3 = 6.
    EXPECT_EQ(leaf->splitWorldMatrix(main, residual, uniformScale), 1);
    EXPECT_TRUE(transformTestNear(main, transformTestChainProduct(leaf), 1e-5));
    EXPECT_TRUE(residual.isIdentity(1e-6f));
    EXPECT_FLOAT_EQ(uniformScale, 6.0f);
    Matrix4x4 scaleResidual;
    // Here the scale is not left in the main part: the same transform gives 6 on the diagonal of
    // this residual, where the split above gave 1.
    EXPECT_EQ(leaf->getWorldScaleResidual(scaleResidual), 1);
    EXPECT_NEAR(scaleResidual.at(0, 0), 6.0f, 1e-4f);
    EXPECT_NEAR(scaleResidual.at(1, 1), 6.0f, 1e-4f);

    // A non-uniform scale changes the split. The main part becomes the rigid matrix, the uniform
    // scale is 1, and the residual carries the factors 2 * 1, 2 * 4 and 2 * 1.
    leaf->setLocalScale({1, 4, 1});
    EXPECT_EQ(leaf->splitWorldMatrix(main, residual, uniformScale), 2);
    EXPECT_FLOAT_EQ(uniformScale, 1.0f);
    EXPECT_TRUE(Matrix4x4::approximatelyEqual(main, leaf->getRigidLocalToWorldMatrix(), 1e-6f));
    EXPECT_FLOAT_EQ(residual.m[12], 0.0f);
    EXPECT_FLOAT_EQ(residual.m[13], 0.0f);
    EXPECT_FLOAT_EQ(residual.m[14], 0.0f);
    // main * residual is the full matrix, apart from the translation the residual leaves out.
    Matrix4x4 recombined;
    multiplyMatrix4x4(main, residual, recombined);
    TransformTestMatrix expected = transformTestChainProduct(leaf);
    // Stops at 12 because the last column holds the translation, which is not compared here; the
    // first three columns carry rotation and scale.
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(recombined.m[i], expected.m[i], 1e-4) << i;
    }
    EXPECT_TRUE(transformTestNear(leaf->getApproximateWorldScale(), {2, 8, 2}, 1e-4f));
    EXPECT_EQ(leaf->getWorldScaleResidual(scaleResidual), 2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(scaleResidual.m[i], residual.m[i], 1e-4) << i;
    }
    root->setLocalScale({1, 1, 1});
    leaf->setLocalScale({1, 1, 1});
    EXPECT_EQ(leaf->getWorldScaleResidual(scaleResidual), 0);
    EXPECT_TRUE(scaleResidual.isIdentity(1e-6f));
}

// ---- the cached matrix ----------------------------------------------------------------------------------

// Chains deeper than one cached walk collects, on both multiply paths: the cached matrix is the product
// of the chain's local matrices, and the full inverse undoes it.
TEST_F(TransformTestWorld, DeepChainsCacheTheProductOfTheirLocalMatrices) {
    // A fixed seed, so that a failing chain comes up again on the next run. The generator runs on
    // through both multiply paths, which therefore see different chains.
    std::mt19937 rng(40);
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    // The range lies evenly around 1 in the sense of products, as 0.8 * 1.25 = 1, so the scale of
    // a chain 700 levels deep neither vanishes nor explodes.
    std::uniform_real_distribution<float> scale(0.8f, 1.25f);
    for (bool simd : {true, false}) {
        for (int length : {40, 100, 700}) {
            SCOPED_TRACE(std::to_string(length) + (simd ? " simd" : " scalar"));
            setSimd4MathEnabled(simd);
            std::vector<Transform*> chain;
            for (int i = 0; i < length; ++i) {
                Transform* t = makeTransform(nullptr);
                const float s = scale(rng);
                // Every third level is uniform and the rest are not, so a chain mixes the scale
                // kinds and the multiply cannot settle into one special case.
                const Vector3 scales = i % 3 == 0 ? Vector3{s, s, s} : Vector3{s, scale(rng), scale(rng)};
                t->setLocalPositionRotationScale({offset(rng), offset(rng), offset(rng)},
                                                 transformTestRandomRotation(rng), scales);
                if (!chain.empty()) {
                    ASSERT_TRUE(t->setParent(chain.back()));
                }
                chain.push_back(t);
            }
            // The deepest first: one walk fills every level above it (each asked again multiplies nothing).
            EXPECT_TRUE(transformTestNear(chain.back()->getLocalToWorldMatrixCached(),
                                          transformTestChainProduct(chain.back()), 1e-4));
            // A single query at the bottom must leave a valid cache at every level. This has to
            // stand before the loop below, which asks each level and would fill the gaps.
            EXPECT_TRUE(
                std::all_of(chain.begin(), chain.end(), [](Transform* t) { return t->cacheValid == 1; }));
            for (Transform* t : chain) {
                EXPECT_TRUE(
                    transformTestNear(t->getLocalToWorldMatrixCached(), transformTestChainProduct(t), 1e-4));
            }
            // The inverse is checked for the shortest chain alone, and with a wider tolerance,
            // because rounding in the product and in the inverse adds up with the depth.
            if (length == 40) {
                Matrix4x4 inverse = chain.back()->getFullWorldToLocalMatrix();
                Matrix4x4 product;
                multiplyMatrix4x4(chain.back()->getLocalToWorldMatrixCached(), inverse, product);
                EXPECT_TRUE(product.isIdentity(1e-3f));
            }

            // A change half-way invalidates everything below it.
            chain[length / 2]->setLocalPosition({3, 3, 3});
            EXPECT_EQ(chain.back()->cacheValid, 0);
            EXPECT_EQ(chain[length / 2 - 1]->cacheValid, 1);
            EXPECT_TRUE(transformTestNear(chain.back()->getLocalToWorldMatrixCached(),
                                          transformTestChainProduct(chain.back()), 1e-4));
            EXPECT_TRUE(
                std::all_of(chain.begin(), chain.end(), [](Transform* t) { return t->cacheValid == 1; }));
            for (Transform* t : chain) {
                EXPECT_TRUE(
                    transformTestNear(t->getLocalToWorldMatrixCached(), transformTestChainProduct(t), 1e-4));
            }
        }
    }
}

// The uncached matrix is memoised: random forests, random changes of every kind (notifying, deferred,
// silent, written into the fields directly, re-parenting, resets, sibling moves, flushes), and after each
// one random nodes asked in random orders (root first, leaf first, scattered, twice). Every answer is the
// double-precision product of the local matrices along a parent model kept here, so a memo that outlives
// any change shows.
TEST_F(TransformTestWorld, TheUncachedMatrixAnswersEveryChangeOfAnyKindInAnyOrderOfQueries) {
    constexpr int kCount = 48;
    constexpr int kOperations = 1500;
    std::mt19937 rng(147);
    std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
    std::uniform_real_distribution<float> scale(0.9f, 1.1f);
    std::uniform_int_distribution<int> pick(0, kCount - 1);
    std::vector<Transform*> nodes(kCount);
    // The test's own record of who is whose parent, with -1 for a root. The expected matrices
    // follow this table and never the links of the transforms, so a wrong link shows up as a wrong
    // matrix.
    std::vector<int> parentOf(kCount, -1);
    for (int i = 0; i < kCount; ++i) {
        nodes[i] = makeTransform(nullptr);
        nodes[i]->setLocalPositionRotationScale({offset(rng), offset(rng), offset(rng)},
                                                transformTestRandomRotation(rng),
                                                {scale(rng), scale(rng), scale(rng)});
        // A forest: each node below an earlier one, or a root.
        if (i > 0 && rng() % 5 != 0) {
            parentOf[i] = static_cast<int>(rng() % static_cast<unsigned>(i));
            ASSERT_TRUE(nodes[i]->setParent(nodes[parentOf[i]]));
        }
    }
    // Walks up the model and counts the node as being below itself, so one call rules out both a
    // cycle and a node becoming its own parent.
    auto isBelow = [&](int node, int ancestor) {
        for (int up = node; up >= 0; up = parentOf[up]) {
            if (up == ancestor) {
                return true;
            }
        }
        return false;
    };
    // Takes the local values from the transforms and the parents from the model. It tells whether
    // the matrix fits the present local values, not whether a setter stored the right ones; other
    // tests cover that.
    auto modelProduct = [&](int node) {
        TransformTestMatrix product = transformTestLocal(*nodes[node]);
        for (int up = parentOf[node]; up >= 0; up = parentOf[up]) {
            product = transformTestMultiply(transformTestLocal(*nodes[up]), product);
        }
        return product;
    };
    auto depthOf = [&](int node) {
        int depth = 0;
        for (int up = parentOf[node]; up >= 0; up = parentOf[up]) {
            ++depth;
        }
        return depth;
    };
    auto randomScale = [&] {
        const float s = scale(rng);
        return rng() % 2 == 0 ? Vector3{s, s, s} : Vector3{s, scale(rng), scale(rng)};
    };
    for (int operation = 0; operation < kOperations; ++operation) {
        const int n = pick(rng);
        Transform& t = *nodes[n];
        // Seventeen kinds: 0 to 14 each have a case, while 15 and 16 share the default and change
        // the parent. A new kind needs a larger modulus and must not take over these two.
        const int kind = static_cast<int>(rng() % 17);
        SCOPED_TRACE("operation " + std::to_string(operation) + " kind " + std::to_string(kind));
        const Vector3 p = {offset(rng), offset(rng), offset(rng)};
        const Quaternion q = transformTestRandomRotation(rng);
        switch (kind) {
        case 0:
            t.setLocalPosition(p);
            break;
        case 1:
            t.setLocalRotation(q);
            break;
        case 2:
            t.setLocalScale(randomScale());
            break;
        case 3:
            t.setLocalPositionDeferred(p);
            break;
        case 4:
            t.setLocalRotationDeferred(q);
            break;
        case 5:
            t.setLocalScaleDeferred(randomScale());
            break;
        case 6:
            // The flush starts at a random node and not at the one chosen for this round, so
            // pending bits from earlier rounds are flushed from above, from below or not at all.
            nodes[pick(rng)]->flushPendingChanges();
            break;
        case 7:
            t.setWorldPositionSilently(p);
            break;
        case 8:
            t.setWorldRotationSilently(q);
            break;
        case 9:
            t.setWorldPositionAndRotationSilently(p, q);
            break;
        case 10:
            // The target rotation and scale are read from another node, which keeps them in a
            // sensible range while they have nothing to do with the present values.
            t.setWorldRotationScale(nodes[pick(rng)]->getWorldRotationScaleMatrix());
            break;
        case 11:
            // The animation write: the fields themselves, the pending flags raised, the notice held back.
            t.localPosition = p;
            t.localRotation = q;
            t.localScale = randomScale();
            t.updateScaleKind();
            t.pendingChanges |= kTransformChangedLocalValues;
            noteTransformWrittenWithoutNotice();
            break;
        case 12:
            t.setWorldPosition(p);
            break;
        case 13:
            t.reset();
            break;
        case 14:
            t.setChildPosition(static_cast<int32_t>(rng() % 3));
            break;
        default: {
            // A new parent outside the node's own subtree (or none), with every option.
            const int candidate = rng() % 4 == 0 ? -1 : pick(rng);
            // A candidate in the node's own subtree would be refused and fail the assertion below.
            // The depth limit keeps chains short enough for rounding to stay inside the tolerance
            // of 1e-4. In either case the round changes nothing, but the queries after the switch
            // still run.
            if (candidate >= 0 && (isBelow(candidate, n) || depthOf(candidate) > 12)) {
                break;
            }
            // Kind 15 chooses between keeping the world place and keeping the local values; kind
            // 16 is the quiet form, where no message could tell a memo that it is out of date.
            const uint32_t options =
                kind == 15 ? (rng() % 2 == 0 ? kSetParentKeepWorldPlace : 0u) : kSetParentQuiet;
            ASSERT_TRUE(t.setParent(candidate >= 0 ? nodes[candidate] : nullptr, options));
            // Updated after the call has succeeded, so the model and the transforms describe the
            // same forest when the queries begin.
            parentOf[n] = candidate;
            break;
        }
        }
        // Queries: every node root first or leaf first, or a few scattered ones, some asked twice.
        std::vector<int> order(kCount);
        for (int i = 0; i < kCount; ++i) {
            order[i] = i;
        }
        // The order matters to a memo: root first finds the parents' results ready, leaf first has
        // to work up the chain, and a scattered choice leaves some nodes stale until a later
        // round.
        const int shape = static_cast<int>(rng() % 3);
        if (shape == 0) {
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return depthOf(a) < depthOf(b); });
        } else if (shape == 1) {
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return depthOf(a) > depthOf(b); });
        } else {
            std::shuffle(order.begin(), order.end(), rng);
            // Six random nodes and then the first of them again, so the seventh query repeats one
            // that was just answered. The nodes not asked keep whatever they remembered.
            order.resize(6);
            order.push_back(order.front());
        }
        for (int i : order) {
            ASSERT_TRUE(transformTestNear(nodes[i]->getLocalToWorldMatrix(), modelProduct(i), 1e-4))
                << "node " << i << " at depth " << depthOf(i);
        }
    }
}

// The whole hierarchy of ten thousand entities: random re-parenting (keeping local values or the world
// place), moves, rotations and scales. After each operation the change message reached exactly the
// listeners of the changed subtree, once each, with the flags of their place in it; the world matrices
// match an independent double-precision product of the local matrices along a parent model kept here.
TEST_F(TransformTestWorld, TenThousandNodeHierarchyMatchesTheProductOfLocalMatricesAndNotifiesExactly) {
    constexpr int kCount = 10000;
    constexpr int kMaxBuildDepth = 100;
    std::mt19937 rng(10000);
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
    std::uniform_real_distribution<float> scale(0.8f, 1.25f);
    std::vector<Transform*> nodes(kCount);
    // Null for the four nodes in five without a listener. The later count uses this to work out
    // who must hear a change.
    std::vector<const Object*> listeners(kCount, nullptr);
    std::vector<int> modelParent(kCount, -1);
    std::vector<std::vector<int>> modelChildren(kCount);
    std::vector<int> depth(kCount, 0);

    auto randomScale = [&](int i) -> Vector3 {
        const float s = scale(rng);
        // Out of six, one scale is 1, one is non-uniform, one is mirrored in x and three are
        // uniform, so each kind is common in the hierarchy. The first value is drawn even where it
        // is not used.
        switch (i % 6) {
        case 0:
            return {1, 1, 1};
        case 1:
            return {s, scale(rng), scale(rng)};
        case 2:
            return {-s, s, s};
        default:
            return {s, s, s};
        }
    };
    for (int i = 0; i < kCount; ++i) {
        Entity* entity = makeEntity("node");
        Transform* t = makeTransform(entity);
        if (i % 5 == 0) {
            listeners[i] = makeComponent(kTransformTestListenerId, entity);
        }
        t->setLocalPositionRotationScale({offset(rng), offset(rng), offset(rng)},
                                         transformTestRandomRotation(rng), randomScale(i));
        nodes[i] = t;
        // Nodes 0, 1000 and so on up to 9000 stay roots, which makes ten trees at the start.
        if (i % 1000 == 0) {
            continue;
        }
        // Two times out of three the parent is the node just made, which grows long chains;
        // otherwise it is any earlier one, which makes branches. When the chosen parent is at
        // depth 100, one of the first eight nodes takes its place. Those lie at most 7 deep, and a
        // depth of 100 needs more than 100 nodes, so the replacement always exists.
        int p = rng() % 3 != 0 ? i - 1 : static_cast<int>(rng() % i);
        if (depth[p] >= kMaxBuildDepth) {
            p = static_cast<int>(rng() % 8);
        }
        ASSERT_TRUE(t->setParent(nodes[p]));
        modelParent[i] = p;
        modelChildren[p].push_back(i);
        depth[i] = depth[p] + 1;
    }

    auto isModelDescendant = [&](int node, int ancestor) {
        for (int n = node; n >= 0; n = modelParent[n]) {
            if (n == ancestor) {
                return true;
            }
        }
        return false;
    };
    // Uses its own stack instead of recursion, since chains can become very deep after many
    // changes of parent. The order of the result is of no importance; it is used as a set.
    auto subtree = [&](int root) {
        std::vector<int> out;
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            out.push_back(n);
            for (int c : modelChildren[n]) {
                stack.push_back(c);
            }
        }
        return out;
    };
    // World matrices of the model, each computed once from its parent's.
    auto modelWorld = [&]() {
        std::vector<TransformTestMatrix> world(kCount);
        std::vector<char> done(kCount, 0);
        std::vector<int> path;
        for (int i = 0; i < kCount; ++i) {
            path.clear();
            // Climbs until it meets a matrix already computed or passes a root, then works back
            // down the collected path. Each parent is therefore finished before its children, and
            // the ten thousand matrices need one multiplication each at most.
            for (int n = i; n >= 0 && !done[n]; n = modelParent[n]) {
                path.push_back(n);
            }
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                const int n = *it;
                const TransformTestMatrix local = transformTestLocal(*nodes[n]);
                world[n] = modelParent[n] >= 0 ? transformTestMultiply(world[modelParent[n]], local) : local;
                done[n] = 1;
            }
        }
        return world;
    };
    auto checkWorld = [&](int samples) {
        const std::vector<TransformTestMatrix> world = modelWorld();
        for (int k = 0; k < samples; ++k) {
            // Asked for all nodes, it takes each exactly once; with fewer samples it picks at
            // random and may take a node twice. A failed assertion here leaves the lambda, not the
            // test around it.
            const int n = samples == kCount ? k : static_cast<int>(rng() % kCount);
            ASSERT_TRUE(transformTestNear(nodes[n]->getLocalToWorldMatrixCached(), world[n], 2e-4))
                << "node " << n;
        }
    };
    checkWorld(kCount);

    for (int op = 0; op < 300; ++op) {
        const int x = static_cast<int>(rng() % kCount);
        const int kind = static_cast<int>(rng() % 5);
        uint32_t flags = 0;
        g_transformTestEvents.clear();
        Vector3 worldBefore = {0, 0, 0};
        switch (kind) {
        case 0:
            nodes[x]->setLocalPosition({offset(rng), offset(rng), offset(rng)});
            flags = 0x01;
            break;
        case 1:
            nodes[x]->setLocalRotation(transformTestRandomRotation(rng));
            flags = 0x02;
            break;
        case 2:
            nodes[x]->setLocalScale(randomScale(static_cast<int>(rng() % 6)));
            flags = 0x0b;
            break;
        default: {
            int y = static_cast<int>(rng() % kCount);
            // One move in ten makes the node a root. A target inside its own subtree, or the node
            // itself, is turned into the same thing, since setParent would refuse it.
            if (rng() % 10 == 0 || isModelDescendant(y, x)) {
                y = -1;
            }
            const bool keep = kind == 4;
            worldBefore = nodes[x]->getWorldPosition();
            ASSERT_TRUE(
                nodes[x]->setParent(y >= 0 ? nodes[y] : nullptr, keep ? kSetParentKeepWorldPlace : 0));
            // The model follows after the call: the node leaves the list of its old parent and
            // joins the new one at the end. If both are the same parent, the list keeps its
            // length.
            if (modelParent[x] >= 0) {
                std::vector<int>& siblings = modelChildren[modelParent[x]];
                siblings.erase(std::find(siblings.begin(), siblings.end(), x));
            }
            modelParent[x] = y;
            if (y >= 0) {
                modelChildren[y].push_back(x);
            }
            // 0x20 is the parent change alone when the world place is kept; 0x2b adds the local
            // value bits 0x0b when the node moves along with its new parent.
            flags = keep ? 0x20 : 0x2b;
            if (keep) {
                ASSERT_TRUE(transformTestNear(nodes[x]->getWorldPosition(), worldBefore,
                                              2e-4f * (1.0f + lengthVector3(worldBefore))));
            }
            break;
        }
        }
        // Exactly the listeners of the subtree, once each.
        std::vector<const Object*> expectedReceivers;
        for (int n : subtree(x)) {
            if (listeners[n] == nullptr) {
                continue;
            }
            expectedReceivers.push_back(listeners[n]);
            const std::vector<int> received = changesOf(listeners[n]);
            ASSERT_EQ(received.size(), 1u) << "op " << op << " node " << n;
            // The changed node gets the plain flags, everything below it the inherited form. A
            // rotation, for example, arrives as 0x02 at the node itself and as 0x02 | 0x101 =
            // 0x103 further down.
            ASSERT_EQ(received[0], static_cast<int>(n == x ? flags : flags | 0x101))
                << "op " << op << " node " << n;
        }
        // The loop above shows that each listener in the subtree got one message. The equal total
        // then proves that no listener outside the subtree got any.
        size_t changeMessages = 0;
        for (const TransformTestEvent& event : g_transformTestEvents) {
            changeMessages += event.messageId == kTransformChangedMessage.id ? 1 : 0;
        }
        ASSERT_EQ(changeMessages, expectedReceivers.size()) << "op " << op;
        // Checking all matrices after each operation would be slow, so 500 random nodes are
        // checked after every fiftieth one; the full check comes once more at the end.
        if (op % 50 == 49) {
            checkWorld(500);
        }
    }

    // The links agree with the model everywhere, and so do all the matrices.
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(nodes[i]->getParent(), modelParent[i] >= 0 ? nodes[modelParent[i]] : nullptr) << i;
        ASSERT_EQ(nodes[i]->getChildCount(), modelChildren[i].size()) << i;
    }
    checkWorld(kCount);
}

// ---- paths and names ------------------------------------------------------------------------------------

TEST_F(TransformTestWorld, PathsResolveNamesParentsAndBacktrack) {
    // No listeners are needed here. The names are chosen to be awkward: two siblings share one,
    // and another begins with the two dots that otherwise mean the parent.
    Transform* root = makeNode("root", nullptr, false);
    Transform* twinA = makeNode("twin", root, false);
    Transform* twinB = makeNode("twin", root, false);
    Transform* leaf = makeNode("leaf", twinB, false);
    Transform* dots = makeNode("..x", root, false);
    Transform* deep = makeNode("deep", leaf, false);
    makeNode("leaf2", twinA, false);

    struct Case {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // For twin/leaf the first twin has just leaf2 below it, so the search must go back and try the
    // second. The name ..x is an ordinary name because the dots are not followed by a slash or the
    // end. Names match by case and in full, a slash at the end is ignored, and going above a root
    // gives null.
    const Case cases[] = {
        {root, "", root},           {leaf, "..", twinB},       {leaf, "../..", root},
        {leaf, "../../..x", dots},  {root, "..", nullptr},     {root, "../twin", nullptr},
        {root, "..x", dots},        {root, "twin/leaf", leaf}, {root, "twin/leaf/deep", deep},
        {root, "twin/leaf/", leaf}, {root, "twin", twinA},     {root, "twin/missing", nullptr},
        {root, "Twin", nullptr},    {root, "twi", nullptr},    {twinA, "../twin/leaf/deep/../..", twinB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from->findByPath(c.path), c.expected) << c.path;
    }

    EXPECT_EQ(root->findDescendantByName("deep"), deep);
    // The search by name returns the first match in child order and includes the transform it
    // starts from, as the line for the root's own name shows.
    EXPECT_EQ(root->findDescendantByName("twin"), twinA);
    EXPECT_EQ(root->findDescendantByName("root"), root);
    EXPECT_EQ(root->findDescendantByName("leaf2")->getParent(), twinA);
    EXPECT_EQ(root->findDescendantByName("nothing"), nullptr);
    // With null the path begins at the root's name. With an ancestor given, that ancestor is left
    // out, so the path from a transform to itself is empty.
    EXPECT_EQ(std::string(deep->getPathFrom(nullptr).c_str()), "root/twin/leaf/deep");
    EXPECT_EQ(std::string(deep->getPathFrom(twinB).c_str()), "leaf/deep");
    EXPECT_EQ(std::string(deep->getPathFrom(deep).c_str()), "");
    EXPECT_EQ(std::string(root->getPathFrom(nullptr).c_str()), "root");
}

TEST_F(TransformTestWorld, GlobalPathsSearchActiveEntitiesAndRootsOnly) {
    Transform* root = makeNode("world", nullptr, false);
    Transform* arm = makeNode("arm", root, false);
    Transform* hand = makeNode("hand", arm, false);
    Transform* loose = makeNode("arm", nullptr, false);
    Transform* hidden = makeNode("hidden", root, false);
    // One node under the root is left out of this list and therefore stays inactive, which makes
    // it invisible to the global search even though its path is correct.
    for (Transform* t : {root, arm, hand, loose}) {
        t->getEntity()->active = 1;
    }
    // The order of the two activations decides a case below: the arm under the root becomes active
    // before the loose one of the same name, so a search without a leading slash meets it first.
    root->getEntity()->activate();
    loose->getEntity()->activate();

    struct Case {
        const char* path;
        Transform* expected;
    };
    // A leading slash ties the first name to a root, and without one any active entity of that
    // name can be the start. An empty path or a lone slash finds nothing.
    const Case cases[] = {
        {"/world/arm/hand", hand},
        {"world/arm/hand", hand},
        {"/world", root},
        {"world", root},
        {"/arm", loose},            // the child named arm is not a root
        {"arm/..", root},           // the first arm (activated first) has a parent
        {"/world/hidden", nullptr}, // inactive
        {"/", nullptr},
        {"", nullptr},
        {"/nobody", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findTransformByPathGlobally(c.path), c.expected) << c.path;
    }
    // A path with a leading '/' from any transform is global.
    EXPECT_EQ(hidden->findByPath("/world/arm"), arm);
}

TEST_F(TransformTestWorld, PathSearchesStopBeyondTheNestingLimit) {
    // Transforms without an entity are named after their class.
    std::vector<Transform*> chain;
    // Two more than the limit, so that a transform does exist one level beyond it. The null result
    // for the longer path then comes from the limit and not from a chain that ends too early.
    for (int i = 0; i < kTransformPathSearchDepthLimit + 2; ++i) {
        Transform* t = makeTransform(nullptr);
        if (!chain.empty()) {
            ASSERT_TRUE(t->setParent(chain.back()));
        }
        chain.push_back(t);
    }
    auto path = [](int components) {
        std::string s;
        for (int i = 0; i < components; ++i) {
            s += i == 0 ? "Transform" : "/Transform";
        }
        return s;
    };
    EXPECT_EQ(chain[0]->findByPath(path(kTransformPathSearchDepthLimit).c_str()),
              chain[kTransformPathSearchDepthLimit]);
    EXPECT_EQ(chain[0]->findByPath(path(kTransformPathSearchDepthLimit + 1).c_str()), nullptr);
    // The counter is back at zero afterwards.
    EXPECT_EQ(chain[0]->findByPath(path(3).c_str()), chain[3]);
}

// ---- life cycle and load repair -------------------------------------------------------------------------

TEST_F(TransformTestWorld, ResetAndAwakeNotifyUnlessAwokenFromLoading) {
    Entity* entity = makeEntity("e");
    Transform* t = makeTransform(entity);
    Component* listener = makeComponent(kTransformTestListenerId, entity);
    // Gives each field a value other than its default and fills the cache, so that the reset has
    // something to undo in each of them.
    t->setLocalPositionRotationScale({1, 2, 3}, transformTestAxisAngle({0, 1, 0}, 1.0f), {2, 3, 4});
    Matrix4x4 m;
    t->computeLocalToWorldCached(m);
    g_transformTestEvents.clear();

    t->reset();
    EXPECT_TRUE(transformTestNear(t->localPosition, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(transformTestNear(t->localScale, {1, 1, 1}, 0.0f));
    EXPECT_EQ(t->scaleKind, 0);
    EXPECT_EQ(t->cacheValid, 0);
    EXPECT_EQ(changesOf(listener), (std::vector<int>{0x0b}));

    // Written straight into the field, so scaleKind keeps the outdated 0. The two calls of awake
    // below are told apart by whether they correct it.
    t->localScale = {2, 2, 2};
    t->computeLocalToWorldCached(m);
    g_transformTestEvents.clear();
    // Waking from loading drops the cached matrix but sends nothing and leaves the scale kind as
    // it is.
    t->awake(kAwakeLoadedOnMainThread);
    EXPECT_TRUE(g_transformTestEvents.empty());
    EXPECT_EQ(t->cacheValid, 0);
    EXPECT_EQ(t->scaleKind, 0);
    // The ordinary wake recomputes the kind, giving 1 for the scale (2, 2, 2), and sends 0x4b,
    // which is the local value bits 0x0b with 0x40 added.
    t->awake(kAwakeDefault);
    EXPECT_EQ(t->scaleKind, 1);
    EXPECT_EQ(changesOf(listener), (std::vector<int>{0x4b}));

    // Without an owner a reset sends nothing and keeps the construction-time pending bits.
    Transform* bare =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    created.push_back(bare->getInstanceId());
    EXPECT_TRUE(transformTestNear(bare->localScale, {0, 0, 0}, 0.0f));
    bare->reset();
    EXPECT_EQ(bare->pendingChanges, 0x0b);
    EXPECT_EQ(bare->changedSinceReset, 1);
}

TEST_F(TransformTestWorld, LoadCheckRepairsValuesAndKeepsOnlyRightfulChildrenOnce) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Entity* entity = makeEntity("loaded");
    Transform* t = makeTransform(entity);
    Transform* parent = makeTransform(nullptr);
    Transform* child = makeTransform(nullptr);
    Transform* second = makeTransform(nullptr);
    Transform* foreign = makeTransform(nullptr);
    Transform* elsewhere = makeTransform(nullptr);
    // The two rightful children name their parent in different forms, one as an object and one as
    // an id. Both must be accepted, so the check has to resolve the id before comparing.
    child->parent.setObject(t);
    second->parent.setInstanceId(t->getInstanceId());
    foreign->parent.setObject(elsewhere);
    // The parent's list does not mention this transform yet. The load check is expected to add the
    // missing entry, which shows below as index 0 and still as a single entry after the second
    // check.
    t->parent.setObject(parent);
    auto link = [](Transform* x) {
        LazyObjectReference r;
        r.setInstanceId(x->getInstanceId());
        return r;
    };
    LazyObjectReference missing;
    missing.setInstanceId(-424242);
    t->children.clear();
    for (const LazyObjectReference& r :
         {missing, link(child), link(foreign), link(child), link(second), link(child), link(second)}) {
        t->children.pushBack(r);
    }
    t->localPosition = {nan, 1, inf};
    t->localScale = {2, -inf, 2};
    t->localRotation = {0, 0, 0, 0};
    t->updateScaleKind();
    g_transformTestErrors = 0;

    t->validate();
    ASSERT_EQ(t->getChildCount(), 2u);
    EXPECT_EQ(t->getChild(0), child);
    EXPECT_EQ(t->getChild(1), second);
    // The missing entry, the foreign one, one report per duplicated child, and one each for the position
    // and the scale that are not finite.
    EXPECT_EQ(g_transformTestErrors, 6);
    EXPECT_EQ(parent->findChild(t), 0u);
    EXPECT_TRUE(transformTestNear(t->localPosition, {0, 1, 0}, 0.0f));
    EXPECT_TRUE(transformTestNear(t->localScale, {2, 0, 2}, 0.0f));
    // Just the infinite factor is replaced by 0, which leaves (2, 0, 2). The kind must be worked
    // out again after that, and a zero factor gives 6.
    EXPECT_EQ(t->scaleKind, 6);
    EXPECT_TRUE(transformTestSameRotation(t->localRotation, kQuaternionIdentity, 0.0f));

    // A second check changes nothing and reports nothing.
    t->validate();
    EXPECT_EQ(t->getChildCount(), 2u);
    EXPECT_EQ(parent->getChildCount(), 1u);
    EXPECT_EQ(g_transformTestErrors, 6);
}

TEST_F(TransformTestWorld, ALoadedPositionThatIsNotFiniteIsReportedWithTheTransformsNameAndItsValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Entity* entity = makeEntity("ball");
    Transform* t = makeTransform(entity);
    t->localPosition = {1.5f, nan, 2.0f};
    // Created right before the check, so that it holds this one report and nothing from building
    // the transform.
    ReportCapture reports;
    t->validate();
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_TRUE(reports.contains("Transform 'ball' has a stored position that is not finite (1.5, nan, 2)"))
        << reports.messages[0];
    // The finite components survive as they were stored; the NaN alone becomes 0.
    EXPECT_TRUE(transformTestNear(t->localPosition, {1.5f, 0, 2.0f}, 0.0f));
}

// ---- stored form ----------------------------------------------------------------------------------------

DynamicArray<uint8_t> transformTestWrite(Object& object, uint32_t flags) {
    // The array is filled through the sink while the writer runs, so finish has to be called
    // before it is returned; bytes still held by the cursor would otherwise be missing.
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

template <typename Reader>
void transformTestRead(Object& object, const DynamicArray<uint8_t>& bytes, uint32_t flags,
                       ResourceSideData* resident = nullptr) {
    ByteArrayPagedInput source(&bytes);
    Reader reader(flags);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    // Both belong together: the side data is where resident arrays are read from, and the flag
    // tells the reader to expect an offset instead of the entries. With no side data both are off.
    reader.cursor.currentSideData = resident;
    reader.residentReference = resident != nullptr;
    // Decided at compile time because each transfer method accepts one reader type; with an
    // ordinary if, the branch not taken would fail to compile.
    if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
        object.transferStreamReadSwapped(reader);
    } else {
        object.transferStreamRead(reader);
    }
    // The closing position must be the full length, so a transfer that reads too little or too
    // much is noticed even when the values look right.
    EXPECT_EQ(reader.cursor.close(), bytes.size());
}

// The stored words of a transform: owner, rotation, position, scale, children, parent.
DynamicArray<uint8_t> transformTestStored(bool big, const std::vector<uint32_t>& childIds, bool resident) {
    DynamicArray<uint8_t> bytes;
    // Writes one 32-bit word with the chosen byte first. 5000 is 0x1388 and becomes 00 00 13 88 in
    // the big form and 88 13 00 00 in the little one, whatever the machine running the test.
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.pushBack(static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
        }
    };
    auto real = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    };
    // A link takes two words, the id and a zero. With two children the block is 2 + 10 + 1 + 4 + 2
    // = 19 words, or 76 bytes. In the resident form a single offset word stands in place of the
    // children.
    word(5000);
    word(0);
    for (float f : {0.0f, 0.0f, 0.6f, 0.8f, 1.0f, 2.0f, 3.0f, 2.0f, 2.0f, 2.0f}) {
        real(f);
    }
    word(static_cast<uint32_t>(childIds.size()));
    if (resident) {
        word(8); // offset into the resident data
    } else {
        for (uint32_t id : childIds) {
            word(id);
            word(0);
        }
    }
    word(6000);
    word(0);
    return bytes;
}

TEST_F(TransformTestWorld, StoredFormReadsInBothByteOrdersAndWritesBackIdentically) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "opposite byte order" : "native byte order");
        const DynamicArray<uint8_t> stored = transformTestStored(big, {7000, 7002}, false);
        Transform* t = makeTransform(nullptr);
        if (big) {
            transformTestRead<SwappedStreamReader>(*t, stored, 0);
        } else {
            transformTestRead<StreamReader>(*t, stored, 0);
        }
        // A link that has not been resolved holds its id with the lowest bit set, so 5000 is kept
        // as 5001. The stored ids are even, which leaves that bit free.
        EXPECT_EQ(t->getOwnerReference().getWord(), 5000u | 1u);
        EXPECT_FLOAT_EQ(t->localRotation.z, 0.6f);
        EXPECT_FLOAT_EQ(t->localRotation.w, 0.8f);
        EXPECT_TRUE(transformTestNear(t->localPosition, {1, 2, 3}, 0.0f));
        EXPECT_TRUE(transformTestNear(t->localScale, {2, 2, 2}, 0.0f));
        EXPECT_EQ(t->scaleKind, 1);
        ASSERT_EQ(t->children.size(), 2u);
        EXPECT_EQ(t->children[0].getWord(), 7000u | 1u);
        EXPECT_EQ(t->children[1].getWord(), 7002u | 1u);
        EXPECT_EQ(t->parent.getWord(), 6000u | 1u);
        // The writer used here produces the native order, so just that round can be compared byte
        // for byte with what was read.
        if (!big) {
            const DynamicArray<uint8_t> written = transformTestWrite(*t, 0);
            ASSERT_EQ(written.size(), stored.size());
            EXPECT_EQ(std::memcmp(written.data(), stored.data(), written.size()), 0);
        }
        // Unresolved links must not be followed by the fixture's clean-up.
        t->children.clear();
        t->parent.setObject(nullptr);
        t->setOwner(nullptr);
    }
}

TEST_F(TransformTestWorld, ResidentChildListsAreReadFromResidentMemory) {
    // The offset 8 in the stored form skips the first two words, so the children are entries 2 and
    // 3. The two leading values differ from any expected id and would show up if the offset were
    // ignored.
    uint32_t entries[4] = {0xdeadbeefu, 0x12345678u, 7000u | 1u, 7004u | 1u};
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "opposite byte order" : "native byte order");
        uint32_t stored[4];
        for (int i = 0; i < 4; ++i) {
            // For the opposite byte order the resident words are swapped as well, so the reader
            // has to turn them round just as it does the words of the stream.
            stored[i] = big ? byteSwap32(entries[i]) : entries[i];
        }
        ResourceSideData side(String("transform-test-resident"), true);
        side.data = reinterpret_cast<uint8_t*>(stored);
        side.size = sizeof(stored);
        // The two zero ids are never written in the resident form; the vector is there for its
        // length, which becomes the stored count of 2.
        const DynamicArray<uint8_t> bytes = transformTestStored(big, {0, 0}, true);
        Transform* t = makeTransform(nullptr);
        if (big) {
            transformTestRead<SwappedStreamReader>(*t, bytes, 0, &side);
        } else {
            transformTestRead<StreamReader>(*t, bytes, 0, &side);
        }
        // The memory is a local array that the side data does not own, so it is let go once the
        // read is done and before the object is destroyed.
        side.data = nullptr;
        ASSERT_EQ(t->children.size(), 2u);
        EXPECT_EQ(t->children[0].getInstanceId(), 7000);
        EXPECT_EQ(t->children[1].getInstanceId(), 7004);
        EXPECT_EQ(t->parent.getInstanceId(), 6000);
        t->children.clear();
        t->parent.setObject(nullptr);
        t->setOwner(nullptr);
    }

    // Without resident data: reported, the children stay, the read goes on after the two words.
    Transform* t = makeTransform(nullptr);
    Transform* kept = makeTransform(nullptr);
    t->children.pushBack(LazyObjectReference());
    // The existing child gives the failed read something it could lose: the list must keep this
    // one entry and not end up empty or with two null links.
    t->children[0].setObject(kept);
    ResourceSideData empty(String("transform-test-empty"), true);
    g_transformTestErrors = 0;
    transformTestRead<StreamReader>(*t, transformTestStored(false, {0, 0}, true), 0, &empty);
    EXPECT_EQ(g_transformTestErrors, 1);
    ASSERT_EQ(t->children.size(), 1u);
    EXPECT_EQ(t->getChild(0), kept);
    // The parent is stored after the children, so reading 6000 correctly proves that the count and
    // the offset were passed over and the stream stayed in step.
    EXPECT_EQ(t->parent.getInstanceId(), 6000);
    t->children.clear();
    t->parent.setObject(nullptr);
    t->setOwner(nullptr);
}

TEST_F(TransformTestWorld, SkippingEntityLinksCopiesOnlyTheValues) {
    Transform* source = makeNode("source", nullptr);
    makeNode("child", source);
    source->setLocalPositionRotationScale({1, 2, 3}, transformTestAxisAngle({0, 1, 0}, 0.5f), {1, 2, 1});
    const DynamicArray<uint8_t> bytes = transformTestWrite(*source, kTransferSkipEntityLinks);
    // Ten floats of four bytes: four for the rotation, three for the position, three for the
    // scale. Any link written by mistake would add to this.
    EXPECT_EQ(bytes.size(), 40u);
    Transform* target = makeNode("target", nullptr);
    Transform* keptChild = makeNode("kept", target);
    transformTestRead<StreamReader>(*target, bytes, kTransferSkipEntityLinks);
    EXPECT_TRUE(transformTestNear(target->localPosition, {1, 2, 3}, 0.0f));
    // The kind is not part of the 40 bytes, so the 2 for a scale of (1, 2, 1) must have been
    // worked out while reading.
    EXPECT_EQ(target->scaleKind, 2);
    ASSERT_EQ(target->getChildCount(), 1u);
    EXPECT_EQ(target->getChild(0), keptChild);
    EXPECT_NE(target->getEntity(), nullptr);
}

TEST_F(TransformTestWorld, TypeTreeAndRemapCarryTheLinkMetaFlags) {
    Transform* t = makeNode("node", nullptr);
    Transform* child = makeNode("child", t);
    Transform* parent = makeNode("parent", nullptr);
    ASSERT_TRUE(t->setParent(parent));
    TypeTree tree;
    generateTypeTree(*t, tree, 0);
    struct Case {
        const char* path;
        uint32_t metaFlags;
        const char* typeName;
    };
    const Case cases[] = {
        {"localRotation", 0x800, nullptr},      {"localPosition", 0x800, nullptr},
        {"localScale", 0x800, nullptr},         {"children", 0x10041, nullptr},
        {"parent", 0x10001, "Link<Transform>"},
    };
    for (const Case& c : cases) {
        const TypeTreeNode* node = findTypeTreeNodeByPath(tree, c.path);
        ASSERT_NE(node, nullptr) << c.path;
        // Masked before comparing, so the node may carry further flags; the test insists on the
        // ones listed and no more.
        EXPECT_EQ(node->metaFlags & c.metaFlags, c.metaFlags) << c.path;
        if (c.typeName != nullptr) {
            EXPECT_STREQ(node->typeName.c_str(), c.typeName) << c.path;
        }
    }
    const TypeTreeNode* children = findTypeTreeNodeByPath(tree, "children");
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->byteSize, -1);

    // The remap sees every child with the array's flags and the parent with its own.
    struct Recorder : ReferenceRemapFunctor {
        std::vector<std::pair<int32_t, uint32_t>> seen;
        int32_t keep = 0;
        int32_t remap(int32_t id, uint32_t flags) override {
            seen.emplace_back(id, flags);
            // Moves each id by 2 except the one to keep, so a remapped link can be told from an
            // untouched one. The owner is kept because it should still name its entity afterwards.
            return id == keep ? id : id + 2;
        }
    } recorder;
    recorder.keep = t->getEntity()->getInstanceId();
    const int32_t childId = child->getInstanceId();
    const int32_t parentId = parent->getInstanceId();
    ReferenceRemapper remapper(0, true);
    remapper.functor = &recorder;
    t->transferRemapReferences(remapper);
    ASSERT_EQ(recorder.seen.size(), 3u); // owner, child, parent
    // The order of the calls follows the stored order of owner, children and parent. The two sets
    // of flags differ, which shows that each link is reported with those of its own field.
    EXPECT_EQ(recorder.seen[1], std::make_pair(childId, 0x10041u));
    EXPECT_EQ(recorder.seen[2], std::make_pair(parentId, 0x10001u));
    // Having been asked is not enough: the answer of the functor must have been written back into
    // the links.
    EXPECT_EQ(t->children[0].getInstanceId(), childId + 2);
    EXPECT_EQ(t->parent.getInstanceId(), parentId + 2);
    // Put the links back for the clean-up.
    t->children[0].setObject(child);
    t->parent.setObject(parent);
}

} // namespace vireo
