#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/dynamics/Islands.h"
#include "physics-sdk/lowlevel/dynamics/LoadAhead.h"
#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

DynamicsWorld::DynamicsWorld(LowLevelScene* scene, uint32_t argument0, uint32_t argument1)
    : m_scene(scene), m_islandTaskList(kIslandTaskBytes), m_argument0(static_cast<uint8_t>(argument0)),
      m_argument1(static_cast<uint8_t>(argument1)) {
    m_solver = createConstraintSolver();
}

DynamicsWorld::~DynamicsWorld() {
    for (uint32_t i = 0; i < m_taskReports.count; ++i) {
        m_taskReports.data[i].release();
    }
    m_taskReports.release();
    m_listedBodies.release();
    m_islandCheckMarks.release();
    m_islandMembers.release();
    m_islandStarts.release();
    m_islandFill.release();
    m_movingBodies.release();
    m_unionFind.release();
    m_roots.release();
    m_islandTaskList.destroy();
    if (m_solver != nullptr) {
        m_solver->release();
    }
}

uint32_t DynamicsWorld::stepStamp() const {
    return m_scene->dynamicsStamp();
}

void DynamicsWorld::insertListedBody(LowLevelBody* body) {
    m_listedBodies.pushBack(body);
}

void DynamicsWorld::removeListedBody(LowLevelBody* body) {
    for (uint32_t i = 0; i < m_listedBodies.count; ++i) {
        if (m_listedBodies.data[i] == body) {
            m_listedBodies.data[i] = m_listedBodies.data[--m_listedBodies.count];
            return;
        }
    }
}

LowLevelBody* DynamicsWorld::createBody(const LowLevelBodyDescriptor& descriptor) {
    LowLevelBody* body = m_bodies.acquire();
    if (body != nullptr) {
        body->loadFromDescriptor(descriptor);
        m_movingBodies.set(body->index);
        ++m_includedBodies;
    }
    return body;
}

LowLevelBody* DynamicsWorld::findBody(LowLevelHandle handle) const {
    if (handle == 0) {
        return nullptr;
    }
    return m_bodies.find(handle);
}

} // namespace vireo::physicssdk

// ---- joints ----

