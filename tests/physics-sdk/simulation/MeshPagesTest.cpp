// Covers the triangle mesh shape's pages: how many pages a shape keeps (the mesh's pages, none in a scene
// of simulation kind 0 or on a body) and the warning for a mesh cooked without pages in a scene of kind 1;
// a loaded mesh having no pages; an index at the page count refused without a change; manual paging mapping
// a page into a collision object of the page geometry at the shape's pose and unmapping it; automatic
// paging, by the user's request and by a linked pair's links, keeping a page mapped until the step's
// deferred pass, and keeping a page taken into use again before it; the linked pair attaching a page once
// it is mapped; rebuildPages keeping which pages are mapped (with its buffer on the stack and on the heap);
// a trigger shape having no page elements and the trigger changes both ways; the page elements' boxes and
// the instances' poses following the shape; random sequences of requests, pair uses, steps and rebuilds
// in both modes against a model the test keeps, and what the shape's release then frees; the page elements
// pairing in the broad phase only where their boxes overlap, leaving it with their pairs and entering it
// again; the release taking the shape off the deferred list with its elements; and the paged outline
// colour.

#include "MeshShapeTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/scenecore/FakeLowLevelPairs.h"
#include "physics-sdk/scenecore/LinkedPairs.h"
#include "physics-sdk/scenecore/MeshPageElement.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// A mesh cooked without pages and given pages in memory afterwards: the part caches a paged cook fills
// (each page's local box) and the page format.
class MeshPagesTestMesh final : public TriangleMesh {
public:
    bool givePages(const std::vector<MinMaxBox>& boxes, uint32_t format) {
        physicsFreeIfSet(m_partBounds);
        m_partBounds = nullptr;
        m_pageCount = 0;
        m_pageFormat = format;
        if (boxes.empty()) {
            return true;
        }
        m_partBounds = static_cast<MinMaxBox*>(physicsAllocate(sizeof(MinMaxBox) * boxes.size(), 0));
        if (m_partBounds == nullptr) {
            return false;
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            m_partBounds[i].copyFrom(boxes[i]);
        }
        m_pageCount = static_cast<uint32_t>(boxes.size());
        return true;
    }
};

// The pages' local boxes over the quad (x and z from 0 to 2).
MinMaxBox meshPagesBox(uint32_t page) {
    MinMaxBox box;
    const float x0 = static_cast<float>(page % 2);
    const float z0 = static_cast<float>(page / 2);
    box.set(x0, -0.25f, z0, x0 + 1.0f, 0.25f + 0.1f * static_cast<float>(page), z0 + 1.0f);
    return box;
}

// The world box around the eight corners of the box moved by the pose, in double precision.
void meshPagesWorldBox(const MinMaxBox& local, const Matrix3x4& pose, double (&low)[3], double (&high)[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = 1e30;
        high[axis] = -1e30;
    }
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {(corner & 1) ? local.maximum.x : local.minimum.x,
                             (corner & 2) ? local.maximum.y : local.minimum.y,
                             (corner & 4) ? local.maximum.z : local.minimum.z};
        for (int row = 0; row < 3; ++row) {
            double w = pose.translation[row];
            for (int column = 0; column < 3; ++column) {
                w += static_cast<double>(pose.rotation.at(row, column)) * p[column];
            }
            low[row] = std::min(low[row], w);
            high[row] = std::max(high[row], w);
        }
    }
}

size_t meshPagesCount(const PointerArray& list, const void* item) {
    size_t n = 0;
    for (uint32_t i = 0; i < list.size(); ++i) {
        n += list.at(i) == item ? 1 : 0;
    }
    return n;
}

const CollisionObject* meshPagesInstance(LowLevelHandle handle) {
    LowLevelScene* owner = findSceneOfHandle(handle);
    return owner != nullptr ? owner->findCollisionObject(handle) : nullptr;
}

