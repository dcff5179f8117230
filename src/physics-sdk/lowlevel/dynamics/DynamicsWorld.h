#pragma once
// The dynamics world of a low-level scene: its bodies and constraints, the settings the row writers read,
// and the dynamics step (islands, velocity and pose integration, the row solve, contact force reports).

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/dynamics/ExternalEntries.h"
#include "physics-sdk/lowlevel/dynamics/Islands.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelPoints.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConstraintSolver;
class LowLevelBody;
class LowLevelScene;
struct ThreadContext;

inline constexpr uint32_t kDefaultBodiesPerTask = 32;
// An island task's record in the world's task list (a run of island roots and the step).
inline constexpr size_t kIslandTaskBytes = 32;
inline constexpr float kDefaultIslandFloatParameter = 0.5f;

class DynamicsWorld {
public:
    DynamicsWorld(LowLevelScene* scene, uint32_t argument0, uint32_t argument1);
    ~DynamicsWorld();
    DynamicsWorld(const DynamicsWorld&) = delete;
    DynamicsWorld& operator=(const DynamicsWorld&) = delete;

    LowLevelScene* scene() const { return m_scene; }
    // A body set up from the descriptor, or null when the pool is exhausted.
    LowLevelBody* createBody(const LowLevelBodyDescriptor& descriptor);
    // The live body a handle names, or null (a handle of 0 included).
    LowLevelBody* findBody(LowLevelHandle handle) const;
    ObjectPool<LowLevelBody, DynamicsWorld>& bodies() { return m_bodies; }
    // A body being released: its joints and pairs leave its lists and it leaves the moving set.
    void forgetBody(LowLevelBody& body);
    // The bodies each step integrates (every live body).
    const BitSet& movingBodies() const { return m_movingBodies; }
    // Keeps a body out of the islands the dynamics solves, or takes it back in (LowLevelBody's
    // excludedFromIslands), counting the moving bodies the islands may take.
    void setExcludedFromIslands(LowLevelBody& body, bool excluded);

    // Joints of the three kinds, set up from their descriptors (null when the pool is exhausted), found by
    // handle (null for a handle of another kind or a free record) and released (unlinked from their body).
    SingleAxisJoint* createSingleAxisJoint(const SingleAxisJointDescriptor& descriptor);
    PointFrictionJoint* createPointFrictionJoint(const PointFrictionJointDescriptor& descriptor);
    SixAxisJoint* createSixAxisJoint(const LowLevelSixAxisJointDescriptor& descriptor);
    SingleAxisJoint* findSingleAxisJoint(LowLevelHandle handle) const;
    PointFrictionJoint* findPointFrictionJoint(LowLevelHandle handle) const;
    SixAxisJoint* findSixAxisJoint(LowLevelHandle handle) const;
    void releaseJoint(SingleAxisJoint* joint) { joint->unlink(m_singleAxisJoints); }
    void releaseJoint(PointFrictionJoint* joint) { joint->unlink(m_pointFrictionJoints); }
    void releaseJoint(SixAxisJoint* joint) { joint->unlink(m_sixAxisJoints); }
    // Point constraints: made from their record (null when a non-zero body handle names no body of the
    // world or the pool is exhausted), found by handle and released (unlinked from their body).
    LowLevelPoint* createPoint(const LowLevelPointRecord& record);
    LowLevelPoint* findPoint(LowLevelHandle handle) const;
    void releasePoint(LowLevelPoint* point) { point->unlink(m_points); }
    ObjectPool<LowLevelPoint, DynamicsWorld>& points() { return m_points; }

    // One dynamics step: islands from joints and touching pairs, each solved and integrated inline with the
    // scene's default dispatcher or in island tasks, the step's contact force reports and the joints it
    // broke. A step that is not a positive finite number moves nothing. True when the step ran.
    bool step(float dt);
    // Solves and integrates one island from its root on a context; moved proxies go to the given set.
    void solveIsland(LowLevelBody& root, ThreadContext& context, float dt, BitSet& movedProxies);
    const IslandRootSet& islandRoots() const { return m_roots; }
    // Starts the loads of the islands after island i (an index into the roots) while it is solved, of those
    // before end; first is where the caller's run of islands began.
    void loadIslandsAhead(uint32_t i, uint32_t first, uint32_t end);
    // Checks the islands the step just built against the bodies, joints and pairs they came from, in
    // checked builds only (each rule a VIREO_ASSERT; the step calls it after building the islands): the
    // roots are sorted without duplicates; each root's member list holds islandCount bodies that the table
    // joins to it and ends at islandLast; every moving body is a member of one listed island at most, and
    // of one exactly unless all of its island is left out; a body's joints and owned pairs name it; the two
    // bodies of a joint or of a touching pair share an island.
    void validateIslands();
    // An island task's reports, from the first on, move from the context's folded list to the task's own,
    // so that the step lists them in the order of its tasks whichever thread ran which.
    void keepTaskReports(uint32_t ordinal, LowLevelArray<ForceReport>& folded, uint32_t first);
    ConstraintSolver* solver() const { return m_solver; }

