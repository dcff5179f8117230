// The descriptor rules of the pulley, ball-and-socket and plain joint kinds as one table, one row per
// boundary of each rule (a NaN or an infinity refused where a range is checked, and the common rules
// reached through each kind). Each row goes through the scene's createJoint and through applyDescriptor on
// a live joint of its kind: a refused row reports code 1 and creates or changes nothing (no joint memory,
// no core, no load); an accepted row creates the joint, hands the core the kind's record, and
// writeDescriptor gives every field back. Also the kinds' defaults, and what is refused for another kind.
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>

namespace vireo::physicssdk {
namespace {

// Builds a list of small edits to a default joint descriptor, each with the verdict it should get,
// and runs two parameterised tests over that list. The row builders return vectors that
// kindRuleAllRows merges under distinct names, and the fixture turns a row into a descriptor by
// filling in actors, name and user data and then applying the row's edit. Both tests branch on the
// row's verdict, and accepted rows are compared twice: against what the recording core received
// and against a fresh descriptor filled by writeDescriptor. Separate tests at the end cover
// defaults and descriptors whose class and type disagree.
constexpr float kKindRuleNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kKindRuleInfinity = std::numeric_limits<float>::infinity();

// Several views of one descriptor: common refers to the same object that pulley or ballSocket
// points to. The pointer of a kind the row does not have is null, and for a plain kind both are.
struct KindRuleContext {
    JointDescriptor& common;
    PulleyJointDescriptor* pulley;
    BallSocketJointDescriptor* ballSocket;
    PhysicsActor* first;
};

// change edits a descriptor that already has both actors, a name and user data, so an edit can
// override those too. name ends up in the test name, so it must be unique over the whole merged
// list and hold only letters, digits or underscores.
struct KindRuleRow {
    std::string name;
    int32_t type;
    std::function<void(KindRuleContext&)> change;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the row as raw bytes, since std::function has no printable form.
void PrintTo(const KindRuleRow& row, std::ostream* out) {
    *out << row.name;
}

// One representable float down, the tightest value outside a lower bound. From 0 this is the
// smallest negative subnormal, so a check with any slack around zero would let it through and fail
// the row.
float kindRuleBelow(float value) {
    return std::nextafter(value, -kKindRuleInfinity);
}
// From 0 this gives the smallest positive subnormal; from 1 it gives about 1.00000012.
float kindRuleAbove(float value) {
    return std::nextafter(value, kKindRuleInfinity);
}
// Returns a length whose square is 1 + multiple * kJointFrameTolerance. A multiple of 0.9 puts the
// squared length just inside the tolerance and 1.1 just outside, leaving a tenth of the tolerance
// as room for float rounding.
float kindRuleLengthAtTolerance(double multiple) {
    return static_cast<float>(std::sqrt(1.0 + multiple * kJointFrameTolerance));
}

std::vector<KindRuleRow> kindRulePulleyRows() {
    // Lets a row be written against the pulley descriptor alone. The returned function
    // dereferences c.pulley unchecked, so it may only go into rows of type kJointTypePulley.
    auto p = [](std::function<void(PulleyJointDescriptor&)> f) {
        return [f](KindRuleContext& c) { f(*c.pulley); };
    };
    // Apart from EveryValueSet, a row changes at most one field, so a refusal can only come from
    // that field. Zero is accepted for pulleyValueA, pulleyValueB and motor.maxForce but refused
    // for pulleyValueC, whose lowest accepted value here is the smallest float above 0.
    return {
        {"Defaults", kJointTypePulley, [](KindRuleContext&) {}, true},
        {"EveryValueSet", kJointTypePulley, p([](PulleyJointDescriptor& d) {
             // These values differ from one another, so two fields swapped on the way to the core
             // or back would show up in the comparisons.
             d.pulleyPoints[0] = {1.0f, 4.0f, 0.0f};
             d.pulleyPoints[1] = {-1.0f, 4.0f, 0.5f};
             d.pulleyValueA = 3.0f;
             d.pulleyValueB = 0.5f;
             d.pulleyValueC = 2.0f;
             d.pulleyFlags = kPulleyJointFlagRigid | kPulleyJointFlagMotor;
             d.motor = MotorRecord{1.5f, 20.0f, 1};
         }),
         true},
        {"RestLengthZero", kJointTypePulley, p([](PulleyJointDescriptor& d) { d.pulleyValueA = 0.0f; }),
         true},
        {"RestLengthBelowZero", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyValueA = kindRuleBelow(0.0f); }), false},
        {"RestLengthNan", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyValueA = kKindRuleNan; }), false},
        {"RestLengthInfinite", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyValueA = kKindRuleInfinity; }), false},
        {"StiffnessZero", kJointTypePulley, p([](PulleyJointDescriptor& d) { d.pulleyValueB = 0.0f; }), true},
        {"StiffnessBelowZero", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyValueB = kindRuleBelow(0.0f); }), false},
        {"StiffnessNan", kJointTypePulley, p([](PulleyJointDescriptor& d) { d.pulleyValueB = kKindRuleNan; }),
         false},
        {"RatioAboveZero", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyValueC = kindRuleAbove(0.0f); }), true},
        {"RatioZero", kJointTypePulley, p([](PulleyJointDescriptor& d) { d.pulleyValueC = 0.0f; }), false},
        {"RatioInfinite", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyValueC = kKindRuleInfinity; }), false},
        {"RatioNan", kJointTypePulley, p([](PulleyJointDescriptor& d) { d.pulleyValueC = kKindRuleNan; }),
         false},
        {"FirstPulleyPointNan", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyPoints[0].y = kKindRuleNan; }), false},
        {"SecondPulleyPointInfinite", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.pulleyPoints[1].z = kKindRuleInfinity; }), false},
        {"MotorForceZero", kJointTypePulley, p([](PulleyJointDescriptor& d) { d.motor.maxForce = 0.0f; }),
         true},
        {"MotorForceBelowZero", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.motor.maxForce = kindRuleBelow(0.0f); }), false},
        {"MotorForceNan", kJointTypePulley,
         p([](PulleyJointDescriptor& d) { d.motor.maxForce = kKindRuleNan; }), false},
    };
}