Quaternion meshPagesTurn(float x, float y, float z, float angle) {
    Vector3 axis{x, y, z};
    axis.normalize();
    const float s = std::sin(0.5f * angle);
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

class MeshPagesTest : public MeshShapeTestScene {
protected:
    void SetUp() override {
        MeshShapeTestScene::SetUp();
        makeStepScene(Vector3{0, 0, 0});
        stepScene->simulationKind = 1;
    }

    // The quad, cooked and loaded, with the given number of pages in the format.
    MeshPagesTestMesh* pagedMesh(uint32_t pages = 3, uint32_t format = 0) {
        const MeshCookingInput quad = meshTestQuad();
        PhysicsByteStream cooked;
        if (!cookTriangleMesh(quad.description(), cooked)) {
            return nullptr;
        }
        auto* mesh = new MeshPagesTestMesh();
        meshes.emplace_back(mesh);
        std::vector<MinMaxBox> boxes;
        for (uint32_t i = 0; i < pages; ++i) {
            boxes.push_back(meshPagesBox(i));
        }
        if (!mesh->loadCookedTriangleMesh(cooked) || !mesh->givePages(boxes, format)) {
            return nullptr;
        }
        return mesh;
    }
    // A mesh shape of the stepped scene, static unless a body is given.
    TriangleMeshShape* pagedShape(TriangleMesh* mesh, uint32_t pagingMode, uint32_t shapeFlags = 0,
                                  const Vector3& position = Vector3{0, 0, 0},
                                  const Quaternion& turn = Quaternion{0, 0, 0, 1},
                                  RigidBodyCore* body = nullptr) {
        ShapeCreationRecord record = meshRecord(mesh, position, turn);
        record.meshPagingMode = pagingMode;
        record.shapeFlags = shapeFlags;
        record.skinWidth = shapeSkinWidth;
        record.body = body;
        auto* shape = static_cast<TriangleMeshShape*>(stepScene->createShape(record));
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }
    // Whether the broad phase holds the page's element.
    bool elementRegistered(const TriangleMeshShape& shape, uint32_t page) const {
        const MeshPageElement* element = shape.part(page).pageObject;
        return element != nullptr && element->entryId != kBroadPhaseNoEntry &&
               stepScene->broadPhaseClient.entryOf(element->entryId) == element && element->proxy != nullptr;
    }
    // The shape released and freed now (not at teardown).
    void releaseNow(TriangleMeshShape* shape) {
        madeShapes.erase(std::find(madeShapes.begin(), madeShapes.end(), shape));
        ActorCore* owner = shape->getOwner();
        shape->release();
        shape->~TriangleMeshShape();
        physicsFree(shape);
        owner->~ActorCore();
        physicsFree(owner);
    }
    size_t listedTimes(const TriangleMeshShape* shape) const {
        return meshPagesCount(stepScene->deferredUnmapShapes, static_cast<const LinkedShape*>(shape));
    }
};

// ---- how many pages ----

struct PageCountCase {
    const char* name;
    uint32_t meshPages;
    uint32_t format;
    uint32_t simulationKind;
    bool onBody;
    uint32_t expectedPages;
    size_t expectedWarnings;
};

TEST_F(MeshPagesTest, AShapeKeepsTheMeshsPagesOnlyInASceneOfANonZeroKindAndWithoutABody) {
    const PageCountCase cases[] = {
        {"pages in a kind-1 scene", 3, 0, 1, false, 3, 0},
        {"pages in a kind-2 scene", 3, 0, 2, false, 3, 0},
        {"pages in a kind-0 scene", 3, 0, 0, false, 0, 0},
        {"pages on a body", 3, 0, 1, true, 0, 0},
        {"no pages cooked so, kind 1: reported", 0, kMeshPageFormatNone, 1, false, 0, 1},
        {"no pages cooked so, kind 1, on a body: reported", 0, kMeshPageFormatNone, 1, true, 0, 1},
        {"no pages cooked so, kind 0", 0, kMeshPageFormatNone, 0, false, 0, 0},
        {"no pages cooked so, kind 2", 0, kMeshPageFormatNone, 2, false, 0, 0},
        {"no pages of another format, kind 1", 0, 0, 1, false, 0, 0},
    };
    for (const PageCountCase& c : cases) {
        stepScene->simulationKind = c.simulationKind;
        MeshPagesTestMesh* mesh = pagedMesh(c.meshPages, c.format);
        ASSERT_NE(mesh, nullptr) << c.name;
        RigidBodyCore* body =
            c.onBody ? makeBody(boxBodyDescriptor(Vector3{1, 1, 1}, Vector3{0, 5, 0}, 1.0f)) : nullptr;
        const size_t warningsBefore = reportsWithCode(kPhysicsErrorWarning);
        TriangleMeshShape* shape =
            pagedShape(mesh, kMeshPagingManual, 0, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, body);
        ASSERT_NE(shape, nullptr) << c.name;
        EXPECT_EQ(shape->getPageCount(), c.expectedPages) << c.name;
        EXPECT_EQ(reportsWithCode(kPhysicsErrorWarning) - warningsBefore, c.expectedWarnings) << c.name;
        // Page elements exist exactly for the pages kept, registered once the shape entered the broad phase.
        EXPECT_EQ(shape->hasPageElements(), c.expectedPages != 0) << c.name;
        for (uint32_t i = 0; i < shape->getPageCount(); ++i) {
            EXPECT_TRUE(elementRegistered(*shape, i)) << c.name << " page " << i;
        }
    }
}

TEST_F(MeshPagesTest, AMeshLoadedFromItsCookedChunkHasNoPagesOfTheFormatWithoutPages) {
    TriangleMesh* mesh = cookMesh(meshTestQuad());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getPageCount(), 0u);
    EXPECT_EQ(mesh->getPageFormat(), kMeshPageFormatNone);
    const size_t warningsBefore = reportsWithCode(kPhysicsErrorWarning);
    TriangleMeshShape* shape = staticMeshShape(mesh);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getPageCount(), 0u);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorWarning) - warningsBefore, 1u);
}

