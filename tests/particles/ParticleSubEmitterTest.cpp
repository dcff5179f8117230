// Sub-emitters through the frame update and simulate: a death sub-emitter spawns its target's burst where
// each parent particle died, a birth sub-emitter follows its parent, a full request list drops requests
// but still removes the dying particles, a system that is its own death sub-emitter emits into its pending
// store (the children are not aged in the step that made them), targets lose their mark when nothing
// targets them any more; particles given with a lifetime that is no number die and fire their death
// sub-emitters; the longest lifetime below a system over graphs of links (chains deeper than any bound,
// loops, every system naming every other); the links module's collect and count operations and the birth
// window; and the collision event list: sorting, copies for one entity and one message pair per collider.
#include "ParticleTestWorld.h"
#include "particles/SubEmitters.h"
#include "world/components/ObjectDestruction.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The start lifetime stays at 1 whatever lifetime is passed, so a short lifetime describes a
// particle near the end of its life. A test that needs an older particle, such as the birth window
// one, must raise the start lifetime itself.
ParticleRecord subEmitterRecord(const Vector3& position, const Vector3& velocity, float lifetime) {
    ParticleRecord r{};
    r.position = position;
    r.velocity = velocity;
    r.rotationAxis = kParticleDefaultRotationAxis;
    r.size = 1.0f;
    r.color = 0xFFFFFFFFu;
    r.randomSeed = 11;
    r.lifetime = lifetime;
    r.startLifetime = 1.0f;
    return r;
}

// No rate, no shape, the given start speed along the emission axis, world space, not playing by itself.
void subEmitterQuiet(ParticleSystemComponent& s, float speed) {
    // The start lifetime of 10 outlasts the few frames a test runs, so children pile up and can be
    // counted exactly unless a test shortens it. World space on both sides lets parent and child
    // positions be compared directly.
    s.emissionModule.rate.scalar = 0.0f;
    s.shapeModule.enabled = false;
    s.startValuesModule.startSpeed.scalar = speed;
    s.startValuesModule.startLifetime.scalar = 10.0f;
    s.settings->simulateInLocalSpace = false;
}

// Call this after subEmitterQuiet, since it overwrites the rate of zero set there. It uses burst
// slot 0 at time 0, so the burst belongs to the first step of playback.
void subEmitterBurst(ParticleSystemComponent& s, uint16_t count, float rate) {
    s.emissionModule.burstCount = 1;
    s.emissionModule.burstTimes[0] = 0.0f;
    s.emissionModule.burstCounts[0] = count;
    s.emissionModule.rate.scalar = rate;
}

// The link holds the target's instance id and not its pointer, so the target must exist first, and
// a target destroyed later leaves a stale id behind.
void subEmitterLink(ParticleSystemComponent& parent, int32_t slot, ParticleSystemComponent* target) {
    parent.subEmitterLinksModule->enabled = true;
    parent.subEmitterLinksModule->links[slot].instanceId = target->getInstanceId();
}

// Slots are grouped by kind: birth starts at 0, collision at 2 and death at 4. The kind of a link
// is given by its slot alone, so these numbers must match the module's layout.
constexpr int32_t kBirth0 = 0;
constexpr int32_t kBirth1 = 1;
constexpr int32_t kCollision0 = 2;
constexpr int32_t kDeath0 = 4;

} // namespace

class ParticleSubEmitterTest : public ParticleTestWorld {
protected:
    ParticleSystemComponent* makeTarget(uint16_t burst, float rate) {
        return makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
            subEmitterQuiet(s, 0.0f);
            subEmitterBurst(s, burst, rate);
            // With auto play off the target does not start by itself, so children found in it come
            // from a parent's request.
            s.settings->autoPlay = false;
            // The high maximum keeps the particle limit from cutting a burst short, which matters
            // most where over a thousand parents die in one step.
            s.startValuesModule.maxParticles = 100000;
        });
    }
};

