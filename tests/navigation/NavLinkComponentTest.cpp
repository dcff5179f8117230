// The navigation link component over a room split by a wall: its run-time link made by the manager's link
// upkeep between its end transforms (and the path across the wall it opens), the cases that make no link
// (area 1, not passable, an end missing) and what they retry, passable switched off and on, the cost
// factor handed to the mesh, followEnds rebuilding only for moves past the link's tolerance, twoWay taking
// effect at the next rebuild, the links dropped by a carve made again, edit mode rebuilding every frame,
// the baked mode on a stored off-mesh link, the manager's dense list, an agent crossing the link and
// switching it off and on while it crosses, the link destroyed under a crossing agent, and a stored link
// read back field for field.
#include "NavAssetTestWorld.h"

#include "navigation/NavLinkComponent.h"
#include "navigation/crowd/NavCrowd.h"
#include "support/ReportCapture.h"

namespace vireo::test {
namespace {

constexpr float kLinkStep = 1.0f / 30.0f;

// A room of 12 x 12 cells in one tile, cut in two by a wall along column 6.
NavTestGrid linkRoomGrid() {
    NavTestGrid grid;
    grid.cellsPerTile = 12;
    for (int r = 0; r < 12; ++r) {
        grid.holes.insert({6, r});
    }
    return grid;
}

class NavLinkComponentTest : public NavAssetTestWorld {
protected:
    void TearDown() override {
        setGameRunning(true);
        NavAssetTestWorld::TearDown();
    }

    void install(const std::vector<NavTestOffMeshLink>& stored = {}) {
        asset = newAssetWith(navTestTileSet(linkRoomGrid(), {{0, 0, stored}}, 1, 256, false));
        sceneSettings = static_cast<NavigationSceneSettings*>(
            produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        sceneSettings->navMeshData.instanceId = asset->getInstanceId();
        setManagerInTable(kManagerSlotNavigationScene, sceneSettings);
        sceneSettings->awake(0);
    }

    static Entity* newEntity(const Vector3& position, Transform** outTransform) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition(position);
        *outTransform = transform;
        return entity;
    }

    static Transform* endAt(const Vector3& position) {
        Transform* transform = nullptr;
        newEntity(position, &transform)->activate();
        return transform;
    }

    // A link between two new end transforms, configured before its entity becomes active.
    NavLinkComponent* addLink(const Vector3& from, const Vector3& to,
                              void (*configure)(NavLinkComponent&) = nullptr) {
        startEnd = endAt(from);
        endEnd = endAt(to);
        Transform* own = nullptr;
        Entity* entity = newEntity(Vector3{0, 0, 0}, &own);
        auto* link = static_cast<NavLinkComponent*>(
            produceObject(NavLinkComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        link->setStart(startEnd->getInstanceId());
        link->setEnd(endEnd->getInstanceId());
        if (configure != nullptr) {
            configure(*link);
        }
        entity->attachComponent(link);
        entity->activate();
        return link;
    }

    NavMesh& mesh() const { return *sceneSettings->getNavMesh(); }
    static NavigationManager& manager() { return *getNavigationManager(); }

    // The path search of the asset from the left half to the right half.
    int pathStatusAcross() const {
        NavPathResult path;
        asset->planPath(path, Vector3{2.5f, 0, 6.5f}, Vector3{10.5f, 0, 6.5f}, NavCostFilter());
        return path.status;
    }

    NavMeshDataAsset* asset = nullptr;
    NavigationSceneSettings* sceneSettings = nullptr;
    Transform* startEnd = nullptr;
    Transform* endEnd = nullptr;
};

const Vector3 kLinkFrom{5.5f, 0, 6.5f};
const Vector3 kLinkTo{7.5f, 0, 6.5f};

TEST_F(NavLinkComponentTest, TheLinkUpkeepJoinsTheTwoHalvesAndDisablingTakesTheLinkAway) {
    install();
    EXPECT_EQ(pathStatusAcross(), kNavPathPartial);
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo);
    EXPECT_EQ(link->managerIndex, 0);
    EXPECT_NE(link->dirty, 0);
    EXPECT_EQ(link->runtimeLinkId, 0);

    // A paused frame (no time passes) keeps the links up all the same.
    manager().updateCrowd(0, nullptr);
    ASSERT_NE(link->runtimeLinkId, 0);
    EXPECT_EQ(link->dirty, 0);
    const NavDynamicLink* record = mesh().dynamicLinkOfRef(static_cast<NavPolygonRef>(link->runtimeLinkId));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->userValue, static_cast<uint32_t>(link->getInstanceId()));
    EXPECT_EQ(record->bidirectional, 1);
    EXPECT_EQ(record->costFactor, kNavNoCostOverride); // the default -1 handed on as it is
    EXPECT_EQ(pathStatusAcross(), kNavPathComplete);
    EXPECT_EQ(resolveNavLinkComponent(link->getInstanceId()), link);
    EXPECT_EQ(resolveNavLinkComponent(startEnd->getInstanceId()), nullptr);