std::vector<KindRuleRow> kindRuleBallSocketRows() {
    // The ball-and-socket counterpart of the pulley wrapper: it dereferences c.ballSocket
    // unchecked, so it belongs only in rows of type kJointTypeSpherical.
    auto b = [](std::function<void(BallSocketJointDescriptor&)> f) {
        return [f](KindRuleContext& c) { f(*c.ballSocket); };
    };
    // Computed once here and captured by value in the two axis rows, because those functions run
    // long after this one has returned.
    const float inside = kindRuleLengthAtTolerance(0.9);
    const float outside = kindRuleLengthAtTolerance(1.1);
    const int32_t t = kJointTypeSpherical;
    std::vector<KindRuleRow> rows = {
        {"Defaults", t, [](KindRuleContext&) {}, true},
        {"EveryValueSet", t, b([](BallSocketJointDescriptor& d) {
             // The axis has unit length, 0.36 + 0.64 = 1, the lower twist bound is under the upper
             // one, and the coefficients lie in [0, 1]. The row has to meet every rule at once, so
             // a new value must stay within its range.
             d.swingReferenceAxis = {0.6f, 0.0f, 0.8f};
             d.correctionDistance = 0.25f;
             d.twistLimits = {{-0.5f, 0.2f, 0.9f}, {0.75f, 0.3f, 0.8f}};
             d.swingLimit = {0.4f, 0.1f, 0.7f};
             d.twistSpring = {10.0f, 1.0f, 0.1f};
             d.swingSpring = {20.0f, 2.0f, 0.2f};
             d.combinedSpring = {30.0f, 3.0f, 0.3f};
             d.ballSocketFlags = 0x1F;
             d.correctionMode = 1;
         }),
         true},
        {"SwingAxisInsideTolerance", t, b([inside](BallSocketJointDescriptor& d) {
             // The inside case lies along x and the outside case along y, so the length rule is
             // exercised on more than one component.
             d.swingReferenceAxis = {inside, 0.0f, 0.0f};
         }),
         true},
        {"SwingAxisOutsideTolerance", t, b([outside](BallSocketJointDescriptor& d) {
             d.swingReferenceAxis = {0.0f, outside, 0.0f};
         }),
         false},
        {"SwingAxisZero", t, b([](BallSocketJointDescriptor& d) {
             // A zero axis has squared length 0, a full 1 away from unit length, so it is refused
             // rather than replaced by a default direction.
             d.swingReferenceAxis = {0.0f, 0.0f, 0.0f};
         }),
         false},
        {"SwingAxisNan", t, b([](BallSocketJointDescriptor& d) { d.swingReferenceAxis.x = kKindRuleNan; }),
         false},
        {"CorrectionDistanceZero", t, b([](BallSocketJointDescriptor& d) { d.correctionDistance = 0.0f; }),
         true},
        {"CorrectionDistanceBelowZero", t,
         b([](BallSocketJointDescriptor& d) { d.correctionDistance = kindRuleBelow(0.0f); }), false},
        {"CorrectionDistanceNan", t,
         b([](BallSocketJointDescriptor& d) { d.correctionDistance = kKindRuleNan; }), false},
        {"SwingBoundZero", t, b([](BallSocketJointDescriptor& d) { d.swingLimit.value = 0.0f; }), true},
        {"SwingBoundBelowZero", t,
         b([](BallSocketJointDescriptor& d) { d.swingLimit.value = kindRuleBelow(0.0f); }), false},
        {"SwingBoundInfinite", t,
         b([](BallSocketJointDescriptor& d) { d.swingLimit.value = kKindRuleInfinity; }), false},
        {"TwistBoundsEqual", t, b([](BallSocketJointDescriptor& d) {
             // Equal bounds leave a single permitted angle and are accepted: the rule is low <=
             // high, not low < high.
             d.twistLimits.low.value = 0.3f;
             d.twistLimits.high.value = 0.3f;
         }),
         true},
        {"TwistHighBelowLow", t, b([](BallSocketJointDescriptor& d) {
             d.twistLimits.low.value = 0.3f;
             // One float below the lower bound is enough to break the order, so the comparison has
             // no tolerance.
             d.twistLimits.high.value = kindRuleBelow(0.3f);
         }),
         false},
        {"TwistLowNan", t, b([](BallSocketJointDescriptor& d) { d.twistLimits.low.value = kKindRuleNan; }),
         false},
        {"TwistHighInfinite", t,
         b([](BallSocketJointDescriptor& d) { d.twistLimits.high.value = kKindRuleInfinity; }), false},
    };
    // The six limit coefficients, each at both ends of [0, 1] and just outside.
    struct Coefficient {
        // The field is reached through a function because the coefficients sit one or two levels
        // down, as in twistLimits.low.coefficient1, which one pointer to member cannot name.
        const char* name;
        std::function<float&(BallSocketJointDescriptor&)> field;
    };
    // Each lambda spells out its float& return type; without it the lambda would return a copy and
    // the row's assignment could not reach the descriptor.
    const Coefficient coefficients[] = {
        {"SwingCoefficient1",
         [](BallSocketJointDescriptor& d) -> float& { return d.swingLimit.coefficient1; }},
        {"SwingCoefficient2",
         [](BallSocketJointDescriptor& d) -> float& { return d.swingLimit.coefficient2; }},
        {"TwistLowCoefficient1",
         [](BallSocketJointDescriptor& d) -> float& { return d.twistLimits.low.coefficient1; }},
        {"TwistLowCoefficient2",
         [](BallSocketJointDescriptor& d) -> float& { return d.twistLimits.low.coefficient2; }},
        {"TwistHighCoefficient1",
         [](BallSocketJointDescriptor& d) -> float& { return d.twistLimits.high.coefficient1; }},
        {"TwistHighCoefficient2",
         [](BallSocketJointDescriptor& d) -> float& { return d.twistLimits.high.coefficient2; }},
    };
    // Both ends of the range are accepted and the nearest floats beyond them refused. NaN needs
    // its own entry because it compares false with everything, so a check written as value < 0 ||
    // value > 1 would let it pass.
    const struct {
        const char* name;
        float value;
        bool valid;
    } ends[] = {{"Zero", 0.0f, true},
                {"One", 1.0f, true},
                {"BelowZero", kindRuleBelow(0.0f), false},
                {"AboveOne", kindRuleAbove(1.0f), false},
                {"Nan", kKindRuleNan, false}};
    // Six coefficients times five ends give 30 rows, with names such as SwingCoefficient1AboveOne.
    for (const Coefficient& coefficient : coefficients) {
        for (const auto& end : ends) {
            // Copies are taken so that the row owns what it uses. Capturing the loop's references
            // would leave it pointing into local arrays that are gone when the tests run.
            const auto field = coefficient.field;
            const float value = end.value;
            rows.push_back({std::string(coefficient.name) + end.name, t,
                            b([field, value](BallSocketJointDescriptor& d) { field(d) = value; }),
                            end.valid});
        }
    }
    // The three springs' stiffness and damping at 0 and just below, and a target that is not finite.
    struct Spring {
        const char* name;
        // The springs are direct members of the descriptor, so a pointer to member is enough here,
        // and it is cheap to capture by value.
        SpringRecord BallSocketJointDescriptor::*field;
    };
    const Spring springs[] = {{"TwistSpring", &BallSocketJointDescriptor::twistSpring},
                              {"SwingSpring", &BallSocketJointDescriptor::swingSpring},
                              {"CombinedSpring", &BallSocketJointDescriptor::combinedSpring}};
    // Five rows per spring, 15 in all. Repeating them for each spring catches a validator that
    // checks one spring and forgets another.
    for (const Spring& spring : springs) {
        const auto field = spring.field;
        const std::string name = spring.name;
        rows.push_back({name + "StiffnessZero", t,
                        b([field](BallSocketJointDescriptor& d) { (d.*field).stiffness = 0.0f; }), true});
        rows.push_back({name + "StiffnessBelowZero", t, b([field](BallSocketJointDescriptor& d) {
                            (d.*field).stiffness = kindRuleBelow(0.0f);
                        }),
                        false});
        rows.push_back(
            {name + "DampingBelowZero", t,
             b([field](BallSocketJointDescriptor& d) { (d.*field).damping = kindRuleBelow(0.0f); }), false});
        rows.push_back({name + "DampingNan", t,
                        b([field](BallSocketJointDescriptor& d) { (d.*field).damping = kKindRuleNan; }),
                        false});
        // springTarget has no row for its sign, only for being finite, unlike stiffness and
        // damping, which also have to be at least 0.
        rows.push_back({name + "TargetInfinite", t, b([field](BallSocketJointDescriptor& d) {
                            (d.*field).springTarget = kKindRuleInfinity;
                        }),
                        false});
    }
    return rows;
}

