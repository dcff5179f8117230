// The joint records: construction state of each kind, descriptors copied into the records word by word,
// body handles resolved (0 and stale handles give no body), the link into body 0's constraint list or into
// body 1's (body 0 missing, or body 1 of a pool index not above body 0's), unlink twice harmless to the list
// and to the pool, handles of the three types, the six-axis joint's packed motion and drive accessors, its
// indexed limit accessors marking it dirty, its derived tangents and counts, and the joint quaternion
// routines (rotation of a vector, the twist and swing split, the twist angle, a perpendicular pair).

#include "JointTestWorld.h"

#include "physics-sdk/lowlevel/dynamics/JointMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Joint records are taken from the fixture's three pools, loaded from descriptors and compared
// field by field, along with the constraint lists of the bodies they name. Loading resolves the
// body handles and links the record's node into a body's list, so bodies must exist before a joint
// is loaded. ljOwnersOf flattens such a list, in list order, into a vector that the tests compare
// with the joints they expect. On the six-axis joint, setters that feed derived values raise
// dirty, and updateDerived recomputes those values and clears it. The last test needs no records
// and checks the quaternion helpers against the fixture's own arithmetic and closed forms.
std::vector<void*> ljOwnersOf(const LowLevelBody* body) {
    std::vector<void*> owners;
    body->constraints.forEachOwner([&](void* owner) { owners.push_back(owner); });
    return owners;
}

} // namespace

// The world, the scene and the three joint pools used below come from JointTestWorld.
class LowLevelJointsTest : public JointTestWorld {
protected:
    LowLevelBody* plainBody() { return makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1}); }
};

TEST_F(LowLevelJointsTest, NewJointsStartWithUnitFactorsNoBodiesAndASelfLinkedNode) {
    SingleAxisJoint* single = singleAxisPool->acquire();
    PointFrictionJoint* point = pointFrictionPool->acquire();
    SixAxisJoint* six = sixAxisPool->acquire();
    // Going through Joint pointers lets one loop check the shared part of the three kinds.
    const Joint* joints[] = {single, point, six};
    for (const Joint* joint : joints) {
        EXPECT_EQ(joint->body0, nullptr);
        EXPECT_EQ(joint->body1, nullptr);
        EXPECT_EQ(joint->bodyFactor0, 1.0f);
        EXPECT_EQ(joint->bodyFactor1, 1.0f);
        EXPECT_EQ(joint->world, world);
        // Each kind has its own pool that numbers from 0, so three first acquisitions share index
        // 0.
        EXPECT_EQ(joint->index, 0u);
    }
    EXPECT_TRUE(single->listNode.empty());
    // The list stores owners as void*, so whoever reads one back must cast it to Joint* first, not
    // straight to the concrete kind.
    EXPECT_EQ(single->listNode.owner, static_cast<Joint*>(single)) << "owners are Joint pointers";
    EXPECT_EQ(point->listNode.owner, static_cast<Joint*>(point));
    EXPECT_EQ(six->listNode.owner, static_cast<Joint*>(six));
    EXPECT_EQ(single->enabled, 1);
    EXPECT_EQ(six->feedback.joint, six);
    EXPECT_EQ(six->broken, 0);
}

TEST_F(LowLevelJointsTest, HandlesComposeTheSceneSlotTheKindsTypeAndThePoolIndex) {
    // This record only uses up index 0, so the next one has index 1 and shows that the index
    // reaches the handle.
    singleAxisPool->acquire();
    SingleAxisJoint* single = singleAxisPool->acquire();
    PointFrictionJoint* point = pointFrictionPool->acquire();
    SixAxisJoint* six = sixAxisPool->acquire();
    const uint32_t slot = scene->slot();
    // The index takes the low 20 bits, the type the 6 bits above, and the scene slot the bits from
    // 26 up. With slot 1, type 14 and index 1 the handle is 0x04000000 + 0x00E00000 + 1 =
    // 0x04E00001.
    EXPECT_EQ(single->handle(), (slot << 26) + (14u << 20) + 1u);
    EXPECT_EQ(point->handle(), (slot << 26) + (13u << 20) + 0u);
    EXPECT_EQ(six->handle(), (slot << 26) + (12u << 20) + 0u);
}