// ---- mapping ----

TEST_F(MeshPagesTest, AnIndexAtThePageCountIsRefusedAndChangesNothing) {
    for (uint32_t mode : {kMeshPagingManual, kMeshPagingAutomatic}) {
        TriangleMeshShape* shape = pagedShape(pagedMesh(), mode);
        ASSERT_NE(shape, nullptr);
        ASSERT_TRUE(shape->mapPage(1));
        std::vector<MeshPage> before;
        for (uint32_t i = 0; i < 3; ++i) {
            before.push_back(shape->part(i));
        }
        EXPECT_FALSE(shape->mapPage(3)) << mode;
        shape->unmapPage(3);
        EXPECT_FALSE(shape->isPageMapped(3)) << mode;
        for (uint32_t i = 0; i < 3; ++i) {
            const MeshPage& now = shape->part(i);
            EXPECT_EQ(now.instance, before[i].instance) << mode << " page " << i;
            EXPECT_EQ(now.pageObject, before[i].pageObject) << mode << " page " << i;
            EXPECT_EQ(now.useCount, before[i].useCount) << mode << " page " << i;
            EXPECT_EQ(now.unmapPending, before[i].unmapPending) << mode << " page " << i;
            EXPECT_EQ(now.mapped, before[i].mapped) << mode << " page " << i;
        }
        EXPECT_EQ(shape->unmapScheduled, 0) << mode;
        EXPECT_EQ(stepScene->deferredUnmapShapes.size(), 0u) << mode;
    }
}

TEST_F(MeshPagesTest, ManualPagingMapsAPageIntoAnInstanceOfThePageGeometryAtTheShapesPoseAndUnmapsItAtOnce) {
    const Vector3 position{1.5f, -2.0f, 0.25f};
    const Quaternion turn = meshPagesTurn(1, 2, -1, 0.7f);
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingManual, 0, position, turn);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->convexKernelGeometry(), nullptr) << "the cooked quad gives the page geometry";
    EXPECT_EQ(shape->pageGeometry(), 0u) << "made when the first page is mapped";
    EXPECT_FALSE(shape->isPageMapped(2));
    ASSERT_TRUE(shape->mapPage(2));
    EXPECT_TRUE(shape->isPageMapped(2));
    EXPECT_FALSE(shape->isPageMapped(0));
    EXPECT_FALSE(shape->isPageMapped(1));
    const CollisionObject* instance = meshPagesInstance(shape->part(2).instance);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->shape, nullptr);
    EXPECT_EQ(instance->shape->handle(), shape->pageGeometry());
    EXPECT_EQ(instance->body, nullptr);
    EXPECT_NEAR(instance->localPosition.x, position.x, 1e-6f);
    EXPECT_NEAR(instance->localPosition.y, position.y, 1e-6f);
    EXPECT_NEAR(instance->localPosition.z, position.z, 1e-6f);
    const float sameSign = instance->localOrientation.w * turn.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(instance->localOrientation.x, sameSign * turn.x, 1e-6f);
    EXPECT_NEAR(instance->localOrientation.y, sameSign * turn.y, 1e-6f);
    EXPECT_NEAR(instance->localOrientation.z, sameSign * turn.z, 1e-6f);
    EXPECT_NEAR(instance->localOrientation.w, sameSign * turn.w, 1e-6f);
    // Mapping a mapped page again keeps its instance.
    const LowLevelHandle first = shape->part(2).instance;
    EXPECT_TRUE(shape->mapPage(2));
    EXPECT_EQ(shape->part(2).instance, first);

    shape->unmapPage(2);
    EXPECT_FALSE(shape->isPageMapped(2));
    EXPECT_EQ(shape->part(2).instance, 0u);
    EXPECT_EQ(meshPagesInstance(first), nullptr) << "the instance went back to the low level";
    EXPECT_EQ(shape->unmapScheduled, 0);
}