// The plain kinds are valid exactly when the common rules hold: each rule's boundary for each type.
std::vector<KindRuleRow> kindRulePlainRows() {
    // These kinds use the base JointDescriptor, so their rows edit only c.common; the pulley and
    // ballSocket pointers are null for them.
    const struct {
        const char* name;
        int32_t type;
    } types[] = {{"Slider", kJointTypeSlider},
                 {"Cylindrical", kJointTypeCylindrical},
                 {"PointOnLine", kJointTypePointOnLine},
                 {"PointInPlane", kJointTypePointInPlane},
                 {"Fixed", kJointTypeFixed}};
    // Used as the normal's z component, just over the tolerance for its dot product with an axis
    // along z.
    const float tiltOutside = static_cast<float>(1.1 * kJointFrameTolerance);
    const struct {
        const char* name;
        std::function<void(KindRuleContext&)> change;
        bool valid;
    } common[] = {
        {"Defaults", [](KindRuleContext&) {}, true},
        {"FramesAndThresholdsSet",
         [](KindRuleContext& c) {
             // Only one anchor and one axis are changed, and in different frames, so mixing up the
             // two actors' frames would show in the saved descriptor.
             c.common.localAnchors[0] = {0.5f, -1.0f, 2.0f};
             c.common.localAxes[1] = {0.0f, 1.0f, 0.0f};
             c.common.maxForce = 100.0f;
             c.common.maxTorque = 50.0f;
             // The upper limit itself is accepted; the row further down steps just under the lower
             // limit.
             c.common.solverFactor = kJointSolverFactorMax;
             // 1 is accepted here and 2 is refused below, which marks the upper end of the flag's
             // values.
             c.common.solverModeFlag = 1;
             c.common.jointFlags = kJointFlagCollision;
         },
         true},
        {"SameActorTwice", [](KindRuleContext& c) { c.common.actors[1] = c.first; }, false},
        {"NormalNotPerpendicular",
         [tiltOutside](KindRuleContext& c) {
             // The x component is chosen to keep the normal at unit length, (1 - t * t) + t * t =
             // 1 for a tilt of t. The refusal therefore comes from the angle and not from the
             // length.
             c.common.localNormals[0] = {std::sqrt(1.0f - tiltOutside * tiltOutside), 0.0f, tiltOutside};
         },
         false},
        {"MaxForceZero", [](KindRuleContext& c) { c.common.maxForce = 0.0f; }, false},
        {"SolverFactorBelowRange",
         [](KindRuleContext& c) { c.common.solverFactor = kindRuleBelow(kJointSolverFactorMin); }, false},
        {"SolverModeFlagTwo", [](KindRuleContext& c) { c.common.solverModeFlag = 2; }, false},
    };
    std::vector<KindRuleRow> rows;
    // The full cross product: 5 types times 7 rules give 35 rows, named like SliderMaxForceZero.
    for (const auto& type : types) {
        for (const auto& rule : common) {
            rows.push_back({std::string(type.name) + rule.name, type.type, rule.change, rule.valid});
        }
    }
    return rows;
}

