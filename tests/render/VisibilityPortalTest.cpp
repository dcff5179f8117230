// Visibility portals and box volumes: the open/closed state each portal pushes into the renderer scene's
// portal states (an inactive owner never hides anything), the numbering of the portals of the visibility
// data, and the stored forms of both components.
#include "render/LightingTestWorld.h"

#include "gfx/textures/TexturePackages.h"
#include "render/lighting/VisibilityPortals.h"
#include "render/lighting/VisibilitySceneData.h"
#include "support/ReportCapture.h"

namespace vireo {

inline void visibilityPortalRegisterClasses() {
    lightingTestRegisterClasses();
    registerVisibilityPortalClass();
    registerVisibilityBoxVolumeClass();
    registerVisibilitySceneDataClass();
}

class VisibilityPortalTest : public LightingTestWorld {
protected:
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(visibilityPortalRegisterClasses, lightingTestRegisterHandlers);
        startRenderLoop();
        createLightList();
        data = static_cast<VisibilitySceneData*>(
            produceObject(VisibilitySceneData::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }

    VisibilityPortal* makePortal(const char* name, bool open) {
        Entity* entity = makeEntity(name, {0.0f, 0.0f, 0.0f});
        auto* portal = static_cast<VisibilityPortal*>(
            produceObject(VisibilityPortal::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(portal);
        portal->setOpen(open);
        data->portals.pushBack(ObjectReference{portal->getInstanceId()});
        return portal;
    }

    static RendererScene& scene() { return *getRendererScene(); }

    VisibilitySceneData* data = nullptr;
};

TEST_F(VisibilityPortalTest, TheDataNumbersItsPortalsAndTakesTheirStates) {
    VisibilityPortal* door = makePortal("door", false);
    VisibilityPortal* hatch = makePortal("hatch", true);
    data->portals.pushBack(ObjectReference{});
    scene().bindPortals(*data);
    EXPECT_EQ(door->portalIndex, 0);
    EXPECT_EQ(hatch->portalIndex, 1);
    ASSERT_EQ(scene().getPortalCount(), 3);
    EXPECT_FALSE(scene().isPortalOpen(0));
    EXPECT_TRUE(scene().isPortalOpen(1));
    EXPECT_TRUE(scene().isPortalOpen(2)) << "a portal that is not loaded hides nothing";
    hatch->setOpen(false);
    EXPECT_FALSE(scene().isPortalOpen(1));
    scene().dropPortals();
    EXPECT_EQ(door->portalIndex, -1);
    EXPECT_FALSE(scene().hasPortalStates());
}

TEST_F(VisibilityPortalTest, AClosedPortalOnAnInactiveEntityCountsAsOpenUntilTheEntityWakes) {
    VisibilityPortal* door = makePortal("door", false);
    door->getEntity()->deactivate(0);
    scene().bindPortals(*data);
    EXPECT_TRUE(door->isOpenEffective());
    EXPECT_TRUE(scene().isPortalOpen(0));
    door->getEntity()->activate();
    EXPECT_FALSE(scene().isPortalOpen(0)) << "activation pushes the closed state";
}

TEST_F(VisibilityPortalTest, DeactivatingABoundClosedPortalPushesOpen) {
    VisibilityPortal* door = makePortal("door", false);
    scene().bindPortals(*data);
    ASSERT_FALSE(scene().isPortalOpen(0));
    door->getEntity()->deactivate(0);
    EXPECT_TRUE(scene().isPortalOpen(0));
}

TEST_F(VisibilityPortalTest, APortalOutsideTheDataStoresItsStateAndPushesNothing) {
    VisibilityPortal* bound = makePortal("bound", true);
    scene().bindPortals(*data);
    Entity* entity = makeEntity("loose", {0.0f, 0.0f, 0.0f});
    auto* loose = static_cast<VisibilityPortal*>(
        produceObject(VisibilityPortal::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(loose);
    loose->setOpen(false);
    EXPECT_FALSE(loose->isOpen);
    EXPECT_EQ(loose->portalIndex, -1);
    EXPECT_TRUE(scene().isPortalOpen(0));
    EXPECT_EQ(bound->portalIndex, 0);
}

TEST_F(VisibilityPortalTest, AStateForAnIndexBeyondThePortalsIsReported) {
    makePortal("door", true);
    scene().bindPortals(*data);
    ReportCapture reports;
    scene().setPortalOpen(5, false);
    EXPECT_EQ(reports.count(), 1u);
    scene().dropPortals();
    scene().setPortalOpen(5, false);
    EXPECT_EQ(reports.count(), 1u) << "without portal states the push is ignored";
}

TEST_F(VisibilityPortalTest, PortalsVolumesAndTheDataRoundTripThroughPackages) {
    VisibilityPortal* door = makePortal("door", false);
    door->center = {1.0f, 2.0f, 3.0f};
    door->size = {4.0f, 5.0f, 6.0f};
    auto* volume = static_cast<VisibilityBoxVolume*>(
        produceObject(VisibilityBoxVolume::kClassId, 0, kMemLabelObject, kCreateRegistered));
    EXPECT_EQ(volume->size.x, 0.0f);
    volume->reset();
    EXPECT_EQ(volume->size.y, kDefaultVolumeSize);
    volume->center = {7.0f, 8.0f, 9.0f};
    volume->volumeFlag = false;
    data->occlusionBytes.resize(5);
    for (size_t i = 0; i < 5; ++i) {
        data->occlusionBytes[i] = static_cast<uint8_t>(i * 17 + 3);
    }
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        ReportCapture reports;
        Object* readPortal = readTexturePackageObject(writeTexturePackage(*door, bigEndian), 1, 51);
        Object* readVolume = readTexturePackageObject(writeTexturePackage(*volume, bigEndian), 1, 53);
        Object* readData = readTexturePackageObject(writeTexturePackage(*data, bigEndian), 1, 55);
        ASSERT_NE(readPortal, nullptr);
        ASSERT_NE(readVolume, nullptr);
        ASSERT_NE(readData, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* p = static_cast<VisibilityPortal*>(readPortal);
        EXPECT_FALSE(p->isOpen);
        EXPECT_EQ(p->center.z, 3.0f);
        EXPECT_EQ(p->size.x, 4.0f);
        EXPECT_EQ(p->portalIndex, -1);
        auto* v = static_cast<VisibilityBoxVolume*>(readVolume);
        EXPECT_EQ(v->center.y, 8.0f);
        EXPECT_EQ(v->size.z, kDefaultVolumeSize);
        EXPECT_FALSE(v->volumeFlag);
        auto* d = static_cast<VisibilitySceneData*>(readData);
        ASSERT_EQ(d->occlusionBytes.size(), 5u);
        EXPECT_EQ(d->occlusionBytes[4], 4 * 17 + 3);
        ASSERT_EQ(d->portals.size(), 1u);
        deleteObjectWithoutUnregister(readPortal);
        deleteObjectWithoutUnregister(readVolume);
        deleteObjectWithoutUnregister(readData);
    }
}

} // namespace vireo