TEST_F(MeshPagesTest, InAutomaticPagingAPageStaysMappedUntilTheNextDeferredPass) {
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingAutomatic);
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(shape->mapPage(0));
    EXPECT_EQ(shape->part(0).useCount, kMeshPageUserRequest);
    // A use by a pair, then every use released: the user's request first, then the pair's.
    linkedShapeAddRef(*shape, 0, false);
    shape->unmapPage(0);
    EXPECT_EQ(shape->part(0).useCount, 1u);
    EXPECT_TRUE(shape->isPageMapped(0));
    EXPECT_EQ(listedTimes(shape), 0u);
    linkedShapeRelease(*shape, 0, false);
    EXPECT_EQ(shape->part(0).useCount, 0u);
    EXPECT_TRUE(shape->isPageMapped(0)) << "until the deferred pass";
    EXPECT_EQ(shape->part(0).unmapPending, 1);
    EXPECT_EQ(listedTimes(shape), 1u);
    // Unmapping again asks nothing more: the request is already withdrawn.
    shape->unmapPage(0);
    EXPECT_EQ(listedTimes(shape), 1u);
    stepOnce(1.0f / 60.0f);
    EXPECT_FALSE(shape->isPageMapped(0));
    EXPECT_EQ(shape->part(0).unmapPending, 0);
    EXPECT_EQ(shape->unmapScheduled, 0);
    EXPECT_EQ(listedTimes(shape), 0u);

    // A page taken into use again before the pass stays mapped through it.
    ASSERT_TRUE(shape->mapPage(1));
    shape->unmapPage(1);
    EXPECT_EQ(shape->part(1).unmapPending, 1);
    linkedShapeAddRef(*shape, 1, false);
    stepOnce(1.0f / 60.0f);
    EXPECT_TRUE(shape->isPageMapped(1));
    EXPECT_EQ(shape->part(1).unmapPending, 0);
    EXPECT_EQ(shape->part(1).useCount, 1u);
}

TEST_F(MeshPagesTest, ALinkedPairsLinksMapThePageAndAttachItOnceMappedThenTheDeferredPassUnmapsIt) {
    FakeLowLevelPairs fake;
    fake.install();
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingAutomatic);
    ASSERT_NE(shape, nullptr);
    RigidBodyCore* body =
        makeBody(boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.5f, 1, 0.5f}, 1.0f));
    ShapeCore* box = makeBoxShape(body, Vector3{0.5f, 0.5f, 0.5f});
    ASSERT_NE(box, nullptr);
    ActorPair actorPair;
    LinkedPair pair(box, shape, &actorPair, stepScene->getPairManager(), shape);
    ASSERT_TRUE(pair.sizePartFlags());
    pair.createContactConstraint();
    ASSERT_NE(pair.contactConstraint, 0u);

    pair.linkPart(1);
    EXPECT_TRUE(shape->isPageMapped(1)) << "the pair's use maps the page";
    EXPECT_EQ(shape->part(1).useCount, 1u);
    const MeshPageElement* element = shape->part(1).pageObject;
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->pairs.size(), 1u);
    EXPECT_EQ(element->pairs.at(0), pair.asElement());
    EXPECT_EQ(pair.partFlag(1), kPartLinked | kPartAttached);
    ASSERT_EQ(fake.attachedRecords.size(), 1u);
    EXPECT_EQ(fake.attachedRecords[0].second, &shape->part(1).instance);

    // Taking the pair's use away leaves the page mapped until the step's pass, where it goes.
    pair.unlinkPart(1);
    EXPECT_EQ(element->pairs.size(), 0u);
    EXPECT_TRUE(shape->isPageMapped(1));
    EXPECT_EQ(listedTimes(shape), 1u);
    stepOnce(1.0f / 60.0f);
    EXPECT_FALSE(shape->isPageMapped(1));
    pair.releaseLinks();
    actorPair.stream.stream.destroy();
    stepScene->pairsToFinish.clear();
}