std::vector<KindRuleRow> kindRuleAllRows() {
    std::vector<KindRuleRow> rows;
    // The returned vector lives until the loop ends, so its rows can be renamed in place before
    // being copied.
    for (KindRuleRow& row : kindRulePulleyRows()) {
        // The pulley and ball-and-socket lists both hold a row called Defaults, and GoogleTest
        // rejects duplicate parameter names; the prefix keeps them apart.
        row.name = "Pulley" + row.name;
        rows.push_back(row);
    }
    for (KindRuleRow& row : kindRuleBallSocketRows()) {
        row.name = "BallSocket" + row.name;
        rows.push_back(row);
    }
    // A common rule reached through the two kinds with fields of their own.
    for (int32_t type : {kJointTypePulley, kJointTypeSpherical}) {
        const std::string kind = type == kJointTypePulley ? "Pulley" : "BallSocket";
        rows.push_back({kind + "BothActorsWorld", type,
                        [](KindRuleContext& c) {
                            // A null actor stands for the world. One null is allowed, as the apply
                            // test's starting joint shows, but two would leave no body to hold.
                            c.common.actors[0] = nullptr;
                            c.common.actors[1] = nullptr;
                        },
                        false});
        rows.push_back(
            {kind + "MaxTorqueZero", type, [](KindRuleContext& c) { c.common.maxTorque = 0.0f; }, false});
    }
    // No prefix is added, because these names already begin with their type.
    for (KindRuleRow& row : kindRulePlainRows()) {
        rows.push_back(row);
    }
    return rows;
}