    link->setEnabled(false);
    EXPECT_EQ(link->managerIndex, -1);
    EXPECT_EQ(link->runtimeLinkId, 0);
    EXPECT_EQ(pathStatusAcross(), kNavPathPartial);
    EXPECT_TRUE(manager().getLinks().empty());
}

TEST_F(NavLinkComponentTest, LinksThatCannotBeMadeLeaveNoIdAndRetryOnlyWithBothEnds) {
    install();
    struct Case {
        const char* name;
        void (*configure)(NavLinkComponent&);
        bool retries; // hasMoved with no link made
    };
    const Case cases[] = {
        {"area 1", [](NavLinkComponent& l) { l.area = kNavLinkRefusedArea; }, true},
        {"not passable", [](NavLinkComponent& l) { l.passable = 0; }, true},
        {"no end", [](NavLinkComponent& l) { l.end.instanceId = 0; }, false},
        {"an end that is no transform", [](NavLinkComponent& l) { l.start.instanceId = l.getInstanceId(); },
         false},
        {"stored area past the table", [](NavLinkComponent& l) { l.area = 33; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavLinkComponent* link = addLink(kLinkFrom, kLinkTo, c.configure);
        manager().updateLinks();
        EXPECT_EQ(link->runtimeLinkId, 0);
        EXPECT_EQ(link->hasMoved(), c.retries);
        EXPECT_EQ(pathStatusAcross(), kNavPathPartial);
        link->setEnabled(false);
    }
}

TEST_F(NavLinkComponentTest, PassableOffRemovesTheLinkAndOnMakesItAgain) {
    install();
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo);
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);
    link->setPassable(false);
    EXPECT_EQ(link->runtimeLinkId, 0);
    EXPECT_EQ(link->managerIndex, -1);
    EXPECT_EQ(pathStatusAcross(), kNavPathPartial);
    link->setPassable(true);
    EXPECT_NE(link->runtimeLinkId, 0);
    EXPECT_EQ(link->managerIndex, 0);
    EXPECT_EQ(pathStatusAcross(), kNavPathComplete);

    link->setCostFactor(3.0f);
    EXPECT_EQ(mesh().dynamicLinkOfRef(static_cast<NavPolygonRef>(link->runtimeLinkId))->costFactor, 3.0f);

    ReportCapture reports;
    for (int32_t bad : {-1, 32}) {
        link->setArea(bad);
    }
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(link->area, 0);
}

TEST_F(NavLinkComponentTest, FollowedEndsRebuildOnlyWhenTheyLeaveTheLinkTolerance) {
    install();
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo, [](NavLinkComponent& l) { l.followEnds = 1; });
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);
    const NavPolygonRef first = static_cast<NavPolygonRef>(link->runtimeLinkId);
    const float tolerance = mesh().dynamicLinkOfRef(first)->radius;

    // Within the tolerance: no rebuild, the stored start stays.
    startEnd->setWorldPosition(Vector3{kLinkFrom.x, 0, kLinkFrom.z + tolerance / 2});
    manager().updateLinks();
    EXPECT_EQ(mesh().dynamicLinkOfRef(first)->start.z, kLinkFrom.z);

    // Changing twoWay alone leaves the link as it is until the rebuild the next move brings.
    link->setTwoWay(false);
    manager().updateLinks();
    EXPECT_EQ(mesh().dynamicLinkOfRef(first)->bidirectional, 1);