TEST_F(LowLevelJointsTest, AJointLinksIntoBodyZerosListUnlessBodyOneComesFirst) {
    struct Case {
        int body0, body1; // index into the bodies made below, -1 for none
        int listedWith;   // the body whose list holds the joint, -1 for none
    };
    // In {1, 0, 0} the joint's body 0 is bodies[1] and its body 1 is bodies[0], which has the
    // lower pool index, so bodies[0] lists it. {1, 1, 1} has one body at both ends and must still
    // give a single entry.
    const Case cases[] = {{0, 1, 0}, {1, 0, 0}, {-1, 1, 1}, {2, -1, 2}, {1, 1, 1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        // Joints of earlier cases are never unlinked, so each case needs new bodies with empty
        // lists. The expectations also rely on pool indices rising in array order.
        LowLevelBody* bodies[3] = {plainBody(), plainBody(), plainBody()};
        SingleAxisJointDescriptor d;
        // Loading copies the whole descriptor, so fields the test does not set need a defined
        // value.
        std::memset(&d, 0, sizeof(d));
        d.mode = kSingleAxisLinear;
        d.body0 = c.body0 >= 0 ? bodies[c.body0]->handle() : 0;
        d.body1 = c.body1 >= 0 ? bodies[c.body1]->handle() : 0;
        SingleAxisJoint* joint = singleAxisPool->acquire();
        joint->loadFromDescriptor(d);
        EXPECT_EQ(joint->body0, c.body0 >= 0 ? bodies[c.body0] : nullptr);
        EXPECT_EQ(joint->body1, c.body1 >= 0 ? bodies[c.body1] : nullptr);
        // The lists of bodies the joint should not be in are checked too, so a joint linked at
        // both ends would show up.
        for (int i = 0; i < 3; ++i) {
            const std::vector<void*> owners = ljOwnersOf(bodies[i]);
            if (i == c.listedWith) {
                ASSERT_EQ(owners.size(), 1u) << c.body0 << " " << c.body1;
                // A void* made from a Joint* is compared with the concrete pointer here, which
                // holds only while the Joint base lies at the start of the record.
                EXPECT_EQ(owners[0], joint);
            } else {
                EXPECT_TRUE(owners.empty()) << "body " << i << " of case " << c.body0 << " " << c.body1;
            }
        }
        EXPECT_EQ(joint->listNode.empty(), c.listedWith < 0);
    }
}

TEST_F(LowLevelJointsTest, JointsJoinTheTailOfTheListAndUnlinkingTwiceIsHarmless) {
    LowLevelBody* body = plainBody();
    PointFrictionJointDescriptor d;
    std::memset(&d, 0, sizeof(d));
    d.body0 = body->handle();
    PointFrictionJoint* joints[3];
    // The loop variable is a reference to the pointer, so each acquired record is stored in the
    // array.
    for (PointFrictionJoint*& joint : joints) {
        joint = pointFrictionPool->acquire();
        joint->loadFromDescriptor(d);
    }
    EXPECT_EQ(ljOwnersOf(body), (std::vector<void*>{joints[0], joints[1], joints[2]}));
    // Counted after the three acquisitions, so only the unlinks below can change it.
    const uint32_t freeBefore = pointFrictionPool->freeCount();
    joints[1]->unlink(*pointFrictionPool);
    // The second call finds the record already out of the list and must not free it again, or the
    // pool could hand one record to two users.
    joints[1]->unlink(*pointFrictionPool);
    EXPECT_EQ(ljOwnersOf(body), (std::vector<void*>{joints[0], joints[2]}));
    EXPECT_TRUE(joints[1]->listNode.empty());
    EXPECT_EQ(pointFrictionPool->freeCount(), freeBefore + 1) << "the record goes back to its pool once";
    EXPECT_EQ(pointFrictionPool->find(joints[1]->index), nullptr);
    // The freed record is handed out first, then a new one with index 3, as 0 to 2 are in use. Had
    // the record been freed twice, the second acquisition would return index 1 again.
    EXPECT_EQ(pointFrictionPool->acquire(), joints[1]);
    EXPECT_EQ(pointFrictionPool->acquire()->index, 3u);
}

TEST_F(LowLevelJointsTest, AStaleOrEmptyBodyHandleGivesNoBody) {
    LowLevelBody* body = plainBody();
    // The handle is read while the body is alive; after the release it still has a value but no
    // longer resolves.
    const LowLevelHandle handle = body->handle();
    body->release();
    LowLevelSixAxisJointDescriptor d;
    std::memset(&d, 0, sizeof(d));
    d.body0 = handle;
    d.body1 = 0;
    SixAxisJoint* joint = sixAxisPool->acquire();
    joint->loadFromDescriptor(d);
    EXPECT_EQ(joint->body0, nullptr);
    EXPECT_EQ(joint->body1, nullptr);
    EXPECT_TRUE(joint->listNode.empty());
}

TEST_F(LowLevelJointsTest, DescriptorsFillEveryFieldOfTheirRecords) {
    LowLevelBody* a = plainBody();
    LowLevelBody* b = plainBody();
    // Single-axis: word n holds n + 0.5 as a float, the flag words their own values.
    SingleAxisJointDescriptor single;
    // The descriptor is filled as a plain array of 4-byte words, so its layout must stay 25 words
    // without padding. The values n + 0.5 are exact in a float, which is why the checks can use
    // EXPECT_EQ.
    float* words = reinterpret_cast<float*>(&single);
    for (int n = 0; n < 25; ++n) {
        words[n] = n + 0.5f;
    }
    // The handle, mode and flag words are not floats, so they are set after the fill, which would
    // otherwise leave float bit patterns in them.
    single.mode = kSingleAxisAngular;
    single.body0 = a->handle();
    single.body1 = b->handle();
    // A nonzero value other than 1 shows that the record stores flags as 0 or 1.
    single.wantsFeedback = 5;
    single.secondFlag = 0;
    SingleAxisJoint* s = singleAxisPool->acquire();
    s->loadFromDescriptor(single);
    EXPECT_EQ(s->mode, kSingleAxisAngular);
    // A field's expected value gives its word position: anchor0 takes words 3 to 5 and anchor1
    // words 6 to 8, so anchor1.z is 8.5.
    EXPECT_EQ(s->anchor0.x, 3.5f);
    EXPECT_EQ(s->anchor1.z, 8.5f);
    EXPECT_EQ(s->axis0.x, 9.5f);
    EXPECT_EQ(s->axis1.z, 14.5f);
    EXPECT_EQ(s->biasVelocity, 15.5f);
    EXPECT_EQ(s->targetVelocity, 16.5f);
    EXPECT_EQ(s->minImpulse, 17.5f);
    EXPECT_EQ(s->maxImpulse, 18.5f);
    EXPECT_EQ(s->stiffness, 19.5f);
    EXPECT_EQ(s->damping, 20.5f);
    EXPECT_EQ(s->wantsFeedback, 1);
    EXPECT_EQ(s->enabled, 1);
    EXPECT_EQ(s->bodyFactor0, 23.5f);
    EXPECT_EQ(s->bodyFactor1, 24.5f);
    single.secondFlag = 1;
    s->loadFromDescriptor(single);
    EXPECT_EQ(s->enabled, 1) << "word 22 is a flag word of the row's creator and leaves the joint enabled";
    EXPECT_EQ(ljOwnersOf(a).size(), 1u) << "loading again relinks without a second entry";

    PointFrictionJointDescriptor point;
    words = reinterpret_cast<float*>(&point);
    // The fraction differs per descriptor (.5, .25, .75), so a value tells which one it came from.
    // A field added to a descriptor shifts the words behind it and the numbers expected here.
    for (int n = 0; n < 33; ++n) {
        words[n] = n + 0.25f;
    }
    point.body0 = a->handle();
    point.body1 = b->handle();
    point.anisotropic = 2;
    point.alwaysReport = 0;
    PointFrictionJoint* p = pointFrictionPool->acquire();
    p->loadFromDescriptor(point);
    EXPECT_EQ(p->anchor0.x, 2.25f);
    EXPECT_EQ(p->localFrame.x, 5.25f);
    EXPECT_EQ(p->localFrame.w, 8.25f);
    EXPECT_EQ(p->anchor1.x, 9.25f);
    EXPECT_EQ(p->bias.x, 15.25f);
    EXPECT_EQ(p->targetVelocity, 18.25f);
    EXPECT_EQ(p->minImpulse, 21.25f);
    EXPECT_EQ(p->maxImpulse, 22.25f);
    EXPECT_EQ(p->staticFriction0, 23.25f);
    EXPECT_EQ(p->staticFriction1, 24.25f);
    EXPECT_EQ(p->dynamicFriction0, 25.25f);
    EXPECT_EQ(p->dynamicFriction1, 26.25f);
    EXPECT_EQ(p->restitution, 27.25f);
    EXPECT_EQ(p->anisotropic, 1);
    EXPECT_EQ(p->alwaysReport, 0);
    EXPECT_EQ(p->bodyFactor0, 31.25f);
    EXPECT_EQ(p->bodyFactor1, 32.25f);

    LowLevelSixAxisJointDescriptor six;
    words = reinterpret_cast<float*>(&six);
    for (int n = 0; n < 78; ++n) {
        words[n] = n + 0.75f;
    }
    six.body0 = a->handle();
    six.body1 = b->handle();
    // Two bits per axis, lowest axis first: 0x5A6 unpacks to 2, 1, 2, 2, 1, 1 and 0x321 to 1, 0,
    // 2, 0, 3, 0.
    six.motion = 0x5A6;
    six.driveTypes = 0x321;
    six.resetFeedback = 1;
    six.accelerationSprings = 0;
    six.sphericalLinearLimit = 9;
    SixAxisJoint* j = sixAxisPool->acquire();
    j->loadFromDescriptor(six);
    EXPECT_EQ(j->frame0.anchor.x, 2.75f);
    EXPECT_EQ(j->frame0.orientation.w, 8.75f);
    EXPECT_EQ(j->frame1.anchor.x, 9.75f);
    EXPECT_EQ(j->frame1.orientation.w, 15.75f);
    EXPECT_EQ(j->motionFlags(), 0x5A6u);
    EXPECT_EQ(j->driveTypes(), 0x321u);
    // The descriptor holds five limit values in a row, then five stiffnesses, dampings and
    // restitutions, hence the steps of 5 from word 18.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(j->limitValue(i), 18.75f + i);
        EXPECT_EQ(j->limitStiffness(i), 23.75f + i);
        EXPECT_EQ(j->limitDamping(i), 28.75f + i);
        EXPECT_EQ(j->limitRestitution(i), 33.75f + i);
    }
    // The descriptor keeps six springs, then six dampings, then six force limits, while the record
    // groups the three by axis: drives[2].damping comes from word 46 and is 46.75.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(j->drives[i].spring, 38.75f + i);
        EXPECT_EQ(j->drives[i].damping, 44.75f + i);
        EXPECT_EQ(j->drives[i].forceLimit, 50.75f + i);
    }
    EXPECT_EQ(j->driveTargetPosition.x, 56.75f);
    EXPECT_EQ(j->driveTargetOrientation.x, 59.75f);
    EXPECT_EQ(j->driveTargetLinearVelocity.x, 63.75f);
    EXPECT_EQ(j->driveTargetAngularVelocity.z, 68.75f);
    EXPECT_EQ(j->gearRatio, 69.75f);
    EXPECT_EQ(j->breakForce, 70.75f);
    EXPECT_EQ(j->breakTorque, 71.75f);
    EXPECT_EQ(j->resetFeedback, 1);
    EXPECT_EQ(j->impulseScale, 73.75f);
    EXPECT_EQ(j->accelerationSprings, 0);
    EXPECT_EQ(j->sphericalLinearLimit, 1);
    EXPECT_EQ(j->bodyFactor0, 76.75f);
    EXPECT_EQ(j->bodyFactor1, 77.75f);
    EXPECT_EQ(j->dirty, 0) << "loading computes the derived values";
}