// Stricter than ==: it tells 0 from -0 and treats a NaN as equal to itself. T may be an array, in
// which case sizeof covers all its elements. Use it only for trivially copyable types without
// padding, since padding bytes would be compared too.
template <class T> bool kindRuleSameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Returns a default descriptor of the class that matches the type. The checks below cast on the
// strength of that match, so a new kind with its own descriptor class needs a branch here;
// otherwise it gets the base class and the casts become invalid.
std::unique_ptr<JointDescriptor> kindRuleDescriptorOf(int32_t type) {
    if (type == kJointTypePulley) {
        return std::make_unique<PulleyJointDescriptor>();
    }
    if (type == kJointTypeSpherical) {
        return std::make_unique<BallSocketJointDescriptor>();
    }
    return std::make_unique<JointDescriptor>(type);
}

// Lists the allocation tags that count as a joint's memory. A joint kind whose tag is absent here
// would be allocated without the refusal check noticing.
bool kindRuleIsJointTag(int32_t tag) {
    return tag == kPhysicsTagPulleyJoint || tag == kPhysicsTagBallSocketJoint ||
           tag == kPhysicsTagPlainJoint0 || tag == kPhysicsTagPlainJoint2 || tag == kPhysicsTagPlainJoint4 ||
           tag == kPhysicsTagPlainJoint5 || tag == kPhysicsTagPlainJoint8;
}

// Requests under other tags are skipped, so a result of 0 means that no joint memory was asked
// for, not that nothing was allocated.
size_t kindRuleJointAllocations(const CountingPhysicsAllocator& allocator) {
    size_t count = 0;
    for (const auto& request : allocator.requests()) {
        count += kindRuleIsJointTag(request.tag) ? 1 : 0;
    }
    return count;
}

// Anchors and thresholds must come back bit for bit, while axes and normals only need a dot
// product within 1e-5 of 1. For unit vectors that allows an angle of about 0.0045 radians, since 1
// - cos(x) is close to x * x / 2.
void kindRuleExpectCommonSaved(const JointDescriptor& saved, const JointDescriptor& loaded) {
    EXPECT_EQ(saved.userData, loaded.userData);
    EXPECT_EQ(saved.name, loaded.name);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(saved.actors[i], loaded.actors[i]);
        EXPECT_TRUE(kindRuleSameBits(saved.localAnchors[i], loaded.localAnchors[i]));
        EXPECT_NEAR(saved.localAxes[i].dot(loaded.localAxes[i]), 1.0f, 1.0e-5f);
        EXPECT_NEAR(saved.localNormals[i].dot(loaded.localNormals[i]), 1.0f, 1.0e-5f);
    }
    EXPECT_TRUE(kindRuleSameBits(saved.maxForce, loaded.maxForce));
    EXPECT_TRUE(kindRuleSameBits(saved.maxTorque, loaded.maxTorque));
    EXPECT_TRUE(kindRuleSameBits(saved.solverFactor, loaded.solverFactor));
    EXPECT_EQ(saved.solverModeFlag, loaded.solverModeFlag);
    EXPECT_EQ(saved.jointFlags, loaded.jointFlags);
}

