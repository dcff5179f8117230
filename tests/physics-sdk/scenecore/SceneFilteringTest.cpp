// Covers the scene's collision filtering: a fresh scene lets every group pair collide with the default
// dominance; a table of edge cases (dominance (1, 0) read back reversed for the swapped pair, group 0xFFFF,
// two static shapes, a trigger on a static actor, pair flags set to zero erasing the entry, shape and actor
// ignore flags, collision switched off, the group table, a joint without collision between two bodies);
// the seven filter operations and the whole group-mask filter against a model the test computes over
// random 128-bit masks; the setters marking the tables changed only on a change; groups and operation codes
// out of range refused; the removal of every pair entry of one object; the group pair listing.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace vireo::physicssdk::geometrytest {
namespace {

// Gives each test two static actors and two awake bodies in the base fixture's scene. Two of each
// are needed because the rules under test compare a pair of owners.
class SceneFilteringTest : public GeometryTestScene {
protected:
    void SetUp() override {
        // The base set-up comes first because the actors and bodies below are made in its scene.
        GeometryTestScene::SetUp();
        staticActor = std::make_unique<ActorCore>(scene.get(), true, 0);
        otherStaticActor = std::make_unique<ActorCore>(scene.get(), true, 0);
        body = makeBody(awakeDescriptor());
        otherBody = makeBody(awakeDescriptor());
    }
    void TearDown() override {
        // Shapes are dropped before the static actors they were made on, and the base tears down
        // last because the actors were built with its scene.
        shapes.clear();
        staticActor.reset();
        otherStaticActor.reset();
        GeometryTestScene::TearDown();
    }
    // A static actor's shape is made with a null body, while a dynamic one names its body both as
    // owner and as shape body. The group and flags go in through the creation record, so they hold
    // from the moment the shape exists.
    SphereShape* shapeOn(ActorCore* owner, RigidBodyCore* shapeBody, uint16_t group = 0, uint32_t flags = 0) {
        ShapeCreationRecord record;
        record.body = shapeBody;
        record.group = group;
        record.shapeFlags = flags;
        return makeShape<SphereShape>(record, owner, 1.0f);
    }

