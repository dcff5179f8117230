// The transform and time calls as scripts reach them: every call is made from C# through the engine's
// Transform and Time API, and the results are checked against values worked out by hand (90-degree turns,
// scales of 2, known angles) and against the engine's own state; a turn by a value that is not finite is
// refused with an error.

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"

#include "scripting/ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Sine and cosine of 45 degrees. A quaternion holds the half angle, so a quarter turn has this
// value both in its axis component and in w.
constexpr float kTransformBindingsTestHalfRoot = 0.70710678f;
// An absolute margin shared by positions, scales, matrix entries, quaternion components and Euler
// angles in degrees. It absorbs float rounding in chained turns and scales while staying far below
// the smallest difference the tables need to tell apart.
constexpr float kTransformBindingsTestTolerance = 1.0e-4f;

// Rotations written out by hand: 90 degrees about y and about x.
constexpr Quaternion kTransformBindingsTestY90 = {0.0f, kTransformBindingsTestHalfRoot, 0.0f,
                                                  kTransformBindingsTestHalfRoot};
constexpr Quaternion kTransformBindingsTestX90 = {kTransformBindingsTestHalfRoot, 0.0f, 0.0f,
                                                  kTransformBindingsTestHalfRoot};

// The test's own rotation about one axis by degrees (half-angle form), independent of the engine's math.
Quaternion transformBindingsTestAxisAngle(float ax, float ay, float az, float degrees) {
    // Dividing by 360 instead of 180 converts to radians and halves the angle in one step: 90
    // degrees gives 0.7854, whose sine and cosine are both 0.7071. The axis is not normalised
    // here, so callers must pass one of unit length or the result is no rotation.
    const double half = degrees * 3.14159265358979323846 / 360.0;
    const float s = static_cast<float>(std::sin(half));
    return {ax * s, ay * s, az * s, static_cast<float>(std::cos(half))};
}

// a * b, the Hamilton product (b applied first).
Quaternion transformBindingsTestProduct(const Quaternion& a, const Quaternion& b) {
    // Argument order matters, because the product is not commutative. For the quarter turns Y90 *
    // X90 it gives (0.5, 0.5, -0.5, 0.5), while X90 * Y90 would flip the sign of z. A parent's
    // rotation or a turn about a world axis therefore goes on the left.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Compares by component, so a failure shows which axis is off. The text in what names the table
// row, which gtest cannot know by itself inside a loop.
void transformBindingsTestExpectVector(const Vector3& actual, const Vector3& expected,
                                       const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTransformBindingsTestTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTransformBindingsTestTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTransformBindingsTestTolerance) << what;
}

// q and -q are the same rotation.
void transformBindingsTestExpectRotation(const Quaternion& actual, const Quaternion& expected,
                                         const std::string& what) {
    // A negative dot product means the two quaternions lie in opposite halves of the sphere, so
    // actual is negated before the comparison. (0, 0, 0, -1) against the identity has dot -1 and
    // becomes (0, 0, 0, 1), which matches. Without this, a correct rotation could fail just for
    // its sign.
    const float sign = dotQuaternion(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, kTransformBindingsTestTolerance) << what;
    EXPECT_NEAR(actual.y * sign, expected.y, kTransformBindingsTestTolerance) << what;
    EXPECT_NEAR(actual.z * sign, expected.z, kTransformBindingsTestTolerance) << what;
    EXPECT_NEAR(actual.w * sign, expected.w, kTransformBindingsTestTolerance) << what;
}

} // namespace

// The script component world (script manager with the engine assembly, time manager in its slot) with the
// real binding tables registered, and a small scene: P at (1, 2, 3) turned 90 degrees about y with scale
// (2, 1, 1), and its child C at local (1, 0, 0).
class TransformBindingsTest : public ScriptComponentTestWorld {
protected:
    // The base set-up comes first because the entities and the script calls need its world. P's
    // scale is uneven on purpose: a conversion that scales and turns in the wrong order gives a
    // different number. C ends up at world (1, 2, 1): its local x of 1 is doubled, turned onto -z
    // and added to P's position.
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        parentP = makeTransform("P");
        parentP->setLocalPositionRotationScale({1.0f, 2.0f, 3.0f}, kTransformBindingsTestY90,
                                               {2.0f, 1.0f, 1.0f});
        childC = makeTransform("C", parentP);
        childC->setLocalPosition({1.0f, 0.0f, 0.0f});
    }

    // Passing 0 to setParent keeps the child's local values, so a fresh child has unit local scale
    // under P instead of one that cancels P's scale. The matrix and space conversion tests depend
    // on that.
    Transform* makeTransform(const char* name, Transform* parent = nullptr) {
        Entity* entity = makeEntity();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(entity->getTransform());
        if (parent != nullptr) {
            // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value
            // and cannot be used in a function that returns a pointer.
            EXPECT_TRUE(transform->setParent(parent, 0));
        }
        return transform;
    }

    // The tests compare returned objects by pointer, so they rely on getting the same wrapper
    // again for the same transform. Find also passes null here and expects the result to equal a
    // null managed reference.
    static ManagedObject* wrap(Transform* transform) { return bindingWrapperResult(transform); }

    // The method is looked up by name and parameter count, so count must match the length of
    // arguments. Objects go into the array as the wrapper pointer itself, value types as the
    // address of a local, and the probe writes its results back through such an address.
    static ManagedObject* probe(const char* method, int32_t count, void** arguments) {
        return scriptingTestInvoke(scriptingTestMethod("TransformBindingProbes", method, count), arguments);
    }

    // The -99 start value shows whether the probe wrote anything. Zero would not do, since several
    // expected vectors contain zeros and a call with no effect could then pass in part.
    static Vector3 readVector(Transform* transform, int32_t which) {
        Vector3 value = {-99.0f, -99.0f, -99.0f};
        void* arguments[] = {wrap(transform), &which, &value};
        probe("ReadVector", 3, arguments);
        return value;
    }
    static void writeVector(Transform* transform, int32_t which, Vector3 value) {
        void* arguments[] = {wrap(transform), &which, &value};
        probe("WriteVector", 3, arguments);
    }
    // Filled with -99 for the same reason as in readVector; here which is 0 for the world rotation
    // and 1 for the local one.
    static Quaternion readRotation(Transform* transform, int32_t which) {
        Quaternion value = {-99.0f, -99.0f, -99.0f, -99.0f};
        void* arguments[] = {wrap(transform), &which, &value};
        probe("ReadRotation", 3, arguments);
        return value;
    }
    static void writeRotation(Transform* transform, int32_t which, Quaternion value) {
        void* arguments[] = {wrap(transform), &which, &value};
        probe("WriteRotation", 3, arguments);
    }
    static std::string text(ManagedObject* managedString) { return scriptingTestText(managedString); }

    Transform* parentP = nullptr;
    Transform* childC = nullptr;
};