// The casts are chosen by loaded.type and not checked, so both arguments must really be of that
// type's class. Plain kinds match neither branch and are covered by the common comparison alone.
void kindRuleExpectKindSaved(const JointDescriptor& saved, const JointDescriptor& loaded) {
    if (loaded.type == kJointTypePulley) {
        const auto& s = static_cast<const PulleyJointDescriptor&>(saved);
        const auto& l = static_cast<const PulleyJointDescriptor&>(loaded);
        EXPECT_TRUE(kindRuleSameBits(s.pulleyPoints, l.pulleyPoints));
        EXPECT_TRUE(kindRuleSameBits(s.pulleyValueA, l.pulleyValueA));
        EXPECT_TRUE(kindRuleSameBits(s.pulleyValueB, l.pulleyValueB));
        EXPECT_TRUE(kindRuleSameBits(s.pulleyValueC, l.pulleyValueC));
        EXPECT_EQ(s.pulleyFlags, l.pulleyFlags);
        EXPECT_TRUE(kindRuleSameBits(s.motor, l.motor));
    } else if (loaded.type == kJointTypeSpherical) {
        const auto& s = static_cast<const BallSocketJointDescriptor&>(saved);
        const auto& l = static_cast<const BallSocketJointDescriptor&>(loaded);
        EXPECT_TRUE(kindRuleSameBits(s.swingReferenceAxis, l.swingReferenceAxis));
        EXPECT_TRUE(kindRuleSameBits(s.correctionDistance, l.correctionDistance));
        EXPECT_TRUE(kindRuleSameBits(s.twistLimits, l.twistLimits));
        EXPECT_TRUE(kindRuleSameBits(s.swingLimit, l.swingLimit));
        EXPECT_TRUE(kindRuleSameBits(s.twistSpring, l.twistSpring));
        EXPECT_TRUE(kindRuleSameBits(s.swingSpring, l.swingSpring));
        EXPECT_TRUE(kindRuleSameBits(s.combinedSpring, l.combinedSpring));
        EXPECT_EQ(s.ballSocketFlags, l.ballSocketFlags);
        EXPECT_EQ(s.correctionMode, l.correctionMode);
    }
}

// The kind's record the core was handed is the descriptor's fields, in the record's order.
void kindRuleExpectRecord(const RecordingJointCore& core, const JointDescriptor& loaded) {
    // Plain kinds fall through without a check, as they have no record of their own; their tests
    // look at the core's common data instead.
    if (loaded.type == kJointTypePulley) {
        const auto& l = static_cast<const PulleyJointDescriptor&>(loaded);
        EXPECT_TRUE(kindRuleSameBits(core.pulley.pulleyPoints, l.pulleyPoints));
        EXPECT_TRUE(kindRuleSameBits(core.pulley.pulleyValueA, l.pulleyValueA));
        EXPECT_TRUE(kindRuleSameBits(core.pulley.pulleyValueB, l.pulleyValueB));
        EXPECT_TRUE(kindRuleSameBits(core.pulley.pulleyValueC, l.pulleyValueC));
        EXPECT_TRUE(kindRuleSameBits(core.pulley.motor, l.motor));
        EXPECT_EQ(core.pulley.pulleyFlags, l.pulleyFlags);
    } else if (loaded.type == kJointTypeSpherical) {
        const auto& l = static_cast<const BallSocketJointDescriptor&>(loaded);
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.swingLimit, l.swingLimit));
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.twistLimits, l.twistLimits));
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.twistSpring, l.twistSpring));
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.swingSpring, l.swingSpring));
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.combinedSpring, l.combinedSpring));
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.swingReferenceAxis, l.swingReferenceAxis));
        EXPECT_EQ(core.ballSocket.correctionMode, l.correctionMode);
        EXPECT_TRUE(kindRuleSameBits(core.ballSocket.correctionDistance, l.correctionDistance));
        EXPECT_EQ(core.ballSocket.ballSocketFlags, l.ballSocketFlags);
    }
}

// The strings must match the call names the recording core logs. A misspelt name would count 0 and
// make the refused rows pass for the wrong reason, though the accepted rows, which expect 1, would
// then fail.
const char* kindRuleLoadCall(int32_t type) {
    if (type == kJointTypePulley) {
        return "loadPulleyJoint";
    }
    return type == kJointTypeSpherical ? "loadBallSocketJoint" : "loadPlainJoint";
}

class JointKindRules : public ::testing::TestWithParam<KindRuleRow> {
protected:
    // The actors, name and user data are set before the row's change runs, so rows such as
    // SameActorTwice can overwrite them. Setting them afterwards would undo those edits and make
    // the refused rows valid.
    std::unique_ptr<JointDescriptor> rowDescriptor() {
        const KindRuleRow& row = GetParam();
        std::unique_ptr<JointDescriptor> d = kindRuleDescriptorOf(row.type);
        d->actors[0] = &first;
        d->actors[1] = &second;
        d->name = "rule joint";
        d->userData = &marker;
        // The casts yield null for a kind the descriptor is not, which is what ties a row's type
        // to the wrapper it may use.
        KindRuleContext context{*d, dynamic_cast<PulleyJointDescriptor*>(d.get()),
                                dynamic_cast<BallSocketJointDescriptor*>(d.get()), &first};
        row.change(context);
        return d;
    }

    // The declaration order matters: the actors take the scene's address, and members are
    // destroyed in reverse, so the actors go first, then the scene, then the environment.
    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
    // Only the address is used, as a non-null user data value that can be recognised when it is
    // saved back.
    int marker = 0;
};