TEST_F(MeshPagesTest, MappingAndUnmappingAPageRefreshTheLinkedPairsOfItsElement) {
    FakeLowLevelPairs fake;
    fake.install();
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingManual);
    ASSERT_NE(shape, nullptr);
    RigidBodyCore* body =
        makeBody(boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.5f, 1, 0.5f}, 1.0f));
    ShapeCore* box = makeBoxShape(body, Vector3{0.5f, 0.5f, 0.5f});
    ActorPair actorPair;
    LinkedPair pair(box, shape, &actorPair, stepScene->getPairManager(), shape);
    ASSERT_TRUE(pair.sizePartFlags());
    pair.createContactConstraint();
    // Manual paging: the link maps nothing; the pair waits for the page.
    pair.linkPart(2);
    EXPECT_FALSE(shape->isPageMapped(2));
    EXPECT_EQ(pair.partFlag(2), kPartLinked);
    EXPECT_TRUE(fake.attachedRecords.empty());
    ASSERT_TRUE(shape->mapPage(2));
    EXPECT_EQ(pair.partFlag(2), kPartLinked | kPartAttached);
    ASSERT_EQ(fake.attachedRecords.size(), 1u);
    EXPECT_EQ(fake.attachedRecords[0].second, &shape->part(2).instance);
    pair.finishLinks();
    stepScene->pairsToFinish.clear();
    // Unmapping refreshes it again: the detach waits for the scene's finishing pass.
    shape->unmapPage(2);
    EXPECT_EQ(meshPagesCount(stepScene->pairsToFinish, &pair), 1u);
    EXPECT_TRUE(fake.detachedRecords.empty());
    pair.finishLinks();
    EXPECT_EQ(pair.partFlag(2), kPartLinked);
    EXPECT_EQ(fake.detachedRecords.size(), 1u);
    pair.releaseLinks();
    actorPair.stream.stream.destroy();
    stepScene->pairsToFinish.clear();
}

// ---- sequences against a model ----

// One page as the test expects it: the pairs' uses, the user's request, the pending unmap, the mapping.
struct MeshPageModel {
    uint32_t uses = 0;
    bool request = false;
    bool pending = false;
    bool mapped = false;
    uint32_t useCount() const { return uses | (request ? kMeshPageUserRequest : 0u); }
};

// The paging rules written out plainly for one shape whose page instances are always made.
class MeshPagingModel {
public:
    MeshPagingModel(uint32_t count, bool automaticPaging) : pages(count), automatic(automaticPaging) {}

    void mapPage(uint32_t i) {
        if (!automatic) {
            mapNow(i);
        } else if (!pages[i].request) {
            pages[i].request = true;
            useBegan(i);
        }
    }
    void unmapPage(uint32_t i) {
        if (!automatic) {
            pages[i].mapped = false;
        } else if (pages[i].request) {
            pages[i].request = false;
            useEnded(i);
        }
    }
    void pairUses(uint32_t i) {
        pages[i].uses += 1;
        useBegan(i);
    }
    void pairStops(uint32_t i) {
        pages[i].uses -= pages[i].uses != 0 ? 1 : 0;
        useEnded(i);
    }
    // The step's pass reaches the shape only while it is listed; a page in use again stays.
    void deferredPass() {
        if (!listed) {
            return;
        }
        for (MeshPageModel& page : pages) {
            if (page.pending) {
                page.pending = false;
                page.mapped = page.mapped && page.useCount() != 0;
            }
        }
        listed = false;
    }
    // New records without uses; the pages that were mapped are mapped again, the others wait for a pass.
    void rebuild() {
        for (MeshPageModel& page : pages) {
            const bool wasMapped = page.mapped;
            page = MeshPageModel{};
            page.mapped = wasMapped;
            page.pending = !wasMapped;
        }
    }

    std::vector<MeshPageModel> pages;
    bool automatic;
    bool listed = false;

private:
    void mapNow(uint32_t i) {
        pages[i].pending = false;
        pages[i].mapped = true;
    }
    void useBegan(uint32_t i) {
        if (automatic && pages[i].useCount() != 0 && !pages[i].mapped) {
            mapNow(i);
        }
    }
    void useEnded(uint32_t i) {
        if (automatic && pages[i].useCount() == 0) {
            pages[i].pending = true;
            listed = true;
        }
    }
};