namespace vireo::physicssdk {

namespace {

template <typename Joint, typename Descriptor>
Joint* createJointIn(ObjectPool<Joint, DynamicsWorld>& pool, const Descriptor& descriptor) {
    Joint* joint = pool.acquire();
    if (joint != nullptr) {
        joint->loadFromDescriptor(descriptor);
    }
    return joint;
}

template <typename Joint>
Joint* findJointIn(const ObjectPool<Joint, DynamicsWorld>& pool, LowLevelHandle handle, uint32_t type) {
    return lowLevelHandleType(handle) == type ? pool.find(handle) : nullptr;
}

} // namespace

SingleAxisJoint* DynamicsWorld::createSingleAxisJoint(const SingleAxisJointDescriptor& descriptor) {
    return createJointIn(m_singleAxisJoints, descriptor);
}

PointFrictionJoint* DynamicsWorld::createPointFrictionJoint(const PointFrictionJointDescriptor& descriptor) {
    return createJointIn(m_pointFrictionJoints, descriptor);
}

SixAxisJoint* DynamicsWorld::createSixAxisJoint(const LowLevelSixAxisJointDescriptor& descriptor) {
    return createJointIn(m_sixAxisJoints, descriptor);
}

SingleAxisJoint* DynamicsWorld::findSingleAxisJoint(LowLevelHandle handle) const {
    return findJointIn(m_singleAxisJoints, handle, kLowLevelTypeSingleAxisJoint);
}

PointFrictionJoint* DynamicsWorld::findPointFrictionJoint(LowLevelHandle handle) const {
    return findJointIn(m_pointFrictionJoints, handle, kLowLevelTypePointFrictionJoint);
}

SixAxisJoint* DynamicsWorld::findSixAxisJoint(LowLevelHandle handle) const {
    return findJointIn(m_sixAxisJoints, handle, kLowLevelTypeSixAxisJoint);
}

LowLevelPoint* DynamicsWorld::createPoint(const LowLevelPointRecord& record) {
    for (LowLevelHandle body : record.bodies) {
        const bool ours = lowLevelHandleType(body) == kLowLevelTypeBody &&
                          lowLevelHandleSlot(body) == m_scene->slot() && findBody(body) != nullptr;
        if (body != 0 && !ours) {
            return nullptr;
        }
    }
    LowLevelPoint* point = m_points.acquire();
    if (point != nullptr) {
        point->loadFromRecord(record);
    }
    return point;
}

LowLevelPoint* DynamicsWorld::findPoint(LowLevelHandle handle) const {
    return findJointIn(m_points, handle, kLowLevelTypePoint);
}

// ---- the dynamics step ----

namespace {

// The fewest island members for which they are listed for the loads ahead: fewer bodies (with their pairs and
// stores, about two kilobytes a body) stay in a processor's own cache from one step to the next.
constexpr uint32_t kIslandMembersListedFrom = 2048;
// The fill slot of a moving body whose root lists no island.
constexpr uint32_t kIslandNotListed = 0xFFFFFFFFu;

// The ordinal of an island task that has no report list of its own.
constexpr uint32_t kUnlistedIslandTask = 0xFFFFFFFFu;

// One island task: a run of consecutive island roots, and its place among the step's tasks.
struct IslandTask {
    DynamicsWorld* world;
    uint32_t firstRoot;
    uint32_t rootCount;
    float dt;
    uint32_t ordinal;
    void* link; // the task list's link word
};
static_assert(sizeof(IslandTask) == kIslandTaskBytes, "an island task fills its list entry");

void runIslandTask(void* data) {
    auto* task = static_cast<IslandTask*>(data);
    LowLevelScene& scene = *task->world->scene();
    ThreadContext* context = acquireThreadContext(scene);
    const uint32_t firstReport = context->foldedReports.count;
    LowLevelBody* const* roots = task->world->islandRoots().roots + task->firstRoot;
    for (uint32_t i = 0; i < task->rootCount; ++i) {
        task->world->loadIslandsAhead(task->firstRoot + i, task->firstRoot,
                                      task->firstRoot + task->rootCount);
        task->world->solveIsland(*roots[i], *context, task->dt, context->movedProxies);
    }
    task->world->keepTaskReports(task->ordinal, context->foldedReports, firstReport);
    releaseThreadContext(scene, context);
}

uint32_t reportIndexOf(const LowLevelBody* body) {
    return body != nullptr ? body->index : 0xFFFFFFFFu;
}

// Moves one solve's reports (the pending one included) into the accumulator and empties the list.
void accumulateSolverReports(ContactForceReportList& reports, ForceAccumulator& accumulator) {
    auto addReport = [&](const ContactForceReport& report) {
        const auto* body0 = static_cast<const LowLevelBody*>(report.owner0);
        const auto* body1 = static_cast<const LowLevelBody*>(report.owner1);
        accumulator.add(body0, reportIndexOf(body0), body1, reportIndexOf(body1), report.totalImpulse,
                        report.threshold);
    };
    for (uint32_t i = 0; i < reports.count; ++i) {
        addReport(reports.data[i]);
    }
    if (reports.empty == 0) {
        addReport(reports.pending);
    }
    reports.count = 0;
    reports.empty = 1;
}

// Starts a context's part of a dynamics step: fresh poses (bodies moved since the pair update may have
// cached theirs), no moved proxies and no folded reports yet.
void beginDynamicsPass(ThreadContext& context) {
    context.poseCache.beginPass();
    context.movedProxies.clearAll();
    context.foldedReports.count = 0;
}

void appendReports(LowLevelArray<ForceReport>& to, const LowLevelArray<ForceReport>& from) {
    for (uint32_t i = 0; i < from.count; ++i) {
        to.pushBack(from.data[i]);
    }
}

} // namespace

LowLevelBody* DynamicsWorld::bodyAt(uint32_t index) const {
    return m_bodies.find(makeLowLevelHandle(m_scene->slot(), kLowLevelTypeBody, index));
}

void DynamicsWorld::forgetBody(LowLevelBody& body) {
    // Its joints stay in their pools but leave the body's list, and pairs it owned leave it too.
    while (!body.constraints.empty()) {
        body.constraints.next->unlink();
    }
    while (!body.pairs.empty()) {
        body.pairs.next->unlink();
    }
    if (m_movingBodies.test(body.index) && body.excludedFromIslands == 0) {
        --m_includedBodies;
    }
    m_movingBodies.clear(body.index);
}

void DynamicsWorld::setExcludedFromIslands(LowLevelBody& body, bool excluded) {
    if ((body.excludedFromIslands != 0) == excluded) {
        return;
    }
    body.excludedFromIslands = excluded ? 1 : 0;
    if (m_movingBodies.test(body.index)) {
        m_includedBodies += excluded ? uint32_t(-1) : 1u;
    }
}

bool DynamicsWorld::step(float dt) {
    m_timeStep = dt;
    m_inverseTimeStep = dt != 0.0f ? 1.0f / dt : 0.0f;
    clearExternalEntries();
    m_scene->forceReports().count = 0;
    m_scene->brokenJoints().count = 0;
    // Rows divide by the step, so a step that is not a positive finite number moves nothing at all.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        return true;
    }
    {
        SceneZoneTimer timer(m_scene->zone(kSceneZoneIslands));
        buildIslands();
        if constexpr (kAssertsEnabled) {
            validateIslands();
        }
        if (m_scene->usesDefaultDispatcher()) {
            solveIslandsInline(dt);
        } else {
            solveIslandsInTasks(dt);
        }
    }
    listBrokenJoints();
    return true;
}