TEST_P(JointKindRules, CreateJointRefusesARowWithCodeOneOrHandsItToTheCoreAndSavesItBack) {
    ASSERT_TRUE(environment.ready());
    const std::unique_ptr<JointDescriptor> descriptor = rowDescriptor();
    // Cleared just before the call under test, so that the count covers createJoint alone and not
    // the fixture's setup.
    environment.allocator.clearRequests();
    PhysicsJoint* joint = scene.createJoint(*descriptor);
    if (!GetParam().valid) {
        EXPECT_EQ(joint, nullptr);
        // Comparing the whole vector requires exactly one report; a rule that reported twice would
        // fail here as well.
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
        EXPECT_EQ(kindRuleJointAllocations(environment.allocator), 0u);
        EXPECT_TRUE(scene.cores.empty());
        return;
    }
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(joint->getType(), descriptor->type);
    EXPECT_EQ(joint->isType(descriptor->type), joint);
    // Fatal on purpose, because the next lines use the last core and would have none to read if
    // the list were empty.
    ASSERT_EQ(scene.cores.size(), 1u);
    EXPECT_EQ(scene.cores.back().type, descriptor->type);
    kindRuleExpectRecord(scene.lastCore(), *descriptor);
    // Starts from defaults, so a field that writeDescriptor leaves out keeps its default and
    // differs from any row that set it to something else.
    const std::unique_ptr<JointDescriptor> saved = kindRuleDescriptorOf(descriptor->type);
    joint->writeDescriptor(*saved);
    kindRuleExpectCommonSaved(*saved, *descriptor);
    kindRuleExpectKindSaved(*saved, *descriptor);
}

TEST_P(JointKindRules, ApplyDescriptorRefusesARowWithCodeOneOrLoadsItAndSavesItBack) {
    ASSERT_TRUE(environment.ready());
    // The starting joint has one actor, the world as its other side and no user data. The row's
    // descriptor differs in both, so a refused call that changed either would be seen below.
    const std::unique_ptr<JointDescriptor> initial = kindRuleDescriptorOf(GetParam().type);
    initial->actors[0] = &first;
    PhysicsJoint* joint = scene.createJoint(*initial);
    ASSERT_NE(joint, nullptr);
    // Taken before the apply, so the later checks show that the load reached the existing joint's
    // core.
    RecordingJointCore& core = scene.lastCore();
    const std::unique_ptr<JointDescriptor> descriptor = rowDescriptor();
    // Drops whatever was reported so far; the codes read later then belong to applyDescriptor
    // alone.
    environment.takeCodes();

    joint->applyDescriptor(*descriptor);

    const char* load = kindRuleLoadCall(descriptor->type);
    if (!GetParam().valid) {
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
        // The count spans the joint's creation too, so creating a joint must not log this call;
        // the accepted branch relies on the same when it expects exactly 1.
        EXPECT_EQ(core.count(load), 0u);
        EXPECT_EQ(joint->userData, nullptr);
        PhysicsActor* actors[2] = {nullptr, nullptr};
        joint->getActors(actors[0], actors[1]);
        EXPECT_EQ(actors[0], &first);
        EXPECT_EQ(actors[1], nullptr);
        return;
    }
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(core.count(load), 1u);
    EXPECT_EQ(core.common.type, descriptor->type);
    kindRuleExpectRecord(core, *descriptor);
    const std::unique_ptr<JointDescriptor> saved = kindRuleDescriptorOf(descriptor->type);
    joint->writeDescriptor(*saved);
    kindRuleExpectCommonSaved(*saved, *descriptor);
    kindRuleExpectKindSaved(*saved, *descriptor);
}

// The rows are built when the suite is instantiated and copied into GoogleTest's storage, so their
// functions must not refer to any builder's locals.
INSTANTIATE_TEST_SUITE_P(EveryBoundary, JointKindRules, ::testing::ValuesIn(kindRuleAllRows()),
                         [](const ::testing::TestParamInfo<KindRuleRow>& info) { return info.param.name; });