TEST_F(MeshPagesTest, RandomPagingSequencesFollowTheModelAndAReleaseFreesEveryInstanceAndElement) {
    std::mt19937 random(20240611u);
    for (uint32_t mode : {kMeshPagingManual, kMeshPagingAutomatic}) {
        TriangleMeshShape* shape = pagedShape(pagedMesh(), mode);
        ASSERT_NE(shape, nullptr);
        MeshPagingModel model(3, mode == kMeshPagingAutomatic);
        // Entering the broad phase built the pages.
        model.rebuild();
        std::vector<LowLevelHandle> seen;
        const auto expectModel = [&](int op, const char* what) {
            for (uint32_t i = 0; i < 3; ++i) {
                const MeshPage& page = shape->part(i);
                const MeshPageModel& expected = model.pages[i];
                EXPECT_EQ(page.useCount, expected.useCount())
                    << mode << " op " << op << " " << what << " " << i;
                EXPECT_EQ(page.unmapPending != 0, expected.pending)
                    << mode << " op " << op << " " << what << " " << i;
                EXPECT_EQ(shape->isPageMapped(i), expected.mapped)
                    << mode << " op " << op << " " << what << " " << i;
                EXPECT_EQ(meshPagesInstance(page.instance) != nullptr, expected.mapped)
                    << mode << " op " << op << " " << what << " " << i;
                if (page.instance != 0 && std::find(seen.begin(), seen.end(), page.instance) == seen.end()) {
                    seen.push_back(page.instance);
                }
            }
            EXPECT_EQ(shape->unmapScheduled != 0, model.listed) << mode << " op " << op << " " << what;
            EXPECT_EQ(listedTimes(shape), model.listed ? 1u : 0u) << mode << " op " << op << " " << what;
        };
        for (int op = 0; op < 300; ++op) {
            const uint32_t page = random() % 3;
            switch (random() % 11) {
            case 0:
            case 1:
                shape->mapPage(page);
                model.mapPage(page);
                expectModel(op, "map");
                break;
            case 2:
            case 3:
                shape->unmapPage(page);
                model.unmapPage(page);
                expectModel(op, "unmap");
                break;
            case 4:
            case 5:
                linkedShapeAddRef(*shape, page, false);
                model.pairUses(page);
                expectModel(op, "pair uses");
                break;
            case 6:
            case 7:
                if (model.pages[page].uses != 0) {
                    linkedShapeRelease(*shape, page, false);
                    model.pairStops(page);
                    expectModel(op, "pair stops");
                }
                break;
            case 8:
            case 9:
                stepOnce(1.0f / 60.0f);
                model.deferredPass();
                expectModel(op, "step");
                break;
            default:
                shape->rebuildPages();
                model.rebuild();
                expectModel(op, "rebuild");
                break;
            }
        }
        // A page's instance that was made and is no longer its page's is gone from the low level.
        for (LowLevelHandle handle : seen) {
            bool current = false;
            for (uint32_t i = 0; i < 3; ++i) {
                current = current || shape->part(i).instance == handle;
            }
            EXPECT_EQ(meshPagesInstance(handle) != nullptr, current) << mode;
        }
        std::vector<uint32_t> entries;
        for (uint32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(elementRegistered(*shape, i)) << mode;
            entries.push_back(shape->part(i).pageObject->entryId);
        }
        releaseNow(shape);
        for (LowLevelHandle handle : seen) {
            EXPECT_EQ(meshPagesInstance(handle), nullptr) << mode;
        }
        for (uint32_t entry : entries) {
            EXPECT_EQ(stepScene->broadPhaseClient.entryOf(entry), nullptr) << mode;
        }
        EXPECT_EQ(stepScene->deferredUnmapShapes.size(), 0u) << mode;
    }
}

// ---- rebuilding and triggers ----

TEST_F(MeshPagesTest, RebuildingThePagesKeepsWhichAreMappedWithItsBufferOnTheStackOrTheHeap) {
    const uint32_t limit = g_meshPageRebuildStackLimit;
    for (uint32_t stackLimit : {limit, 2u}) {
        g_meshPageRebuildStackLimit = stackLimit;
        for (uint32_t mode : {kMeshPagingManual, kMeshPagingAutomatic}) {
            TriangleMeshShape* shape = pagedShape(pagedMesh(), mode);
            ASSERT_NE(shape, nullptr);
            ASSERT_TRUE(shape->mapPage(0));
            ASSERT_TRUE(shape->mapPage(2));
            shape->rebuildPages();
            EXPECT_TRUE(shape->isPageMapped(0)) << stackLimit << " " << mode;
            EXPECT_FALSE(shape->isPageMapped(1)) << stackLimit << " " << mode;
            EXPECT_TRUE(shape->isPageMapped(2)) << stackLimit << " " << mode;
            EXPECT_TRUE(shape->hasPageElements());
            for (uint32_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(elementRegistered(*shape, i)) << stackLimit << " " << mode << " page " << i;
                // The new records start without uses; an unmapped page keeps its pending mark.
                EXPECT_EQ(shape->part(i).useCount, 0u);
                EXPECT_EQ(shape->part(i).unmapPending, i == 1 ? 1 : 0);
            }
        }
    }
    g_meshPageRebuildStackLimit = limit;
}