// Walked on the stepping thread once every island is solved, in pool-index order, so that the list is the
// same whichever threads solved the islands.
void DynamicsWorld::listBrokenJoints() {
    LowLevelArray<BrokenJointEntry>& list = m_scene->brokenJoints();
    forEachSetBit(m_sixAxisJoints.liveBits(), [&](uint32_t index) {
        SixAxisJoint* joint =
            m_sixAxisJoints.find(makeLowLevelHandle(m_scene->slot(), kLowLevelTypeSixAxisJoint, index));
        if (joint == nullptr || joint->broken == 0 || joint->brokenListed != 0) {
            return;
        }
        joint->brokenListed = 1;
        list.pushBack(BrokenJointEntry{joint->body0 != nullptr ? joint->body0->handle() : 0,
                                       joint->body1 != nullptr ? joint->body1->handle() : 0});
    });
}

void DynamicsWorld::buildIslands() {
    m_unionFind.reset(m_movingBodies.wordCount == 0 ? 0 : m_movingBodies.highestSetBit() + 1);
    m_roots.clear();
    // Only a body the islands may take lists an island (a resting scene's bodies are all kept out): without
    // one there is nothing to solve, whatever the joints and touching pairs would join, and the bodies'
    // island links are left as they were (they are read from the roots only).
    if (m_includedBodies == 0) {
        return;
    }
    forEachSetBit(m_movingBodies, [&](uint32_t index) {
        LowLevelBody* body = bodyAt(index);
        VIREO_ASSERT(body != nullptr, "a moving body is a live body of the pool");
        body->islandNext = nullptr;
        body->islandLast = body;
        body->islandCount = 1;
        body->constraints.forEachOwner([&](void* owner) {
            const Joint* joint = static_cast<const Joint*>(owner);
            if (joint->body0 != nullptr && joint->body1 != nullptr) {
                m_unionFind.unite(joint->body0->index, joint->body1->index);
            }
        });
    });
    forEachSetBit(m_scene->activePairs(), [&](uint32_t index) {
        const PairRecord* pair = m_scene->pairAt(index);
        if (pair != nullptr && pair->touching() && !pair->excluded() && pair->objectA->body != nullptr &&
            pair->objectB->body != nullptr) {
            m_unionFind.unite(pair->objectA->body->index, pair->objectB->body->index);
        }
    });
    forEachSetBit(m_movingBodies, [&](uint32_t index) {
        LowLevelBody* body = bodyAt(index);
        const uint32_t rootIndex = m_unionFind.find(index);
        LowLevelBody* root = rootIndex == index ? body : bodyAt(rootIndex);
        // Roots are the smallest index of their set, so a root is met, and its list started, before its
        // members are appended to it.
        VIREO_ASSERT(rootIndex <= index && root != nullptr, "an island's root comes first in pool order");
        if (root != body) {
            root->islandLast->islandNext = body;
            root->islandLast = body->islandLast;
            root->islandCount += body->islandCount;
        }
        if (body->excludedFromIslands == 0) {
            m_roots.insert(root);
        }
    });
    listIslandMembers();
}