    std::unique_ptr<ActorCore> staticActor;
    std::unique_ptr<ActorCore> otherStaticActor;
    // Plain pointers to what makeBody returned; this fixture's TearDown does not free them.
    RigidBodyCore* body = nullptr;
    RigidBodyCore* otherBody = nullptr;
};

TEST_F(SceneFilteringTest, AFreshSceneLetsEveryGroupPairCollideWithTheDefaultDominance) {
    for (uint16_t g0 = 0; g0 < 32; ++g0) {
        for (uint16_t g1 = 0; g1 < 32; ++g1) {
            EXPECT_TRUE(scene->getGroupCollisionFlag(g0, g1));
            float d[2];
            scene->getDominancePair(g0, g1, d);
            // The higher group gets 1 and the lower one 0, and equal groups get 1 on both sides.
            // Groups (3, 9) give (0, 1), (9, 3) give (1, 0) and (4, 4) give (1, 1).
            const float expected0 = g1 <= g0 ? 1.0f : 0.0f;
            const float expected1 = g1 >= g0 ? 1.0f : 0.0f;
            EXPECT_EQ(d[0], expected0) << g0 << ", " << g1;
            EXPECT_EQ(d[1], expected1) << g0 << ", " << g1;
        }
    }
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    EXPECT_EQ(scene->sceneFlags & kSceneFlagCollisionEnabled, kSceneFlagCollisionEnabled);
}

// Declared ahead because FilterCase takes the fixture by reference while the fixture in turn
// derives from an interface over FilterCase.
class SceneFilterEdgeTest;

// One row of the edge table. The name serves both as the failure message and as the source of the
// generated test name, so two names must still differ once spaces and punctuation are dropped.
struct FilterCase {
    const char* name;
    std::function<bool(SceneFilterEdgeTest&)> run; // answers whether the case holds
};

// The public helpers are there because the cases are free lambdas and cannot reach the protected
// members of the base fixture. Each call to a shape helper makes another shape, so a case that
// needs the same shape twice has to keep the pointer.
class SceneFilterEdgeTest : public SceneFilteringTest, public testing::WithParamInterface<FilterCase> {
public:
    // Shapes made for one case.
    SphereShape* dynamicShape(uint16_t group = 0) { return shapeOn(body, body, group); }
    SphereShape* otherDynamicShape(uint16_t group = 0) { return shapeOn(otherBody, otherBody, group); }
    SphereShape* flaggedDynamicShape(uint32_t flags) { return shapeOn(body, body, 0, flags); }
    SphereShape* staticShape(uint32_t flags = 0) { return shapeOn(staticActor.get(), nullptr, 0, flags); }
    SphereShape* otherStaticShape() { return shapeOn(otherStaticActor.get(), nullptr); }
    SceneCore& s() { return *scene; }
    RigidBodyCore* firstBody() { return body; }
    RigidBodyCore* secondBody() { return otherBody; }
};

// Googletest builds a new fixture for every parameter, so a case may change scene flags, tables or
// bodies without putting them back.
TEST_P(SceneFilterEdgeTest, TheCaseHolds) {
    EXPECT_TRUE(GetParam().run(*this)) << GetParam().name;
}

const FilterCase kFilterCases[] = {
    {"dominance (1, 0) reads back reversed for the swapped pair",
     [](SceneFilterEdgeTest& e) {
         // The default for groups 3 and 9 is (0, 1), so writing (1, 0) changes both values and a
         // setter that did nothing would fail the case.
         e.s().setDominancePair(3, 9, 1.0f, 0.0f);
         float d[2];
         float r[2];
         e.s().getDominancePair(3, 9, d);
         e.s().getDominancePair(9, 3, r);
         return d[0] == 1.0f && d[1] == 0.0f && r[0] == 0.0f && r[1] == 1.0f;
     }},
    {"group 0xFFFF collides with every group, also one whose row is cleared",
     [](SceneFilterEdgeTest& e) {
         // Clearing group 5 against itself gives a real refusal to compare with: (5, 5) answers
         // false while 0xFFFF with 5 stays true in both orders.
         e.s().setGroupCollisionFlag(5, 5, false);
         return e.s().getGroupCollisionFlag(0xFFFF, 5) && e.s().getGroupCollisionFlag(5, 0xFFFF) &&
                e.s().getGroupCollisionMask(0xFFFF) == 0xFFFFFFFFu && !e.s().getGroupCollisionFlag(5, 5);
     }},
    {"two static shapes never collide",
     [](SceneFilterEdgeTest& e) { return !e.s().shouldCollide(*e.staticShape(), *e.otherStaticShape()); }},
    {"a trigger on a static actor still collides with a static shape",
     [](SceneFilterEdgeTest& e) {
         // Neither shape has a moving body, so without the trigger flag this pair would be refused
         // as in the case above.
         return e.s().shouldCollide(*e.staticShape(kShapeFlagTriggerEnter), *e.otherStaticShape());
     }},
    {"a kinematic body counts as static",
     [](SceneFilterEdgeTest& e) {
         SphereShape* moving = e.dynamicShape();
         const bool before = e.s().shouldCollide(*moving, *e.staticShape());
         // The flag is set on the body after its shape was made and tested once, so the filter has
         // to read the body at the time of the question and not a state kept from creation.
         e.firstBody()->bodyFlags |= kBodyKinematic;
         return before && !e.s().shouldCollide(*moving, *e.staticShape());
     }},
    {"shape pair flags set to zero erase the entry",
     [](SceneFilterEdgeTest& e) {
         SphereShape* a = e.dynamicShape();
         SphereShape* b = e.staticShape();
         // 0x6 leaves bit 0 clear, so the flags are stored as given and the pair still collides.
         // Reading with the shapes swapped shows that the order of the pair does not matter.
         e.s().setPairFlags(a, b, 0x6);
         const bool stored = e.s().getPairFlags(b, a) == 0x6 && e.s().shouldCollide(*a, *b);
         // 0x7 has bit 0 set, the bit that makes the pair ignored. The other bits are then
         // dropped, so the entry reads back as 1 and not as 7.
         e.s().setPairFlags(a, b, 0x7);
         const bool ignored = e.s().getPairFlags(a, b) == 1 && !e.s().shouldCollide(*a, *b);
         // Zero is given in the swapped order and must still find the same entry. The count of 0
         // shows that the entry is gone and not merely stored with empty flags.
         e.s().setPairFlags(b, a, 0);
         return stored && ignored && e.s().getPairFlags(a, b) == 0 && e.s().shapePairFlags.count() == 0 &&
                e.s().shouldCollide(*a, *b);
     }},
    {"an ignored actor pair keeps its shapes apart",
     [](SceneFilterEdgeTest& e) {
         SphereShape* a = e.dynamicShape();
         SphereShape* b = e.otherDynamicShape();
         // The flags are set on the two bodies and not on their shapes, so shouldCollide must look
         // up the owners' pair as well as the shapes' own.
         e.s().setPairFlags(e.secondBody(), e.firstBody(), 1);
         return e.s().getPairFlags(e.firstBody(), e.secondBody()) == 1 && !e.s().shouldCollide(*a, *b);
     }},
    {"the no-collision bit of a shape or of an actor keeps the pair apart",
     [](SceneFilterEdgeTest& e) {
         SphereShape* a = e.dynamicShape();
         const bool shapeBit = !e.s().shouldCollide(*e.flaggedDynamicShape(kShapeFlagNoCollision), *a);
         // Neither shape of this second pair carries the no-collision flag itself; the bit sits on
         // the actor that owns one of them.
         e.secondBody()->actorFlags |= kActorFlagNoCollision;
         return shapeBit && !e.s().shouldCollide(*a, *e.otherDynamicShape());
     }},
    {"collision detection switched off keeps every pair apart",
     [](SceneFilterEdgeTest& e) {
         e.s().sceneFlags &= ~kSceneFlagCollisionEnabled;
         return !e.s().shouldCollide(*e.dynamicShape(), *e.otherDynamicShape());
     }},
    {"a cleared group pair keeps the two groups apart in both orders",
     [](SceneFilterEdgeTest& e) {
         // Set once as (2, 7) but tested with a shape of group 7 first, so the clear must act on
         // both rows. Group 7 against itself still collides, which shows that only the pair was
         // cleared and not the whole row.
         e.s().setGroupCollisionFlag(2, 7, false);
         return !e.s().shouldCollide(*e.dynamicShape(7), *e.otherDynamicShape(2)) &&
                !e.s().getGroupCollisionFlag(2, 7) && !e.s().getGroupCollisionFlag(7, 2) &&
                e.s().shouldCollide(*e.dynamicShape(7), *e.otherDynamicShape(7));
     }},
    {"a joint without collision keeps its two bodies apart, one with collision does not",
     [](SceneFilterEdgeTest& e) {
         SphereShape* a = e.dynamicShape();
         SphereShape* b = e.otherDynamicShape();
         JointCore joint(e.firstBody(), e.secondBody());
         // The joint is entered by hand on the second body, and the shape of the first body is
         // passed first, so the filter has to find the joint from the second shape's side.
         e.secondBody()->rememberJoint(&joint);
         const bool apart = !e.s().shouldCollide(*a, *b);
         // The state is changed on the joint already remembered, so the second answer depends on
         // the filter reading the joint afresh.
         joint.state |= kJointStateCollisionEnabled;
         const bool together = e.s().shouldCollide(*a, *b);
         // The joint is a local object, so the body must forget it before the lambda returns or it
         // would keep a pointer to a dead object.
         e.secondBody()->forgetJoint(&joint);
         return apart && together;
     }},
};

// Googletest accepts only letters, digits and underscores in parameter names, and they must be
// unique, so the sentence is folded. "dominance (1, 0) reads back" becomes "Dominance10ReadsBack".
INSTANTIATE_TEST_SUITE_P(Cases, SceneFilterEdgeTest, testing::ValuesIn(kFilterCases),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                             // The case's sentence as one camel-case name.
                             std::string name;
                             bool upper = true;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char may hold. A skipped character adds
                                 // nothing itself but makes the next kept one upper case.
                                 if (std::isalnum(static_cast<unsigned char>(*c)) == 0) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(std::toupper(*c)) : *c;
                                 upper = false;
                             }
                             return name;
                         });

