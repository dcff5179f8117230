// Covers the contact manifold's two row writers on a box resting on a plane: normal rows against closed
// forms (effective mass of a corner of a unit box, bias velocity (d + s) / dt, the compact bias impulse),
// restitution's target and bounce threshold (the speed the bodies met at, the push out of a penetration
// kept), friction rows (orthonormal tangents when resting, along the sliding velocity otherwise, the
// anchors' drift bias and arms, each anchor's share of the static friction at rest and of the dynamic
// friction when sliding), zero friction, stale friction patches and
// kept contacts, normal rows started from the impulse their point ended the last solve with (matched by
// place, none for a point moved away), the fallback past 63 contact patches, the feedback counts of the two
// writers and steps that are zero, negative or not finite.

#include "ContactTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

constexpr float kStep = 1.0f / 60;

struct NormalRowView {
    uint8_t rowsFollowing;
    Vector3 normal;
    Vector3 angularAxis0;
    Vector3 inertiaAxis0;
    float effectiveMass;
    float bias; // generic: bias velocity; compact: bias impulse
    float biasFactor;
    float targetVelocity;
    const void* feedback;
};

struct FrictionRowView {
    Vector3 tangent;
    float biasVelocity;
    Vector3 arm0;
    Vector3 arm1;
};

// The rows of the buffer, read back in either format.
struct WrittenRows {
    std::vector<NormalRowView> normals;
    std::vector<FrictionRowView> frictions;
    std::vector<const ContactBlockHeader*> blocks;
    std::vector<const GenericRow*> generic;
};

WrittenRows readRows(const ConstraintRowBuffer& buffer) {
    WrittenRows out;
    uint32_t at = 0;
    while (at < buffer.length) {
        const uint8_t type = buffer.data[at];
        if (type == kRowContactBlock) {
            const auto* header = reinterpret_cast<const ContactBlockHeader*>(buffer.data + at);
            out.blocks.push_back(header);
            const auto* normal = reinterpret_cast<const ContactBlockNormalRow*>(header + 1);
            for (uint32_t i = 0; i < header->normalCount; ++i, ++normal) {
                out.normals.push_back({0, normal->normal, normal->angularAxis0, normal->inertiaAxis0,
                                       normal->effectiveMass, normal->biasImpulse, 0, normal->targetVelocity,
                                       normal->feedback});
            }
            const auto* friction = reinterpret_cast<const ContactBlockFrictionRow*>(normal);
            for (uint32_t i = 0; i < header->frictionCount; ++i, ++friction) {
                out.frictions.push_back({friction->tangent, friction->biasVelocity, friction->angularAxis0,
                                         friction->angularAxis1});
            }
            at += static_cast<uint32_t>(contactBlockBytes(header->normalCount, header->frictionCount));
            continue;
        }
        const auto* row = reinterpret_cast<const GenericRow*>(buffer.data + at);
        out.generic.push_back(row);
        if (type == kRowContactNormal) {
            out.normals.push_back({row->rowsFollowing, row->vector(kRowAxis0), row->vector(kRowAngularAxis0),
                                   row->vector(kRowInertiaAxis0), row->word(kRowEffectiveMass),
                                   row->word(kRowBiasVelocity), row->word(kRowBiasFactor),
                                   row->word(kRowTargetVelocity), row->feedback});
        } else if (type == kRowContactFriction) {
            out.frictions.push_back({row->vector(kRowAxis0), row->word(kRowBiasVelocity),
                                     row->vector(kRowAngularAxis0), row->vector(kRowAngularAxis1)});
        } else {
            ADD_FAILURE() << "unexpected row type " << int(type);
            break;
        }
        at += sizeof(GenericRow);
    }
    return out;
}

class ContactWriters : public ContactTestScene, public ::testing::WithParamInterface<bool> {
protected:
    bool compact() const { return GetParam(); }
};

std::string writerName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Compact" : "RowPerPoint";
}

// ---- normal rows ----