TEST(JointKindDefaults, ThePulleyAndTheBallAndSocketStartFromTheirOwnDefaultsAndSetToDefaultRestoresThem) {
    PulleyJointDescriptor pulley;
    EXPECT_EQ(pulley.type, kJointTypePulley);
    EXPECT_EQ(pulley.pulleyValueA, 0.0f);
    EXPECT_EQ(pulley.pulleyValueB, 1.0f);
    EXPECT_EQ(pulley.pulleyValueC, 1.0f);
    EXPECT_EQ(pulley.pulleyFlags, 0u);
    EXPECT_EQ(pulley.motor.maxForce, 0.0f);
    EXPECT_EQ(pulley.jointFlags, kJointFlagCoreDefault);
    // Changes an array element, a kind field, a motor field and a common field, so that a reset
    // which covers only part of the descriptor is caught.
    pulley.pulleyPoints[1] = {1.0f, 2.0f, 3.0f};
    pulley.pulleyValueC = 4.0f;
    pulley.motor.motorFlag = 1;
    pulley.maxForce = 5.0f;
    pulley.setToDefault();
    // Comparing with a newly constructed descriptor ties setToDefault to the constructor, so the
    // two cannot drift apart in these fields.
    const PulleyJointDescriptor freshPulley;
    // The reset must keep the kind: a descriptor that fell back to another type would no longer
    // match its class.
    EXPECT_EQ(pulley.type, kJointTypePulley);
    EXPECT_TRUE(kindRuleSameBits(pulley.pulleyPoints, freshPulley.pulleyPoints));
    EXPECT_EQ(pulley.pulleyValueC, freshPulley.pulleyValueC);
    EXPECT_TRUE(kindRuleSameBits(pulley.motor, freshPulley.motor));
    EXPECT_EQ(pulley.maxForce, freshPulley.maxForce);

    BallSocketJointDescriptor ballSocket;
    EXPECT_EQ(ballSocket.type, kJointTypeSpherical);
    EXPECT_TRUE(kindRuleSameBits(ballSocket.swingReferenceAxis, Vector3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ballSocket.correctionDistance, 1.0f);
    EXPECT_EQ(ballSocket.swingLimit.coefficient2, 1.0f);
    EXPECT_EQ(ballSocket.ballSocketFlags, 0u);
    // Each edit moves a field away from its default, including one nested in twistLimits, before
    // the reset is checked.
    ballSocket.swingReferenceAxis = {1.0f, 0.0f, 0.0f};
    ballSocket.twistLimits.high.value = 1.0f;
    ballSocket.combinedSpring.stiffness = 3.0f;
    ballSocket.correctionMode = 1;
    ballSocket.setToDefault();
    const BallSocketJointDescriptor freshBallSocket;
    EXPECT_EQ(ballSocket.type, kJointTypeSpherical);
    EXPECT_TRUE(kindRuleSameBits(ballSocket.swingReferenceAxis, freshBallSocket.swingReferenceAxis));
    EXPECT_TRUE(kindRuleSameBits(ballSocket.twistLimits, freshBallSocket.twistLimits));
    EXPECT_TRUE(kindRuleSameBits(ballSocket.combinedSpring, freshBallSocket.combinedSpring));
    EXPECT_EQ(ballSocket.correctionMode, 0);
}

class JointKindClassTest : public ::testing::Test {
protected:
    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
};

TEST_F(JointKindClassTest, ADescriptorOfAnotherClassIsRefusedForThePulleyAndTheBallAndSocket) {
    for (int32_t type : {kJointTypePulley, kJointTypeSpherical}) {
        // A real hinge descriptor whose type claims another kind. Trusting the type alone would
        // mean reading pulley or ball-and-socket fields that this object does not have, so its
        // class must be checked as well.
        HingeJointDescriptor mislabelled;
        // One actor is set so that the refusal cannot come from the rule against two world sides.
        mislabelled.actors[0] = &first;
        mislabelled.type = type;
        EXPECT_EQ(scene.createJoint(mislabelled), nullptr);
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    }
    EXPECT_TRUE(scene.cores.empty());
}

TEST_F(JointKindClassTest, APlainJointRefusesADescriptorOfAnotherTypeAndTakesAnyClassOfItsOwn) {
    JointDescriptor fixed(kJointTypeFixed);
    fixed.actors[0] = &first;
    PhysicsJoint* joint = scene.createJoint(fixed);
    ASSERT_NE(joint, nullptr);
    RecordingJointCore& core = scene.lastCore();
    // Valid in itself and of the same class as the joint's own descriptor; only its type differs,
    // so the refusal must come from the type.
    JointDescriptor slider(kJointTypeSlider);
    slider.actors[0] = &first;
    joint->applyDescriptor(slider);
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    EXPECT_EQ(core.count("loadPlainJoint"), 0u);
    // Only the common fields are read: a hinge descriptor given the fixed type loads as one.
    HingeJointDescriptor asFixed;
    asFixed.actors[0] = &first;
    asFixed.type = kJointTypeFixed;
    // A recognisable anchor, so that the final comparison shows this descriptor's data reached the
    // core and not what the joint was created with.
    asFixed.localAnchors[0] = {1.0f, 2.0f, 3.0f};
    joint->applyDescriptor(asFixed);
    EXPECT_TRUE(environment.takeCodes().empty());
    // The count is over both calls, so 1 also confirms that the refused slider descriptor was
    // never loaded.
    EXPECT_EQ(core.count("loadPlainJoint"), 1u);
    EXPECT_TRUE(kindRuleSameBits(core.common.localAnchors[0], asFixed.localAnchors[0]));
}

} // namespace
} // namespace vireo::physicssdk