// Each moving body goes to its root's island, in pool order, when the root is listed. The roots' table
// entries were all compressed by the pass that appended the members, so each find reads one entry.
void DynamicsWorld::listIslandMembers() {
    m_islandStarts.count = 0;
    m_islandMembers.count = 0;
    uint32_t members = 0;
    for (uint32_t r = 0; r < m_roots.count; ++r) {
        members += m_roots.roots[r]->islandCount;
    }
    const uint32_t tableCount = m_unionFind.parents.count;
    if (members < kIslandMembersListedFrom || !m_islandMembers.reserve(members) ||
        !m_islandStarts.reserve(m_roots.count + 1) || !m_islandFill.reserve(tableCount)) {
        return;
    }
    forEachSetBit(m_movingBodies, [&](uint32_t index) { m_islandFill.data[index] = kIslandNotListed; });
    uint32_t start = 0;
    for (uint32_t r = 0; r < m_roots.count; ++r) {
        m_islandStarts.data[r] = start;
        m_islandFill.data[m_roots.roots[r]->index] = start;
        start += m_roots.roots[r]->islandCount;
    }
    m_islandStarts.data[m_roots.count] = start;
    forEachSetBit(m_movingBodies, [&](uint32_t index) {
        uint32_t& fill = m_islandFill.data[m_unionFind.find(index)];
        if (fill != kIslandNotListed) {
            m_islandMembers.data[fill++] = bodyAt(index);
        }
    });
    m_islandMembers.count = members;
    m_islandStarts.count = m_roots.count + 1;
}

// ---- island validation ----

namespace {

// The island table's root of an index, without the path compression of IslandUnionFind::find (the check
// leaves the table as the step built it).
uint32_t islandCheckRootOf(const IslandUnionFind& table, uint32_t index) {
    for (uint32_t hops = 0; hops <= table.parents.count && table.parents.data[index] != index; ++hops) {
        index = table.parents.data[index];
    }
    return index;
}

} // namespace