TEST_P(ContactWriters, NormalRowsMatchTheClosedFormsOfABoxCornerOnAPlane) {
    const float gap = -0.01f;
    const Vector3 centre{0.25f, kContactTestHalfExtent + gap, -0.5f};
    build(Ground::Plane, centre);
    ASSERT_EQ(updatePair(), 1);
    EXPECT_EQ(writeWith(compact(), kStep), 0u);
    const WrittenRows rows = readRows(buffer);
    ASSERT_EQ(rows.normals.size(), 4u);
    const double m = kContactTestBoxMass;
    const double inverseInertia = 6.0 / m; // a unit cube: I = m / 6
    for (size_t i = 0; i < rows.normals.size(); ++i) {
        const NormalRowView& row = rows.normals[i];
        expectNearVector(row.normal, {0, 1, 0}, 1e-6f, "normal");
        // The corner's arm from the box centre: (+-0.5, -0.5, +-0.5); r x n = (-rz, 0, rx).
        const Vector3 r{row.angularAxis0.z, -0.5f, -row.angularAxis0.x};
        EXPECT_NEAR(std::fabs(r.x), 0.5f, 1e-6f);
        EXPECT_NEAR(std::fabs(r.z), 0.5f, 1e-6f);
        EXPECT_NEAR(row.angularAxis0.y, 0.0f, 1e-6f);
        expectNearVector(
            row.inertiaAxis0,
            {float(inverseInertia * row.angularAxis0.x), 0, float(inverseInertia * row.angularAxis0.z)},
            1e-5f, "inverse inertia times the angular axis");
        // K = 1/m + |r x n|^2 / I; the plane adds nothing.
        const double k = 1.0 / m + (double(r.x) * r.x + double(r.z) * r.z) * inverseInertia;
        EXPECT_NEAR(row.effectiveMass, 1.0 / k, 1e-6) << i;
        // The reported separation is the gap less the contact distance: (d + s) / dt is the gap over dt.
        const double biasVelocity = double(gap) / kStep;
        if (compact()) {
            EXPECT_NEAR(row.bias, (1.0 / k) * kContactBiasFactor * biasVelocity, 1e-4);
        } else {
            EXPECT_NEAR(row.bias, biasVelocity, 1e-4);
            EXPECT_NEAR(row.biasFactor, (1.0 / k) * kContactBiasFactor, 1e-6);
            EXPECT_EQ(row.rowsFollowing, 3 - i) << "one block per contact patch";
        }
        EXPECT_EQ(row.targetVelocity, 0.0f);
        EXPECT_EQ(row.feedback, nullptr);
    }
    if (compact()) {
        ASSERT_EQ(rows.blocks.size(), 1u);
        const ContactBlockHeader& header = *rows.blocks[0];
        EXPECT_EQ(header.normalCount, 4);
        EXPECT_EQ(header.frictionCount, 4);
        EXPECT_EQ(header.flags, kRowFlagBody0) << "the plane's body weight is 0";
        EXPECT_EQ(header.body0, &boxSolver);
        EXPECT_EQ(header.body1, &staticBody);
        EXPECT_EQ(header.patchKey, &manifold->frictionPatches[0]);
        // A box at rest: its two anchors each hold half the pair's static friction of 0.5, as both limits.
        EXPECT_EQ(header.staticFriction, 0.25f);
        EXPECT_EQ(header.dynamicFriction, 0.25f);
        EXPECT_EQ(header.extraBody0, &boxSolver);
        EXPECT_EQ(header.extraBody1, nullptr);
        EXPECT_EQ(buffer.length, contactBlockBytes(4, 4));
    } else {
        ASSERT_EQ(rows.generic.size(), 8u);
        for (const GenericRow* row : rows.generic) {
            EXPECT_EQ(row->flags, kRowFlagBody0 | kRowFlagIncomplete);
            EXPECT_EQ(row->body0, &boxSolver);
            EXPECT_EQ(row->body1, &staticBody);
            EXPECT_EQ(row->patchKey, &manifold->frictionPatches[0]);
        }
        EXPECT_EQ(rows.generic[0]->word(kRowMaxImpulse), FLT_MAX);
        EXPECT_EQ(rows.generic[0]->word(kRowMinImpulse), 0.0f);
    }
}

struct BounceCase {
    const char* name;
    float restitution;
    float fallSpeed; // when the step began
    float stepGain;  // what the step's gravity added to the fall before the rows were written
    float gap;       // the box's distance from the plane (negative: it sinks in)
    float bounceThreshold;
    bool bounces;
};