TEST_F(LowLevelJointsTest, PackedMotionFlagsKeepTheirLowTwelveBits) {
    // 0x1000 is the first bit above the packed range and reads back as 0. 0xABCDE keeps 0xCDE,
    // which is 2, 3, 1, 3, 0, 3 by axis, so the value 3 is stored as given.
    const uint32_t cases[] = {0u, 0xFFFu, 0xFFFFFFFFu, 0x1000u, 0xABCDEu, 0x555u, 0x924u};
    SixAxisJoint* joint = sixAxisPool->acquire();
    for (uint32_t bits : cases) {
        // Cleared by hand before each setter, so that a 1 afterwards can only come from that
        // setter.
        joint->dirty = 0;
        joint->setMotionFlags(bits);
        EXPECT_EQ(joint->motionFlags(), bits & 0xFFFu) << std::hex << bits;
        EXPECT_EQ(joint->dirty, 1);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(joint->motion[i], (bits >> (2 * i)) & 3u);
        }
        joint->dirty = 0;
        joint->setDriveTypes(bits);
        EXPECT_EQ(joint->driveTypes(), bits & 0xFFFu) << std::hex << bits;
        EXPECT_EQ(joint->dirty, 1);
    }
    joint->dirty = 0;
    joint->setLimitStiffness(2, 3.0f);
    joint->setLimitDamping(2, 3.0f);
    joint->setLimitRestitution(2, 3.0f);
    EXPECT_EQ(joint->dirty, 0) << "only the limit value feeds the derived values";
    joint->setLimitValue(2, 0.5f);
    EXPECT_EQ(joint->dirty, 1);
}