TEST_F(ParticleSubEmitterTest, ADeathSubEmitterSpawnsItsBurstWhereEachParentParticleDied) {
    // The rate of 10 is there to show that a death request fires only the burst: 4 parents times 5
    // gives exactly 20 children, with nothing added by the rate.
    ParticleSystemComponent* target = makeTarget(5, 10.0f);
    ParticleSystemComponent* parent =
        makeSystem(makeEntity({1.0f, 2.0f, 3.0f}), [&](ParticleSystemComponent& s) {
            subEmitterQuiet(s, 1.0f);
            subEmitterBurst(s, 4, 0.0f);
            s.startValuesModule.startLifetime.scalar = 0.1f;
            subEmitterLink(s, kDeath0, target);
        });
    std::vector<Vector3> lastPositions;
    // The parent is still empty before its first frame, hence the exception for f == 0. The limit
    // of 20 frames ends the loop even if the particles never die, and the assertion after it then
    // fails.
    for (int f = 0; f < 20 && (f == 0 || !parent->particles.empty()); ++f) {
        // The copy is taken before each frame, so after the loop it holds the positions at the
        // start of the step in which the particles died. One more step would move them 0.02, far
        // outside the tolerance of 1e-5.
        lastPositions.assign(parent->particles.positions.begin(), parent->particles.positions.end());
        frame();
    }
    ASSERT_TRUE(parent->particles.empty());
    ASSERT_EQ(lastPositions.size(), 4u);
    ASSERT_EQ(target->particles.size(), 20u);
    // All four parents leave the same point with the same velocity, as there is no shape, so one
    // position serves for all 20 children.
    for (size_t i = 0; i < target->particles.size(); ++i) {
        const Vector3 p = target->particles.positions[i];
        EXPECT_NEAR(p.x, lastPositions[0].x, 1e-5f) << i;
        EXPECT_NEAR(p.y, lastPositions[0].y, 1e-5f) << i;
        EXPECT_NEAR(p.z, lastPositions[0].z, 1e-5f) << i;
    }
    // The emitter stands at z = 3, so this rules out children that were spawned at the emitter
    // instead of at the dying particle.
    EXPECT_GT(lastPositions[0].z, 3.05f);
    // Nobody called play on the target: the request itself has to start it and put it on the live
    // list.
    EXPECT_TRUE(target->state->playing);
    EXPECT_GE(target->liveIndex, 0);
}

TEST_F(ParticleSubEmitterTest, ABirthSubEmitterFollowsItsParentAlongItsPath) {
    ParticleSystemComponent* target = makeTarget(0, 50.0f);
    // makeTarget always sets up one burst, here with a count of zero; this removes the entry so
    // that only the rate emits.
    target->emissionModule.burstCount = 0;
    ParticleSystemComponent* parent = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        subEmitterQuiet(s, 1.0f);
        subEmitterBurst(s, 1, 0.0f);
        subEmitterLink(s, kBirth0, target);
    });
    for (int f = 0; f < 10; ++f) {
        frame();
    }
    ASSERT_EQ(parent->particles.size(), 1u);
    const float parentZ = parent->particles.positions[0].z;
    // One child per step after the parent's first (rate 50 over steps of 0.02), give or take the carry.
    ASSERT_GE(target->particles.size(), 8u);
    ASSERT_LE(target->particles.size(), 10u);
    for (size_t i = 0; i < target->particles.size(); ++i) {
        const Vector3 p = target->particles.positions[i];
        EXPECT_NEAR(p.x, 0.0f, 1e-6f);
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        // The parent moves along z at speed 1 from the origin, so each child must lie on the
        // stretch already covered: past the origin and no further than the parent is now.
        EXPECT_GT(p.z, 0.0f);
        EXPECT_LE(p.z, parentZ + 1e-6f);
    }
}

TEST_F(ParticleSubEmitterTest, AFullRequestListDropsFurtherRequestsButTheDyingParticlesAreRemoved) {
    ParticleSystemComponent* target = makeTarget(5, 0.0f);
    ParticleSystemComponent* parent = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        subEmitterQuiet(s, 0.0f);
        subEmitterLink(s, kDeath0, target);
    });
    // A lifetime of 0.005 is shorter than the step of 0.02, so all particles die in the same
    // frame. Their number must stay above kSubEmitterMaxRequests, or the list never fills and the
    // test shows nothing.
    std::vector<ParticleRecord> records(1100,
                                        subEmitterRecord({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.005f));
    parent->setParticles(records.data(), records.size());
    ASSERT_EQ(parent->particles.size(), 1100u);
    frame();
    EXPECT_EQ(parent->particles.size(), 0u);
    // Each request that found room yields one full burst of 5; the parents beyond the limit leave
    // no children.
    EXPECT_EQ(target->particles.size(), kSubEmitterMaxRequests * 5u);
}