TEST_F(MeshPagesTest, ATriggerShapeHasNoPageElementsAndTriggerChangesDropAndRemakeThem) {
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingManual, kShapeFlagTriggerEnter);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getPageCount(), 3u);
    EXPECT_FALSE(shape->hasPageElements());
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shape->part(i).pageObject, nullptr);
    }
    // Ceasing to be a trigger makes the elements; becoming one again takes them and every mapping away.
    shape->setFlags(0);
    EXPECT_TRUE(shape->hasPageElements());
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(elementRegistered(*shape, i));
        entries.push_back(shape->part(i).pageObject->entryId);
    }
    ASSERT_TRUE(shape->mapPage(1));
    const LowLevelHandle instance = shape->part(1).instance;
    shape->setFlags(kShapeFlagTriggerStay);
    EXPECT_FALSE(shape->hasPageElements());
    EXPECT_FALSE(shape->isPageMapped(1));
    EXPECT_EQ(meshPagesInstance(instance), nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shape->part(i).pageObject, nullptr);
        EXPECT_EQ(stepScene->broadPhaseClient.entryOf(entries[i]), nullptr) << "page " << i;
    }
    // A change between trigger bits is no trigger change.
    shape->setFlags(kShapeFlagTriggerLeave);
    EXPECT_FALSE(shape->hasPageElements());
    shape->setFlags(kShapeFlagVisualization);
    EXPECT_TRUE(shape->hasPageElements());
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(elementRegistered(*shape, i));
    }
    // onTriggerChange itself, both ways.
    shape->onTriggerChange(true);
    EXPECT_FALSE(shape->hasPageElements());
    shape->onTriggerChange(false);
    EXPECT_TRUE(shape->hasPageElements());
}

// ---- poses and bounds ----

TEST_F(MeshPagesTest, ThePageElementsBoxesAreThePageBoxesMovedByTheGlobalPoseAndFollowTheShape) {
    TriangleMeshShape* shape =
        pagedShape(pagedMesh(), kMeshPagingManual, 0, Vector3{3, -1, 2}, meshPagesTurn(0.3f, 1, 0.2f, 1.1f));
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(shape->mapPage(0));
    const auto expectBoxes = [&](const char* when) {
        const Matrix3x4& pose = *shape->getGlobalPose();
        for (uint32_t i = 0; i < 3; ++i) {
            double low[3];
            double high[3];
            meshPagesWorldBox(meshPagesBox(i), pose, low, high);
            const BroadPhaseProxy* proxy = shape->part(i).pageObject->proxy;
            ASSERT_NE(proxy, nullptr);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(proxy->centre()[axis], 0.5 * (low[axis] + high[axis]), 1e-5) << when << " " << i;
                EXPECT_NEAR(proxy->extents()[axis], 0.5 * (high[axis] - low[axis]), 1e-5) << when << " " << i;
            }
        }
    };
    expectBoxes("at creation");
    RigidPose moved;
    moved.position.set(-4.0f, 0.5f, 1.0f);
    moved.rotation = meshPagesTurn(1, 0, 1, -0.6f);
    shape->setLocalPose(moved);
    expectBoxes("after the move");
    const CollisionObject* instance = meshPagesInstance(shape->part(0).instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_NEAR(instance->localPosition.x, moved.position.x, 1e-6f);
    EXPECT_NEAR(instance->localPosition.y, moved.position.y, 1e-6f);
    EXPECT_NEAR(instance->localPosition.z, moved.position.z, 1e-6f);
    const float sameSign = instance->localOrientation.w * moved.rotation.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(instance->localOrientation.x, sameSign * moved.rotation.x, 1e-6f);
    EXPECT_NEAR(instance->localOrientation.y, sameSign * moved.rotation.y, 1e-6f);
    EXPECT_NEAR(instance->localOrientation.z, sameSign * moved.rotation.z, 1e-6f);
    EXPECT_NEAR(instance->localOrientation.w, sameSign * moved.rotation.w, 1e-6f);
}

// ---- the broad phase ----

// Records the pairs the broad phase reports and the entries it takes away.
class MeshPagesPairObserver final : public ScenePairObserver {
public:
    void addPair(void* first, void* second) override { added.emplace_back(first, second); }
    void removePair(void*, void*) override {}
    void finishAdditions() override {}
    void removeEntry(void* entry) override { removedEntries.push_back(entry); }
    void onFilteringChanged() override {}
    void afterPairs() override {}
    void afterStep() override {}
    void onSceneDestroyed() override {}

    size_t addedTimes(const void* a, const void* b) const {
        size_t n = 0;
        for (const auto& [first, second] : added) {
            n += (first == a && second == b) || (first == b && second == a) ? 1 : 0;
        }
        return n;
    }
    std::vector<std::pair<void*, void*>> added;
    std::vector<void*> removedEntries;
};

