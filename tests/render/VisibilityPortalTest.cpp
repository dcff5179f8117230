// Visibility portals and box volumes: the open/closed state each portal pushes into the renderer scene's
// portal states (an inactive owner never hides anything), the numbering of the portals of the visibility
// data, and the stored forms of both components.
#include "render/LightingTestWorld.h"

#include "gfx/textures/TexturePackages.h"
#include "render/lighting/VisibilityPortals.h"
#include "render/lighting/VisibilitySceneData.h"
#include "support/ReportCapture.h"
#include "support/VisibilityDataWriter.h"

#include "math/Frustum.h"
#include "render/CameraCulling.h"

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vireo {

// Checks how open and closed portals reach the renderer scene and what a camera's cull then keeps.
// The fixture puts one visibility data object in the manager table. Portals are appended to its
// list, a block of occlusion bytes is written into it and parsed, and the scene is invalidated and
// rebuilt, which numbers the portals. Portals must therefore exist before the bytes are written,
// while later changes to a bound portal reach the scene without a rebuild. The room tests cull a
// row of four rooms and compare the result with a plane test and a flood fill through the doors.
inline void visibilityPortalRegisterClasses() {
    lightingTestRegisterClasses();
    registerVisibilityPortalClass();
    registerVisibilityBoxVolumeClass();
    registerVisibilitySceneDataClass();
}

class VisibilityPortalTest : public LightingTestWorld {
protected:
    // Does its own start-up instead of calling the base SetUp, because the world has to start with
    // the class list that includes the visibility classes. The data object can be produced only
    // after that registration.
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(visibilityPortalRegisterClasses, lightingTestRegisterHandlers);
        startRenderLoop();
        createLightList();
        data = static_cast<VisibilitySceneData*>(
            produceObject(VisibilitySceneData::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The data is handed over through the manager table, so it has to be in this slot before a
        // scene rebuild is meant to lay itself out by it.
        setManagerInTable(kManagerSlotVisibility, data);
    }
    void TearDown() override {
        // Emptied before the base tears the world down, so the table does not keep pointing at the
        // data object during teardown.
        setManagerInTable(kManagerSlotVisibility, nullptr);
        LightingTestWorld::TearDown();
    }

    // Occlusion data with one portal of the data per listed portal (slot i: the holder's list has no
    // renderers) and one area, laid out by the scene.
    void bindPortals() {
        // Call this after the last makePortal, since the slots are counted from data->portals as
        // it stands now. With no static renderers listed, portal i takes slot i; buildRooms has
        // renderers in front and shifts the portal slots by their count.
        VisibilityRoomsDescription description = oneRoom();
        for (size_t i = 0; i < data->portals.size(); ++i) {
            description.portalSlots.push_back(static_cast<int32_t>(i));
        }
        const std::vector<uint8_t> bytes = writeVisibilityData(describeVisibilityRooms(description));
        data->occlusionBytes.resize(bytes.size());
        std::memcpy(data->occlusionBytes.data(), bytes.data(), bytes.size());
        // The order matters: the bytes are parsed first, then the scene's old layout is dropped,
        // and only then is it rebuilt, so that the rebuild sees the new data.
        data->rebuildOcclusionData();
        scene().invalidate();
        scene().rebuildIfNeeded();
    }

    // The order of calls fixes the numbering: the first portal made gets index 0 once the data is
    // bound, the second gets 1. The open flag is set while the portal is still unbound, so the
    // scene takes it up at the rebuild.
    VisibilityPortal* makePortal(const char* name, bool open) {
        Entity* entity = makeEntity(name, {0.0f, 0.0f, 0.0f});
        auto* portal = static_cast<VisibilityPortal*>(
            produceObject(VisibilityPortal::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(portal);
        portal->setOpen(open);
        data->portals.pushBack(ObjectReference{portal->getInstanceId()});
        return portal;
    }

    // Dereferences the scene without a check, so it may be used only between SetUp and TearDown.
    static RendererScene& scene() { return *getRendererScene(); }

    // One room, the unit box.
    static VisibilityRoomsDescription oneRoom() {
        VisibilityRoomsDescription description;
        // The bounds are the walls along the room axis, so n + 1 values make n rooms; these two
        // make one.
        description.bounds = {0.0f, 1.0f};
        description.crossMax[0] = 1.0f;
        description.crossMax[1] = 1.0f;
        return description;
    }

    VisibilitySceneData* data = nullptr;
};

TEST_F(VisibilityPortalTest, TheDataNumbersItsPortalsAndTakesTheirStates) {
    VisibilityPortal* door = makePortal("door", false);
    VisibilityPortal* hatch = makePortal("hatch", true);
    // An empty reference still takes up a portal number, which is why the scene counts three
    // portals although only two components exist.
    data->portals.pushBack(ObjectReference{});
    bindPortals();
    EXPECT_EQ(door->portalIndex, 0);
    EXPECT_EQ(hatch->portalIndex, 1);
    ASSERT_EQ(scene().getPortalCount(), 3);
    EXPECT_FALSE(scene().isPortalOpen(0));
    EXPECT_TRUE(scene().isPortalOpen(1));
    EXPECT_FALSE(scene().isPortalOpen(2)) << "a portal of the data that is not loaded stays closed";
    // No rebuild follows, so the changed state must come from the push that setOpen itself makes.
    hatch->setOpen(false);
    EXPECT_FALSE(scene().isPortalOpen(1));
    // Invalidating also unbinds the components: their index returns to -1, so a stale number
    // cannot be used against the next layout.
    scene().invalidate();
    EXPECT_EQ(door->portalIndex, -1);
    EXPECT_FALSE(scene().hasPortalStates());
}

TEST_F(VisibilityPortalTest, AClosedPortalOnAnInactiveEntityCountsAsOpenUntilTheEntityWakes) {
    VisibilityPortal* door = makePortal("door", false);
    // Deactivated before the portals are bound, so this covers the state read while the scene is
    // built; the next test covers deactivation after binding.
    door->getEntity()->deactivate(0);
    bindPortals();
    EXPECT_TRUE(door->isOpenEffective());
    EXPECT_TRUE(scene().isPortalOpen(0));
    door->getEntity()->activate();
    EXPECT_FALSE(scene().isPortalOpen(0)) << "activation pushes the closed state";
}

TEST_F(VisibilityPortalTest, DeactivatingABoundClosedPortalPushesOpen) {
    VisibilityPortal* door = makePortal("door", false);
    bindPortals();
    ASSERT_FALSE(scene().isPortalOpen(0));
    door->getEntity()->deactivate(0);
    EXPECT_TRUE(scene().isPortalOpen(0));
}

TEST_F(VisibilityPortalTest, APortalOutsideTheDataStoresItsStateAndPushesNothing) {
    // One bound portal is needed so that the scene has a state that a push from the loose portal
    // could wrongly change.
    VisibilityPortal* bound = makePortal("bound", true);
    bindPortals();
    Entity* entity = makeEntity("loose", {0.0f, 0.0f, 0.0f});
    auto* loose = static_cast<VisibilityPortal*>(
        produceObject(VisibilityPortal::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(loose);
    // This portal was never added to data->portals, so its index stays -1 and the call changes
    // only its own flag.
    loose->setOpen(false);
    EXPECT_FALSE(loose->isOpen);
    EXPECT_EQ(loose->portalIndex, -1);
    EXPECT_TRUE(scene().isPortalOpen(0));
    EXPECT_EQ(bound->portalIndex, 0);
}

TEST_F(VisibilityPortalTest, AStateForAnIndexBeyondThePortalsIsReported) {
    makePortal("door", true);
    bindPortals();
    ReportCapture reports;
    // With one portal the only valid index is 0, so 5 is out of range and is reported once.
    scene().setPortalOpen(5, false);
    EXPECT_EQ(reports.count(), 1u);
    scene().invalidate();
    scene().setPortalOpen(5, false);
    EXPECT_EQ(reports.count(), 1u) << "without portal states the push is ignored";
}

TEST_F(VisibilityPortalTest, PortalsVolumesAndTheDataRoundTripThroughPackages) {
    VisibilityPortal* door = makePortal("door", false);
    door->center = {1.0f, 2.0f, 3.0f};
    door->size = {4.0f, 5.0f, 6.0f};
    auto* volume = static_cast<VisibilityBoxVolume*>(
        produceObject(VisibilityBoxVolume::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // A newly produced volume has no size; the default size comes from reset(), so code that
    // creates one has to call it.
    EXPECT_EQ(volume->size.x, 0.0f);
    volume->reset();
    EXPECT_EQ(volume->size.y, kDefaultVolumeSize);
    volume->center = {7.0f, 8.0f, 9.0f};
    volume->volumeFlag = false;
    VisibilityRoomsDescription description = oneRoom();
    description.portalSlots = {0};
    const std::vector<uint8_t> block = writeVisibilityData(describeVisibilityRooms(description));
    // The bytes are stored but rebuildOcclusionData is not called here, so the live data checked
    // further down can only have been built by reading the package.
    data->occlusionBytes.resize(block.size());
    std::memcpy(data->occlusionBytes.data(), block.data(), block.size());
    // The occlusion block must come back byte for byte from either package order, so it is
    // compared with the same source block both times.
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        ReportCapture reports;
        Object* readPortal = readTexturePackageObject(writeTexturePackage(*door, bigEndian), 1, 51);
        Object* readVolume = readTexturePackageObject(writeTexturePackage(*volume, bigEndian), 1, 53);
        Object* readData = readTexturePackageObject(writeTexturePackage(*data, bigEndian), 1, 55);
        ASSERT_NE(readPortal, nullptr);
        ASSERT_NE(readVolume, nullptr);
        ASSERT_NE(readData, nullptr);
        // The message is looked up only when there is a report, because the list is empty in the
        // passing case.
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* p = static_cast<VisibilityPortal*>(readPortal);
        EXPECT_FALSE(p->isOpen);
        EXPECT_EQ(p->center.z, 3.0f);
        EXPECT_EQ(p->size.x, 4.0f);
        // A portal that has been read back starts unbound; it gets a number only when a scene is
        // laid out by data that lists it.
        EXPECT_EQ(p->portalIndex, -1);
        auto* v = static_cast<VisibilityBoxVolume*>(readVolume);
        EXPECT_EQ(v->center.y, 8.0f);
        EXPECT_EQ(v->size.z, kDefaultVolumeSize);
        EXPECT_FALSE(v->volumeFlag);
        auto* d = static_cast<VisibilitySceneData*>(readData);
        ASSERT_EQ(d->occlusionBytes.size(), block.size());
        EXPECT_EQ(std::memcmp(d->occlusionBytes.data(), block.data(), block.size()), 0);
        ASSERT_NE(d->getOcclusionData(), nullptr) << "reading builds the live data";
        EXPECT_EQ(d->getOcclusionData()->portalCount(), 1u);
        ASSERT_EQ(d->portals.size(), 1u);
        deleteObjectWithoutUnregister(readPortal);
        deleteObjectWithoutUnregister(readVolume);
        deleteObjectWithoutUnregister(readData);
    }
}

// ---- rooms, doors and volumes: culling against a brute-force reference ----

// Four rooms along -z (room i: z in [-10 (i + 1), -10 i], x in [-10, 10], y in [-5, 5]) joined by doors
// (portal i between rooms i and i + 1). Static renderers: one in the middle of each room, one off to the
// side of room 2, one in the doorway between rooms 1 and 2 (listed by both), and a slot whose renderer is
// not loaded; one dynamic renderer in room 3 that the data does not know, which the visible-depth map of
// the query hides when room 3 cannot be seen. Each door fills the whole wall between its rooms. Box volumes
// around the rooms (when asked) hide nothing.
struct VisibilityRoomsCase {
    const char* name;
    // Bit i stands for portal i. For example 0x6 is binary 110: portal 0 is closed, portals 1 and
    // 2 are open.
    uint32_t openDoors;
    // Same bits as openDoors. A door set here lets the view through whatever its open bit says.
    uint32_t inactiveDoors;
    // The camera's room is -cameraZ / 10 cut to a whole number: -12 gives room 1, -21 gives room
    // 2, and 5 lies in front of all rooms.
    float cameraZ;
    bool occlusion;
    bool volumes;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct for failures to show the case name.
inline void PrintTo(const VisibilityRoomsCase& c, std::ostream* out) {
    *out << c.name;
}

namespace {

// The doors number one fewer, hence the loops that run while door + 1 is below this count.
constexpr int kVisibilityRoomCount = 4;

// The first entry must remain the one with all doors open, because a later test takes it by index.
// In the inactive case, 0x6 combined with 0x1 gives 0x7, so all four rooms are reached despite the
// closed door.
const VisibilityRoomsCase kVisibilityRoomsCases[] = {
    {"AllDoorsOpen", 0x7u, 0u, -1.0f, true, false},
    {"FirstDoorClosed", 0x6u, 0u, -1.0f, true, true},
    {"SecondDoorClosed", 0x5u, 0u, -1.0f, true, false},
    {"LastDoorClosed", 0x3u, 0u, -1.0f, true, true},
    {"AllClosed", 0x0u, 0u, -1.0f, true, true},
    {"ClosedDoorOnAnInactiveEntity", 0x6u, 0x1u, -1.0f, true, false},
    {"FromTheSecondRoom", 0x1u, 0u, -12.0f, true, false},
    {"FromTheThirdRoomAllClosed", 0x0u, 0u, -21.0f, true, true},
    {"OcclusionOff", 0x0u, 0u, -1.0f, false, true},
    {"CameraOutsideEveryRoom", 0x0u, 0u, 5.0f, true, false},
};

struct VisibilityRoomsRenderer {
    const char* tag;
    Vector3 position;
    // The rooms that list it (none: a dynamic renderer).
    std::vector<int> rooms;
};

// The order is relied on: buildRooms fills its renderers list in step with this table, and a later
// test takes index 2 as room1. The dynamic entry comes first, so the checks show that scene
// handles follow the data and not the order of creation.
const VisibilityRoomsRenderer kVisibilityRoomsRenderers[] = {
    {"dynamic3", {0.0f, 0.0f, -35.0f}, {}},       {"room0", {0.0f, 0.0f, -5.0f}, {0}},
    {"room1", {0.0f, 0.0f, -15.0f}, {1}},         {"room2", {0.0f, 0.0f, -25.0f}, {2}},
    {"room3", {0.0f, 0.0f, -35.0f}, {3}},         {"side2", {7.0f, 1.0f, -27.0f}, {2}},
    {"doorway12", {0.0f, -1.0f, -20.0f}, {1, 2}},
};

// Rejects a box only when all eight corners lie behind one and the same plane. A corner exactly on
// a plane counts as inside, and a box near an edge of the frustum may pass although it is outside,
// so the reference errs towards visible.
bool visibilityRoomsBoxInView(const Plane* planes, const CenterExtentBox& box) {
    for (int p = 0; p < 6; ++p) {
        bool anyInside = false;
        for (int c = 0; c < 8 && !anyInside; ++c) {
            // The bits of c choose the sign on each axis: c = 5 is +x, -y, +z.
            const Vector3 corner{box.center.x + ((c & 1) ? box.extent.x : -box.extent.x),
                                 box.center.y + ((c & 2) ? box.extent.y : -box.extent.y),
                                 box.center.z + ((c & 4) ? box.extent.z : -box.extent.z)};
            anyInside = dotVector3(planes[p].normal, corner) + planes[p].d >= 0.0f;
        }
        if (!anyInside) {
            return false;
        }
    }
    return true;
}

// The rooms the camera's room reaches through doors that are open or whose owner is inactive.
uint32_t visibilityRoomsReached(const VisibilityRoomsCase& c, int start) {
    uint32_t reached = 1u << start;
    for (bool grew = true; grew;) {
        grew = false;
        for (int door = 0; door + 1 < kVisibilityRoomCount; ++door) {
            const bool open = ((c.openDoors | c.inactiveDoors) & (1u << door)) != 0;
            const uint32_t pair = (1u << door) | (1u << (door + 1));
            // Exactly one side must be reached already. If both sides counted too, grew would be
            // set on every sweep and the loop would not end.
            if (open && (reached & pair) != 0 && (reached & pair) != pair) {
                reached |= pair;
                grew = true;
            }
        }
    }
    return reached;
}

} // namespace

class VisibilityRoomsTest : public VisibilityPortalTest,
                            public testing::WithParamInterface<VisibilityRoomsCase> {
protected:
    // The static renderers in data order (the unloaded slot last) and the description of the data.
    void buildRooms(const VisibilityRoomsCase& c) {
        for (const VisibilityRoomsRenderer& r : kVisibilityRoomsRenderers) {
            renderers.push_back(makeRenderer(r.tag, r.position));
        }
        for (int door = 0; door + 1 < kVisibilityRoomCount; ++door) {
            VisibilityPortal* portal = makePortal("door", (c.openDoors & (1u << door)) != 0);
            doors.push_back(portal);
            if ((c.inactiveDoors & (1u << door)) != 0) {
                // Happens before the scene is rebuilt, so the door's state is taken with its owner
                // already inactive.
                portal->getEntity()->deactivate(0);
            }
        }
        if (c.volumes) {
            for (int room = 0; room < kVisibilityRoomCount; ++room) {
                Entity* entity = makeEntity("volume", {0.0f, 0.0f, -10.0f * static_cast<float>(room) - 5.0f});
                auto* volume = static_cast<VisibilityBoxVolume*>(
                    produceObject(VisibilityBoxVolume::kClassId, 0, kMemLabelObject, kCreateRegistered));
                // reset() writes the default size, so the room's own size has to be set after it.
                volume->reset();
                volume->size = {20.0f, 10.0f, 10.0f};
                entity->attachComponent(volume);
            }
        }
        // The writer lays rooms out along increasing z: its room j is the test's room (count - 1 - j).
        VisibilityRoomsDescription description;
        description.axis = 2;
        for (int j = 0; j <= kVisibilityRoomCount; ++j) {
            // Gives -40, -30, -20, -10 and 0, the five walls of the four rooms in rising order.
            description.bounds.push_back(-10.0f * static_cast<float>(kVisibilityRoomCount - j));
        }
        description.crossMin[0] = -10.0f;
        description.crossMax[0] = 10.0f;
        description.crossMin[1] = -5.0f;
        description.crossMax[1] = 5.0f;
        for (int j = 0; j + 1 < kVisibilityRoomCount; ++j) {
            VisibilityDoorwayDescription doorway;
            doorway.openingMin[0] = -10.0f;
            doorway.openingMax[0] = 10.0f;
            doorway.openingMin[1] = -5.0f;
            doorway.openingMax[1] = 5.0f;
            // Doorway j lies between writer rooms j and j + 1, which are test rooms 3 - j and 2 -
            // j, so its portal is 2 - j: the first doorway is portal 2, the last is portal 0.
            doorway.door = kVisibilityRoomCount - 2 - j;
            description.doorways.push_back(doorway);
        }
        std::vector<RenderTestMeshRenderer*> statics;
        for (size_t i = 0; i < renderers.size(); ++i) {
            // Dynamic renderers are left out of both the description and the data's list, which is
            // what makes them unknown to the data.
            if (kVisibilityRoomsRenderers[i].rooms.empty()) {
                continue;
            }
            const CenterExtentBox& box = renderers[i]->getWorldBounds();
            std::vector<uint32_t> rooms;
            for (int room : kVisibilityRoomsRenderers[i].rooms) {
                // Mirrors the room number for the writer: room 0 becomes 3, and the doorway's
                // rooms 1 and 2 become 2 and 1.
                rooms.push_back(static_cast<uint32_t>(kVisibilityRoomCount - 1 - room));
            }
            // The slot is the list's size before the matching pushBack, so the description and the
            // list must grow together. The six static renderers get slots 0 to 5.
            description.addObject(box.center - box.extent, box.center + box.extent, rooms,
                                  static_cast<int32_t>(data->staticRenderers.size()));
            data->staticRenderers.pushBack(ObjectReference{renderers[i]->getInstanceId()});
        }
        // A renderer of the data that is not loaded.
        description.addObject({-1.0f, -1.0f, -6.0f}, {1.0f, 1.0f, -4.0f},
                              {static_cast<uint32_t>(kVisibilityRoomCount - 1)},
                              static_cast<int32_t>(data->staticRenderers.size()));
        data->staticRenderers.pushBack(ObjectReference{});
        for (size_t door = 0; door < doors.size(); ++door) {
            // Portals share one numbering with the static renderers and come after them: with
            // seven renderer slots, the doors take 7, 8 and 9.
            description.portalSlots.push_back(static_cast<int32_t>(data->staticRenderers.size() + door));
        }
        const std::vector<uint8_t> bytes = writeVisibilityData(describeVisibilityRooms(description));
        data->occlusionBytes.resize(bytes.size());
        std::memcpy(data->occlusionBytes.data(), bytes.data(), bytes.size());
        data->rebuildOcclusionData();
        ASSERT_NE(data->getOcclusionData(), nullptr);
    }

    // Entry i belongs to entry i of the renderer table, dynamic ones included, so it is not an
    // index into the scene.
    std::vector<RenderTestMeshRenderer*> renderers;
    std::vector<VisibilityPortal*> doors;
};

TEST_P(VisibilityRoomsTest, CullingAgreesWithTheReference) {
    const VisibilityRoomsCase& c = GetParam();
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, c.cameraZ});
    // Far enough to take in the last wall at z = -40 from every camera position in the table, so
    // the far plane does not hide a room.
    camera->farClip = 100.0f;
    camera->occlusionCulling = c.occlusion;
    buildRooms(c);
    refreshRendererScene();
    // buildRooms only stores and parses the data; the scene has to be laid out again before
    // handles and portal states match it.
    scene().invalidate();
    scene().rebuildIfNeeded();

    // Static renderers sit at their data index; the unloaded one's slot is empty; the dynamic one follows.
    const int32_t staticCount = static_cast<int32_t>(data->staticRenderers.size());
    ASSERT_EQ(scene().getStaticCount(), staticCount);
    int32_t next = 0;
    for (size_t i = 0; i < renderers.size(); ++i) {
        if (kVisibilityRoomsRenderers[i].rooms.empty()) {
            EXPECT_GE(renderers[i]->sceneHandle, staticCount) << kVisibilityRoomsRenderers[i].tag;
        } else {
            // Counts static renderers only: the handles run from 0 to 5 and leave slot 6 for the
            // unloaded one.
            EXPECT_EQ(renderers[i]->sceneHandle, next++) << kVisibilityRoomsRenderers[i].tag;
        }
    }
    EXPECT_EQ(scene().getEntry(staticCount - 1).renderer, nullptr);

    Plane planes[6];
    extractFrustumPlanes(camera->getWorldToClipMatrix(), planes);
    const float roomCoordinate = -c.cameraZ / 10.0f;
    // The range is tested before the cast because a cast cuts towards zero: a camera at z = 5
    // gives -0.5, which would otherwise turn into room 0.
    const int cameraRoom = roomCoordinate >= 0.0f && roomCoordinate < static_cast<float>(kVisibilityRoomCount)
                               ? static_cast<int>(roomCoordinate)
                               : -1;
    // Outside the rooms every bit is set, so the reference falls back to the plane test alone.
    const uint32_t reached = cameraRoom >= 0 ? visibilityRoomsReached(c, cameraRoom) : ~0u;

    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    std::set<const RendererInterface*> seen;
    for (const VisibleNode& node : set.nodes) {
        seen.insert(node.renderer);
    }
    for (size_t i = 0; i < renderers.size(); ++i) {
        bool expected = visibilityRoomsBoxInView(planes, renderers[i]->getWorldBounds());
        if (c.occlusion) {
            // A dynamic renderer stands in the room that holds its centre.
            std::vector<int> rooms = kVisibilityRoomsRenderers[i].rooms;
            if (rooms.empty()) {
                // Centre z = -35 gives 3.5, cut to room 3.
                rooms.push_back(static_cast<int>(-kVisibilityRoomsRenderers[i].position.z / 10.0f));
            }
            bool anyReached = false;
            for (int room : rooms) {
                // One reached room is enough, so the doorway renderer counts as visible from
                // either side of its door.
                anyReached |= (reached & (1u << room)) != 0;
            }
            expected = expected && anyReached;
        }
        // Compares both ways: a renderer wrongly hidden fails just like one wrongly kept.
        EXPECT_EQ(seen.count(renderers[i]) != 0, expected) << kVisibilityRoomsRenderers[i].tag;
    }
    EXPECT_EQ(set.parameters.occlusionActive != 0, c.occlusion && cameraRoom >= 0)
        << "a camera in no area is culled by its planes alone";
    set.destroy();
}

INSTANTIATE_TEST_SUITE_P(Rooms, VisibilityRoomsTest, testing::ValuesIn(kVisibilityRoomsCases),
                         [](const testing::TestParamInfo<VisibilityRoomsCase>& info) {
                             // The name becomes part of the test's name, so table names must be
                             // unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(VisibilityRoomsTest, RemovingAStaticRendererKeepsItsSlotAndADoorChangeActsOnTheNextCull) {
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, -1.0f});
    camera->farClip = 100.0f;
    // A TEST_F has no parameter even on this fixture, so the case is passed in directly and
    // GetParam must not be called.
    buildRooms(kVisibilityRoomsCases[0]);
    refreshRendererScene();
    scene().invalidate();
    scene().rebuildIfNeeded();
    const int32_t count = scene().getCount();
    RenderTestMeshRenderer* room1 = renderers[2];
    const int32_t slot = room1->sceneHandle;
    room1->setEnabled(false);
    // The handles of the other static renderers equal their data indices, so closing the gap would
    // break the match with the occlusion data.
    EXPECT_EQ(scene().getCount(), count) << "the static slot stays";
    EXPECT_EQ(scene().getEntry(slot).renderer, nullptr);
    room1->setEnabled(true);
    refreshRendererScene();
    EXPECT_GE(room1->sceneHandle, scene().getStaticCount()) << "it comes back as a dynamic renderer";

    // Runs a fresh cull on each call, so it shows the door states of that moment. It checks with
    // EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    auto visibleTags = [&] {
        VisibleSet set;
        set.init();
        EXPECT_TRUE(camera->cull(set));
        std::set<std::string> tags;
        for (const VisibleNode& node : set.nodes) {
            tags.insert(static_cast<const RenderTestMeshRenderer*>(node.renderer)->tag);
        }
        set.destroy();
        return tags;
    };
    EXPECT_EQ(visibleTags().count("room3"), 1u);
    // Door 1 joins rooms 1 and 2, so only rooms 0 and 1 stay within reach. There is no invalidate
    // in between; the next cull has to pick up the change.
    doors[1]->setOpen(false);
    std::set<std::string> tags = visibleTags();
    EXPECT_EQ(tags.count("room3"), 0u);
    EXPECT_EQ(tags.count("room2"), 0u);
    EXPECT_EQ(tags.count("doorway12"), 1u) << "listed by room 1 as well";
    EXPECT_EQ(tags.count("dynamic3"), 0u) << "the visible-depth map hides a dynamic renderer behind the door";
    EXPECT_EQ(tags.count("room1"), 1u) << "now dynamic";
    // The door's own flag is still closed; only its owner's state changes what the scene sees.
    doors[1]->getEntity()->deactivate(0);
    EXPECT_EQ(visibleTags().count("room3"), 1u) << "an inactive portal hides nothing";
}

TEST_F(VisibilityPortalTest, DamagedOcclusionBytesAreDroppedWithAWarning) {
    // Only the size is set and no valid block is written, so parsing must fail, leave no live data
    // and report once.
    data->occlusionBytes.resize(40);
    ReportCapture reports;
    data->rebuildOcclusionData();
    EXPECT_EQ(data->getOcclusionData(), nullptr);
    EXPECT_EQ(reports.count(), 1u);
    scene().invalidate();
    scene().rebuildIfNeeded();
    EXPECT_FALSE(scene().hasOcclusionRuntime());
}

} // namespace vireo

namespace vireo {

// After a camera's cull through the data, the point lights and the directional light's casters it keeps:
// only those that reach, or throw a shadow onto, what the camera's query saw; a camera culled by its planes
// leaves nothing to refine against.
TEST_F(VisibilityRoomsTest, LightsAndDirectionalCastersFollowWhatTheCameraQuerySaw) {
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, -1.0f});
    camera->farClip = 100.0f;
    const VisibilityRoomsCase firstDoorClosed{"FirstDoorClosed", 0x6u, 0u, -1.0f, true, false};
    buildRooms(firstDoorClosed);
    Light* inRoom0 = makeLight("room0", kLightPoint, {0.0f, 0.0f, -5.0f}, 2.0f);
    // At z = -11 with range 3 it spans z from -14 to -8, crossing the wall at -10 into the
    // camera's room. Its range alone would therefore keep it; only the closed door rules it out.
    Light* byTheDoor = makeLight("room1", kLightPoint, {0.0f, 0.0f, -11.0f}, 3.0f);
    Light* inRoom2 = makeLight("room2", kLightPoint, {0.0f, 0.0f, -25.0f}, 2.0f);
    // A renderer the data does not know, in view on the camera's side of the closed door.
    makeRenderer("dynamic0", {4.0f, -2.0f, -7.0f});
    refreshRendererScene();
    scene().invalidate();
    scene().rebuildIfNeeded();

    auto cullLights = [&] {
        VisibleSet set;
        set.init();
        EXPECT_TRUE(camera->cull(set));
        std::set<const Light*> lights;
        for (const ActiveLight& record : set.activeLights.lights) {
            lights.insert(record.light);
        }
        set.destroy();
        return lights;
    };
    std::set<const Light*> lights = cullLights();
    EXPECT_EQ(lights.count(inRoom0), 1u);
    EXPECT_EQ(lights.count(byTheDoor), 0u)
        << "its light reaches the camera's room only through the closed door";
    EXPECT_EQ(lights.count(inRoom2), 0u);
    // The scene keeps the query of the latest cull, so casters can be selected only after a cull
    // that went through the occlusion data.
    ASSERT_TRUE(scene().hasCameraQuery());

    DynamicArray<uint8_t> keep(kMemLabelTemp);
    ASSERT_TRUE(scene().selectDirectionalCasters({0.0f, -1.0f, 0.0f}, keep));
    // The result has one byte per scene entry, indexed by scene handle and not by table position.
    // A tag that is not in the table also gives false, so tags must be spelled as they are there.
    auto kept = [&](const char* tag) {
        for (size_t i = 0; i < renderers.size(); ++i) {
            if (std::strcmp(kVisibilityRoomsRenderers[i].tag, tag) == 0) {
                return keep[static_cast<size_t>(renderers[i]->sceneHandle)] != 0;
            }
        }
        return false;
    };
    EXPECT_TRUE(kept("room0")) << "seen by the camera";
    EXPECT_FALSE(kept("room2")) << "over nothing the camera sees";
    EXPECT_FALSE(kept("room3"));
    EXPECT_FALSE(kept("dynamic3"));
    // Boxes of the other renderer groups follow the entries.
    const CenterExtentBox extra[2] = {{{0.0f, 3.0f, -5.0f}, {0.5f, 0.5f, 0.5f}},
                                      {{0.0f, 0.0f, -35.0f}, {0.5f, 0.5f, 0.5f}}};
    ASSERT_TRUE(scene().selectDirectionalCasters({0.0f, -1.0f, 0.0f}, keep, extra, 2));
    // Extra box i is answered at getCount() + i, after the bytes of the scene's own entries.
    ASSERT_EQ(keep.size(), static_cast<size_t>(scene().getCount() + 2));
    EXPECT_EQ(keep[static_cast<size_t>(scene().getCount())], 1u) << "a box over a renderer the camera sees";
    EXPECT_EQ(keep[static_cast<size_t>(scene().getCount() + 1)], 0u) << "a box in the last room";
    // A box over the dynamic renderer the camera sees throws its shadow onto it.
    const CenterExtentBox overDynamic{{4.0f, 3.0f, -7.0f}, {0.5f, 0.5f, 0.5f}};
    ASSERT_TRUE(scene().selectDirectionalCasters({0.0f, -1.0f, 0.0f}, keep, &overDynamic, 1));
    EXPECT_EQ(keep[static_cast<size_t>(scene().getCount())], 1u) << "a box over a dynamic renderer in view";

    // The other two doors are open already, so this makes every room reachable and both hidden
    // lights return at the next cull.
    doors[0]->setOpen(true);
    lights = cullLights();
    EXPECT_EQ(lights.count(byTheDoor), 1u);
    EXPECT_EQ(lights.count(inRoom2), 1u);

    camera->occlusionCulling = false;
    lights = cullLights();
    // A cull without occlusion also drops the query left by the one before, so the selection
    // returns false instead of using old results.
    EXPECT_FALSE(scene().hasCameraQuery());
    EXPECT_FALSE(scene().selectDirectionalCasters({0.0f, -1.0f, 0.0f}, keep));
    // By the planes alone all three point lights are in view.
    EXPECT_EQ(lights.size(), 3u);
}

} // namespace vireo
