#pragma once
// The one process-wide navigation manager: it owns the crowd of the installed navigation mesh and runs
// the navigation update once a frame from the frame's navigation hook. The scene's navigation settings
// install and release the mesh; the area settings pass cost changes on to the running crowd.

#include "core/containers/DynamicArray.h"
#include "navigation/crowd/NavCrowd.h"

namespace vireo {

class NavAgentComponent;
class NavLinkComponent;
class NavMesh;
class NavMeshHeightSampler;
class NavObstacleCarving;
class NavObstacleComponent;

// The crowd's largest agent radius per unit of the tiles' agent radius.
inline constexpr float kNavCrowdRadiusFactor = 4.0f;
inline constexpr int32_t kNavCrowdInitialCapacity = 4;
inline constexpr int32_t kNavCrowdPathIterations = 100;

class NavigationManager {
public:
    NavigationManager();
    virtual ~NavigationManager();
    NavigationManager(const NavigationManager&) = delete;
    NavigationManager& operator=(const NavigationManager&) = delete;

    // The frame's navigation work: with a crowd and a frame delta above 0, the crowd update and every
    // agent's write-back.
    virtual void update();
    // Carving of changed obstacles (agents re-plan on carved tiles), then the crowd update for a given
    // delta time (the frame's, or a test's) on the given job queue, every agent's stop state and
    // re-planning, and every agent's transform; a delta of 0 carves but moves nothing.
    void updateCrowd(float dt, JobQueue* queue);

    // Builds (or re-binds) the crowd on mesh; a null mesh, one without tiles, or one whose slot 0 holds
    // no tile releases it. The carving list is made at the first install while the runtime options allow
    // carving.
    void installNavMesh(const NavMesh* mesh, const NavMeshHeightSampler* sampler);
    void releaseNavMesh();
    // Releases the crowd when mesh is the one under it (the mesh is going away).
    static void onNavMeshDestroyed(const NavMesh* mesh);
    void setAreaCost(int area, float cost);

    // The dense list of enabled agents: add appends and stores the index in the agent; remove moves the
    // last agent into the hole and sets the removed one's index to -1.
    void addAgent(NavAgentComponent& agent);
    void removeAgent(NavAgentComponent& agent);
    const DynamicArray<NavAgentComponent*>& getAgents() const { return m_agents; }
    // The dense list of enabled obstacles, kept as the agents' list.
    void addObstacle(NavObstacleComponent& obstacle);
    void removeObstacle(NavObstacleComponent& obstacle);
    const DynamicArray<NavObstacleComponent*>& getObstacles() const { return m_obstacles; }
    // The dense list of links that keep a run-time link, kept as the agent list is.
    void addLink(NavLinkComponent& link);
    void removeLink(NavLinkComponent& link);
    const DynamicArray<NavLinkComponent*>& getLinks() const { return m_links; }
    // Every agent and obstacle leaves the crowd and every link forgets its run-time link (the mesh is
    // going away).
    void detachAll();
    // Every agent joins the crowd of the newly installed mesh, or re-snaps to it; every obstacle joins
    // and is carved again; every link forgets its run-time link and is marked for a rebuild.
    void reattachAll();
    // While the game runs each listed link rebuilds when it needs to; otherwise every one is rebuilt.
    void updateLinks();
    // After tiles were carved: the mesh's run-time links are dropped and every link is marked for a
    // rebuild in the same frame, on the new tiles.
    void invalidateLinksAfterCarve();

    // Null until a mesh is installed while carving is allowed.
    NavObstacleCarving* getCarving() const { return m_carving; }

    // Path capture, a debugging switch: while on, the crowd keeps each agent's last path search for
    // display. Off, unless the environment variable kNavCapturePathsVariable is "on" when the manager is
    // made; kept across crowds.
    void setCapturePathSearches(bool on);
    bool capturesPathSearches() const { return m_capturePathSearches; }

    NavCrowd* getCrowd() const { return m_crowd; }
    NavMeshSearch* getNavMeshSearch() const { return m_crowd != nullptr ? m_crowd->getQuery() : nullptr; }
    const NavMesh* getNavMesh() const;
    NavUpdateProfiler* getProfiler() const { return m_profiler; }

private:
    bool createCrowd(const NavMesh* mesh, const NavMeshHeightSampler* sampler,
                     const NavMeshTileHeader& header);
    void setDefaultAvoidanceSettings();
    void destroyCrowd();

    void writeBackAgents(float dt);
    void carveChangedObstacles();

    DynamicArray<NavAgentComponent*> m_agents;
    DynamicArray<NavObstacleComponent*> m_obstacles;
    DynamicArray<NavLinkComponent*> m_links;
    NavObstacleCarving* m_carving = nullptr;
    NavCrowd* m_crowd = nullptr;
    NavUpdateProfiler* m_profiler = nullptr;
    bool m_capturePathSearches = false;
};

// The environment variable that switches path capture on when it holds "on" (any case).
inline constexpr const char* kNavCapturePathsVariable = "VIREO_NAV_CAPTURE_PATHS";

// Null before createNavigationManager and after destroyNavigationManager.
NavigationManager* getNavigationManager();
// The initialisation and shutdown callbacks of the scene navigation settings class.
void createNavigationManager();
void destroyNavigationManager();
// The frame's navigation hook: the manager's update, nothing without a manager.
void runNavigationFrameHook();

} // namespace vireo