// ---- the group-mask filter against a model over 64-bit halves ----

struct Mask128 {
    // Holds words 0 and 1 of the scene's four-word mask; hi holds words 2 and 3.
    uint64_t lo;
    uint64_t hi;
};

// Computes the expected result independently of the code under test, on 64-bit halves instead of
// 32-bit words. Codes 0 to 5 work bit by bit; the last one ands each half of a with the opposite
// half of b. With a.lo = 1 and b.hi = 1 and the rest zero, code 0 gives zero but the last code
// gives lo = 1. Any code above 5 lands in that branch, so callers keep to the valid range.
Mask128 modelOp(uint32_t op, Mask128 a, Mask128 b) {
    switch (op) {
    case 0:
        return {a.lo & b.lo, a.hi & b.hi};
    case 1:
        return {a.lo | b.lo, a.hi | b.hi};
    case 2:
        return {a.lo ^ b.lo, a.hi ^ b.hi};
    case 3:
        return {~(a.lo & b.lo), ~(a.hi & b.hi)};
    case 4:
        return {~(a.lo | b.lo), ~(a.hi | b.hi)};
    case 5:
        return {~(a.lo ^ b.lo), ~(a.hi ^ b.hi)};
    default:
        return {a.lo & b.hi, a.hi & b.lo};
    }
}

