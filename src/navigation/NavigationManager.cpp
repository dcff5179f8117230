/*
 * Runs the navigation frame and owns the crowd, the carving list and the profiler, while agents,
 * obstacles and links are only listed by pointer. The frame hook leads through update to
 * updateCrowd, which carves, brings links up to date, steps the crowd and writes the results back
 * to the agents. installNavMesh creates the crowd or moves it to a new mesh and reattaches the
 * listed components; releaseNavMesh detaches them first and then destroys the crowd. Each
 * component stores its list position in managerIndex, -1 when unlisted.
 */
#include "navigation/NavigationManager.h"

#include "core/containers/DynamicArray.h"
#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryLabel.h"
#include "navigation/NavAgentComponent.h"
#include "navigation/NavLinkComponent.h"
#include "navigation/NavObstacleCarving.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "resources/RuntimeOptions.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <cstdlib>
#include <new>
#include <strings.h>

namespace vireo {

namespace {

NavigationManager* g_navigationManager = nullptr;

// Sampling shapes of avoidance sets 1 to 4 (points per ring, rings, refinement passes).
constexpr uint8_t kNavAvoidanceShapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

} // namespace

NavigationManager::NavigationManager()
    : m_agents(kMemLabelNavigation), m_obstacles(kMemLabelNavigation), m_links(kMemLabelNavigation) {
    // The object is built by placement new in memory from allocateNavigation, so teardown must
    // call the destructor by hand and then freeNavigation. A failed allocation leaves the pointer
    // null.
    void* memory = allocateNavigation(sizeof(NavUpdateProfiler));
    m_profiler = memory != nullptr ? new (memory) NavUpdateProfiler() : nullptr;
    const char* capture = std::getenv(kNavCapturePathsVariable);
    m_capturePathSearches = capture != nullptr && strcasecmp(capture, "on") == 0;
}

void NavigationManager::setCapturePathSearches(bool on) {
    // Kept here as well, because the crowd can be destroyed and built again; createCrowd hands the
    // flag to the new one.
    m_capturePathSearches = on;
    if (m_crowd != nullptr) {
        m_crowd->setCapturePathSearches(on);
    }
}

NavigationManager::~NavigationManager() {
    // Agents and obstacles outlive the manager at shutdown: they must not keep a slot or an index into it.
    detachAll();
    // A component that kept its old index would be taken as already listed by a later manager,
    // whose add method would then return early.
    for (NavAgentComponent* agent : m_agents) {
        agent->managerIndex = -1;
    }
    for (NavObstacleComponent* obstacle : m_obstacles) {
        obstacle->managerIndex = -1;
    }
    for (NavLinkComponent* link : m_links) {
        link->managerIndex = -1;
    }
    destroyCrowd();
    if (m_profiler != nullptr) {
        m_profiler->~NavUpdateProfiler();
        freeNavigation(m_profiler);
        m_profiler = nullptr;
    }
    if (m_carving != nullptr) {
        m_carving->~NavObstacleCarving();
        freeNavigation(m_carving);
        m_carving = nullptr;
    }
}

const NavMesh* NavigationManager::getNavMesh() const {
    const NavMeshSearch* query = getNavMeshSearch();
    return query != nullptr ? query->mesh() : nullptr;
}

void NavigationManager::destroyCrowd() {
    if (m_crowd != nullptr) {
        m_crowd->~NavCrowd();
        freeNavigation(m_crowd);
        m_crowd = nullptr;
    }
}

void NavigationManager::releaseNavMesh() {
    detachAll();
    destroyCrowd();
}

void NavigationManager::addAgent(NavAgentComponent& agent) {
    if (agent.managerIndex != -1) {
        return;
    }
    agent.managerIndex = static_cast<int32_t>(m_agents.size());
    m_agents.push_back(&agent);
}

// The last agent moves into the freed place, which keeps the list without gaps but changes its
// order: removing A from [A, B, C] leaves [C, B], with C at index 0. The removed agent's index is
// reset at the very end because it may itself be the last entry, whose index was just written.
// Obstacles and links are removed the same way.
void NavigationManager::removeAgent(NavAgentComponent& agent) {
    const int32_t index = agent.managerIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_agents.size() || m_agents[index] != &agent) {
        return;
    }
    NavAgentComponent* last = m_agents[m_agents.size() - 1];
    m_agents[index] = last;
    last->managerIndex = index;
    m_agents.popBack();
    agent.managerIndex = -1;
}