void DynamicsWorld::validateIslands() {
    uint32_t included = 0;
    forEachSetBit(m_movingBodies, [&](uint32_t index) {
        const LowLevelBody* body = bodyAt(index);
        included += body != nullptr && body->excludedFromIslands == 0 ? 1 : 0;
    });
    VIREO_ASSERT(included == m_includedBodies, "the count of bodies the islands may take is theirs");
    if (m_includedBodies == 0) {
        // No island was built: the table and the bodies' links are not this step's.
        VIREO_ASSERT(m_roots.count == 0, "with every body kept out, no island is listed");
        return;
    }
    const uint32_t tableCount = m_unionFind.parents.count;
    // Whether each moving body was met as a member of a listed island, by pool index. The marks are kept
    // from step to step, so that the check allocates only when the table grows.
    LowLevelArray<uint8_t>& seen = m_islandCheckMarks;
    if (!seen.reserve(tableCount)) {
        return;
    }
    seen.count = tableCount;
    for (uint32_t i = 0; i < tableCount; ++i) {
        seen.data[i] = 0;
    }
    for (uint32_t r = 0; r < m_roots.count; ++r) {
        const LowLevelBody* root = m_roots.roots[r];
        VIREO_ASSERT(r == 0 || m_roots.roots[r - 1] < root, "the island roots are sorted without duplicates");
        VIREO_ASSERT(root->index < tableCount && islandCheckRootOf(m_unionFind, root->index) == root->index,
                     "a listed root is its own island's root");
        uint32_t members = 0;
        const LowLevelBody* last = root;
        for (const LowLevelBody* body = root; body != nullptr && members <= root->islandCount;
             body = body->islandNext) {
            ++members;
            last = body;
            const bool inTable = body->index < tableCount;
            VIREO_ASSERT(inTable && m_movingBodies.test(body->index),
                         "an island's members are moving bodies");
            VIREO_ASSERT(!inTable || islandCheckRootOf(m_unionFind, body->index) == root->index,
                         "an island's members are those the table joins to its root");
            VIREO_ASSERT(!inTable || seen.data[body->index] == 0, "a body is a member of one island at most");
            if (inTable) {
                seen.data[body->index] = 1;
            }
        }
        VIREO_ASSERT(members == root->islandCount, "an island's member list holds its member count");
        VIREO_ASSERT(last == root->islandLast, "an island's member list ends at its last member");
    }
    forEachSetBit(m_movingBodies, [&](uint32_t index) {
        const LowLevelBody* body = bodyAt(index);
        VIREO_ASSERT(body != nullptr && index < tableCount, "every moving body is in the island table");
        if (body == nullptr || index >= tableCount) {
            return;
        }
        VIREO_ASSERT(seen.data[index] != 0 || body->excludedFromIslands != 0,
                     "a body left in the islands is a member of a listed island");
        VIREO_ASSERT(seen.data[index] == seen.data[islandCheckRootOf(m_unionFind, index)],
                     "a body is a member of its root's island when that island is listed");
        body->constraints.forEachOwner([&](void* owner) {
            const Joint* joint = static_cast<const Joint*>(owner);
            VIREO_ASSERT(joint->body0 == body || joint->body1 == body, "a body's joints name it");
            if (joint->body0 != nullptr && joint->body1 != nullptr) {
                VIREO_ASSERT(islandCheckRootOf(m_unionFind, joint->body0->index) ==
                                 islandCheckRootOf(m_unionFind, joint->body1->index),
                             "a joint's two bodies share an island");
            }
        });
        body->pairs.forEachOwner([&](void* owner) {
            VIREO_ASSERT(static_cast<const PairRecord*>(owner)->owningBody() == body,
                         "a body's pair list holds the pairs it owns");
        });
    });
    forEachSetBit(m_scene->activePairs(), [&](uint32_t index) {
        const PairRecord* pair = m_scene->pairAt(index);
        if (pair != nullptr && pair->touching() && !pair->excluded() && pair->objectA->body != nullptr &&
            pair->objectB->body != nullptr) {
            VIREO_ASSERT(islandCheckRootOf(m_unionFind, pair->objectA->body->index) ==
                             islandCheckRootOf(m_unionFind, pair->objectB->body->index),
                         "a touching pair's two bodies share an island");
        }
    });
}