// Word 0 takes the lowest 32 bits. A lo of 0x0000000200000001 gives out[0] = 1 and out[1] = 2. The
// order matters for the operation that swaps halves: words 0 and 1 must stay together.
void toWords(Mask128 m, uint32_t (&out)[4]) {
    out[0] = static_cast<uint32_t>(m.lo);
    out[1] = static_cast<uint32_t>(m.lo >> 32);
    out[2] = static_cast<uint32_t>(m.hi);
    out[3] = static_cast<uint32_t>(m.hi >> 32);
}

// About one mask in three is sparse. Three random values anded leave a bit set with a chance of 1
// in 8, and the final and halves that to 1 in 16, so about 8 of 128 bits remain.
Mask128 randomMask(std::mt19937_64& random) {
    // Sparse masks too, so that the ands leave zero results often enough.
    const uint64_t keep = (random() % 3 == 0) ? random() & random() & random() : ~0ull;
    return {random() & keep, random() & keep};
}

TEST_F(SceneFilteringTest, EveryFilterOperationAgreesWithTheModelOverRandomMasks) {
    // The fixed seed makes every run draw the same masks, so a failure can be repeated.
    std::mt19937_64 random(105);
    for (uint32_t op = 0; op < kFilterOpCount; ++op) {
        for (int i = 0; i < 200; ++i) {
            const Mask128 a = randomMask(random);
            const Mask128 b = randomMask(random);
            uint32_t wa[4], wb[4], got[4], expected[4];
            toWords(a, wa);
            toWords(b, wb);
            toWords(modelOp(op, a, b), expected);
            applyFilterOp(op, wa, wb, got);
            for (int w = 0; w < 4; ++w) {
                ASSERT_EQ(got[w], expected[w]) << "operation " << op << " word " << w;
            }
        }
    }
}