TEST_F(ParticleSubEmitterTest, ParticlesGivenWithALifetimeThatIsNoNumberDieAndFireTheirDeathSubEmitters) {
    ParticleSystemComponent* target = makeTarget(3, 0.0f);
    ParticleSystemComponent* parent = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        subEmitterQuiet(s, 0.0f);
        subEmitterLink(s, kDeath0, target);
    });
    std::vector<ParticleRecord> records(2, subEmitterRecord({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f));
    records[1].position = {4.0f, 5.0f, 6.0f};
    // Only the second record is damaged, and its position differs from the first, so the
    // children's place tells which particle fired.
    records[1].lifetime = std::nanf("");
    parent->setParticles(records.data(), records.size());
    // The damaged particle is already gone here, before any frame has run. The other has 0.5 left
    // and survives the next frame, so exactly one burst of 3 can appear.
    ASSERT_EQ(parent->particles.size(), 1u);
    EXPECT_EQ(parent->particles.positions[0].x, 0.0f);
    frame();
    ASSERT_EQ(target->particles.size(), 3u);
    for (size_t i = 0; i < target->particles.size(); ++i) {
        EXPECT_NEAR(target->particles.positions[i].x, 4.0f, 1e-5f) << i;
        EXPECT_NEAR(target->particles.positions[i].y, 5.0f, 1e-5f) << i;
    }
    parent->stopAndClear();
    target->stopAndClear();
}

namespace {

// The longest start-lifetime sum along a path of sub-emitter links from system, no system twice on a path
// (brute force over every path of a small graph; links[i] lists the systems system i links to).
float subEmitterLongestPath(const std::vector<std::vector<int>>& links, const std::vector<float>& lives,
                            int system, std::vector<bool>& onPath) {
    // The mark covers only the path being walked and is taken off again on return, so another
    // branch may pass through the same system. In a diamond, system 3 is reached through both 1
    // and 2.
    onPath[static_cast<size_t>(system)] = true;
    // A system without usable links adds nothing. The starting system's own lifetime is not part
    // of the result either; the caller adds its base instead. For the chain of four the sum is
    // 0.75 + 1.25 + 1.75 = 3.75.
    float longest = 0.0f;
    for (int child : links[static_cast<size_t>(system)]) {
        if (!onPath[static_cast<size_t>(child)]) {
            longest = std::fmax(longest, lives[static_cast<size_t>(child)] +
                                             subEmitterLongestPath(links, lives, child, onPath));
        }
    }
    onPath[static_cast<size_t>(system)] = false;
    return longest;
}

} // namespace

struct SubEmitterGraphCase {
    // The name becomes part of the test's name, so it must be unique in the suite and hold only
    // letters and digits.
    const char* name;
    std::vector<std::vector<int>> links;
};

class SubEmitterLifetimeWalkTest : public ParticleSubEmitterTest,
                                   public testing::WithParamInterface<SubEmitterGraphCase> {};