    const Vector3 moved{kLinkFrom.x, 0, kLinkFrom.z + 2 * tolerance};
    startEnd->setWorldPosition(moved);
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);
    const NavDynamicLink* rebuilt = mesh().dynamicLinkOfRef(static_cast<NavPolygonRef>(link->runtimeLinkId));
    EXPECT_EQ(rebuilt->start.z, moved.z);
    EXPECT_EQ(rebuilt->bidirectional, 0);
}

TEST_F(NavLinkComponentTest, LinksDroppedByACarveAreMadeAgainInTheSameUpkeep) {
    install();
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo);
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);
    manager().invalidateLinksAfterCarve();
    EXPECT_EQ(link->runtimeLinkId, 0);
    EXPECT_NE(link->dirty, 0);
    EXPECT_EQ(pathStatusAcross(), kNavPathPartial);
    manager().updateLinks();
    EXPECT_NE(link->runtimeLinkId, 0);
    EXPECT_EQ(pathStatusAcross(), kNavPathComplete);

    // Releasing the mesh forgets the id without touching a mesh that is going away.
    manager().releaseNavMesh();
    EXPECT_EQ(link->runtimeLinkId, 0);
    EXPECT_EQ(link->managerIndex, 0);
}

TEST_F(NavLinkComponentTest, InEditModeEveryListedLinkIsRebuiltEachFrame) {
    install();
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo);
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);
    // Without followEnds a running game leaves the link where it was made.
    const Vector3 moved{kLinkFrom.x, 0, kLinkFrom.z + 0.1f};
    startEnd->setWorldPosition(moved);
    manager().updateLinks();
    const auto startOf = [&] {
        return mesh().dynamicLinkOfRef(static_cast<NavPolygonRef>(link->runtimeLinkId))->start;
    };
    EXPECT_EQ(startOf().z, kLinkFrom.z);
    setGameRunning(false);
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);
    EXPECT_EQ(startOf().z, moved.z);
}

TEST_F(NavLinkComponentTest, ABakedLinkTakesTheComponentsIdCostAndPassableState) {
    NavTestOffMeshLink stored;
    stored.start = kLinkFrom;
    stored.end = kLinkTo;
    install({stored});
    const NavPolygonRef baked = mesh().refOfOffMeshLink(0, 0);
    ASSERT_NE(baked, 0u);
    EXPECT_EQ(pathStatusAcross(), kNavPathComplete);
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo, [](NavLinkComponent& l) {
        l.costFactor = 4.0f;
        l.passable = 0;
    });
    link->bakedLink = static_cast<int32_t>(baked);
    link->awake(0);
    EXPECT_EQ(link->managerIndex, -1);
    EXPECT_EQ(link->runtimeLinkId, 0);
    uint32_t user = 0;
    ASSERT_TRUE(navSucceeded(mesh().linkUserValue(baked, user)));
    EXPECT_EQ(user, static_cast<uint32_t>(link->getInstanceId()));
    const NavMeshOffMeshLink* record = nullptr;
    const NavMeshPolygon* polygon = nullptr;
    ASSERT_TRUE(mesh().offMeshLinkOfRef(baked, &record, &polygon));
    EXPECT_EQ(record->costFactor, 4.0f);
    EXPECT_EQ(polygon->flags, 0u);
    EXPECT_EQ(pathStatusAcross(), kNavPathPartial);
    link->setPassable(true);
    EXPECT_NE(polygon->flags, 0u);
    EXPECT_EQ(pathStatusAcross(), kNavPathComplete);
    EXPECT_EQ(link->currentLinkRef(), baked);
}

TEST_F(NavLinkComponentTest, RemovingALinkFromTheMiddleRewritesOnlyTheMovedOne) {
    install();
    NavLinkComponent* links[3];
    for (NavLinkComponent*& link : links) {
        link = addLink(kLinkFrom, kLinkTo);
    }
    links[1]->setEnabled(false);
    EXPECT_EQ(links[0]->managerIndex, 0);
    EXPECT_EQ(links[2]->managerIndex, 1);
    EXPECT_EQ(manager().getLinks()[1], links[2]);
    links[2]->setEnabled(false);
    EXPECT_EQ(links[0]->managerIndex, 0);
    deleteObject(links[0]);
    EXPECT_TRUE(manager().getLinks().empty());
}