namespace {

constexpr size_t kDynamicsLine = 64;

// Starts loading, without waiting, every cache line of a body's record: the island's integration reads its
// velocities, accelerations, pose and inertia, which lie beyond the lines its island and pair links are on.
void dynamicsPrefetchBody(const LowLevelBody& body) {
    const auto* begin = reinterpret_cast<const char*>(&body);
    for (const char* at = begin; at < begin + sizeof(LowLevelBody); at += kDynamicsLine) {
        __builtin_prefetch(at);
    }
}

// Starts loading, without waiting, the bodies of the island and the contact store and the two shapes of every
// pair of the island, so that the misses of the island's bodies and pairs overlap instead of following one
// another.
void dynamicsPrefetchPairStores(LowLevelBody& root) {
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        dynamicsPrefetchBody(*body);
        body->pairs.forEachOwner([&](void* owner) {
            const auto* pair = static_cast<const PairRecord*>(owner);
            // The store's first two lines: a store from its pool starts anywhere in a line, and the heads of
            // its contact arrays lie past the base's fields.
            if (pair->contactManager != nullptr) {
                loadAhead(pair->contactManager);
                loadAhead(reinterpret_cast<const char*>(pair->contactManager) + kDynamicsLine);
            }
            loadAhead(pair->objectA);
            loadAhead(&pair->objectA->localOrientation);
            loadAhead(pair->objectB);
            loadAhead(&pair->objectB->localOrientation);
        });
    }
}

// The same for the arrays the stores' row writers read, once the stores themselves are on their way.
void dynamicsPrefetchRowInputs(LowLevelBody& root) {
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        body->pairs.forEachOwner([&](void* owner) {
            const auto* pair = static_cast<const PairRecord*>(owner);
            if (pair->addsRows() && pair->contactManager != nullptr) {
                pair->contactManager->prefetchContacts();
            }
        });
    }
}

} // namespace

// The bodies of the island three ahead (from the member list, when there is one), the stores, objects and
// pair links of the one two ahead, and the contact arrays of the next one's stores, whose records were asked
// for one island earlier (for the first island's successors, just before). Each stage reads what an earlier
// one asked for: the pair links are on the bodies, the stores named by the pairs, the arrays by the stores.
void DynamicsWorld::loadIslandsAhead(uint32_t i, uint32_t first, uint32_t end) {
    LowLevelBody* const* roots = m_roots.roots;
    const bool listed = m_islandStarts.count == m_roots.count + 1;
    if (i == first && listed) {
        for (uint32_t ahead = i + 1; ahead < i + 3 && ahead < end; ++ahead) {
            for (uint32_t m = m_islandStarts.data[ahead]; m < m_islandStarts.data[ahead + 1]; ++m) {
                dynamicsPrefetchBody(*m_islandMembers.data[m]);
            }
        }
    }
    if (i + 3 < end && listed) {
        for (uint32_t m = m_islandStarts.data[i + 3]; m < m_islandStarts.data[i + 4]; ++m) {
            dynamicsPrefetchBody(*m_islandMembers.data[m]);
        }
    }
    if (i == first && i + 1 < end) {
        dynamicsPrefetchPairStores(*roots[i + 1]);
    }
    if (i + 2 < end) {
        dynamicsPrefetchPairStores(*roots[i + 2]);
    }
    if (i + 1 < end) {
        dynamicsPrefetchRowInputs(*roots[i + 1]);
    }
}

void DynamicsWorld::solveIslandsInline(float dt) {
    ThreadContext* context = acquireThreadContext(*m_scene);
    beginDynamicsPass(*context);
    for (uint32_t i = 0; i < m_roots.count; ++i) {
        loadIslandsAhead(i, 0, m_roots.count);
        solveIsland(*m_roots.roots[i], *context, dt, m_scene->dirtyProxies());
    }
    appendReports(m_scene->forceReports(), context->foldedReports);
    context->foldedReports.count = 0;
    releaseThreadContext(*m_scene, context);
}