class ContactRestitution : public ContactTestScene,
                           public ::testing::WithParamInterface<std::tuple<bool, BounceCase>> {};

// A bounce reflects the speed the bodies met at, before the step's gravity, and keeps the push out of a
// penetration (the solver moves the pose by it without adding it to the velocity that carries on), but
// not the allowance to close a gap.
TEST_P(ContactRestitution, ApproachesFasterThanTheThresholdTargetTheRestitutionOfTheirSpeed) {
    const bool compact = std::get<0>(GetParam());
    const BounceCase& c = std::get<1>(GetParam());
    scene->dynamics()->setBounceThreshold(c.bounceThreshold);
    build(Ground::Plane, {0, kContactTestHalfExtent + c.gap, 0});
    pair->params[2] = c.restitution;
    ASSERT_EQ(updatePair(), 1);
    boxSolver.linearVelocity = {0, -(c.fallSpeed + c.stepGain), 0};
    boxSolver.stepLinearVelocityChange = {0, -c.stepGain, 0};
    writeWith(compact, kStep);
    const WrittenRows rows = readRows(buffer);
    ASSERT_EQ(rows.normals.size(), 4u);
    for (const NormalRowView& row : rows.normals) {
        const double biasVelocity = c.bounces ? std::min(c.gap, 0.0f) / kStep : c.gap / kStep;
        const double expectedBias =
            compact ? double(row.effectiveMass) * kContactBiasFactor * biasVelocity : biasVelocity;
        EXPECT_NEAR(row.bias, expectedBias, 1e-4);
        EXPECT_NEAR(row.targetVelocity, c.bounces ? c.restitution * c.fallSpeed : 0.0f, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactRestitution,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            BounceCase{"FastFallBounces", 0.5f, 5.0f, 0.0f, -0.01f, -2.0f, true},
            BounceCase{"SlowFallRests", 0.5f, 1.0f, 0.0f, -0.01f, -2.0f, false},
            BounceCase{"ALowerThresholdBouncesTheSlowFall", 0.5f, 1.0f, 0.0f, -0.01f, -0.5f, true},
            BounceCase{"NoRestitutionNeverBounces", 0.0f, 5.0f, 0.0f, -0.01f, -2.0f, false},
            BounceCase{"TheStepsGravityIsNotReflected", 0.6f, 6.0f, 0.1635f, -0.01f, -2.0f, true},
            BounceCase{"TheStepsGravityAloneDoesNotBounce", 0.6f, 0.0f, 0.1635f, -0.01f, -0.1f, false},
            BounceCase{"AGapIsNotClosedByTheBounce", 0.5f, 5.0f, 0.0f, 0.004f, -2.0f, true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "Compact" : "RowPerPoint") +
               std::get<1>(info.param).name;
    });

// ---- friction rows ----

void expectOrthonormalTangents(const WrittenRows& rows, const Vector3& normal) {
    ASSERT_EQ(rows.frictions.size() % 2, 0u);
    for (size_t i = 0; i < rows.frictions.size(); i += 2) {
        const Vector3& t1 = rows.frictions[i].tangent;
        const Vector3& t2 = rows.frictions[i + 1].tangent;
        EXPECT_NEAR(t1.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(t2.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(t1.dot(t2), 0.0f, 1e-6f);
        EXPECT_NEAR(t1.dot(normal), 0.0f, 1e-6f);
        EXPECT_NEAR(t2.dot(normal), 0.0f, 1e-6f);
    }
}

TEST_P(ContactWriters, ARestingContactStillGetsTwoOrthonormalTangents) {
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    writeWith(compact(), kStep);
    const WrittenRows rows = readRows(buffer);
    ASSERT_EQ(rows.frictions.size(), 4u) << "two rows for each of two anchors";
    expectOrthonormalTangents(rows, {0, 1, 0});
}

TEST_P(ContactWriters, ASlidingContactsFirstTangentFollowsTheSlidingVelocity) {
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    boxSolver.linearVelocity = {3, -2, 4}; // the normal part is dropped
    writeWith(compact(), kStep);
    const WrittenRows rows = readRows(buffer);
    ASSERT_EQ(rows.frictions.size(), 4u);
    expectOrthonormalTangents(rows, {0, 1, 0});
    expectNearVector(rows.frictions[0].tangent, {0.6f, 0, 0.8f}, 1e-6f, "tangent 1");
    expectNearVector(rows.frictions[2].tangent, {0.6f, 0, 0.8f}, 1e-6f, "tangent 1 of the second anchor");
}

struct FrictionLimitCase {
    const char* name;
    Vector3 linearVelocity; // the box's, after the step's gravity
    Vector3 angularVelocity;
    Vector3 stepGain; // what the step's gravity added to the linear velocity
    bool slides;      // the surfaces slid past each other when the step began
};

class ContactFrictionLimits : public ContactTestScene,
                              public ::testing::WithParamInterface<std::tuple<bool, FrictionLimitCase>> {};

// The pair's friction is 0.5 static and 0.4 dynamic, shared by the patch's two anchors: a contact at rest
// holds 0.25 of the patch's normal impulse at each anchor, a sliding one 0.2, as both limits of its rows.
TEST_P(ContactFrictionLimits, EachAnchorHoldsItsShareOfTheStaticFrictionAtRestAndOfTheDynamicWhenSliding) {
    const bool compact = std::get<0>(GetParam());
    const FrictionLimitCase& c = std::get<1>(GetParam());
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches[0].anchorCount, 2);
    boxSolver.linearVelocity = c.linearVelocity;
    boxSolver.angularVelocity = c.angularVelocity;
    boxSolver.stepLinearVelocityChange = c.stepGain;
    writeWith(compact, kStep);
    const WrittenRows rows = readRows(buffer);
    const float share = (c.slides ? 0.4f : 0.5f) / 2.0f;
    if (compact) {
        ASSERT_EQ(rows.blocks.size(), 1u);
        EXPECT_FLOAT_EQ(rows.blocks[0]->staticFriction, share);
        EXPECT_FLOAT_EQ(rows.blocks[0]->dynamicFriction, share);
        return;
    }
    uint32_t frictionRows = 0;
    for (const GenericRow* row : rows.generic) {
        if (row->type == kRowContactFriction) {
            ++frictionRows;
            EXPECT_FLOAT_EQ(row->word(kRowBiasFactor), share) << "the static limit";
            EXPECT_FLOAT_EQ(row->word(kRowSoftness), share) << "the dynamic limit";
        }
    }
    EXPECT_EQ(frictionRows, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactFrictionLimits,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            FrictionLimitCase{"AtRest", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
            FrictionLimitCase{"Sliding", {0.3f, 0, -0.4f}, {0, 0, 0}, {0, 0, 0}, true},
            FrictionLimitCase{"SlidingAsSlowlyAsCreep", {0.005f, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
            FrictionLimitCase{
                "PulledAlongOnlyByTheStepsGravity", {0.08f, -0.14f, 0}, {0, 0, 0}, {0.08f, -0.14f, 0}, false},
            FrictionLimitCase{"SpinningAboutTheNormal", {0, 0, 0}, {0, 1.0f, 0}, {0, 0, 0}, true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "Compact" : "RowPerPoint") +
               std::get<1>(info.param).name;
    });

TEST_P(ContactWriters, FrictionBiasPullsTheBoxBackToItsAnchorsWithinTheTangentPlane) {
    const Vector3 start{0, 0.49f, 0};
    build(Ground::Plane, start);
    ASSERT_EQ(updatePair(), 1);
    const FrictionPatch& patch = manifold->frictionPatches[0];
    ASSERT_EQ(patch.anchorCount, 2);
    // The anchors' world points where the friction patch was made.
    Vector3 anchorWorld[2];
    for (int k = 0; k < 2; ++k) {
        patch.anchors[k][0].addInto(anchorWorld[k], start);
    }
    const Vector3 slide{0.01f, 0, -0.02f};
    boxBody->position.addInPlace(slide);
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    writeWith(compact(), kStep);
    const WrittenRows rows = readRows(buffer);
    ASSERT_EQ(rows.frictions.size(), 4u);
    for (int k = 0; k < 2; ++k) {
        const FrictionRowView& along1 = rows.frictions[2 * k];
        const FrictionRowView& along2 = rows.frictions[2 * k + 1];
        // Body 1's point stayed where the anchor was made, body 0's moved by the slide: the two rows ask
        // for the relative velocity that takes the slide back in one step.
        Vector3 asked;
        along1.tangent.scaledInto(asked, along1.biasVelocity);
        Vector3 second;
        along2.tangent.scaledInto(second, along2.biasVelocity);
        asked.addInPlace(second);
        expectNearVector(asked, {slide.x / kStep, 0, slide.z / kStep}, 2e-4f, "the bias of the two rows");
        // Body 1's arm reaches the old anchor point; body 0's reaches its moved anchor point.
        expectNearVector(along1.arm1, anchorWorld[k], 1e-6f, "arm of the plane");
        Vector3 moved;
        anchorWorld[k].addInto(moved, slide);
        Vector3 expectedArm0;
        moved.subtractInto(expectedArm0, boxBody->position);
        expectNearVector(along1.arm0, expectedArm0, 1e-6f, "arm of the box");
        expectNearVector(along2.arm0, expectedArm0, 1e-6f, "arm of the box, tangent 2");
    }
}

TEST_P(ContactWriters, ZeroFrictionWritesNormalRowsOnly) {
    build(Ground::Plane, {0, 0.49f, 0});
    pair->params[0] = 0.0f;
    pair->params[1] = 0.0f;
    ASSERT_EQ(updatePair(), 1);
    writeWith(compact(), kStep);
    const WrittenRows rows = readRows(buffer);
    EXPECT_EQ(rows.normals.size(), 4u);
    EXPECT_TRUE(rows.frictions.empty());
    if (compact()) {
        ASSERT_EQ(rows.blocks.size(), 1u);
        EXPECT_EQ(rows.blocks[0]->frictionCount, 0);
        EXPECT_EQ(buffer.length, contactBlockBytes(4, 0));
    } else {
        EXPECT_EQ(buffer.length, 4 * sizeof(GenericRow));
    }
}

// ---- friction patch states ----

TEST_P(ContactWriters, APatchNotTouchedSinceTheLastWritingBecomesStaleAndIsDropped) {
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    writeWith(compact(), kStep);
    EXPECT_EQ(manifold->frictionPatches[0].state, kFrictionPatchRowsWritten);
    const uint32_t written = buffer.length;
    EXPECT_GT(written, 0u);
    writeWith(compact(), kStep);
    EXPECT_EQ(buffer.length, written) << "no rows for an untouched patch";
    EXPECT_EQ(manifold->frictionPatches[0].state, kFrictionPatchStale);
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    EXPECT_EQ(manifold->frictionPatches[0].state, kFrictionPatchTouched) << "a new patch for the contacts";
}

TEST_P(ContactWriters, KeptContactsOfAPairThatDidNotMoveWriteTheirRowsAgain) {
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    writeWith(compact(), kStep);
    const uint32_t written = buffer.length;
    manifold->keep();
    writeWith(compact(), kStep);
    EXPECT_EQ(buffer.length, 2 * written);
}

// ---- starting impulses ----

// The accumulated impulses of the normal rows written from byte `from` on, in either format.
std::vector<float*> normalImpulsesFrom(ConstraintRowBuffer& buffer, uint32_t from) {
    std::vector<float*> out;
    uint32_t at = from;
    while (at < buffer.length) {
        if (buffer.data[at] == kRowContactBlock) {
            auto* header = reinterpret_cast<ContactBlockHeader*>(buffer.data + at);
            auto* normal = reinterpret_cast<ContactBlockNormalRow*>(header + 1);
            for (uint32_t i = 0; i < header->normalCount; ++i) {
                out.push_back(&normal[i].accumulatedImpulse);
            }
            at += static_cast<uint32_t>(contactBlockBytes(header->normalCount, header->frictionCount));
            continue;
        }
        auto* row = reinterpret_cast<GenericRow*>(buffer.data + at);
        if (row->type == kRowContactNormal) {
            out.push_back(&row->word(kRowAccumulatedImpulse));
        }
        at += sizeof(GenericRow);
    }
    return out;
}

TEST_P(ContactWriters, ANormalRowStartsFromTheImpulseItsPointEndedTheLastSolveWith) {
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    writeWith(compact(), kStep);
    std::vector<float*> first = normalImpulsesFrom(buffer, 0);
    ASSERT_EQ(first.size(), 4u);
    std::vector<Vector3> points;
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(*first[k], 0.0f) << "a new contact starts from nothing";
        *first[k] = 0.25f * float(k + 1); // what a solve left
        points.push_back(manifold->contactPatches[0].points[k]);
    }
    manifold->keepImpulses(buffer);

    // The box settles a little; the next update finds the same four corners, perhaps in another order.
    boxBody->position.y -= 0.0005f;
    ASSERT_EQ(updatePair(), 1);
    const uint32_t from = buffer.length;
    writeWith(compact(), kStep);
    std::vector<float*> second = normalImpulsesFrom(buffer, from);
    ASSERT_EQ(second.size(), 4u);
    for (uint32_t k = 0; k < 4; ++k) {
        const Vector3& p = manifold->contactPatches[0].points[k];
        uint32_t nearest = 0;
        for (uint32_t j = 1; j < 4; ++j) {
            if (p.distanceSquared(points[j]) < p.distanceSquared(points[nearest])) {
                nearest = j;
            }
        }
        EXPECT_EQ(*second[k], 0.25f * float(nearest + 1)) << "point " << k;
    }

    // Moved by more than the match distance along the plane, the box's corners are new points.
    manifold->keepImpulses(buffer);
    boxBody->position.x += 0.1f;
    ASSERT_EQ(updatePair(), 1);
    const uint32_t moved = buffer.length;
    writeWith(compact(), kStep);
    for (float* impulse : normalImpulsesFrom(buffer, moved)) {
        EXPECT_EQ(*impulse, 0.0f);
    }
}

// ---- the compact writer's fallback ----

struct FallbackCase {
    const char* name;
    uint32_t contactPatches;
    bool compactBlock;
};

class ContactCompactFallback : public ContactTestScene, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ContactCompactFallback, PastSixtyThreeContactPatchesTheCompactWriterWritesRowsPerPoint) {
    const FallbackCase& c = GetParam();
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    for (uint32_t i = 0; i < 4 * c.contactPatches; ++i) {
        const float x = -0.5f + 0.0625f * static_cast<float>(i % 16);
        const float z = -0.5f + 0.0625f * static_cast<float>(i / 16);
        g_scriptedContacts.push_back({{x, -0.01f, z}, {0, 1, 0}, -0.03f, i, 0});
    }
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->contactPatches.count, c.contactPatches);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    ASSERT_EQ(manifold->frictionPatches[0].anchorCount, 2);
    writeWith(true, kStep);
    const uint32_t points = 4 * c.contactPatches;
    if (c.compactBlock) {
        EXPECT_EQ(buffer.data[0], kRowContactBlock);
        EXPECT_EQ(buffer.length, contactBlockBytes(points, 4));
        EXPECT_EQ(reinterpret_cast<const ContactBlockHeader*>(buffer.data)->normalCount, points);
    } else {
        EXPECT_EQ(buffer.data[0], kRowContactNormal);
        EXPECT_EQ(buffer.length, (points + 4) * sizeof(GenericRow));
        const WrittenRows rows = readRows(buffer);
        EXPECT_EQ(rows.normals.size(), points);
        EXPECT_EQ(rows.frictions.size(), 4u);
    }
}

INSTANTIATE_TEST_SUITE_P(Patches, ContactCompactFallback,
                         ::testing::Values(FallbackCase{"SixtyThreeStayCompact", 63, true},
                                           FallbackCase{"SixtyFourFallBack", 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- feedback ----

struct FeedbackCase {
    const char* name;
    bool pairFeedback;
    bool bodyReports;
    uint32_t rowPerPointCount;
    uint32_t compactCount;
};

class ContactFeedbackCounts : public ContactTestScene,
                              public ::testing::WithParamInterface<std::tuple<bool, FeedbackCase>> {};

TEST_P(ContactFeedbackCounts, WritersCountTheTrackedPointsTheirWay) {
    const bool compact = std::get<0>(GetParam());
    const FeedbackCase& c = std::get<1>(GetParam());
    build(Ground::Plane, {0, 0.49f, 0});
    if (c.pairFeedback) {
        pair->flags |= kPairFlagFeedback;
    }
    ASSERT_EQ(updatePair(), 1);
    if (c.bodyReports) {
        boxSolver.reportThreshold = 1.0f;
    }
    const uint32_t count = writeWith(compact, kStep);
    EXPECT_EQ(count, compact ? c.compactCount : c.rowPerPointCount);
    const bool feedback = c.pairFeedback || c.bodyReports;
    EXPECT_EQ((pair->flags & kPairFlagFeedbackValid) != 0, feedback);
    const WrittenRows rows = readRows(buffer);
    ASSERT_EQ(rows.normals.size(), 4u);
    const ContactPatch* first = &manifold->contactPatches[0];
    for (uint32_t k = 0; k < 4; ++k) {
        if (!feedback) {
            EXPECT_EQ(rows.normals[k].feedback, nullptr);
            continue;
        }
        ASSERT_EQ(manifold->feedbackGroups.count, 1u);
        const ContactPointFeedback& record = manifold->feedbackGroups[0].records[k];
        EXPECT_EQ(rows.normals[k].feedback, &record) << "point " << k << " of " << first;
        EXPECT_EQ(record.unused, 0);
        EXPECT_EQ(record.impulse, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactFeedbackCounts,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(FeedbackCase{"PairFeedbackOnly", true, false, 4,
                                                                           0},
                                                              FeedbackCase{"BodyReports", false, true, 4, 4},
                                                              FeedbackCase{"Both", true, true, 4, 4},
                                                              FeedbackCase{"Neither", false, false, 0, 0})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Compact" : "RowPerPoint") +
                                    std::get<1>(info.param).name;
                         });

TEST_F(ContactTestScene, NewFeedbackRecordsStartWithNoImpulseAndTheUnusedMark) {
    build(Ground::Plane, {0, 0.49f, 0});
    manifold->feedbackGroups.reserve(3);
    for (uint32_t g = 0; g < 3; ++g) {
        for (const ContactPointFeedback& record : manifold->feedbackGroups[g].records) {
            EXPECT_EQ(record.impulse, 0.0f);
            EXPECT_EQ(record.unused, 1);
        }
    }
}

// ---- steps the writers cannot divide by ----

class ContactUnusableSteps : public ContactTestScene,
                             public ::testing::WithParamInterface<std::tuple<bool, float>> {};

TEST_P(ContactUnusableSteps, AStepThatIsNotPositiveAndFiniteWritesNothing) {
    const bool compact = std::get<0>(GetParam());
    const float dt = std::get<1>(GetParam());
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    boxSolver.reportThreshold = 1.0f; // both writers count the points
    EXPECT_EQ(writeWith(compact, dt), 0u);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(manifold->frictionPatches[0].state, kFrictionPatchTouched) << "the patch waits for a real step";
    EXPECT_GT(writeWith(compact, kStep), 0u) << "the next real step writes the rows";
    EXPECT_GT(buffer.length, 0u);
}

INSTANTIATE_TEST_SUITE_P(Steps, ContactUnusableSteps,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(0.0f, -kStep,
                                                              std::numeric_limits<float>::quiet_NaN(),
                                                              std::numeric_limits<float>::infinity())));

// ---- the manager's row operation ----

TEST_P(ContactWriters, AddRowsPicksTheWriterByThePairsCompactManagerBit) {
    build(Ground::Plane, {0, 0.49f, 0});
    pair->flags =
        compact() ? (pair->flags | kPairFlagCompactManager) : (pair->flags & ~kPairFlagCompactManager);
    ASSERT_EQ(updatePair(), 1);
    const ShapePose* pose0 = nullptr;
    const ShapePose* pose1 = nullptr;
    poses(pose0, pose1);
    manifold->addRows(buffer, kStep, *pose0, *pose1, boxBody, nullptr);
    ASSERT_GT(buffer.length, 0u);
    EXPECT_EQ(buffer.data[0], compact() ? kRowContactBlock : kRowContactNormal);
}

INSTANTIATE_TEST_SUITE_P(Writers, ContactWriters, ::testing::Bool(), writerName);

} // namespace
} // namespace vireo::physicssdk::lowleveltest