TEST_F(LowLevelJointsTest, DerivedValuesGiveTheLimitTangentsAndTheAxisCounts) {
    struct Case {
        // Axes 0 to 2 are linear and 3 to 5 angular, in both arrays.
        uint32_t motion[6];
        uint32_t driveTypes[6];
        // The first two count axes with motion value 2, linear and angular, and are compared with
        // freeLinearCount and freeAngularCount. The third counts linear axes with value 1: {1, 2,
        // 0, 1, 1, 1} gives 1, 0 and 1.
        uint32_t locked, lockedAngular, limitedLinear;
        bool limitedAngular, linearDrive, angularDrive;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 0, 0, false, false, false},
        {{2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0}, 3, 3, 0, false, false, false},
        {{1, 2, 0, 1, 1, 1}, {0, 0, 1, 0, 0, 0}, 1, 0, 1, true, true, false},
        {{1, 1, 1, 2, 0, 1}, {0, 0, 0, 0, 0, 2}, 0, 1, 3, true, false, true},
        {{0, 0, 0, 0, 2, 2}, {3, 0, 0, 1, 0, 0}, 0, 2, 0, false, true, true},
    };
    // Entries 1 and 2 are the swing limits, 3 the upper and 4 the lower twist limit, as the
    // tangents below show.
    const float values[5] = {0.5f, 0.6f, 0.9f, 1.2f, -0.8f};
    for (const Case& c : cases) {
        SixAxisJoint* joint = sixAxisPool->acquire();
        for (int i = 0; i < 5; ++i) {
            joint->setLimitValue(i, values[i]);
        }
        uint32_t motion = 0, drives = 0;
        for (int i = 0; i < 6; ++i) {
            // Packs axis i at bit 2i, the form setMotionFlags takes: {1, 2, 0, 1, 1, 1} becomes 1
            // + 8 + 64 + 256 + 1024 = 0x549.
            motion |= c.motion[i] << (2 * i);
            drives |= c.driveTypes[i] << (2 * i);
        }
        joint->setMotionFlags(motion);
        joint->setDriveTypes(drives);
        // The setters only mark the joint dirty; the counts and tangents read below are current
        // only after this call.
        joint->updateDerived();
        EXPECT_EQ(joint->dirty, 0);
        EXPECT_EQ(joint->freeLinearCount, c.locked) << std::hex << motion;
        EXPECT_EQ(joint->freeAngularCount, c.lockedAngular) << std::hex << motion;
        EXPECT_EQ(joint->limitedLinearCount, c.limitedLinear) << std::hex << motion;
        EXPECT_EQ(joint->anyLimitedAngular != 0, c.limitedAngular) << std::hex << motion;
        EXPECT_EQ(joint->anyLinearDrive != 0, c.linearDrive) << std::hex << drives;
        EXPECT_EQ(joint->anyAngularDrive != 0, c.angularDrive) << std::hex << drives;
        // Tangents are compared only for limited axes; for the others this test expects no
        // particular value.
        if (c.motion[kAxisTwist] == kMotionLimited) {
            // Twist uses a quarter of each limit, the lower in tanLimit0a and the upper in
            // tanLimit0b: tan(-0.2) and tan(0.3).
            EXPECT_NEAR(joint->tanLimit0a, std::tan(-0.8 / 4), 1e-6);
            EXPECT_NEAR(joint->tanLimit0b, std::tan(1.2 / 4), 1e-6);
        }
        if (c.motion[kAxisSwing1] == kMotionLimited) {
            // A swing axis has one limit and two tangents of it, of a quarter and of half the
            // angle: 0.6 gives tan(0.15) and tan(0.3).
            EXPECT_NEAR(joint->tanLimit1a, std::tan(0.6 / 4), 1e-6);
            EXPECT_NEAR(joint->tanLimit1b, std::tan(0.6 / 2), 1e-6);
        }
        if (c.motion[kAxisSwing2] == kMotionLimited) {
            EXPECT_NEAR(joint->tanLimit2a, std::tan(0.9 / 4), 1e-6);
            EXPECT_NEAR(joint->tanLimit2b, std::tan(0.9 / 2), 1e-6);
        }
        joint->setLimitValue(kLimitSwing1, 0.2f);
        joint->updateDerived();
        if (c.motion[kAxisSwing1] == kMotionLimited) {
            EXPECT_NEAR(joint->tanLimit1a, std::tan(0.2 / 4), 1e-6) << "a new limit value is taken up";
        }
    }
}