// ---- placement ------------------------------------------------------------------------------------------

TEST_F(TransformBindingsTest, PlacementPropertiesReadAndWriteWorldAndLocalValues) {
    // These numbers select the property in both the ReadVector and the WriteVector probe, so they
    // must agree with the C# side. kLossyScale is used only for reading, and kNone marks rows that
    // check the starting placement without a write.
    constexpr int32_t kNone = -1;
    constexpr int32_t kPosition = 0, kLocalPosition = 1, kLocalEuler = 2, kLocalScale = 3, kLossyScale = 4;
    struct Case {
        const char* what;
        int32_t write;
        Vector3 written;
        int32_t read;
        Vector3 expected;
    };
    // Writing the world position (1, 2, -1) runs the chain backwards: minus P's position gives (0,
    // 0, -4), turning back about y gives (4, 0, 0), and halving x gives local (2, 0, 0). World
    // scale is the product along the axes, so (2, 1, 1) over (1, 3, 1) reads (2, 3, 1).
    const Case cases[] = {
        // (1, 0, 0) scaled by 2 along x, turned onto -z, moved by (1, 2, 3).
        {"world position", kNone, {}, kPosition, {1.0f, 2.0f, 1.0f}},
        {"world position written, local read",
         kPosition,
         {1.0f, 2.0f, -1.0f},
         kLocalPosition,
         {2.0f, 0.0f, 0.0f}},
        {"world position written and read", kPosition, {1.0f, 2.0f, -1.0f}, kPosition, {1.0f, 2.0f, -1.0f}},
        {"local position written, world read",
         kLocalPosition,
         {0.0f, 1.0f, 0.0f},
         kPosition,
         {1.0f, 3.0f, 3.0f}},
        {"local position", kNone, {}, kLocalPosition, {1.0f, 0.0f, 0.0f}},
        {"local scale", kLocalScale, {1.0f, 3.0f, 1.0f}, kLocalScale, {1.0f, 3.0f, 1.0f}},
        {"world scale of a unit child", kNone, {}, kLossyScale, {2.0f, 1.0f, 1.0f}},
        {"world scale of a scaled child", kLocalScale, {1.0f, 3.0f, 1.0f}, kLossyScale, {2.0f, 3.0f, 1.0f}},
        {"local Euler angles", kLocalEuler, {10.0f, 20.0f, 30.0f}, kLocalEuler, {10.0f, 20.0f, 30.0f}},
        {"negative Euler angles come back in 0 to 360",
         kLocalEuler,
         {-30.0f, 0.0f, 0.0f},
         kLocalEuler,
         {330.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Each row starts from the same local placement, because the rows write different
        // properties and a leftover scale or rotation from one would change the world values
        // expected by the next.
        childC->setLocalPositionRotationScale({1.0f, 0.0f, 0.0f}, kQuaternionIdentity, {1.0f, 1.0f, 1.0f});
        if (c.write != kNone) {
            writeVector(childC, c.write, c.written);
        }
        transformBindingsTestExpectVector(readVector(childC, c.read), c.expected, c.what);
    }
    // The setters reached the engine's state, with the scale kind following the new scale.
    writeVector(childC, kLocalScale, {1.0f, 3.0f, 1.0f});
    // Read from the native object and not through a probe, so a getter and a setter that share the
    // same mistake cannot hide it.
    EXPECT_EQ(childC->scaleKind, kTransformScaleNonUniform);
    writeVector(childC, kPosition, {1.0f, 2.0f, -1.0f});
    transformBindingsTestExpectVector(childC->localPosition, {2.0f, 0.0f, 0.0f}, "stored local position");
}

// Three different angles on three axes make the order visible: any other order of the turns gives
// another quaternion. The expected value is Y * X * Z, and since the right factor acts first, z is
// applied first and y last.
TEST_F(TransformBindingsTest, EulerAnglesApplyZThenXThenY) {
    // Property 2 is the local Euler angles, the same number as kLocalEuler in the placement test.
    writeVector(childC, 2, {30.0f, 45.0f, 60.0f});
    const Quaternion expected = transformBindingsTestProduct(
        transformBindingsTestProduct(transformBindingsTestAxisAngle(0, 1, 0, 45.0f),
                                     transformBindingsTestAxisAngle(1, 0, 0, 30.0f)),
        transformBindingsTestAxisAngle(0, 0, 1, 60.0f));
    transformBindingsTestExpectRotation(readRotation(childC, 1), expected, "local rotation");
    transformBindingsTestExpectRotation(childC->localRotation, expected, "stored rotation");
}

TEST_F(TransformBindingsTest, RotationPropertiesComposeWithTheParentAndNormalise) {
    struct Case {
        const char* what;
        int32_t write; // -1 none, 0 world, 1 local
        Quaternion written;
        int32_t read;
        Quaternion expected;
    };
    // World rotation is the parent's times the local one, so writing a world rotation stores the
    // parent's inverse times the value. In the last row (0, 3, 0, 3) normalises to the quarter
    // turn about y, which is P's own rotation, and the local rotation left over is the identity.
    const Case cases[] = {
        // qY90 * qX90 worked out by hand.
        {"world rotation over the parent's", 1, kTransformBindingsTestX90, 0, {0.5f, 0.5f, -0.5f, 0.5f}},
        {"world identity leaves the parent's inverse as the local rotation",
         0,
         kQuaternionIdentity,
         1,
         {0.0f, -kTransformBindingsTestHalfRoot, 0.0f, kTransformBindingsTestHalfRoot}},
        {"world rotation written and read", 0, kTransformBindingsTestX90, 0, kTransformBindingsTestX90},
        {"a local rotation is stored normalised", 1, {0.0f, 0.0f, 2.0f, 0.0f}, 1, {0.0f, 0.0f, 1.0f, 0.0f}},
        {"a zero local rotation becomes the identity", 1, {0.0f, 0.0f, 0.0f, 0.0f}, 1, kQuaternionIdentity},
        {"a world rotation is stored normalised", 0, {0.0f, 3.0f, 0.0f, 3.0f}, 1, kQuaternionIdentity},
    };
    // Each row writes something, so there is no skip for -1 as in the placement loop; a row that
    // only reads would need one.
    for (const Case& c : cases) {
        childC->setLocalRotation(kQuaternionIdentity);
        writeRotation(childC, c.write, c.written);
        transformBindingsTestExpectRotation(readRotation(childC, c.read), c.expected, c.what);
    }
}

TEST_F(TransformBindingsTest, MatricesMapBetweenLocalAndWorldSpace) {
    // Columns: the parent's rotation-scale (x onto -2z, y onto y, z onto x), then the world position.
    const float localToWorld[16] = {0, 0, -2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 1, 1};
    // The inverse of the matrix above, in the same column order. Fed with C's world position (1,
    // 2, 1), the columns give (-0.5, 2, 1), and adding the last column (0.5, -2, -1) gives the
    // local origin (0, 0, 0).
    const float worldToLocal[16] = {0, 0, 1, 0, 0, 1, 0, 0, -0.5f, 0, 0, 0, 0.5f, -2, -1, 1};
    for (int32_t which = 0; which < 2; ++which) {
        // Starts as zeros; both expected matrices hold ones, so a probe that writes nothing cannot
        // pass. Index 0 reads world to local and index 1 local to world.
        Matrix4x4 value = {};
        void* arguments[] = {wrap(childC), &which, &value};
        probe("ReadMatrix", 3, arguments);
        const float* expected = which == 0 ? worldToLocal : localToWorld;
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(value.m[i], expected[i], kTransformBindingsTestTolerance)
                << "matrix " << which << " [" << i << "]";
        }
    }
}

TEST_F(TransformBindingsTest, SpaceConversionsOfDirectionsVectorsAndPoints) {
    struct Case {
        const char* what;
        int32_t which;
        Vector3 input;
        Vector3 expected;
    };
    // The rows come in pairs, an even number converting to world space and the next odd one back,
    // with input and expected value swapped. The vector (1, 1, 1) shows all three axes at once: x
    // goes to -2 on z, y stays, z goes to x. The point row adds C's world position (1, 2, 1),
    // which the vector rows leave out.
    const Case cases[] = {
        {"direction: rotation only", 0, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {"inverse direction", 1, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}},
        {"vector: scale and rotation, no translation", 2, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, -2.0f}},
        {"inverse vector", 3, {1.0f, 1.0f, -2.0f}, {1.0f, 1.0f, 1.0f}},
        {"point: local to world", 4, {0.0f, 1.0f, 0.0f}, {1.0f, 3.0f, 1.0f}},
        {"inverse point: world to local", 5, {1.0f, 3.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // The table is const and the argument array holds plain void pointers, so the values are
        // copied into locals whose addresses can be passed. The same is done in the other table
        // loops.
        Vector3 input = c.input;
        Vector3 value = {-99.0f, -99.0f, -99.0f};
        int32_t which = c.which;
        void* arguments[] = {wrap(childC), &which, &input, &value};
        probe("Convert", 4, arguments);
        transformBindingsTestExpectVector(value, c.expected, c.what);
    }
}

TEST_F(TransformBindingsTest, AxisRotationsReadTheAxisInWorldOrParentSpace) {
    // With unit scale only P's quarter turn stands between the world axes and C's local ones, so
    // the expected quaternions are pure quarter turns about a single axis.
    parentP->setLocalScale({1.0f, 1.0f, 1.0f});
    const float h = kTransformBindingsTestHalfRoot;
    struct Case {
        const char* what;
        int32_t which; // 0 world axis, 1 parent axis
        Vector3 axis;
        float degrees;
        Quaternion expectedLocal;
    };
    // The first two rows use the same axis and angle and differ only in the space: read as a world
    // axis, x ends up on the child's local z, and read as a parent axis it stays on x. Axis (0, 0,
    // 5) must give the same turn as (0, 0, 1), since a length of 5 left in would spoil the
    // quaternion.
    const Case cases[] = {
        // World x is the child's local z under the parent's quarter turn about y.
        {"world axis", 0, {1.0f, 0.0f, 0.0f}, 90.0f, {0.0f, 0.0f, h, h}},
        {"parent axis", 1, {1.0f, 0.0f, 0.0f}, 90.0f, {h, 0.0f, 0.0f, h}},
        {"a long parent axis is normalised", 1, {0.0f, 0.0f, 5.0f}, 90.0f, {0.0f, 0.0f, h, h}},
        {"a zero world axis changes nothing", 0, {0.0f, 0.0f, 0.0f}, 90.0f, kQuaternionIdentity},
        {"a zero parent axis changes nothing", 1, {0.0f, 0.0f, 0.0f}, 90.0f, kQuaternionIdentity},
    };
    for (const Case& c : cases) {
        // The turns are relative to the current rotation, so without this reset each row would
        // build on the one before.
        childC->setLocalRotation(kQuaternionIdentity);
        Vector3 axis = c.axis;
        float degrees = c.degrees;
        int32_t which = c.which;
        void* arguments[] = {wrap(childC), &which, &axis, &degrees};
        probe("RotateAbout", 4, arguments);
        transformBindingsTestExpectRotation(childC->localRotation, c.expectedLocal, c.what);
    }
    // A world-axis turn keeps composing on the local side: two quarter turns about world x make a half turn.
    childC->setLocalRotation(kQuaternionIdentity);
    for (int i = 0; i < 2; ++i) {
        Vector3 axis = {1.0f, 0.0f, 0.0f};
        float degrees = 90.0f;
        int32_t which = 0;
        void* arguments[] = {wrap(childC), &which, &axis, &degrees};
        probe("RotateAbout", 4, arguments);
    }
    // The world turn is the left factor because it acts after the rotation C already has from P.
    // The product of the half turn about x and the quarter turn about y is (0.7071, 0, 0.7071, 0).
    transformBindingsTestExpectRotation(
        childC->getWorldRotation(),
        transformBindingsTestProduct(transformBindingsTestAxisAngle(1, 0, 0, 180.0f),
                                     kTransformBindingsTestY90),
        "two world turns");
}

TEST_F(TransformBindingsTest, ATurnByAnAngleOrAboutAnAxisThatIsNotFiniteIsRefusedWithAnError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int32_t which;
        Vector3 axis;
        float degrees;
    };
    // NaN and infinity are tried in the angle and NaN in one component of the axis, across both
    // the world and the parent form, so each form is seen refusing at least one value.
    const Case cases[] = {
        {"a NaN angle about a world axis", 0, {0.0f, 1.0f, 0.0f}, nan},
        {"an infinite angle about a parent axis",
         1,
         {0.0f, 1.0f, 0.0f},
         std::numeric_limits<float>::infinity()},
        {"a NaN world axis", 0, {nan, 1.0f, 0.0f}, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A start other than the identity, so a refusal that quietly reset the rotation would be
        // noticed as well as one that let NaN through.
        const Quaternion start = transformBindingsTestAxisAngle(0, 0, 1, 40.0f);
        childC->setLocalRotation(start);
        Vector3 axis = c.axis;
        float degrees = c.degrees;
        int32_t which = c.which;
        void* arguments[] = {wrap(childC), &which, &axis, &degrees};
        // Created inside the loop and just before the call, so the count of exactly one belongs to
        // this case alone.
        ReportCapture reports;
        probe("RotateAbout", 4, arguments);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains("is not finite; the transform is not turned"));
        transformBindingsTestExpectRotation(childC->localRotation, start, c.what);
    }
}

TEST_F(TransformBindingsTest, LookAtTurnsForwardTowardTheTarget) {
    // Half of 45 degrees, because the target (1, 0, 1) lies halfway between forward (+z) and +x.
    // The expected rotation about y is therefore (0, 0.3827, 0, 0.9239).
    const float s = std::sin(22.5f * 3.14159265f / 180.0f);
    const float c = std::cos(22.5f * 3.14159265f / 180.0f);
    // A 40-degree roll about forward. LookAt has to replace the whole rotation, so the roll must
    // be gone in the rows with a usable up vector, and it must survive untouched in the row where
    // the target gives no direction.
    const Quaternion start = transformBindingsTestAxisAngle(0, 0, 1, 40.0f);
    struct Case {
        const char* what;
        bool underParent;
        Vector3 target;
        Vector3 up;
        Quaternion expectedWorld;
    };
    // Turning +z onto +y is a quarter turn about -x, hence the negative x component in the row
    // along up; the row looking down has the positive one.
    const Case cases[] = {
        {"a quarter of the way round y", false, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, s, 0.0f, c}},
        {"under a turned parent the world rotation is the same",
         true,
         {1.0f, 0.0f, 1.0f},
         {0.0f, 1.0f, 0.0f},
         {0.0f, s, 0.0f, c}},
        // Straight along up: no frame from forward and up, so forward is turned onto the target alone.
        {"target along up",
         false,
         {0.0f, 5.0f, 0.0f},
         {0.0f, 1.0f, 0.0f},
         {-kTransformBindingsTestHalfRoot, 0.0f, 0.0f, kTransformBindingsTestHalfRoot}},
        {"a zero up vector",
         false,
         {0.0f, -3.0f, 0.0f},
         {0.0f, 0.0f, 0.0f},
         {kTransformBindingsTestHalfRoot, 0.0f, 0.0f, kTransformBindingsTestHalfRoot}},
        {"target at the transform's own position", false, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, start},
    };
    // Turned but neither moved nor scaled, so a looker below it still sits at the world origin and
    // each target can be read as a direction.
    Transform* turnedParent = makeTransform("Turned");
    turnedParent->setLocalRotation(kTransformBindingsTestY90);
    for (const Case& k : cases) {
        Transform* looker = makeTransform("Looker", k.underParent ? turnedParent : nullptr);
        // Set after the parenting and in world space, so both kinds of looker begin with the same
        // world rotation whatever the parent's turn.
        looker->setWorldRotation(start);
        Vector3 target = k.target;
        Vector3 up = k.up;
        void* arguments[] = {wrap(looker), &target, &up};
        probe("LookAt", 3, arguments);
        transformBindingsTestExpectRotation(looker->getWorldRotation(), k.expectedWorld, k.what);
    }
}