TEST_P(SubEmitterLifetimeWalkTest, TheLongestSubEmitterLifetimeFollowsEveryLinkOnceAndStopsAtLoops) {
    const SubEmitterGraphCase& graph = GetParam();
    std::vector<ParticleSystemComponent*> systems;
    std::vector<float> lives;
    for (size_t i = 0; i < graph.links.size(); ++i) {
        // The lifetimes 0.25, 0.75, 1.25 and so on differ per system, so a wrong route usually
        // shows in the sum, and they are exact in binary, so summing them brings no rounding.
        lives.push_back(0.25f + 0.5f * static_cast<float>(i));
        systems.push_back(makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
            subEmitterQuiet(s, 0.0f);
            s.settings->autoPlay = false;
            s.startValuesModule.startLifetime.scalar = lives.back();
        }));
    }
    // Links are set in a second pass because they may point forwards or back in a loop, so every
    // system must exist first.
    for (size_t i = 0; i < graph.links.size(); ++i) {
        // Each system's links fill its six slots in turn, the last link repeated into the rest.
        const std::vector<int>& to = graph.links[i];
        for (int32_t slot = 0; slot < kSubEmitterLinkSlots && !to.empty(); ++slot) {
            // For the list {1, 2} the slots get 1, 2, 2, 2, 2, 2. Filling all of them makes the
            // walk meet links of every kind, and the same target several times.
            const size_t k = std::min(static_cast<size_t>(slot), to.size() - 1);
            subEmitterLink(*systems[i], slot, systems[static_cast<size_t>(to[k])]);
        }
    }
    std::vector<bool> onPath(graph.links.size(), false);
    const float base = 1.0f;
    const float expected = base + subEmitterLongestPath(graph.links, lives, 0, onPath);
    EXPECT_FLOAT_EQ(systems[0]->longestSubEmitterLifetime(base), expected) << graph.name;
}

// With a base of 1 the expected results are, for example, 1.75 for the pair, 4 for the diamond
// (through system 2, then 3) and 3 for the clique. A link back to a system already on the path
// adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Graphs, SubEmitterLifetimeWalkTest,
    testing::Values(SubEmitterGraphCase{"chain", {{1}, {2}, {3}, {}}},
                    // Two systems naming each other in every slot.
                    SubEmitterGraphCase{"pair", {{1}, {0}}},
                    SubEmitterGraphCase{"selfAndPair", {{0, 1}, {1, 0}}},
                    // Deeper than any bound on the walk's depth.
                    SubEmitterGraphCase{"longChain",
                                        {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {}}},
                    SubEmitterGraphCase{"diamond", {{1, 2}, {3}, {3}, {}}},
                    // Every system names every system: a walk of every path would visit 6^depth systems.
                    SubEmitterGraphCase{"clique", {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}}),
    [](const testing::TestParamInfo<SubEmitterGraphCase>& info) { return std::string(info.param.name); });

TEST_F(ParticleSubEmitterTest, ASystemThatIsItsOwnDeathSubEmitterEmitsIntoItsPendingStore) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        subEmitterQuiet(s, 0.0f);
        subEmitterBurst(s, 2, 0.0f);
        s.startValuesModule.startLifetime.scalar = 0.5f;
        s.settings->autoPlay = false;
    });
    subEmitterLink(*system, kDeath0, system);
    // After the first step 0.01 of the lifetime is left, so the second step kills the particle.
    system->emitParticle(subEmitterRecord({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.03f));
    // Five steps of 0.02: the particle dies in the second, its two children live through the last three.
    system->simulate(0.1f, false);
    // Two is the burst of the one death; a burst of the system's own at time 0 would make it four.
    ASSERT_EQ(system->particles.size(), 2u);
    EXPECT_TRUE(system->pendingParticles.empty());
    for (size_t i = 0; i < 2; ++i) {
        // This gives 0.44. Had the children also been aged in the step that made them, it would be
        // 0.42.
        EXPECT_NEAR(system->particles.lifetimes[i], 0.5f - 3 * kStep, 1e-5f) << i;
        EXPECT_NEAR(system->particles.positions[i].y, 1.0f, 1e-6f) << i;
    }
}

TEST_F(ParticleSubEmitterTest, ATargetLosesItsMarkWhenNothingTargetsItAndThenPlaysByItself) {
    ParticleSystemComponent* target = makeTarget(3, 0.0f);
    ParticleSystemComponent* parent = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        subEmitterQuiet(s, 0.0f);
        subEmitterLink(s, kDeath0, target);
    });
    frame();
    EXPECT_EQ(target->state->isSubEmitterTarget, 1);
    // The link keeps the target's id; switching the module off is enough to make it stop counting
    // at the next frame.
    parent->subEmitterLinksModule->enabled = false;
    frame();
    EXPECT_EQ(target->state->isSubEmitterTarget, 0);
    target->play(false);
    frame();
    // The parent holds no particles and cannot send a request, so these three are the target's own
    // burst.
    EXPECT_EQ(target->particles.size(), 3u);
}

