// The descriptors of the shape and of the four primitive kinds: one row per boundary of each rule (a
// refused row reports code 1 and creates nothing, not even an allocation); every accepted row, created
// over a core filled as the actor core fills it, writes back the values it was made with.
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace vireo::physicssdk {
namespace {

// A NaN fails every ordered comparison, so a check written as "value < 0 is refused" would let it
// through; the NaN rows catch that, and the infinity rows catch a check that has no upper end.
constexpr float kDescriptorNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kDescriptorInfinity = std::numeric_limits<float>::infinity();

// A row carries a factory instead of a finished descriptor because googletest copies its
// parameters and a unique_ptr cannot be copied. It also gives the test its own descriptor to
// change without touching the row.
struct DescriptorRow {
    const char* name;
    std::function<std::unique_ptr<ShapeDescriptor>()> make;
    bool valid;
};

// Builds a factory that default-constructs a Descriptor and applies one change to it. The template
// argument has to be written out at each use, since it cannot be deduced from a lambda. The result
// is deleted through ShapeDescriptor, which therefore needs a virtual destructor.
template <class Descriptor>
std::function<std::unique_ptr<ShapeDescriptor>()> descriptorWith(std::function<void(Descriptor&)> change) {
    // The change is captured by copy: the factory is called long after this function's parameter
    // is gone.
    return [change] {
        auto descriptor = std::make_unique<Descriptor>();
        change(*descriptor);
        return std::unique_ptr<ShapeDescriptor>(std::move(descriptor));
    };
}

// Each refused row spoils a single value of an otherwise default descriptor, so a refusal points
// at one rule. Limits come in pairs, such as group 31 accepted and 32 refused, or material 0xFFFE
// accepted and 0xFFFF refused. Zero depends on the kind: a box may have zero dimensions, while a
// sphere or capsule radius of 0 is refused.
std::vector<DescriptorRow> descriptorRows() {
    using Sphere = SphereShapeDescriptor;
    using Box = BoxShapeDescriptor;
    using Capsule = CapsuleShapeDescriptor;
    using PlaneD = PlaneShapeDescriptor;
    return {
        {"DefaultSphere", descriptorWith<Sphere>([](Sphere&) {}), true},
        {"PoseWithNan", descriptorWith<Sphere>([](Sphere& d) { d.localPose.rotation.m[4] = kDescriptorNan; }),
         false},
        {"PoseWithInfinity",
         descriptorWith<Sphere>([](Sphere& d) { d.localPose.translation.z = -kDescriptorInfinity; }), false},
        {"Group31", descriptorWith<Sphere>([](Sphere& d) { d.group = 31; }), true},
        {"Group32", descriptorWith<Sphere>([](Sphere& d) { d.group = 32; }), false},
        {"Type9", descriptorWith<Sphere>([](Sphere& d) { d.type = 9; }), false}, // valid, but not a primitive
        {"Type10", descriptorWith<Sphere>([](Sphere& d) { d.type = 10; }), false},
        {"Material0xFFFE", descriptorWith<Sphere>([](Sphere& d) { d.materialIndex = 0xFFFE; }), true},
        {"Material0xFFFF", descriptorWith<Sphere>([](Sphere& d) { d.materialIndex = 0xFFFF; }), false},
        {"ToleranceUnset", descriptorWith<Sphere>([](Sphere& d) { d.contactTolerance = kShapeValueUnset; }),
         true},
        {"Tolerance0", descriptorWith<Sphere>([](Sphere& d) { d.contactTolerance = 0.0f; }), true},
        {"ToleranceMinusHalf", descriptorWith<Sphere>([](Sphere& d) { d.contactTolerance = -0.5f; }), false},
        {"ToleranceNan", descriptorWith<Sphere>([](Sphere& d) { d.contactTolerance = kDescriptorNan; }),
         false},
        {"ToleranceInfinity",
         descriptorWith<Sphere>([](Sphere& d) { d.contactTolerance = kDescriptorInfinity; }), false},
        {"SphereRadiusTiny", descriptorWith<Sphere>([](Sphere& d) { d.radius = 1e-30f; }), true},
        {"SphereRadius0", descriptorWith<Sphere>([](Sphere& d) { d.radius = 0.0f; }), false},
        {"SphereRadiusNan", descriptorWith<Sphere>([](Sphere& d) { d.radius = kDescriptorNan; }), false},
        {"SphereRadiusInfinity", descriptorWith<Sphere>([](Sphere& d) { d.radius = kDescriptorInfinity; }),
         false},
        {"BoxZero", descriptorWith<Box>([](Box&) {}), true},
        {"BoxNegative", descriptorWith<Box>([](Box& d) { d.dimensions.y = -0.001f; }), false},
        {"BoxNan", descriptorWith<Box>([](Box& d) { d.dimensions.z = kDescriptorNan; }), false},
        {"BoxInfinity", descriptorWith<Box>([](Box& d) { d.dimensions.x = kDescriptorInfinity; }), false},
        {"CapsuleDefault", descriptorWith<Capsule>([](Capsule& d) { d.capsuleFlags = 1; }), true},
        {"CapsuleHeight0", descriptorWith<Capsule>([](Capsule& d) { d.height = 0.0f; }), false},
        {"CapsuleRadius0", descriptorWith<Capsule>([](Capsule& d) { d.radius = 0.0f; }), false},
        {"CapsuleHeightNan", descriptorWith<Capsule>([](Capsule& d) { d.height = kDescriptorNan; }), false},
        {"PlaneDefault", descriptorWith<PlaneD>([](PlaneD& d) { d.d = -3.0f; }), true},
        {"PlaneNormalNotUnit", descriptorWith<PlaneD>([](PlaneD& d) { d.normal.set(0.0f, 5.0f, 0.0f); }),
         true},
        {"PlaneNormalNan", descriptorWith<PlaneD>([](PlaneD& d) { d.normal.x = kDescriptorNan; }), false},
        {"PlaneDistanceInfinity", descriptorWith<PlaneD>([](PlaneD& d) { d.d = kDescriptorInfinity; }),
         false},
    };
}

// What the actor core hands a new core: the descriptor's values, the flags split over the two words and
// an unset tolerance replaced by the SDK's default.
constexpr float kDescriptorDefaultTolerance = 0.025f;

// Density, mass, name and userData are deliberately not copied, as the core is not given them
// here; when they show up in the written descriptor they came through the shape. This runs for
// refused rows too, before creation has judged the values.
void descriptorFillCore(RecordingShapeCore& core, const ShapeDescriptor& d) {
    // The two words share no bit: what the mask selects goes to flags2 and the rest to flags, so
    // the write-back has to join both to equal the given flags.
    core.flags = d.flags & ~kShapeFlagSecondWord;
    core.flags2 = d.flags & kShapeFlagSecondWord;
    core.group = d.group;
    core.materialIndex = d.materialIndex;
    // Only the exact marker is replaced. A given tolerance of 0 stays 0, while an unset one
    // becomes 0.025.
    core.contactTolerance =
        d.contactTolerance == kShapeValueUnset ? kDescriptorDefaultTolerance : d.contactTolerance;
    std::memcpy(core.filterMask, d.filterMask, sizeof(core.filterMask));
    core.auxiliaryWord = d.auxiliaryWord;
    // The core points at the mesh's internal member, while the write-back must return the outer
    // SweptCollisionMesh pointer that the descriptor held.
    core.sweptMesh = d.sweptMesh != nullptr ? &d.sweptMesh->internal : nullptr;
    core.position = d.localPose.translation;
    Quaternion::fromMatrix3x3(core.orientation, d.localPose.rotation);
    // The casts trust type to name the descriptor's real class. A row that overrides type on a
    // sphere must therefore not use the value of another primitive kind, or the cast would read
    // members that are not there.
    switch (d.type) {
    case kShapeSphere:
        core.radius = static_cast<const SphereShapeDescriptor&>(d).radius;
        break;
    case kShapeBox:
        core.dimensions = static_cast<const BoxShapeDescriptor&>(d).dimensions;
        break;
    case kShapeCapsule:
        core.radius = static_cast<const CapsuleShapeDescriptor&>(d).radius;
        core.height = static_cast<const CapsuleShapeDescriptor&>(d).height;
        core.capsuleFlags = static_cast<const CapsuleShapeDescriptor&>(d).capsuleFlags;
        break;
    case kShapePlane:
        core.planeNormal = static_cast<const PlaneShapeDescriptor&>(d).normal;
        // The core keeps the distance with its sign turned: a given d of -3 is stored as 3 and
        // must be written back as -3.
        core.planeNegatedDistance = -static_cast<const PlaneShapeDescriptor&>(d).d;
        break;
    default:
        break;
    }
}

void descriptorExpectCommonEqual(const ShapeDescriptor& written, const ShapeDescriptor& given) {
    EXPECT_EQ(written.flags, given.flags);
    EXPECT_EQ(written.group, given.group);
    EXPECT_EQ(written.materialIndex, given.materialIndex);
    // The core no longer knows that a tolerance was unset, so the ToleranceUnset row reads back
    // 0.025 and not the marker.
    EXPECT_EQ(written.contactTolerance, given.contactTolerance == kShapeValueUnset
                                            ? kDescriptorDefaultTolerance
                                            : given.contactTolerance);
    EXPECT_EQ(written.density, given.density);
    EXPECT_EQ(written.mass, given.mass);
    EXPECT_EQ(written.userData, given.userData);
    EXPECT_STREQ(written.name, given.name);
    EXPECT_EQ(std::memcmp(written.filterMask, given.filterMask, sizeof(given.filterMask)), 0);
    EXPECT_EQ(written.sweptMesh, given.sweptMesh);
    EXPECT_EQ(written.auxiliaryWord, given.auxiliaryWord);
    // The rotation went through a quaternion and back, which rounds; hence a tolerance here where
    // the plain values are compared exactly.
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(written.localPose.rotation.m[i], given.localPose.rotation.m[i], 1e-6f);
    }
    EXPECT_NEAR(written.localPose.translation.x, given.localPose.translation.x, 1e-6f);
}

// googletest builds a new fixture for each row, so reported codes and link calls from one row
// cannot leak into the next.
class ShapeDescriptorTest : public testing::TestWithParam<DescriptorRow> {
protected:
    ObjectLayerTestEnvironment m_environment;
};

TEST_P(ShapeDescriptorTest, ARefusedRowCreatesNothingAndAnAcceptedRowWritesBackItsValues) {
    ASSERT_TRUE(m_environment.ready());
    std::unique_ptr<ShapeDescriptor> descriptor = GetParam().make();
    // Common values away from their defaults, so that the write-back shows each one.
    int user = 0;
    // Must outlive the shape, which holds a counted reference to it until it is released at the
    // end of the test.
    SweptCollisionMesh swept;
    descriptor->userData = &user;
    descriptor->name = "part";
    descriptor->density = 2.5f;
    descriptor->mass = 7.0f;
    descriptor->filterMask[2] = 0xABCD;
    descriptor->auxiliaryWord = 77;
    // Puts something in the core's second flag word, so that a write-back reading only the first
    // word fails.
    descriptor->flags |= kShapeFlagSecondWord;
    descriptor->sweptMesh = &swept;
    // Overwriting a NaN or infinite x with 1.5 would turn a row meant to be refused into a valid
    // one.
    if (std::isfinite(descriptor->localPose.translation.x)) {
        descriptor->localPose.translation.x = 1.5f;
    }
    RecordingShapeCore core(descriptor->type);
    descriptorFillCore(core, *descriptor);
    RecordingShapeOwner owner(true);
    // Cleared directly before creation, so that the empty request list expected of a refused row
    // speaks for createPrimitiveShape alone and not for the setup above.
    m_environment.allocator.clearRequests();
    PhysicsShape* shape = createPrimitiveShape(*descriptor, &core, &owner);
    if (!GetParam().valid) {
        EXPECT_EQ(shape, nullptr);
        // Comparing the whole list also fails when the same refusal is reported twice.
        EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
        EXPECT_TRUE(m_environment.allocator.requests().empty());
        EXPECT_TRUE(m_environment.link.calls.empty());
        return;
    }
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(m_environment.takeCodes().empty());
    EXPECT_EQ(shape->userData, &user);
    // Creation takes exactly one reference on the swept mesh, and the release below must bring the
    // count back to 0.
    EXPECT_EQ(swept.referenceCount, 1u);
    switch (descriptor->type) {
    case kShapeSphere: {
        SphereShapeDescriptor written;
        static_cast<PhysicsSphereShape*>(shape)->writeDescriptor(written);
        EXPECT_EQ(written.radius, static_cast<SphereShapeDescriptor&>(*descriptor).radius);
        descriptorExpectCommonEqual(written, *descriptor);
        break;
    }
    case kShapeBox: {
        BoxShapeDescriptor written;
        static_cast<PhysicsBoxShape*>(shape)->writeDescriptor(written);
        EXPECT_FALSE(
            written.dimensions.differsBitwise(static_cast<BoxShapeDescriptor&>(*descriptor).dimensions));
        descriptorExpectCommonEqual(written, *descriptor);
        break;
    }
    case kShapeCapsule: {
        CapsuleShapeDescriptor written;
        static_cast<PhysicsCapsuleShape*>(shape)->writeDescriptor(written);
        const auto& given = static_cast<CapsuleShapeDescriptor&>(*descriptor);
        EXPECT_EQ(written.radius, given.radius);
        EXPECT_EQ(written.height, given.height);
        EXPECT_EQ(written.capsuleFlags, given.capsuleFlags);
        descriptorExpectCommonEqual(written, *descriptor);
        break;
    }
    case kShapePlane: {
        PlaneShapeDescriptor written;
        static_cast<PhysicsPlaneShape*>(shape)->writeDescriptor(written);
        const auto& given = static_cast<PlaneShapeDescriptor&>(*descriptor);
        // Compared bit for bit: the normal (0, 5, 0) must come back with length 5, so neither
        // creation nor write-back may normalise it.
        EXPECT_FALSE(written.normal.differsBitwise(given.normal));
        EXPECT_EQ(written.d, given.d);
        descriptorExpectCommonEqual(written, *descriptor);
        break;
    }
    default:
        // Reached if a row marked valid has a type outside the four kinds. The failure is not
        // fatal, so the shape is still released below.
        ADD_FAILURE() << "not a primitive kind";
    }
    releasePrimitiveShape(shape);
    EXPECT_EQ(swept.referenceCount, 0u);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(EveryBoundary, ShapeDescriptorTest, testing::ValuesIn(descriptorRows()),
                         [](const testing::TestParamInfo<DescriptorRow>& info) { return info.param.name; });

TEST(ShapeDescriptorRules, TheBaseCheckAcceptsANegativeTypeThatNoKindCreates) {
    ObjectLayerTestEnvironment environment;
    SphereShapeDescriptor descriptor;
    descriptor.type = -1;
    // The qualified call runs ShapeDescriptor's own check and skips the sphere's. It accepts -1,
    // so the refusal by createPrimitiveShape below has to come from something beyond this base
    // check.
    EXPECT_TRUE(descriptor.ShapeDescriptor::isValid());
    RecordingShapeCore core(-1);
    RecordingShapeOwner owner(false);
    EXPECT_EQ(createPrimitiveShape(descriptor, &core, &owner), nullptr);
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
}

// Radius, flags and group are moved away first; height, tolerance and type are left alone and must
// survive the reset. Type must still be the capsule's, which fails if the reset stops at the base
// defaults. Tolerance returns to the unset marker and not to 0.025, because that replacement
// happens only when a core is filled.
TEST(ShapeDescriptorRules, SetToDefaultRestoresEveryDefault) {
    CapsuleShapeDescriptor descriptor;
    descriptor.radius = 4.0f;
    descriptor.flags = 0;
    descriptor.group = 9;
    descriptor.setToDefault();
    EXPECT_EQ(descriptor.radius, 1.0f);
    EXPECT_EQ(descriptor.height, 1.0f);
    EXPECT_EQ(descriptor.flags, kShapeDefaultFlags);
    EXPECT_EQ(descriptor.group, 0);
    EXPECT_EQ(descriptor.contactTolerance, kShapeValueUnset);
    EXPECT_EQ(descriptor.type, kShapeCapsule);
}

} // namespace
} // namespace vireo::physicssdk