// ---- hierarchy ------------------------------------------------------------------------------------------

TEST_F(TransformBindingsTest, ReparentingKeepsTheWorldPlacementOrTheLocalValues) {
    // An even scale of 2 can be cancelled exactly by a local scale of 0.5 on each axis, which
    // keeps the expected values simple when the world placement is kept.
    parentP->setLocalScale({2.0f, 2.0f, 2.0f});
    struct Case {
        const char* what;
        int32_t mode; // 0 property, 1 SetParent(p), 2 SetParent(p, true), 3 SetParent(p, false)
        Vector3 expectedLocal;
        Vector3 expectedWorld;
        Vector3 expectedScale;
    };
    // World (0, 0, 0) in P's space: minus (1, 2, 3), turned back about y, halved.
    const Case cases[] = {
        {"property", 0, {1.5f, -1.0f, -0.5f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {"SetParent", 1, {1.5f, -1.0f, -0.5f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {"SetParent keeping the world", 2, {1.5f, -1.0f, -0.5f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {"SetParent keeping the local values", 3, {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Transform* mover = makeTransform("Mover");
        int32_t mode = c.mode;
        void* attach[] = {wrap(mover), wrap(parentP), &mode};
        probe("Reparent", 3, attach);
        EXPECT_EQ(mover->getParent(), parentP) << c.what;
        // A new child goes to the end of the list: C holds slot 0, so the mover is expected in
        // slot 1 of 2.
        EXPECT_EQ(parentP->findChildSlot(mover), parentP->getChildCount() - 1) << c.what;
        transformBindingsTestExpectVector(mover->localPosition, c.expectedLocal, c.what);
        transformBindingsTestExpectVector(mover->getWorldPosition(), c.expectedWorld, c.what);
        transformBindingsTestExpectVector(mover->localScale, c.expectedScale, c.what);
        void* parentArguments[] = {wrap(mover)};
        EXPECT_EQ(probe("Parent", 1, parentArguments), wrap(parentP)) << c.what;
        EXPECT_EQ(probe("Root", 1, parentArguments), wrap(parentP)) << c.what;

        // Null detaches, by the same mode.
        const Vector3 worldBefore = mover->getWorldPosition();
        // Both placements are taken while the mover is still attached, since either one may be the
        // value that has to survive the detach.
        const Vector3 localBefore = mover->localPosition;
        void* detach[] = {wrap(mover), nullptr, &mode};
        probe("Reparent", 3, detach);
        EXPECT_EQ(mover->getParent(), nullptr) << c.what;
        // findChildSlot answers with the child count when the transform is not in the list, so
        // this checks that the parent's side of the link is gone too, not just the mover's parent
        // pointer.
        EXPECT_EQ(parentP->findChildSlot(mover), parentP->getChildCount()) << c.what;
        transformBindingsTestExpectVector(mode == 3 ? mover->localPosition : mover->getWorldPosition(),
                                          mode == 3 ? localBefore : worldBefore, c.what);
    }
}

TEST_F(TransformBindingsTest, ParentAndRootOfARootAndRefusedReparenting) {
    void* rootArguments[] = {wrap(parentP)};
    EXPECT_EQ(probe("Parent", 1, rootArguments), nullptr);
    EXPECT_EQ(probe("Root", 1, rootArguments), wrap(parentP));

    // A parent inside its own subtree: refused, nothing changes.
    int32_t mode = 1;
    // C is P's child, so accepting this would close a loop between the two, and any walk up to the
    // root would never end. Both links are checked to show that the refusal happens before
    // anything is taken apart.
    void* arguments[] = {wrap(parentP), wrap(childC), &mode};
    probe("Reparent", 3, arguments);
    EXPECT_EQ(parentP->getParent(), nullptr);
    EXPECT_EQ(childC->getParent(), parentP);
    void* self[] = {wrap(childC), wrap(childC), &mode};
    probe("Reparent", 3, self);
    EXPECT_EQ(childC->getParent(), parentP);
}

TEST_F(TransformBindingsTest, SiblingOrderOperationsAndTheirEdges) {
    Transform* a = makeTransform("A", parentP);
    Transform* b = makeTransform("B", parentP);
    Transform* c = makeTransform("Cc", parentP);
    childC->setParent(nullptr, 0); // P's children are now A, B, Cc.
    Transform* const kids[] = {a, b, c};
    struct Case {
        const char* what;
        int32_t mover;
        int32_t operation; // 0 first, 1 last, 2 index
        int32_t index;
        const char* expectedOrder;
    };
    // The index is the place the child has after the move. From A, B, C, moving A to 1 gives B, A,
    // C, and moving C to 1 gives A, C, B, so both directions of travel are covered. Values below 0
    // and past the end are held to the first and last place.
    const Case cases[] = {
        {"first to last", 0, 1, 0, "BCA"},
        {"last to first", 2, 0, 0, "CAB"},
        {"first stays first", 0, 0, 0, "ABC"},
        {"last stays last", 2, 1, 0, "ABC"},
        {"index 0 moves first", 1, 2, 0, "BAC"},
        {"a negative index moves first", 2, 2, -5, "CAB"},
        {"an inner index", 0, 2, 1, "BAC"},
        {"an inner index from the back", 2, 2, 1, "ACB"},
        {"the last index moves last", 0, 2, 2, "BCA"},
        {"past the end moves last", 0, 2, 99, "BCA"},
        {"to its own place", 1, 2, 1, "ABC"},
    };
    const char names[] = {'A', 'B', 'C'};
    for (const Case& k : cases) {
        // Both sides of the link are wiped by hand, the child list and each child's parent
        // pointer. The three setParent calls then start from roots and append in the order A, B,
        // C, whatever the previous row left behind.
        parentP->children.clear();
        for (Transform* kid : kids) {
            kid->parent.setObject(nullptr);
            kid->setParent(parentP, 0);
        }
        int32_t operation = k.operation;
        int32_t index = k.index;
        void* arguments[] = {wrap(kids[k.mover]), &operation, &index};
        probe("Reorder", 3, arguments);
        std::string order;
        for (int32_t i = 0; i < 3; ++i) {
            void* childArguments[] = {wrap(parentP), &i};
            ManagedObject* child = probe("GetChild", 2, childArguments);
            // The child returned by GetChild is recognised by its wrapper and adds its letter. One
            // that matches none of the three adds nothing, so the string comes out short and the
            // comparison below fails.
            for (int32_t j = 0; j < 3; ++j) {
                if (wrap(kids[j]) == child) {
                    order += names[j];
                    void* indexArguments[] = {child};
                    EXPECT_EQ(scriptingTestUnboxInt(probe("SiblingIndex", 1, indexArguments)), i) << k.what;
                }
            }
        }
        EXPECT_EQ(order, k.expectedOrder) << k.what;
    }
    // A root has no siblings: nothing moves, its index is 0.
    int32_t operation = 2;
    int32_t index = 3;
    void* rootArguments[] = {wrap(parentP), &operation, &index};
    probe("Reorder", 3, rootArguments);
    void* indexArguments[] = {wrap(parentP)};
    EXPECT_EQ(scriptingTestUnboxInt(probe("SiblingIndex", 1, indexArguments)), 0);
}

TEST_F(TransformBindingsTest, ChildCountGetChildAndItsRange) {
    Transform* second = makeTransform("Second", parentP);
    void* countArguments[] = {wrap(parentP)};
    EXPECT_EQ(scriptingTestUnboxInt(probe("ChildCount", 1, countArguments)), 2);
    int32_t first = 0;
    int32_t next = 1;
    void* firstArguments[] = {wrap(parentP), &first};
    void* nextArguments[] = {wrap(parentP), &next};
    EXPECT_EQ(probe("GetChild", 2, firstArguments), wrap(childC));
    EXPECT_EQ(probe("GetChild", 2, nextArguments), wrap(second));

    struct Case {
        const char* what;
        Transform* transform;
        int32_t index;
        const char* expected;
    };
    // P has two children, C and Second, so 0 and 1 are the valid indices. The table sits right on
    // the edges: 1 passes, 2 and -1 raise, and a transform without children has no valid index at
    // all.
    const Case cases[] = {
        {"last index", parentP, 1, "ok"},
        {"minus one", parentP, -1, "EngineException"},
        {"the child count", parentP, 2, "EngineException"},
        {"index 0 without children", second, 0, "EngineException"},
    };
    for (const Case& c : cases) {
        int32_t index = c.index;
        void* arguments[] = {wrap(c.transform), &index};
        EXPECT_EQ(text(probe("GetChildOutcome", 2, arguments)), c.expected) << c.what;
    }
}

TEST_F(TransformBindingsTest, FindFollowsPathsBelowTheTransform) {
    Transform* b = makeTransform("B", parentP);
    Transform* d = makeTransform("D", b);
    struct Case {
        const char* what;
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // The tree is P with children C and B, and D below B. From D, two steps up reach P and then C
    // is looked up there. A leading slash ignores the starting transform and begins at the root
    // named P. A path that breaks off anywhere gives null, not the last transform reached.
    const Case cases[] = {
        {"a child", parentP, "B", b},
        {"a grandchild", parentP, "B/D", d},
        {"the parent", d, "..", b},
        {"up and down again", d, "../../C", childC},
        {"from the scene's roots", d, "/P/B", b},
        {"no such name", parentP, "X", nullptr},
        {"no such grandchild", parentP, "B/X", nullptr},
    };
    for (const Case& c : cases) {
        void* arguments[] = {wrap(c.from), newManagedString(c.path)};
        EXPECT_EQ(probe("Find", 2, arguments), wrap(c.expected)) << c.what;
    }
}

TEST_F(TransformBindingsTest, IsChildOfAndItsNullArguments) {
    Transform* b = makeTransform("B", parentP);
    Transform* d = makeTransform("D", b);
    Transform* dead = makeTransform("Dead");
    // The wrapper has to be fetched while the transform is alive; after the destruction only the
    // managed object may be used, and the native pointer must not be touched again.
    ManagedObject* deadWrapper = wrap(dead);
    destroyObjectImmediately(dead->getEntity(), true);
    ManagedObject* unbound = probe("Unbound", 0, nullptr);
    struct Case {
        const char* what;
        Transform* transform;
        ManagedObject* other;
        const char* expected;
    };
    // A transform counts as its own child, so the relation is "same or below". Null, a wrapper
    // whose object was destroyed and a wrapper that never had one all end in the same exception,
    // not in a plain false.
    const Case cases[] = {
        {"the parent", d, wrap(b), "1"},
        {"the root", d, wrap(parentP), "1"},
        {"itself", d, wrap(d), "1"},
        {"a descendant", b, wrap(d), "0"},
        {"a sibling", childC, wrap(b), "0"},
        {"null", d, nullptr, "NullReferenceException"},
        {"a destroyed transform", d, deadWrapper, "NullReferenceException"},
        {"a wrapper of nothing", d, unbound, "NullReferenceException"},
    };
    for (const Case& c : cases) {
        void* arguments[] = {wrap(c.transform), c.other};
        EXPECT_EQ(text(probe("IsChildOf", 2, arguments)), c.expected) << c.what;
    }
}

TEST_F(TransformBindingsTest, DetachChildrenUnparentsEveryChildKeepingItsWorldPlacement) {
    Transform* second = makeTransform("Second", parentP);
    // Local z points along world x under P, so this child stands at world (2, 2, 3), apart from C
    // at (1, 2, 1), and a mix-up of the two would show.
    second->setLocalPosition({0.0f, 0.0f, 1.0f});
    // Taken before the call, because the expected values depend on P as parent and cannot be
    // worked out from the children afterwards.
    const Vector3 firstWorld = childC->getWorldPosition();
    const Vector3 secondWorld = second->getWorldPosition();
    void* arguments[] = {wrap(parentP)};
    probe("DetachChildren", 1, arguments);
    EXPECT_EQ(parentP->getChildCount(), 0u);
    EXPECT_EQ(childC->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    transformBindingsTestExpectVector(childC->getWorldPosition(), firstWorld, "first child");
    transformBindingsTestExpectVector(second->getWorldPosition(), secondWorld, "second child");
    // Without children it does nothing.
    probe("DetachChildren", 1, arguments);
    EXPECT_EQ(parentP->getChildCount(), 0u);
}

TEST_F(TransformBindingsTest, HasChangedIsSetByChangesAndClearedByScripts) {
    auto hasChanged = [this] {
        void* arguments[] = {wrap(childC)};
        ManagedObject* boxed = probe("HasChanged", 1, arguments);
        // A managed bool is one byte, so the unboxed value is read as uint8_t, and the setter
        // below passes one byte in the same way.
        return *static_cast<const uint8_t*>(getManagedRuntimeApi().unboxValue(boxed));
    };
    auto setHasChanged = [this](bool value) {
        uint8_t flag = value ? 1 : 0;
        void* arguments[] = {wrap(childC), &flag};
        probe("SetHasChanged", 2, arguments);
    };
    // SetUp has already moved the child, so the flag is cleared first; otherwise the later check
    // for 1 would prove nothing.
    setHasChanged(false);
    EXPECT_EQ(childC->changedSinceReset, 0);
    EXPECT_EQ(hasChanged(), 0);
    writeVector(childC, 1, {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(hasChanged(), 1);
    setHasChanged(false);
    parentP->setLocalPosition({0.0f, 0.0f, 0.0f}); // a change of the parent reaches the child too
    EXPECT_EQ(hasChanged(), 1);
    setHasChanged(true);
    EXPECT_EQ(childC->changedSinceReset, 1);
}

TEST_F(TransformBindingsTest, DeadAndUnboundReceiversRaiseNullReference) {
    Transform* doomed = makeTransform("Doomed");
    // Fetched before the destruction, for the same reason as in the IsChildOf test.
    ManagedObject* deadWrapper = wrap(doomed);
    destroyObjectImmediately(doomed->getEntity(), true);
    ManagedObject* unbound = probe("Unbound", 0, nullptr);
    for (ManagedObject* receiver : {deadWrapper, unbound}) {
        // Each row number stands for one binding call in the CallRow probe, so the range must grow
        // together with the rows there.
        for (int32_t row = 1; row <= 39; ++row) {
            if (row == 35) {
                continue; // IsChildOf checks its argument first; below.
            }
            void* arguments[] = {receiver, &row};
            EXPECT_EQ(text(probe("CallRow", 2, arguments)), "NullReferenceException") << "row " << row;
        }
        // The argument is a live transform, so the exception can only come from the receiver. A
        // null argument would raise the same exception and prove nothing about it.
        void* arguments[] = {receiver, wrap(parentP)};
        EXPECT_EQ(text(probe("IsChildOf", 2, arguments)), "NullReferenceException");
    }
    // The same calls on a live transform return normally.
    for (int32_t row : {1, 19, 28, 33, 37}) {
        void* arguments[] = {wrap(childC), &row};
        EXPECT_EQ(text(probe("CallRow", 2, arguments)), "ok") << "row " << row;
    }
}

// ---- time -----------------------------------------------------------------------------------------------

namespace {

// The order has to match the order in which the ReadTime probe fills its array, since the values
// are found by position alone. The count stays last because it gives the expected length.
enum TransformBindingsTestTimeValue {
    kTransformTimeValueTime,
    kTransformTimeValueSinceLevelLoad,
    kTransformTimeValueDelta,
    kTransformTimeValueFixedTime,
    kTransformTimeValueUnscaledTime,
    kTransformTimeValueUnscaledDelta,
    kTransformTimeValueFixedDelta,
    kTransformTimeValueMaximumDelta,
    kTransformTimeValueSmoothDelta,
    kTransformTimeValueScale,
    kTransformTimeValueFrameCount,
    kTransformTimeValueRenderedFrameCount,
    kTransformTimeValueRealtimeSinceStartup,
    kTransformTimeValueCaptureFramerate,
    kTransformTimeValueCount,
};

} // namespace

// A real clock that stands still at a chosen reading.
class TransformBindingsTestClock : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    // Does not move the reading, so no time passes in a test unless the test itself changes it.
    void sleep(double) override {}
    double now = 1000.0;
};

class TransformBindingsTimeTest : public TransformBindingsTest {
protected:
    void SetUp() override {
        TransformBindingsTest::SetUp();
        setTimeSource(&clock);
    }
    void TearDown() override {
        // The clock is a member of this fixture and was installed by address, so it is taken out
        // before the fixture goes away and before the base class tears down the world.
        setTimeSource(nullptr);
        TransformBindingsTest::TearDown();
    }

    // The values arrive as one float array, frame counts and capture rate included. A wrong length
    // is reported, and the resize then pads with zeros so that tests indexing by the enum never
    // read past the end.
    static std::vector<float> readTime() {
        auto* array = reinterpret_cast<ManagedArray*>(probe("ReadTime", 0, nullptr));
        std::vector<float> values;
        for (uint32_t i = 0; i < managedArrayLength(array); ++i) {
            float value = 0;
            std::memcpy(&value, managedArrayElementAddress(array, i, sizeof(float)), sizeof(float));
            values.push_back(value);
        }
        EXPECT_EQ(values.size(), static_cast<size_t>(kTransformTimeValueCount));
        values.resize(kTransformTimeValueCount);
        return values;
    }
    // The selector is 0 for the fixed delta, 1 for the maximum delta, 2 for the time scale and 3
    // for the capture rate. The value is passed as a float even for the capture rate, which the
    // engine holds as an integer.
    static void writeTime(int32_t which, float value) {
        void* arguments[] = {&which, &value};
        probe("WriteTime", 2, arguments);
    }

    TransformBindingsTestClock clock;
};

TEST_F(TransformBindingsTimeTest, ClockReadsFollowTheFixedStepOrTheFrame) {
    // The two clocks get different times and deltas, so a read that follows the wrong one is
    // visible at once: 1.0 and 0.1 for the frame against 0.92 and 0.02 inside a step.
    time->frameClock = {1.0, 0.9, 0.1f, 0.08f, 1.0f, 10.0f};
    time->fixedClock = {0.9, 0.88, 0.02f, 0.02f, 0.0f, 50.0f};
    time->activeClock = time->frameClock;
    time->forceFixedStep = false;
    time->levelLoadOffset = -0.25;
    time->frameRealtime = 3.5;
    time->realDeltaTime = 0.125;
    time->frameCount = 7;
    time->drawnFrameCount = 6;
    time->realtimeReference = 990.0;

    // One step moves the fixed clock from 0.9 to 0.92 and makes it the active one. Time since the
    // level load is then 0.92 - 0.25 = 0.67, although the frame itself is already at 1.0.
    ASSERT_TRUE(time->stepFixed());
    const std::vector<float> fixed = readTime();
    EXPECT_NEAR(fixed[kTransformTimeValueTime], 0.92f, 1e-6f);
    EXPECT_NEAR(fixed[kTransformTimeValueSinceLevelLoad], 0.67f, 1e-6f);
    EXPECT_FLOAT_EQ(fixed[kTransformTimeValueDelta], 0.02f);
    EXPECT_NEAR(fixed[kTransformTimeValueFixedTime], 0.92f, 1e-6f);
    EXPECT_FLOAT_EQ(fixed[kTransformTimeValueSmoothDelta], 0.02f);

    // Runs the remaining steps. Only the call that returns false hands the reads back to the frame
    // clock, so stopping earlier would leave the fixed values in place.
    while (time->stepFixed()) {
    }
    const std::vector<float> frame = readTime();
    EXPECT_FLOAT_EQ(frame[kTransformTimeValueTime], 1.0f);
    EXPECT_FLOAT_EQ(frame[kTransformTimeValueSinceLevelLoad], 0.75f);
    EXPECT_FLOAT_EQ(frame[kTransformTimeValueDelta], 0.1f);
    EXPECT_FLOAT_EQ(frame[kTransformTimeValueSmoothDelta], 0.08f);
    EXPECT_FLOAT_EQ(frame[kTransformTimeValueFixedTime], static_cast<float>(time->fixedClock.time));
    // The fixed clock passes 0.94 and 0.96 and reaches at least 0.98. Whether a step to 1.0 still
    // fits depends on rounding, so only a lower limit is checked.
    EXPECT_GT(frame[kTransformTimeValueFixedTime], 0.97f);

    // Values that do not depend on the step.
    for (const std::vector<float>* values : {&fixed, &frame}) {
        EXPECT_FLOAT_EQ((*values)[kTransformTimeValueUnscaledTime], 3.5f);
        EXPECT_FLOAT_EQ((*values)[kTransformTimeValueUnscaledDelta], 0.125f);
        EXPECT_FLOAT_EQ((*values)[kTransformTimeValueFixedDelta], 0.02f);
        EXPECT_FLOAT_EQ((*values)[kTransformTimeValueMaximumDelta], kDefaultMaximumDeltaTime);
        EXPECT_FLOAT_EQ((*values)[kTransformTimeValueScale], 1.0f);
        EXPECT_EQ((*values)[kTransformTimeValueFrameCount], 7.0f);
        EXPECT_EQ((*values)[kTransformTimeValueRenderedFrameCount], 6.0f);
        // The standing clock reads 1000 and the reference is 990, which leaves exactly 10 seconds.
        EXPECT_FLOAT_EQ((*values)[kTransformTimeValueRealtimeSinceStartup], 10.0f);
        EXPECT_EQ((*values)[kTransformTimeValueCaptureFramerate], 0.0f);
    }
}

TEST_F(TransformBindingsTimeTest, FixedDeltaIsClampedAndTheMaximumNeverFallsBelowIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float fixedDelta;
        float maximumDelta; // NaN: not written
        float expectedFixed;
        float expectedMaximum;
    };
    // The fixed delta is held between 0.0001 and 10, with NaN taken to the lower bound. When it
    // rises above the maximum it pulls the maximum up with it, as 5 does, and a maximum written
    // below it is lifted: 0.01 under a fixed delta of 0.05 is stored as 0.05.
    const Case cases[] = {
        {"below the lower bound", 0.00001f, nan, 0.0001f, kDefaultMaximumDeltaTime},
        {"zero", 0.0f, nan, 0.0001f, kDefaultMaximumDeltaTime},
        {"not a number", nan, nan, 0.0001f, kDefaultMaximumDeltaTime},
        {"in range", 0.05f, nan, 0.05f, kDefaultMaximumDeltaTime},
        {"above the maximum delta raises it", 5.0f, nan, 5.0f, 5.0f},
        {"above the upper bound", 20.0f, nan, 10.0f, 10.0f},
        {"a maximum below the fixed delta", 0.05f, 0.01f, 0.05f, 0.05f},
        {"a maximum above it", 0.05f, 0.5f, 0.05f, 0.5f},
    };
    for (const Case& c : cases) {
        // Rows such as 5.0 raise the maximum, and nothing brings it down again by itself, so it is
        // put back before each row.
        time->maximumDeltaTime = kDefaultMaximumDeltaTime;
        writeTime(0, c.fixedDelta);
        if (!std::isnan(c.maximumDelta)) {
            writeTime(1, c.maximumDelta);
        }
        const std::vector<float> values = readTime();
        EXPECT_FLOAT_EQ(values[kTransformTimeValueFixedDelta], c.expectedFixed) << c.what;
        EXPECT_FLOAT_EQ(values[kTransformTimeValueMaximumDelta], c.expectedMaximum) << c.what;
        EXPECT_GE(values[kTransformTimeValueMaximumDelta], values[kTransformTimeValueFixedDelta]) << c.what;
        // The fixed clock's smoothed delta must follow the new step, because scripts read it as
        // the smooth delta during a fixed step.
        EXPECT_FLOAT_EQ(time->fixedClock.smoothedDeltaTime, c.expectedFixed) << c.what;
    }
}

TEST_F(TransformBindingsTimeTest, TimeScaleOutsideZeroToTheMaximumIsRefused) {
    struct Case {
        float scale;
        bool accepted;
    };
    // Both ends, 0 and 100, are accepted. A refused value is not clamped: the old scale stays, and
    // exactly one error is reported.
    const Case cases[] = {
        {0.0f, true},   {2.5f, true},    {100.0f, true},
        {-0.1f, false}, {100.5f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        // Written straight to the manager, so this reset neither goes through the check being
        // tested nor depends on the row before.
        time->timeScale = 1.0f;
        ScriptingTestReportCapture capture;
        writeTime(2, c.scale);
        const float expected = c.accepted ? c.scale : 1.0f;
        EXPECT_FLOAT_EQ(readTime()[kTransformTimeValueScale], expected) << c.scale;
        int errors = 0;
        for (const ScriptingTestReport& report : capture.reports()) {
            // Only reports marked as errors count, so other output during the call does not
            // disturb the result.
            errors += (report.flags & kDiagnosticError) != 0 ? 1 : 0;
        }
        EXPECT_EQ(errors, c.accepted ? 0 : 1) << c.scale;
    }
}

TEST_F(TransformBindingsTimeTest, CaptureFramerateIsStoredUncheckedAndOnlyAPositiveOneFixesTheAdvance) {
    // The order matters: 25 comes last and is still in force for the frame advanced below. The
    // negative rate is read back unchanged, which shows that it is not clamped to 0.
    for (const float rate : {0.0f, -3.0f, 25.0f}) {
        writeTime(3, rate);
        EXPECT_EQ(readTime()[kTransformTimeValueCaptureFramerate], rate);
        EXPECT_EQ(time->fixedCaptureRate, static_cast<int32_t>(rate));
    }
    // 25 frames a second at half speed: every frame advances a fiftieth of a second.
    writeTime(2, 0.5f);
    // The real clock stands still, so the advance can only come from the capture rate: 1 / 25 *
    // 0.5 = 0.02, which takes the time from 2.0 to 2.02.
    time->frameClock.time = 2.0;
    time->advanceFrame();
    const std::vector<float> values = readTime();
    EXPECT_NEAR(values[kTransformTimeValueTime], 2.02f, 1e-5f);
    EXPECT_NEAR(values[kTransformTimeValueDelta], 0.02f, 1e-5f);
}

} // namespace vireo