// Runs each combination of the three operations with eight sets of random masks, four per
// polarity. The scene's constants and polarity are set anew for each set, so nothing carries over
// from the one before.
TEST_F(SceneFilteringTest, TheWholeFilterAgreesWithTheModelForEveryOperationTripleAndPolarity) {
    std::mt19937_64 random(7);
    int passes = 0;
    int failures = 0;
    for (uint32_t op0 = 0; op0 < kFilterOpCount; ++op0) {
        for (uint32_t op1 = 0; op1 < kFilterOpCount; ++op1) {
            for (uint32_t op2 = 0; op2 < kFilterOpCount; ++op2) {
                scene->setFilterOps(op0, op1, op2);
                for (int i = 0; i < 8; ++i) {
                    const Mask128 c0 = randomMask(random);
                    const Mask128 c1 = randomMask(random);
                    const Mask128 a = randomMask(random);
                    const Mask128 b = randomMask(random);
                    const bool polarity = (i & 1) != 0;
                    uint32_t w[4];
                    toWords(c0, w);
                    scene->setFilterConstant0(w);
                    toWords(c1, w);
                    scene->setFilterConstant1(w);
                    scene->setFilterBool(polarity);
                    // The first operation joins a with constant 0, the second joins b with
                    // constant 1, and the third joins the two results. Operand order counts here
                    // because the last operation is not symmetric.
                    const Mask128 r2 = modelOp(op2, modelOp(op0, a, c0), modelOp(op1, b, c1));
                    // The pair passes when "some bit is set" equals the polarity. A zero result
                    // therefore passes with polarity false and fails with polarity true.
                    const bool expected = ((r2.lo | r2.hi) != 0) == polarity;
                    uint32_t wa[4], wb[4];
                    toWords(a, wa);
                    toWords(b, wb);
                    ASSERT_EQ(evaluateGroupMaskFilter(*scene, wa, wb), expected)
                        << op0 << " " << op1 << " " << op2 << " polarity " << polarity;
                    (expected ? passes : failures)++;
                }
            }
        }
    }
    // Both answers occur, so the comparison says something.
    EXPECT_GT(passes, 100);
    EXPECT_GT(failures, 100);
}

TEST_F(SceneFilteringTest, TheDefaultFilterPassesEveryPairAndTheMaskFilterReachesShouldCollide) {
    ShapeCreationRecord record;
    record.body = body;
    record.groupMask[2] = 0x10;
    SphereShape* a = makeShape<SphereShape>(record, body, 1.0f);
    record.body = otherBody;
    record.groupMask[2] = 0x30;
    SphereShape* b = makeShape<SphereShape>(record, otherBody, 1.0f);
    // Nothing has been configured yet: operations 0, zero constants and polarity false. Every and
    // gives zero, and zero matches false, so the pair passes whatever the masks are.
    EXPECT_TRUE(scene->shouldCollide(*a, *b));
    // r0 = a or 0, r1 = b or 0, r2 = r0 and r1: non-zero, which must equal true.
    scene->setFilterOps(1, 1, 0);
    // Word 2 now decides: 0x10 or 0 is 0x10, 0x30 or 0 is 0x30, and their and is 0x10, which is
    // non-zero and so passes.
    scene->setFilterBool(true);
    EXPECT_TRUE(scene->shouldCollide(*a, *b));
    // Now 0x10 and 0x20 share no bit, the result is zero and the pair is refused. The mask is
    // changed on the live shape, so the filter has to read it at each question.
    b->groupMask[2] = 0x20;
    EXPECT_FALSE(scene->shouldCollide(*a, *b));
}

// ---- setters, refusals, removal and listing ----

TEST_F(SceneFilteringTest, SettersMarkTheTablesChangedOnlyWhenAValueChanges) {
    // The first calls repeat values a fresh scene already holds (operations 0, polarity false,
    // zero constants, groups 4 and 6 colliding), so none of them may set this bit.
    const uint32_t changed = kSceneFlagFilteringChanged;
    scene->setFilterOps(0, 0, 0);
    scene->setFilterBool(false);
    const uint32_t zero[4] = {0, 0, 0, 0};
    scene->setFilterConstant0(zero);
    scene->setFilterConstant1(zero);
    scene->setGroupCollisionFlag(4, 6, true);
    EXPECT_EQ(scene->sceneFlags & changed, 0u);
    // Each entry must differ from what the scene holds when its turn comes. For example, dominance
    // (1, 1) starts as (1, 1) and becomes (0, 0).
    const std::function<void()> changes[] = {
        [&] { scene->setFilterOps(0, 2, 0); },
        [&] { scene->setFilterBool(true); },
        [&] {
            const uint32_t mask[4] = {0, 0, 1, 0};
            scene->setFilterConstant1(mask);
        },
        [&] { scene->setGroupCollisionFlag(4, 6, false); },
        [&] { scene->setDominancePair(1, 1, 0.0f, 0.0f); },
        [&] { scene->setGroupPairFlags(2, 3, 9); },
    };
    for (const auto& change : changes) {
        // Cleared before each change; otherwise the bit left by the first would make all later
        // checks pass.
        scene->sceneFlags &= ~changed;
        change();
        EXPECT_EQ(scene->sceneFlags & changed, changed);
    }
}