TEST_F(ParticleSubEmitterTest, TheLinksAnswerOnlyLiveSystemsWithoutGaps) {
    ParticleSystemComponent* a = makeTarget(1, 0.0f);
    ParticleSystemComponent* b = makeTarget(1, 0.0f);
    ParticleSystemComponent* gone = makeTarget(1, 0.0f);
    SubEmitterLinksModule links;
    links.links[kBirth1].instanceId = a->getInstanceId();
    links.links[kCollision0].instanceId = gone->getInstanceId();
    links.links[kDeath0].instanceId = b->getInstanceId();
    // The id was stored before the destruction, so the collision slot now names a system that no
    // longer exists.
    destroyObjectImmediately(gone, false);
    ParticleSystemComponent* found[kSubEmitterLinkSlots] = {};
    // The link sits in the second birth slot, yet the result starts at index 0: empty slots are
    // passed over, not returned as null.
    ASSERT_EQ(links.collectBirth(found), 1);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(links.collectCollision(found), 0);
    EXPECT_EQ(links.countLive(kSubEmitterCollision), 0);
    // The results keep slot order, a from slot 1 and b from slot 4, and the stale slot between
    // them leaves no hole.
    ASSERT_EQ(links.collectAll(found), 2);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], b);
}

TEST_F(ParticleSubEmitterTest, ABirthSubEmitterFiresOnlyWithinItsTargetsDelayAndDuration) {
    struct Case {
        float age;
        bool fires;
    };
    // Start delay 0.5, duration 1: the window is ages [0.5, 1.5) at the start of the step.
    const Case cases[] = {{0.3f, false}, {0.6f, true}, {1.4f, true}, {1.6f, false}};
    for (const Case& c : cases) {
        // At this rate a step of 0.02 inside the window is worth two children, so a firing case
        // does not hinge on a carried fraction.
        ParticleSystemComponent* target = makeTarget(0, 100.0f);
        target->settings->startDelay = 0.5f;
        target->settings->duration = 1.0f;
        target->settings->looping = false;
        ParticleSystemComponent* parent = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
            subEmitterQuiet(s, 0.0f);
            subEmitterLink(s, kBirth0, target);
        });
        parent->state->preparedThisFrame = 0;
        parent->prepareUpdate(kStep, true);
        ParticleRecord r = subEmitterRecord({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 2.0f);
        // The age is derived from the start lifetime, so it must exceed the oldest case of 1.6
        // plus a step.
        r.startLifetime = 2.0f;
        parent->particles.ensureAuxiliaryArrays(1);
        parent->particles.appendParticle(r);
        // Age at the step's start = start lifetime - lifetime - dt.
        parent->particles.lifetimes[0] = 2.0f - c.age - kStep;
        // The lifetime passed in counts as already reduced by this step. For age 0.6 it is 2 - 0.6
        // - 0.02 = 1.38, and adding the step back gives 0.6 at the step's start.
        SubEmitterLinksModule::emitBirth(*parent->settings, *parent->state, parent->particles, 0, 1, kStep);
        EXPECT_EQ(!target->pendingParticles.empty(), c.fires) << c.age;
        parent->finalizeUpdate(true);
    }
}

TEST(CollisionEventListTest, SortingKeepsEveryEventAndOrdersByCollider) {
    CollisionEventList list;
    list.sortCurrent();
    EXPECT_EQ(list.currentCount(), 0u);
    list.push(CollisionEvent{{1.0f, 0.0f, 0.0f}, {}, {}, 1, 9});
    list.sortCurrent();
    ASSERT_EQ(list.currentCount(), 1u);
    EXPECT_EQ(list.currentEvents()[0].point.x, 1.0f);
    // These 41 events share one collider and carry x from 0 to 40, which add up to 820. The sum
    // checks that none is lost or doubled without demanding an order among events with equal keys.
    for (int i = 0; i < 41; ++i) {
        list.push(CollisionEvent{{static_cast<float>(i), 0.0f, 0.0f}, {}, {}, 1, 4});
    }
    list.push(CollisionEvent{{}, {}, {}, 1, 2});
    list.sortCurrent();
    ASSERT_EQ(list.currentCount(), 43u);
    EXPECT_EQ(list.currentEvents()[0].colliderB, 2);
    float sum = 0.0f;
    for (size_t i = 1; i < 42; ++i) {
        EXPECT_EQ(list.currentEvents()[i].colliderB, 4);
        sum += list.currentEvents()[i].point.x;
    }
    EXPECT_EQ(sum, 820.0f);
    EXPECT_EQ(list.currentEvents()[42].colliderB, 9);
    // The swap turns the sorted events into the previous list and leaves the current one empty for
    // new pushes.
    list.swap();
    EXPECT_EQ(list.previousCount(), 43u);
    EXPECT_EQ(list.currentCount(), 0u);
}