TEST_F(NavLinkComponentTest, AnAgentCrossesTheLinkAndSwitchesItOffAndOnWhileCrossing) {
    install();
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo);
    manager().updateLinks();
    ASSERT_NE(link->runtimeLinkId, 0);

    Transform* walker = nullptr;
    Entity* entity = newEntity(Vector3{2.5f, 0, 6.5f}, &walker);
    auto* agent = static_cast<NavAgentComponent*>(
        produceObject(NavAgentComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(agent);
    entity->activate();
    ASSERT_TRUE(agent->isInCrowd());
    const Vector3 target{10.5f, 0, 6.5f};
    ASSERT_TRUE(agent->travelTo(target));

    bool crossing = false;
    for (int frame = 0; frame < 300 && !crossing; ++frame) {
        manager().updateCrowd(kLinkStep, nullptr);
        crossing = agent->isCrossingLink();
    }
    ASSERT_TRUE(crossing);
    EXPECT_EQ(agent->getCrossingLinkRef(), static_cast<NavPolygonRef>(link->runtimeLinkId));
    EXPECT_TRUE(link->isOccupied());

    agent->setCurrentLinkActive(false);
    EXPECT_EQ(agent->linkOwnerId, link->getInstanceId());
    EXPECT_EQ(link->passable, 0);
    EXPECT_EQ(link->runtimeLinkId, 0);
    agent->setCurrentLinkActive(true);
    EXPECT_EQ(agent->linkOwnerId, 0);
    EXPECT_EQ(link->passable, 1);
    EXPECT_NE(link->runtimeLinkId, 0);

    // The agent keeps crossing the remade link and arrives on the far side.
    for (int frame = 0; frame < 600 && distanceSquaredXZ(walker->getWorldPosition(), target) > 0.01f;
         ++frame) {
        manager().updateCrowd(kLinkStep, nullptr);
    }
    EXPECT_LE(distanceSquaredXZ(walker->getWorldPosition(), target), 0.01f);
}

TEST_F(NavLinkComponentTest, ALinkDestroyedWhileAnAgentCrossesItLeavesTheAgentsLinkAlone) {
    install();
    NavLinkComponent* link = addLink(kLinkFrom, kLinkTo);
    manager().updateLinks();
    Transform* walker = nullptr;
    Entity* entity = newEntity(Vector3{2.5f, 0, 6.5f}, &walker);
    auto* agent = static_cast<NavAgentComponent*>(
        produceObject(NavAgentComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(agent);
    entity->activate();
    ASSERT_TRUE(agent->travelTo(Vector3{10.5f, 0, 6.5f}));
    for (int frame = 0; frame < 300 && !agent->isCrossingLink(); ++frame) {
        manager().updateCrowd(kLinkStep, nullptr);
    }
    ASSERT_TRUE(agent->isCrossingLink());
    const NavPolygonRef crossed = agent->getCrossingLinkRef();
    deleteObject(link);
    // A paused frame binds crossing agents again: the owner is gone, and nothing is made up in its place
    // (neither a stored link of the tile nor another polygon).
    manager().updateCrowd(0, nullptr);
    EXPECT_EQ(agent->getCrossingLinkRef(), crossed);
}

TEST_F(NavLinkComponentTest, AStoredLinkReadsBackFieldForFieldInEitherByteOrder) {
    NavLinkComponent original(kMemLabelObject, kCreateRegistered);
    original.area = 5;
    original.bakedLink = 0x00012345;
    original.costFactor = 2.5f;
    original.twoWay = 0;
    original.passable = 0;
    original.followEnds = 1;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Object* object = storeAndRead(original, bigEndian, bigEndian ? 4102 : 4101);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->getClassId(), NavLinkComponent::kClassId);
        const auto& read = *static_cast<NavLinkComponent*>(object);
        EXPECT_EQ(read.area, original.area);
        EXPECT_EQ(read.bakedLink, original.bakedLink);
        EXPECT_EQ(read.costFactor, original.costFactor);
        EXPECT_EQ(read.twoWay, original.twoWay);
        EXPECT_EQ(read.passable, original.passable);
        EXPECT_EQ(read.followEnds, original.followEnds);
        EXPECT_EQ(read.runtimeLinkId, 0);
        EXPECT_EQ(read.managerIndex, -1);
        deleteObject(object);
    }
}

} // namespace
} // namespace vireo::test