TEST_F(LowLevelJointsTest, JointQuaternionRoutinesAgreeWithTheirClosedForms) {
    struct Case {
        Vector3 axis;
        float angle;
    };
    const Case cases[] = {{{1, 0, 0}, 0.7f},
                          {{0, 1, 0}, -1.2f},
                          {{1, 2, 3}, 2.5f},
                          {{-1, 0.5f, 0.2f}, 0.01f},
                          {{0, 0, 1}, 3.0f}};
    const Vector3 v{0.3f, -1.1f, 2.0f};
    for (const Case& c : cases) {
        const Quaternion q = jtAxisAngle(c.axis, c.angle);
        // The same rotation is computed by the routine under test and by the fixture's helper, so
        // an error in one shows as a distance between the results.
        const Vector3 rotated = rotateByQuaternion(q, v), expected = jtRotate(q, v);
        EXPECT_NEAR(jtLength(jtSub(rotated, expected)), 0.0f, 1e-5) << c.angle;
        Quaternion twist, swing;
        decomposeTwistSwing(q, twist, swing);
        EXPECT_NEAR(twist.y, 0.0f, 1e-7);
        EXPECT_NEAR(twist.z, 0.0f, 1e-7);
        EXPECT_NEAR(swing.x, 0.0f, 1e-6) << "the swing has no part about x";
        // The factors must be multiplied in this order, swing on the left; quaternion products do
        // not commute.
        const Quaternion back = jtMultiply(swing, twist);
        // q and -q are the same rotation, but comparing components also requires the split to keep
        // the sign of q.
        EXPECT_NEAR(back.x, q.x, 1e-6);
        EXPECT_NEAR(back.y, q.y, 1e-6);
        EXPECT_NEAR(back.z, q.z, 1e-6);
        EXPECT_NEAR(back.w, q.w, 1e-6);
        // The swing leaves the x axis turned only by itself: the twist keeps x where it is.
        EXPECT_NEAR(jtLength(jtSub(jtRotate(twist, {1, 0, 0}), Vector3{1, 0, 0})), 0.0f, 1e-6);
        // The case axes are not all of unit length, so the direction is normalised before
        // perpendicularPair gets it.
        const Vector3 n = jtScale(c.axis, 1.0f / jtLength(c.axis));
        Vector3 u, w;
        perpendicularPair(n, u, w);
        // Together these checks require u, w and n to be mutually perpendicular and of unit
        // length; they leave open which way round the three are ordered.
        EXPECT_NEAR(jtDot(u, n), 0.0f, 1e-6);
        EXPECT_NEAR(jtDot(w, n), 0.0f, 1e-6);
        EXPECT_NEAR(jtDot(u, w), 0.0f, 1e-6);
        EXPECT_NEAR(jtLength(u), 1.0f, 1e-6);
        EXPECT_NEAR(jtLength(w), 1.0f, 1e-6);
    }
    const float twists[] = {0.0f, 0.4f, -1.3f, 3.0f};
    for (float angle : twists) {
        EXPECT_NEAR(twistAngle(jtAxisAngle({1, 0, 0}, angle)), angle, 1e-5);
        // The swing axis (0, 0.6, 0.8) has unit length and no x part, so the product has x =
        // cos(0.25) sin(angle/2) and w = cos(0.25) cos(angle/2). The swing's factor cancels in x /
        // w, which leaves the twist angle unchanged.
        const Quaternion withSwing =
            jtMultiply(jtAxisAngle({0, 0.6f, 0.8f}, 0.5f), jtAxisAngle({1, 0, 0}, angle));
        EXPECT_NEAR(twistAngle(withSwing), angle, 1e-5) << "a swing before the twist leaves its angle";
    }
    const Vector3 xA{1, 0, 0}, xB = jtRotate(jtAxisAngle({0, 0, 1}, 0.4f), xA);
    const Vector3 lockAxis = twistLockAxis(xA, xB);
    // The expected axis is the negated, normalised sum of the two. With xB turned 0.4 about z, the
    // sum points 0.2 from xA, so the result is about (-0.980, -0.199, 0).
    EXPECT_NEAR(jtDot(lockAxis, jtScale(jtAdd(xA, xB), -1.0f / jtLength(jtAdd(xA, xB)))), 1.0f, 1e-6);
    // Opposite axes add up to zero, which has no direction to normalise, so this input needs its
    // own result.
    EXPECT_NEAR(jtDot(twistLockAxis(xA, jtScale(xA, -1.0f)), xA), -1.0f, 1e-6)
        << "opposite axes fall back to -xA";
}