void DynamicsWorld::solveIslandsInTasks(float dt) {
    m_scene->waitForTasks();
    void* chain = m_scene->threadContexts().takeAll();
    forEachThreadContextOf(chain, [](ThreadContext& context) { beginDynamicsPass(context); });
    m_scene->threadContexts().giveBack(chain);

    // Every task is cut before the first is submitted: the tasks' report lists must not move once one runs.
    LowLevelArray<IslandTask*> submitted;
    uint32_t first = 0;
    while (first < m_roots.count) {
        uint32_t bodies = 0;
        uint32_t end = first;
        while (end < m_roots.count && bodies < m_bodiesPerTask) {
            bodies += m_roots.roots[end]->islandCount;
            ++end;
        }
        auto* task = static_cast<IslandTask*>(m_islandTaskList.acquire());
        task->world = this;
        task->firstRoot = first;
        task->rootCount = end - first;
        task->dt = dt;
        task->ordinal = submitted.count;
        if (submitted.pushBack(task)) {
            prepareTaskReports(task->ordinal);
        } else {
            // No room to list the task: it runs now, before any other, its reports left with its context.
            task->ordinal = kUnlistedIslandTask;
            runIslandTask(task);
            m_islandTaskList.release(task);
        }
        first = end;
    }
    for (uint32_t i = 0; i < submitted.count; ++i) {
        m_scene->submitTask(&runIslandTask, submitted.data[i]);
    }
    m_scene->waitForTasks();

    chain = m_scene->threadContexts().takeAll();
    forEachThreadContextOf(chain, [&](ThreadContext& context) {
        m_scene->dirtyProxies().orAssign(context.movedProxies);
        context.movedProxies.clearAll();
        appendReports(m_scene->forceReports(), context.foldedReports);
        context.foldedReports.count = 0;
    });
    m_scene->threadContexts().giveBack(chain);
    // In the order of the tasks, so the list is the one the inline solve makes (islands in root order).
    for (uint32_t i = 0; i < submitted.count && i < m_taskReports.count; ++i) {
        appendReports(m_scene->forceReports(), m_taskReports.data[i]);
        m_taskReports.data[i].count = 0;
    }
    for (uint32_t i = 0; i < submitted.count; ++i) {
        m_islandTaskList.release(submitted.data[i]);
    }
    submitted.release();
}

void DynamicsWorld::prepareTaskReports(uint32_t ordinal) {
    while (m_taskReports.count <= ordinal && m_taskReports.pushBack(LowLevelArray<ForceReport>{})) {
    }
    if (ordinal < m_taskReports.count) {
        m_taskReports.data[ordinal].count = 0;
    }
}

void DynamicsWorld::keepTaskReports(uint32_t ordinal, LowLevelArray<ForceReport>& folded, uint32_t first) {
    if (ordinal >= m_taskReports.count) {
        return; // no list for the task: its reports stay with the context, merged in the contexts' order
    }
    LowLevelArray<ForceReport>& kept = m_taskReports.data[ordinal];
    uint32_t next = first;
    while (next < folded.count && kept.pushBack(folded.data[next])) {
        ++next;
    }
    // What the task's list had no room for stays with the context rather than be lost.
    uint32_t left = first;
    for (; next < folded.count; ++next) {
        folded.data[left++] = folded.data[next];
    }
    folded.count = left;
}

// The inertia each body of the island turns with in this step's solve: its own, plus what the loads of its
// joints add (LowLevelBody::addedInertia), taken into its solver record before any row is written.
void DynamicsWorld::addJointLoadInertia(LowLevelBody& root, float dt) {
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        body->constraints.forEachOwner([&](void* owner) { static_cast<Joint*>(owner)->addLoadInertia(dt); });
    }
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        if (body->addedInertia > 0.0f) {
            const Vector3& d = body->inverseInertia;
            const float added = body->addedInertia;
            auto loaded = [added](float inverse) {
                return inverse > 0.0f ? inverse / (1.0f + added * inverse) : 0.0f;
            };
            body->solverBody->inverseInertiaWorld =
                worldInverseInertia(body->orientation, Vector3{loaded(d.x), loaded(d.y), loaded(d.z)});
        }
        body->addedInertia = 0.0f;
    }
}