TEST_F(SceneFilteringTest, GroupsPastTheTableAndUnknownOperationCodesAreRefused) {
    uint32_t table[32];
    scene->getGroupCollisionTable(table);
    uint32_t dominance[32][2];
    scene->getDominanceTable(dominance);
    scene->setGroupCollisionFlag(32, 1, false);
    // 0xFFFF can be read as a group that collides with everything, but it has no row in the table,
    // so writing it is refused like any other group past 31.
    scene->setGroupCollisionFlag(1, 0xFFFF, false);
    scene->setDominancePair(40, 2, 0.0f, 0.0f);
    scene->setFilterOps(0, 7, 0);
    // One report for each of the four refused calls above, counted before the reading calls that
    // follow.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 4u);
    uint32_t after[32];
    scene->getGroupCollisionTable(after);
    uint32_t dominanceAfter[32][2];
    scene->getDominanceTable(dominanceAfter);
    // The whole tables are compared, so a refused write that landed in some other row would show
    // as well.
    EXPECT_EQ(std::memcmp(table, after, sizeof(table)), 0);
    EXPECT_EQ(std::memcmp(dominance, dominanceAfter, sizeof(dominance)), 0);
    uint32_t ops[3];
    scene->getFilterOps(ops[0], ops[1], ops[2]);
    EXPECT_EQ(ops[1], 0u);
    // An out-of-range group other than 0xFFFF answers false when read, whereas 0xFFFF answers
    // true.
    EXPECT_FALSE(scene->getGroupCollisionFlag(33, 1));
}

TEST_F(SceneFilteringTest, RemovingAnObjectsPairFlagsErasesEveryEntryThatNamesIt) {
    SphereShape* s[5];
    // All five shapes may sit on one body, since pair flags are stored and read here without
    // asking whether the shapes collide.
    for (SphereShape*& shape : s) {
        shape = shapeOn(body, body);
    }
    // Entries that name s[0] side by side, so that each erase moves another such entry into its place.
    scene->setPairFlags(s[0], s[1], 2);
    scene->setPairFlags(s[2], s[0], 2);
    scene->setPairFlags(s[3], s[4], 2);
    scene->setPairFlags(s[0], s[3], 2);
    scene->setPairFlags(s[4], s[0], 2);
    // Four of the five entries name s[0], as first or as second object, so both places must be
    // checked.
    scene->removePairFlagsOf(s[0]);
    // Only the entry for s[3] and s[4] is left. An erase that stepped past the entry moved into
    // the freed place would leave a higher count.
    EXPECT_EQ(scene->shapePairFlags.count(), 1u);
    EXPECT_EQ(scene->getPairFlags(s[3], s[4]), 2u);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(scene->getPairFlags(s[0], s[i]), 0u);
    }
}