    // Settings the row writers read.
    float velocityBiasScale() const { return m_velocityBiasScale; } // scales a joint's bias velocity
    float bounceThreshold() const { return m_bounceThreshold; }     // approach speeds below it bounce
    bool softConstraints() const { return m_softConstraints; }      // rows store their softness
    uint8_t driveArmSelector() const { return m_driveArmSelector; }
    void setVelocityBiasScale(float value) { m_velocityBiasScale = value; }
    void setBounceThreshold(float value) { m_bounceThreshold = value; }
    void setSoftConstraints(bool on) { m_softConstraints = on; }
    void setDriveArmSelector(uint8_t value) { m_driveArmSelector = value; }

    float timeStep() const { return m_timeStep; }
    float inverseTimeStep() const { return m_inverseTimeStep; }
    // The step stamp a body's pose set records: the scene's dynamics stamp.
    uint32_t stepStamp() const;

    // The world-wide list of listed bodies (order not kept on removal).
    void insertListedBody(LowLevelBody* body);
    void removeListedBody(LowLevelBody* body);
    const LowLevelArray<LowLevelBody*>& listedBodies() const { return m_listedBodies; }

    // Bodies gathered into one island task at least (32 after construction), and the world's float
    // parameter for island solving; the two dynamics arguments given at creation.
    uint32_t bodiesPerTask() const { return m_bodiesPerTask; }
    void setBodiesPerTask(uint32_t value) { m_bodiesPerTask = value; }
    float islandFloatParameter() const { return m_islandFloatParameter; }
    void setIslandFloatParameter(float value) { m_islandFloatParameter = value; }
    uint8_t dynamicsArgument0() const { return m_argument0; }
    uint8_t dynamicsArgument1() const { return m_argument1; }

    // The contact points' registered entries of the current step; cleared at the start of each step.
    ExternalEntryList& externalEntries() { return m_externalEntries; }
    void clearExternalEntries() { m_externalEntries.clear(); }

private:
    LowLevelScene* m_scene;
    ObjectPool<LowLevelBody, DynamicsWorld> m_bodies{this, 128, 2048};
    float m_velocityBiasScale = 1.0f;
    float m_bounceThreshold = -2.0f;
    bool m_softConstraints = false;
    uint8_t m_driveArmSelector = 0;
    float m_timeStep = 0;
    float m_inverseTimeStep = 0;
    ExternalEntryList m_externalEntries;
    ObjectPool<SingleAxisJoint, DynamicsWorld> m_singleAxisJoints{this, 512, 2048};
    ObjectPool<PointFrictionJoint, DynamicsWorld> m_pointFrictionJoints{this, 512, 2048};
    ObjectPool<SixAxisJoint, DynamicsWorld> m_sixAxisJoints{this, 16, 2048};
    ObjectPool<LowLevelPoint, DynamicsWorld> m_points{this, 512, 2048};
    BitSet m_movingBodies;
    // The moving bodies not kept out of the islands: with none, no island has a root to be solved from.
    uint32_t m_includedBodies = 0;
    IslandUnionFind m_unionFind;
    IslandRootSet m_roots;
    ConstraintSolver* m_solver = nullptr;
    ChunkedFreeList m_islandTaskList;
    LowLevelArray<LowLevelArray<ForceReport>> m_taskReports; // one list per island task of the step

    void buildIslands();
    // Lists the members of the listed islands in solve order (m_islandMembers, m_islandStarts), or nothing
    // while the islands hold fewer than kIslandMembersListedFrom bodies or the lists cannot grow.
    void listIslandMembers();
    void solveIslandsInline(float dt);
    void solveIslandsInTasks(float dt);
    // An empty report list for the task of the ordinal (none when the lists cannot grow).
    void prepareTaskReports(uint32_t ordinal);
    // Takes into each island body's solver record the inertia its joints' loads add (before any row).
    void addJointLoadInertia(LowLevelBody& root, float dt);
    // Appends the six-axis joints whose feedback broke them in this step to the scene's broken joints.
    void listBrokenJoints();
    LowLevelBody* bodyAt(uint32_t index) const;
    LowLevelArray<LowLevelBody*> m_listedBodies;
    LowLevelArray<uint8_t> m_islandCheckMarks; // validateIslands' marks, kept for the next step's check
    // The members of the step's listed islands in solve order (each island's in pool order) and where each
    // island starts among them, by root (one more entry for the end); no starts while they are not listed.
    // Only the loads started islands ahead read them: a walk of a member list waits for each member before
    // it finds the next, while a list's members load side by side.
    LowLevelArray<LowLevelBody*> m_islandMembers;
    LowLevelArray<uint32_t> m_islandStarts;
    LowLevelArray<uint32_t> m_islandFill; // by pool index of a root: the next free slot of its island
    uint32_t m_bodiesPerTask = kDefaultBodiesPerTask;
    float m_islandFloatParameter = kDefaultIslandFloatParameter;
    uint8_t m_argument0;
    uint8_t m_argument1;
};

} // namespace vireo::physicssdk