namespace {

struct CollisionMessageLog {
    std::vector<std::pair<Entity*, Entity*>> received;
};
// The handler is a plain function with no context argument, so the log has to be global, and SetUp
// must empty it for each test.
CollisionMessageLog g_collisionMessages;

// Each entry pairs the entity that received the message with the entity the message carries as its
// value.
int collisionMessageRecorded(Object* component, int, MessageData* data) {
    g_collisionMessages.received.emplace_back(static_cast<Component*>(component)->getEntity(),
                                              reinterpret_cast<Entity*>(data->value));
    return 0;
}

void collisionMessageHandlers() {
    registerMessageHandler(Transform::kClassId, kParticleCollisionMessage, collisionMessageRecorded,
                           Entity::kClassId);
}

} // namespace

class CollisionEventMessageTest : public ParticleTestWorld {
protected:
    void SetUp() override {
        // The hook is set before the base SetUp and reset after the base TearDown, so it covers
        // the whole life of the test world and does not leak into other tests.
        extraMessageHandlers = collisionMessageHandlers;
        ParticleTestWorld::SetUp();
        g_collisionMessages.received.clear();
    }
    void TearDown() override {
        ParticleTestWorld::TearDown();
        extraMessageHandlers = nullptr;
    }
};

TEST_F(CollisionEventMessageTest, EachColliderOfTheFrameGetsOneMessagePairAndItsEventsCanBeCopied) {
    Entity* owner = makeEntity();
    Entity* colliders[3] = {makeEntity(), makeEntity(), makeEntity()};
    // Events name a collider by the instance id of a component, here its transform, while messages
    // and copies work with the entity that owns it.
    auto idOf = [&](int k) { return colliders[k]->getTransform()->getInstanceId(); };
    CollisionEventList list;
    list.push(CollisionEvent{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 7, idOf(0)});
    list.push(CollisionEvent{{2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 7, idOf(1)});
    // Collider 0 has three events that are not adjacent as pushed; sorting groups them, so that it
    // still gets only one message pair.
    list.push(CollisionEvent{{3.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 7, idOf(0)});
    list.push(CollisionEvent{{4.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 7, idOf(0)});
    list.push(CollisionEvent{{5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 7, idOf(2)});
    list.push(CollisionEvent{{6.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 7, 999999});
    list.sortCurrent();
    list.swap();
    // Sending comes after the swap, so it works on the events sorted just before.
    list.sendCollisionMessages(owner);
    // Three colliders: three pairs, the vanished one skipped.
    ASSERT_EQ(g_collisionMessages.received.size(), 6u);
    int toOwner = 0;
    for (const auto& [to, about] : g_collisionMessages.received) {
        toOwner += to == owner ? 1 : 0;
        EXPECT_TRUE(to == owner || about == owner);
    }
    EXPECT_EQ(toOwner, 3);
    CollisionEventRecord out[4];
    // The copy stops at the given capacity and returns the number written: 2 of the 3 events here,
    // and all 3 when there is room for 4.
    EXPECT_EQ(list.copyEventsFor(colliders[0], out, 2), 2u);
    EXPECT_EQ(list.copyEventsFor(colliders[0], out, 4), 3u);
    EXPECT_EQ(out[0].colliderA, 7);
    // The owner is no collider in any event, so nothing matches and the count is zero.
    EXPECT_EQ(list.copyEventsFor(owner, out, 4), 0u);
}

} // namespace vireo