TEST_F(MeshPagesTest, PageElementsEnterTheBroadPhaseAtTheirBoxesAndLeaveItWithTheirPairs) {
    ASSERT_EQ(stepScene->broadPhaseClient.pairObserver, nullptr);
    MeshPagesPairObserver observer;
    stepScene->broadPhaseClient.pairObserver = &observer;
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingManual);
    ASSERT_NE(shape, nullptr);
    // A box over page 1 alone (x 1 to 2, z 0 to 1), 0.3 away from pages 0 and 2.
    RigidBodyCore* body =
        makeBody(boxBodyDescriptor(Vector3{0.2f, 0.2f, 0.2f}, Vector3{1.5f, 0.3f, 0.5f}, 1.0f));
    ShapeCore* box = makeBoxShape(body, Vector3{0.2f, 0.2f, 0.2f});
    ASSERT_NE(box, nullptr);
    stepOnce(1.0f / 60.0f);
    const MeshPageElement* elements[3];
    for (uint32_t i = 0; i < 3; ++i) {
        elements[i] = shape->part(i).pageObject;
        ASSERT_NE(elements[i], nullptr);
    }
    EXPECT_EQ(observer.addedTimes(elements[1], &box->element), 1u);
    EXPECT_EQ(observer.addedTimes(elements[0], &box->element), 0u);
    EXPECT_EQ(observer.addedTimes(elements[2], &box->element), 0u);

    // Dropping the elements takes each out of the broad phase with its pairs, told once.
    observer.added.clear();
    shape->onTriggerChange(true);
    for (const MeshPageElement* element : elements) {
        EXPECT_EQ(std::count(observer.removedEntries.begin(), observer.removedEntries.end(), element), 1);
    }
    stepOnce(1.0f / 60.0f);
    EXPECT_TRUE(observer.added.empty()) << "no element is left to pair";

    // Made again, the page over the box pairs with it again.
    shape->onTriggerChange(false);
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(observer.addedTimes(shape->part(1).pageObject, &box->element), 1u);
    EXPECT_EQ(observer.addedTimes(shape->part(0).pageObject, &box->element), 0u);
    EXPECT_EQ(observer.addedTimes(shape->part(2).pageObject, &box->element), 0u);
    stepScene->broadPhaseClient.pairObserver = nullptr;
}

// ---- release and drawing ----

TEST_F(MeshPagesTest, ReleasingAShapeTakesItOffTheDeferredListWithItsInstancesAndElements) {
    TriangleMeshShape* shape = pagedShape(pagedMesh(), kMeshPagingAutomatic);
    TriangleMeshShape* other = pagedShape(pagedMesh(), kMeshPagingAutomatic);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->mapPage(0));
    other->unmapPage(0);
    ASSERT_TRUE(shape->mapPage(1));
    shape->unmapPage(1);
    ASSERT_EQ(listedTimes(shape), 1u);
    const LowLevelHandle instance = shape->part(1).instance;
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < 3; ++i) {
        entries.push_back(shape->part(i).pageObject->entryId);
    }
    releaseNow(shape);
    EXPECT_EQ(stepScene->deferredUnmapShapes.size(), 1u) << "the other shape stays listed";
    EXPECT_EQ(meshPagesInstance(instance), nullptr);
    for (uint32_t entry : entries) {
        EXPECT_EQ(stepScene->broadPhaseClient.entryOf(entry), nullptr);
    }
    // The step's pass reaches only the shape still listed.
    stepOnce(1.0f / 60.0f);
    EXPECT_FALSE(other->isPageMapped(0));
    EXPECT_EQ(stepScene->deferredUnmapShapes.size(), 0u);
}

class MeshPagesRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t colour) override { colours.push_back(colour); }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    std::vector<uint32_t> colours;
};

TEST_F(MeshPagesTest, AMeshCookedInPagesDrawsItsOutlineInThePagedColour) {
    ASSERT_TRUE(setSdkParameter(kSdkParameterVisualizationScale, 1.0f));
    ASSERT_TRUE(setSdkParameter(kSdkParameterShapeOutlines, 1.0f));
    for (uint32_t format : {kMeshPageFormatNone, 0u}) {
        TriangleMeshShape* shape = pagedShape(pagedMesh(format == kMeshPageFormatNone ? 0 : 3, format),
                                              kMeshPagingManual, kShapeFlagVisualization);
        ASSERT_NE(shape, nullptr);
        MeshPagesRenderer renderer;
        shape->drawDebug(renderer);
        const uint32_t expected =
            format == kMeshPageFormatNone ? kMeshColourOutline : kMeshColourPagedOutline;
        ASSERT_EQ(renderer.colours.size(), 3u * shape->meshData().triangleCount);
        for (uint32_t colour : renderer.colours) {
            EXPECT_EQ(colour, expected) << format;
        }
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