void NavigationManager::addObstacle(NavObstacleComponent& obstacle) {
    if (obstacle.managerIndex != -1) {
        return;
    }
    obstacle.managerIndex = static_cast<int32_t>(m_obstacles.size());
    m_obstacles.push_back(&obstacle);
}

void NavigationManager::removeObstacle(NavObstacleComponent& obstacle) {
    const int32_t index = obstacle.managerIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_obstacles.size() || m_obstacles[index] != &obstacle) {
        return;
    }
    NavObstacleComponent* last = m_obstacles[m_obstacles.size() - 1];
    m_obstacles[index] = last;
    last->managerIndex = index;
    m_obstacles.popBack();
    obstacle.managerIndex = -1;
}

void NavigationManager::addLink(NavLinkComponent& link) {
    if (link.managerIndex != -1) {
        return;
    }
    link.managerIndex = static_cast<int32_t>(m_links.size());
    m_links.push_back(&link);
}

void NavigationManager::removeLink(NavLinkComponent& link) {
    const int32_t index = link.managerIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_links.size() || m_links[index] != &link) {
        return;
    }
    NavLinkComponent* last = m_links[m_links.size() - 1];
    m_links[index] = last;
    last->managerIndex = index;
    m_links.popBack();
    link.managerIndex = -1;
}

// Has to run while the crowd still exists, so that slots can be given back. The components stay
// listed, which lets reattachAll reach them when a mesh is installed later.
void NavigationManager::detachAll() {
    for (NavAgentComponent* agent : m_agents) {
        agent->leaveCrowd();
    }
    for (NavObstacleComponent* obstacle : m_obstacles) {
        obstacle->detach();
    }
    for (NavLinkComponent* link : m_links) {
        link->forgetRuntimeLink(false);
    }
}

void NavigationManager::reattachAll() {
    for (NavAgentComponent* agent : m_agents) {
        agent->reattach();
    }
    for (NavObstacleComponent* obstacle : m_obstacles) {
        obstacle->reattach();
    }
    for (NavLinkComponent* link : m_links) {
        link->forgetRuntimeLink(true);
    }
}

void NavigationManager::updateLinks() {
    const bool running = isGameRunning();
    for (NavLinkComponent* link : m_links) {
        if (running) {
            link->updateIfNeeded();
        } else {
            link->rebuild();
        }
    }
}

// Clears both sides, the mesh's dynamic links and what the components hold of them. In
// updateCrowd, updateLinks follows directly and goes through the links again.
void NavigationManager::invalidateLinksAfterCarve() {
    const NavigationSceneSettings* scene = getNavigationSceneSettings();
    if (NavMesh* mesh = scene != nullptr ? scene->getNavMesh() : nullptr) {
        mesh->resetAllDynamicLinks();
    }
    for (NavLinkComponent* link : m_links) {
        link->forgetRuntimeLink(true);
    }
}

void NavigationManager::carveChangedObstacles() {
    // update returns true only when a tile was restored, so in a frame without a changed hole the
    // agents are not reattached and the links are left alone.
    if (m_carving == nullptr || !m_carving->update()) {
        return;
    }
    invalidateLinksAfterCarve();
    // Agents in the crowd re-snap to the changed tiles and plan again.
    for (NavAgentComponent* agent : m_agents) {
        agent->reattach();
    }
}

void NavigationManager::writeBackAgents(float dt) {
    for (NavAgentComponent* agent : m_agents) {
        agent->postCrowdUpdate();
    }
    for (NavAgentComponent* agent : m_agents) {
        agent->applyMovement(dt);
    }
}

void NavigationManager::onNavMeshDestroyed(const NavMesh* mesh) {
    NavigationManager* manager = getNavigationManager();
    // The null check matters: getNavMesh returns null when there is no search, so a null mesh
    // would otherwise match and release everything.
    if (manager != nullptr && mesh != nullptr && manager->getNavMesh() == mesh) {
        manager->releaseNavMesh();
    }
}

void NavigationManager::setAreaCost(int area, float cost) {
    if (m_crowd != nullptr) {
        m_crowd->setAreaCostForAll(area, cost);
    }
}