void DynamicsWorld::solveIsland(LowLevelBody& root, ThreadContext& context, float dt, BitSet& movedProxies) {
    const uint32_t stamp = m_scene->dynamicsStamp();
    if (root.islandCount == 1 && root.constraints.empty() && root.pairs.empty()) {
        integrateBodyVelocity(root, dt);
        if (integrateBodyPose(root, dt)) {
            markBodyMoved(root, stamp, movedProxies);
        }
        return;
    }
    dynamicsPrefetchPairStores(root);
    SolverBodyArray& records = context.solverBodies;
    records.reset(root.islandCount + 1);
    VIREO_ASSERT(records.capacity >= root.islandCount + 1, "the island's records and the static record fit");
    uint32_t passes = 1;
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        VIREO_ASSERT(records.count < root.islandCount, "an island's member list holds its member count");
        SolverBody& record = records.data[records.count++];
        integrateIntoSolverBody(*body, dt, record);
        body->solverBody = &record;
        passes = std::max(passes, body->iterationCount);
    }
    dynamicsPrefetchRowInputs(root);
    SolverBody& worldRecord = records.data[records.count];
    resetStaticSolverBody(worldRecord);
    addJointLoadInertia(root, dt);

    ConstraintRowBuffer& rows = context.rows;
    rows.reset(0, &worldRecord);
    uint32_t rowCounter = 0;
    uint32_t pairCount = 0;
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        body->constraints.forEachOwner(
            [&](void* owner) { static_cast<Joint*>(owner)->buildRows(rows, dt, rowCounter); });
        body->pairs.forEachOwner([&](void* owner) {
            auto* pair = static_cast<PairRecord*>(owner);
            ++pairCount;
            if (pair->addsRows() && pair->contactManager != nullptr) {
                const ShapePose* poseA = nullptr;
                const ShapePose* poseB = nullptr;
                context.poseCache.posesOfPair(*pair->objectA, *pair->objectB, poseA, poseB);
                pair->contactManager->writeRows(rows, dt, *poseA, *poseB, pair->objectA->body,
                                                pair->objectB->body);
            }
        });
    }
    context.forceAccumulator.reset(2 * pairCount + 1);
    if constexpr (kAssertsEnabled) {
        validateRowStream(rows.data, rows.length, records.data, records.count, &worldRecord);
    }
    if (rows.length != 0) {
        m_solver->solve(dt, passes, records.data, records.count, rows.data, rows.length,
                        &context.solverReports);
        accumulateSolverReports(context.solverReports, context.forceAccumulator);
        // The contact stores keep what their rows ended with, for the next step's rows to start from.
        for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
            body->pairs.forEachOwner([&](void* owner) {
                auto* pair = static_cast<PairRecord*>(owner);
                if (pair->addsRows() && pair->contactManager != nullptr) {
                    pair->contactManager->keepImpulses(rows);
                }
            });
        }
    }
    for (LowLevelBody* body = &root; body != nullptr; body = body->islandNext) {
        const SolverBody& record = *body->solverBody;
        // The velocities after the finishing pass carry on; the pose moves by the solve's velocities, whose
        // bias part pushes contacts and joints back together.
        body->linearVelocity = record.linearVelocity;
        body->angularVelocity = record.angularVelocity;
        body->solverLinearVelocity = record.savedLinearVelocity;
        body->solverAngularVelocity = record.savedAngularVelocity;
        body->solverBody = nullptr;
        if (integrateBodyPose(*body, dt)) {
            markBodyMoved(*body, stamp, movedProxies);
        }
    }
    context.forceAccumulator.fold(context.foldedReports);
}

} // namespace vireo::physicssdk