TEST_F(SceneFilteringTest, TheGroupPairListingCopiesFromTheIteratorAndStopsAtTheEnd) {
    for (uint16_t g = 0; g < 5; ++g) {
        scene->setGroupPairFlags(g, static_cast<uint16_t>(g + 10), 100u + g);
    }
    // Names the pair (2, 12) from the loop in swapped order, so it must overwrite that entry's 102
    // with 7 and leave the count at 5.
    scene->setGroupPairFlags(12, 2, 7);
    EXPECT_EQ(scene->getGroupPairFlagCount(), 5u);
    EXPECT_EQ(scene->getGroupPairFlags(2, 12), 7u);
    PairFlagEntry out[3];
    // Starts at zero and is moved on by the call itself. With room for 3 and 5 entries in all, it
    // goes to 3 and then to 5, after which the call answers 0.
    uint32_t iterator = 0;
    EXPECT_EQ(scene->getGroupPairFlagArray(out, 3, iterator), 3u);
    EXPECT_EQ(iterator, 3u);
    EXPECT_EQ(out[0].flags, 100u);
    EXPECT_EQ(scene->getGroupPairFlagArray(out, 3, iterator), 2u);
    // Each call fills the array from its start, so the second one puts entries 3 and 4 into out[0]
    // and out[1]; entry 4 carries 104.
    EXPECT_EQ(out[1].flags, 104u);
    EXPECT_EQ(iterator, 5u);
    EXPECT_EQ(scene->getGroupPairFlagArray(out, 3, iterator), 0u);
}

// ---- the pair flag query ----

TEST_F(SceneFilteringTest, ThePairFlagQueryListsShapePairsFirstAndActorPairsInWhatRemains) {
    SphereShape* s[4];
    for (SphereShape*& shape : s) {
        shape = shapeOn(body, body);
    }
    SphereShape* still = shapeOn(staticActor.get(), nullptr);
    scene->setPairFlags(s[0], s[1], 0x2);
    scene->setPairFlags(s[2], still, 0x4);
    scene->setPairFlags(s[3], s[0], 0x8);
    scene->setPairFlags(body, otherBody, 0x10);
    scene->setPairFlags(staticActor.get(), body, 0x20);
    // Three shape pairs and two actor pairs, counted together.
    EXPECT_EQ(scene->getPairFlagCount(), 5u);

    PairFlagRecord out[5] = {};
    EXPECT_EQ(scene->getPairFlagArray(out, 0), 0u);
    // Room for four takes all three shape pairs and leaves one place, which goes to the first
    // actor pair. The second one is cut off without an error.
    ASSERT_EQ(scene->getPairFlagArray(out, 4), 4u);
    // Each record names the two objects in either order, with the stored flags.
    auto names = [](const PairFlagRecord& r, const void* a, const void* b) {
        return (r.first == a && r.second == b) || (r.first == b && r.second == a);
    };
    EXPECT_TRUE(names(out[0], s[0], s[1]) && out[0].flags == 0x2);
    EXPECT_TRUE(names(out[1], s[2], still) && out[1].flags == 0x4);
    EXPECT_TRUE(names(out[2], s[3], s[0]) && out[2].flags == 0x8);
    EXPECT_TRUE(names(out[3], body, otherBody));
    // Actor pairs carry an extra bit on top of the stored flags, so a reader can tell which kind
    // of object the record's pointers name.
    EXPECT_EQ(out[3].flags, 0x10u | kPairFlagRecordActorPair);
    // With room for all five, the actor pair left out before appears last.
    ASSERT_EQ(scene->getPairFlagArray(out, 5), 5u);
    EXPECT_TRUE(names(out[4], staticActor.get(), body));
}

TEST_F(SceneFilteringTest, AnActorPairWhoseActorWasReleasedNamesNullForIt) {
    scene->setPairFlags(body, otherStaticActor.get(), 0x40);
    // The entry set just above outlives the release. The unique_ptr still owns the object, which
    // is destroyed in TearDown.
    otherStaticActor->release();
    PairFlagRecord out[1] = {};
    ASSERT_EQ(scene->getPairFlagArray(out, 1), 1u);
    // Which side the body takes is left open, because a stored pair has no promised order; the
    // other side must be null and not a pointer to the released actor.
    EXPECT_TRUE((out[0].first == body && out[0].second == nullptr) ||
                (out[0].first == nullptr && out[0].second == body));
    EXPECT_EQ(out[0].flags, 0x40u | kPairFlagRecordActorPair);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