bool NavigationManager::createCrowd(const NavMesh* mesh, const NavMeshHeightSampler* sampler,
                                    const NavMeshTileHeader& header) {
    // An existing crowd is kept and only attached to the new mesh. After a failed initialize the
    // crowd stays in m_crowd, so the caller must release it on false; otherwise the next call
    // would skip initialize.
    if (m_crowd == nullptr) {
        void* memory = allocateNavigation(sizeof(NavCrowd));
        if (memory == nullptr) {
            return false;
        }
        m_crowd = new (memory) NavCrowd();
        if (!m_crowd->initialize(kNavCrowdInitialCapacity, kNavCrowdPathIterations)) {
            return false;
        }
    }
    if (!m_crowd->attachNavMesh(mesh, header.agentRadius * kNavCrowdRadiusFactor)) {
        return false;
    }
    m_crowd->setHeightSampler(sampler);
    m_crowd->setCapturePathSearches(m_capturePathSearches);
    return true;
}

// Needs a crowd. Set 0 stays as it is and serves as the base: set 1 takes row 0 of the table (5,
// 2, 1) and set 4 takes row 3 (7, 3, 3). With four rows, kNavAvoidanceLevels may be at most 5.
void NavigationManager::setDefaultAvoidanceSettings() {
    const NavAvoidanceSettings base = *m_crowd->getAvoidanceSettings(0);
    for (int set = 1; set < kNavAvoidanceLevels; ++set) {
        NavAvoidanceSettings shaped = base;
        shaped.pointsPerRing = kNavAvoidanceShapes[set - 1][0];
        shaped.ringCount = kNavAvoidanceShapes[set - 1][1];
        shaped.refinePasses = kNavAvoidanceShapes[set - 1][2];
        m_crowd->setAvoidanceSettings(set, shaped);
    }
}

void NavigationManager::installNavMesh(const NavMesh* mesh, const NavMeshHeightSampler* sampler) {
    const RuntimeOptions* options = getRuntimeOptions();
    if (m_carving == nullptr && options != nullptr && options->allowsNavMeshCarving()) {
        void* memory = allocateNavigation(sizeof(NavObstacleCarving));
        m_carving = memory != nullptr ? new (memory) NavObstacleCarving() : nullptr;
    }
    // The first tile's header supplies the agent radius for the crowd, so a mesh without tiles is
    // handled like no mesh at all.
    const NavMeshTile* first = mesh != nullptr && mesh->tileCount() != 0 ? mesh->tileAt(0) : nullptr;
    if (first == nullptr || first->header == nullptr) {
        releaseNavMesh();
        return;
    }
    if (!createCrowd(mesh, sampler, *first->header)) {
        releaseNavMesh();
        return;
    }
    setDefaultAvoidanceSettings();
    reattachAll();
}

void NavigationManager::updateCrowd(float dt, JobQueue* queue) {
    if (m_crowd == nullptr || m_crowd->getQuery() == nullptr) {
        return;
    }
    // Agents crossing links are bound again to the links as they are after this frame's link upkeep.
    const NavMesh& mesh = *m_crowd->getQuery()->mesh();
    // The order is fixed: references are captured before carving, which may reset the dynamic
    // links, and restored only after updateLinks. Carving comes before updateLinks so that the
    // links are brought up to date on the new tiles.
    DynamicArray<NavAgentLinkRecord> crossing(kMemLabelNavigation);
    mesh.captureAgentLinkRefs(*m_crowd, crossing);
    carveChangedObstacles();
    updateLinks();
    mesh.restoreAgentLinkRefs(crossing, *m_crowd);
    // With a time step of 0 holes and links are still brought up to date, but the crowd is not
    // stepped.
    if (dt != 0) {
        m_crowd->updateWithQueue(dt, m_profiler, queue);
        writeBackAgents(dt);
    }
}

void NavigationManager::update() {
    const TimeManager* time = getTimeManager();
    if (time != nullptr) {
        updateCrowd(time->getDeltaTime(), getJobQueue());
    }
}

NavigationManager* getNavigationManager() {
    return g_navigationManager;
}

void createNavigationManager() {
    if (g_navigationManager != nullptr) {
        return;
    }
    void* memory = allocateNavigation(sizeof(NavigationManager));
    g_navigationManager = memory != nullptr ? new (memory) NavigationManager() : nullptr;
}

void destroyNavigationManager() {
    if (g_navigationManager != nullptr) {
        // The global pointer is cleared only after the destructor has run, because obstacles being
        // detached look up the crowd through getNavigationManager to give their slots back.
        g_navigationManager->~NavigationManager();
        freeNavigation(g_navigationManager);
        g_navigationManager = nullptr;
    }
}

void runNavigationFrameHook() {
    if (NavigationManager* manager = getNavigationManager()) {
        manager->update();
    }
}

} // namespace vireo
