// Terrain tree instances: adding (with the height fitted to the ground), removing, re-fitting and
// validating instances (positions that are not numbers refused); replacing prototypes; the prototype
// run-time records made from prototype entities (damaged mesh bounds refused); the spatial tree against a
// brute-force frustum test of every instance, kept right through additions, removals and re-fitting (also
// of a terrain's camera view, after the data edits that scripts make); the billboard mesh layout, its
// colours by colour space and colour order, and the leaf meshes built again after a colour-space change or
// an update out of view; the per-camera split of the trees into mesh trees, cross-fade billboards and whole
// billboard leaves; the imposter atlas (its column layout refusing aspects that are not positive numbers);
// the wind's bend of near trees; the lights published for them; and the camera dispatch.

#include "TerrainTestWorld.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "math/Frustum.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/Rotation.h"
#include "render/CameraCulling.h"
#include "render/RendererDrawList.h"
#include "support/ReportCapture.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainRuntime.h"
#include "terrain/render/TerrainTreeView.h"
#include "terrain/render/TreeImposterAtlas.h"
#include "terrain/render/TreeSpatialTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace vireo {

// Checks the tree code by setting the fields of a terrain data asset directly, then comparing its
// instance list, prototype records, spatial tree and camera views with hand-worked figures or a
// walk over every instance. Prototypes go in first, because the records that views read are built
// from them, and instances follow. A view refers to the asset's instance set by pointer, so an
// edit must reach it through its own calls or through the change messages of a registered user.
// Several tests switch process-wide settings such as the colour space sources, render-target
// support and the probe's hook, and put them back before other code can meet them.
struct TreeShaders;

namespace {

// The name must equal the one that kTreeSource gives for its BillboardShader. The single empty
// pass is enough for these tests, which look at shader identity and material values, not at
// pixels.
constexpr char kTreeBillboardSource[] = R"(shader "Test/Tree Billboard" { alternative { pass { } } })";
// The figures are read back by the record test: green 0.25 arrives as the record's colour, and the
// cutoff of 0.25 gives the factor 0.5 / 0.25 = 2. Red, green and blue all differ, so a swapped
// channel shows up.
constexpr char kTreeSource[] =
    R"(shader "Test/Tree" { properties { _Color ("Main", colour) = (0.5, 0.25, 1, 1) _Cutoff ("Cut", float) = 0.25 } depends "BillboardShader" = "Test/Tree Billboard" alternative { pass { } } })";
// The counterpart of the tree shader: no _Color, no billboard dependency and a cutoff of 0. A
// record made from it has to fall back to a white colour and a factor of 1.
constexpr char kPlainSource[] =
    R"(shader "Test/Plain" { properties { _Cutoff ("Cut", float) = 0 } alternative { pass { } } })";

// The shader is made as a registered object, so other objects can name it by instance id, as the
// dependency list in treeMakeShaders does. The caller gets a plain pointer and no test here
// deletes it.
Shader* treeMakeShader(const char* source) {
    auto* shader =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    shader->parseSource(source, std::strlen(source));
    return shader;
}

} // namespace

// The shaders that a fixture works with, filled by treeMakeShaders. Materials of the tree shader
// lead to a billboard material whose shader is the billboard member, while the plain shader stands
// for a material without one. The pointers are plain references, not ownership.
struct TreeShaders {
    Shader* billboard = nullptr;
    Shader* tree = nullptr;
    Shader* plain = nullptr;
};

namespace {

// The billboard shader has to exist before the tree shader is finished, because its instance id
// goes into the tree shader's dependency list.
TreeShaders treeMakeShaders() {
    TreeShaders shaders;
    shaders.billboard = treeMakeShader(kTreeBillboardSource);
    shaders.tree = treeMakeShader(kTreeSource);
    // The fixture installs no lookup of shaders by name, so the link is entered by id and
    // resolveFromList is set along with it. The record test relies on this: it expects the
    // billboard material to have this very shader object.
    shaders.tree->dependencies.pushBack(shaders.billboard->getInstanceId());
    shaders.tree->resolveFromList = 1;
    shaders.plain = treeMakeShader(kPlainSource);
    return shaders;
}

// Horizontal distance, as the tree code measures it.
float treeTestDistance(const Vector3& a, const Vector3& b) {
    // The y parts are left out on purpose. From an eye at (50, 300, -10), a tree at (50, 25, 50)
    // counts as 60 away, although the straight line is far longer.
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// Adds the shaders and a sloping terrain to the terrain world, with helpers for prototypes and
// instances. Prototypes are not set up here: each test picks its own, and a few use a view of an
// empty set. The base class's tear-down finds and deletes the terrain data asset, so tests leave
// data alone.
class TreeInstancesTest : public TerrainTestWorld {
protected:
    void SetUp() override {
        // The base set-up comes first: it registers the classes and installs the graphics device,
        // without which the shaders and the terrain data below could not be produced.
        TerrainTestWorld::SetUp();
        shaders = treeMakeShaders();
        // 33 samples make 32 steps, so i / 32 runs from exactly 0 to exactly 1 and the ground
        // climbs from 0 to 50 along x: at x = 50 it is 25 high. It is level along z, so code that
        // mixes up the two axes gets a different height.
        data = makeTerrainData(33, {100.0f, 50.0f, 100.0f}, [](int32_t i, int32_t) { return i / 32.0f; });
    }

    // A prototype entity: a mesh spanning lo..hi with the given sub-meshes, and a renderer with one
    // material per entry (null: a slot without a material).
    Entity* makePrototype(const Vector3& lo, const Vector3& hi, int32_t subMeshes,
                          const std::vector<Material*>& materials) {
        Entity* entity = makeEntity();
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // Both lo and hi are vertices, so the bounds computed from the four points are exactly
        // lo..hi. The tests can therefore work out billboard sizes from the arguments alone.
        const Vector3 positions[4] = {lo, {hi.x, lo.y, lo.z}, hi, {lo.x, hi.y, hi.z}};
        mesh->setVertices(positions, 4);
        mesh->setSubMeshCount(subMeshes, false);
        const uint16_t triangle[3] = {0, 1, 2};
        // Each sub-mesh gets the same triangle. What matters to the tests is how many sub-meshes
        // there are, since tree records are paired up from sub-meshes and materials, and not what
        // they show.
        for (int32_t s = 0; s < subMeshes; ++s) {
            mesh->setIndices(triangle, 3, s, kMeshTopologyTriangles, kIndices16Bit);
        }
        // Must follow the vertices, as the billboard figures of a prototype record come from these
        // bounds. A test that wants damaged bounds has to overwrite them after this helper
        // returns.
        mesh->recalculateBounds();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(renderer);
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(link);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(static_cast<int32_t>(materials.size()));
        for (size_t k = 0; k < materials.size(); ++k) {
            // A null entry becomes an id that no object is expected to have. The slot then exists
            // but resolves to no material, which differs from an empty list, where the renderer
            // has no slots at all.
            renderer->setMaterialAt(
                ObjectReference{materials[k] != nullptr ? materials[k]->getInstanceId() : 999999},
                static_cast<int32_t>(k));
        }
        return entity;
    }
    // Makes a new material on each call, so two slots or two prototypes do not share one and a
    // mix-up between their copies can be told apart.
    Material* treeMaterial() { return Material::createForShader(shaders.tree, 0); }

    // Two prototypes of one tree material each, 2 wide and 4 tall.
    void useTwoPrototypes() {
        // The two prototypes have equal bounds, so any difference in how their instances are
        // treated comes from the prototype index. The box spans -1..1 in x and z and 0..4 in y,
        // which the expected figures in later tests are worked out from.
        DynamicArray<TerrainInstancePrototype> list;
        for (int k = 0; k < 2; ++k) {
            Entity* entity = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 4.0f, 1.0f}, 1, {treeMaterial()});
            list.pushBack(TerrainInstancePrototype{ObjectReference{entity->getInstanceId()}, 1.0f});
        }
        // Setting the list also builds the run-time records, one for each prototype. That is why
        // this runs before a view is made: a view whose prototypes have no usable materials stays
        // inert.
        data->instanceSet.setPrototypes(list);
    }
    // Instances go straight into the list, past addInstance: their y stays 0, nothing is validated
    // and no message is sent. A view must therefore be made after the call. The prototypes
    // alternate, so ten instances give five of each, and both scales lie between 0.5 and 1.5. The
    // generator's sequence is fixed by the seed, but the distribution's values may differ between
    // standard libraries, so tests compare with a full walk instead of stored counts.
    void scatter(size_t count, uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (size_t k = 0; k < count; ++k) {
            TerrainInstance instance;
            instance.position = {unit(random), 0.0f, unit(random)};
            instance.prototypeIndex = static_cast<int32_t>(k % 2);
            instance.horizontalScale = 0.5f + unit(random);
            instance.verticalScale = 0.5f + unit(random);
            data->instanceSet.instances.pushBack(instance);
        }
    }

    TreeShaders shaders;
    TerrainDataAsset* data = nullptr;
};

// ---- the instance set ----

TEST_F(TreeInstancesTest,
       AnAddedInstanceStandsOnTheGroundAndAMissingPrototypeOrAPositionNotANumberIsRefused) {
    useTwoPrototypes();
    // Changes are reported to the entities registered as users of the data, so the probe needs an
    // entity that has been added as one. The masks are cleared after that, which leaves just those
    // caused by the additions below.
    Entity* user = makeEntity();
    addProbe(user);
    data->addUser(user);
    TerrainUserProbe::received().clear();

    TerrainInstance instance;
    // The height of 0.9 is wrong on purpose and must be replaced. At x = 0.5 the ramp is 25 high,
    // and positions are stored as fractions of the terrain's size, so y becomes 25 / 50 = 0.5.
    instance.position = {0.5f, 0.9f, 0.25f};
    instance.prototypeIndex = 1;
    ASSERT_TRUE(data->instanceSet.addInstance(instance));
    ASSERT_EQ(data->instanceSet.instances.size(), 1u);
    EXPECT_FLOAT_EQ(data->instanceSet.instances[0].position.y,
                    data->heightGrid.getInterpolatedHeight(0.5f, 0.25f) / 50.0f);
    // Comparing the whole list also proves that one addition sends exactly one message with no
    // other change bit set.
    EXPECT_EQ(TerrainUserProbe::received(), std::vector<int32_t>{kTerrainInstancesChanged});

    // Outside the terrain: clamped into it by the validation that follows.
    instance.position = {1.5f, 0.0f, -0.5f};
    ASSERT_TRUE(data->instanceSet.addInstance(instance));
    EXPECT_EQ(data->instanceSet.instances[1].position.x, 1.0f);
    EXPECT_EQ(data->instanceSet.instances[1].position.z, 0.0f);

    ReportCapture reports;
    TerrainUserProbe::received().clear();
    // With two prototypes the valid indices are 0 and 1, so 2 is the first one past the end and -1
    // the first one below.
    instance.prototypeIndex = 2;
    EXPECT_FALSE(data->instanceSet.addInstance(instance));
    instance.prototypeIndex = -1;
    EXPECT_FALSE(data->instanceSet.addInstance(instance));
    // The index is made valid again, so that the position is the one thing left to refuse. NaN is
    // tried in x and in z separately; y is not tried because an addition replaces it with the
    // ground height.
    instance.prototypeIndex = 0;
    for (const Vector2 unplaced : {Vector2{std::nanf(""), 0.5f}, Vector2{0.5f, std::nanf("")}}) {
        instance.position = {unplaced.x, 0.0f, unplaced.y};
        EXPECT_FALSE(data->instanceSet.addInstance(instance));
    }
    // Two bad prototypes and two bad positions give one report each. A refusal must also leave no
    // trace: the list still holds the two earlier instances and the probe has heard nothing.
    EXPECT_EQ(reports.count(), 4u);
    EXPECT_TRUE(reports.contains("prototype 2"));
    EXPECT_TRUE(reports.contains("its position is not a number"));
    EXPECT_EQ(data->instanceSet.instances.size(), 2u);
    EXPECT_TRUE(TerrainUserProbe::received().empty());
}

TEST_F(TreeInstancesTest,
       ValidationClampsPositionsAndRemovesInstancesOfMissingPrototypesOrPositionsNotNumbers) {
    useTwoPrototypes();
    const float nan = std::nanf("");
    const float infinity = std::numeric_limits<float>::infinity();
    // Of the eight entries, two name prototype 5, one names -1 and three have NaN, one in each
    // axis, which leaves the first and the last. Infinity in the first entry is not NaN: it
    // compares as greater than 1 and is clamped to 1, just as 1.5 is, while -2 becomes 0.
    const TerrainInstance list[] = {{{1.5f, -2.0f, infinity}, 1.0f, 1.0f, {}, {}, 0, 0.0f},
                                    {{0.5f, 0.5f, 0.5f}, 1.0f, 1.0f, {}, {}, 5, 0.0f},
                                    {{0.5f, 0.5f, 0.5f}, 1.0f, 1.0f, {}, {}, 5, 0.0f},
                                    {{0.5f, 0.5f, nan}, 1.0f, 1.0f, {}, {}, 0, 0.0f},
                                    {{0.2f, 0.2f, 0.2f}, 1.0f, 1.0f, {}, {}, -1, 0.0f},
                                    {{nan, 0.5f, 0.5f}, 1.0f, 1.0f, {}, {}, 1, 0.0f},
                                    {{0.5f, nan, 0.5f}, 1.0f, 1.0f, {}, {}, 1, 0.0f},
                                    {{0.7f, 0.1f, 0.3f}, 1.0f, 1.0f, {}, {}, 1, 0.0f}};
    // The list is filled directly because addInstance would refuse most of these entries and
    // validation would have nothing to do.
    for (const TerrainInstance& instance : list) {
        data->instanceSet.instances.pushBack(instance);
    }
    ReportCapture reports;
    data->instanceSet.validateInstances();
    ASSERT_EQ(data->instanceSet.instances.size(), 2u);
    EXPECT_EQ(data->instanceSet.instances[0].position.x, 1.0f);
    EXPECT_EQ(data->instanceSet.instances[0].position.y, 0.0f);
    EXPECT_EQ(data->instanceSet.instances[0].position.z, 1.0f);
    // The last entry is recognised by its prototype and its x of 0.7. Its coordinates are already
    // within 0..1, so clamping must not change them.
    EXPECT_EQ(data->instanceSet.instances[1].prototypeIndex, 1);
    EXPECT_EQ(data->instanceSet.instances[1].position.x, 0.7f);
    // One report per missing prototype index, one for the positions that are not numbers.
    ASSERT_EQ(reports.count(), 3u);
    EXPECT_TRUE(reports.contains("prototype -1"));
    EXPECT_TRUE(reports.contains("prototype 5"));
    EXPECT_TRUE(reports.contains("3 terrain instances have a position that is not a number"));
}

TEST_F(TreeInstancesTest, RemovalTakesTheInstancesWithinTheRadiusOfTheGivenPrototypeInOrder) {
    useTwoPrototypes();
    struct Case {
        Vector2 point;
        float radius;
        int32_t prototype;
        std::vector<int32_t> kept; // the surviving instances, by their original place
    };
    // Distances are in fractions of the terrain and leave out the height. From (0.5, 0.5) the four
    // places lie 0, 0.1, 0.1 and about 0.57 away, so a radius of 0.15 reaches the first three,
    // even though the second stands at a height of 0.9. Restricted to prototype 1, the same radius
    // takes just that second one. A prototype of -1 means any.
    const Case cases[] = {
        {{0.5f, 0.5f}, 0.0f, -1, {1, 2, 3}},     // radius 0: exactly at the point
        {{0.5f, 0.5f}, 0.15f, -1, {3}},          // any prototype; the height is ignored
        {{0.5f, 0.5f}, 0.15f, 1, {0, 2, 3}},     // only prototype 1
        {{0.9f, 0.9f}, 0.01f, -1, {0, 1, 2, 3}}, // nothing there
    };
    for (const Case& c : cases) {
        data->instanceSet.instances.clear();
        const Vector3 places[4] = {
            {0.5f, 0.0f, 0.5f}, {0.6f, 0.9f, 0.5f}, {0.5f, 0.3f, 0.4f}, {0.1f, 0.0f, 0.1f}};
        for (int32_t k = 0; k < 4; ++k) {
            TerrainInstance instance;
            instance.position = places[k];
            instance.prototypeIndex = k == 1 ? 1 : 0;
            // The scale plays no part in removal, so it serves as a name tag: instance k carries
            // the scale k. Reading the tags back afterwards shows which instances survived and
            // that their order was kept.
            instance.horizontalScale = static_cast<float>(k);
            data->instanceSet.instances.pushBack(instance);
        }
        const int32_t removed = data->instanceSet.removeInstances(c.point, c.radius, c.prototype);
        // The return value is the number removed. For radius 0, three tags are kept, so it must be
        // 4 - 3 = 1.
        EXPECT_EQ(removed, static_cast<int32_t>(4 - c.kept.size()));
        std::vector<int32_t> kept;
        for (const TerrainInstance& instance : data->instanceSet.instances) {
            kept.push_back(static_cast<int32_t>(instance.horizontalScale));
        }
        EXPECT_EQ(kept, c.kept) << "radius " << c.radius << " prototype " << c.prototype;
    }
}

TEST_F(TreeInstancesTest, ShorteningThePrototypesRemovesTheirInstancesAndRebuildsTheRecords) {
    useTwoPrototypes();
    scatter(10, 1);
    ASSERT_EQ(data->instanceSet.prototypeRuntime.size(), 2u);
    // Keeping the first of two prototypes makes index 1 invalid. Of the ten scattered instances
    // the five with an odd place use it, so five remain, and all five removals share a single
    // report because they miss the same prototype.
    DynamicArray<TerrainInstancePrototype> shorter;
    shorter.pushBack(data->instanceSet.prototypes[0]);
    ReportCapture reports;
    data->instanceSet.setPrototypes(shorter);
    EXPECT_EQ(data->instanceSet.instances.size(), 5u);
    for (const TerrainInstance& instance : data->instanceSet.instances) {
        EXPECT_EQ(instance.prototypeIndex, 0);
    }
    EXPECT_EQ(data->instanceSet.prototypeRuntime.size(), 1u);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(TreeInstancesTest, ResamplingFitsEveryInstanceToTheGroundAfterTheHeightsChange) {
    useTwoPrototypes();
    scatter(20, 2);
    // The new ground climbs along z instead of x, from 0 to 32 / 64 = 0.5. A tree at z = 0.5 must
    // come to stand at 0.25 whatever its x is, so neither the zeros left by scatter nor heights
    // from the old ramp would pass.
    fillHeights(*data, [](int32_t, int32_t j) { return j / 64.0f; });
    data->instanceSet.resampleHeights();
    for (const TerrainInstance& instance : data->instanceSet.instances) {
        EXPECT_FLOAT_EQ(instance.position.y,
                        data->heightGrid.getInterpolatedHeight(instance.position.x, instance.position.z) /
                            50.0f);
    }
}

// ---- prototype run-time records ----

TEST_F(TreeInstancesTest, ARecordTakesTheMeshTheMaterialsAndTheBillboardFiguresOfItsEntity) {
    Material* first = treeMaterial();
    Material* second = Material::createForShader(shaders.plain, 0);
    // The box is off centre on purpose. Its farthest reach from the entity's origin along x or z
    // is 2, at z = -2, and the billboard width follows from that reach and not from the box's own
    // sizes of 2.5 and 3. A billboard turning about the trunk has to cover the tree from any side.
    Entity* entity = makePrototype({-1.0f, 0.0f, -2.0f}, {1.5f, 4.0f, 1.0f}, 2, {first, second});
    DynamicArray<TerrainInstancePrototype> list;
    list.pushBack(TerrainInstancePrototype{ObjectReference{entity->getInstanceId()}, 0.75f});
    ReportCapture reports;
    data->instanceSet.setPrototypes(list);
    const TerrainInstancePrototypeRuntime& record = data->instanceSet.prototypeRuntime[0];
    EXPECT_NE(record.mesh.instanceId, 0);
    EXPECT_FLOAT_EQ(record.billboardTop, 4.0f);
    EXPECT_FLOAT_EQ(record.billboardHeight, 4.0f);
    EXPECT_FLOAT_EQ(record.billboardWidth, 2.0f * kTreeBillboardWidthFactor);
    EXPECT_FLOAT_EQ(record.billboardAspect, record.billboardWidth / 4.0f);
    // The 0.75 is the second value of the prototype, passed on to the record unchanged.
    EXPECT_FLOAT_EQ(record.bendScale, 0.75f);
    ASSERT_EQ(record.materialCopies.size(), 2u);
    // The record holds a copy and not the prototype's own material, so what the terrain sets on it
    // does not alter the original.
    EXPECT_NE(record.materialCopies[0], first);
    EXPECT_EQ(record.materialColors[0].g, 0.25f);
    EXPECT_FLOAT_EQ(record.materialFactors[0], 0.5f / 0.25f);
    EXPECT_EQ(record.billboardMaterials[0]->getShaderOrDefault(), shaders.billboard);
    // The plain material has no billboard shader (a warning) and a factor of 0, which leaves the factor
    // at 1 rather than dividing by zero; its copy and colour are still made.
    EXPECT_NE(record.materialCopies[1], nullptr);
    EXPECT_EQ(record.materialFactors[1], 1.0f);
    EXPECT_EQ(record.materialColors[1].r, 1.0f);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(TreeInstancesTest, UnusablePrototypeEntitiesLeaveTheirRecordsAtTheDefaults) {
    // Its one slot names a material that does not resolve. The mesh is still taken into the
    // record, but there are no material copies and the billboard height stays at its default of 1.
    Entity* noMaterial = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 1, {nullptr});
    // A flat mesh: no height, so the aspect cannot be a width over a height.
    Entity* flat = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 1.0f}, 1, {treeMaterial()});
    DynamicArray<TerrainInstancePrototype> list;
    list.pushBack(TerrainInstancePrototype{ObjectReference{noMaterial->getInstanceId()}, 1.0f});
    list.pushBack(TerrainInstancePrototype{ObjectReference{flat->getInstanceId()}, 1.0f});
    // An id of 0 refers to no entity, so this record keeps even its mesh reference at 0.
    list.pushBack(TerrainInstancePrototype{ObjectReference{0}, 1.0f});
    // Damaged mesh bounds: the billboard figures, which the imposter columns are laid out from, keep their
    // defaults.
    const float nan = std::nanf("");
    // The box is given as centre and half size. The three cases put NaN into the centre's height,
    // the half height and the half width in turn, so a check of a single field would let one of
    // them through.
    for (const CenterExtentBox& damaged : {CenterExtentBox{{0.0f, nan, 0.0f}, {1.0f, 2.0f, 1.0f}},
                                           CenterExtentBox{{0.0f, 1.0f, 0.0f}, {1.0f, nan, 1.0f}},
                                           CenterExtentBox{{0.0f, 1.0f, 0.0f}, {nan, 2.0f, 1.0f}}}) {
        Entity* entity = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 1, {treeMaterial()});
        auto* link = static_cast<MeshLink*>(entity->findComponentDerivedFrom(MeshLink::kClassId));
        // The damage is done after makePrototype, which computes proper bounds, and before
        // setPrototypes, which reads them. Done later, it would leave the records with healthy
        // figures.
        static_cast<Mesh*>(link->mesh.resolveChecked(Mesh::kClassId))->localBounds = damaged;
        list.pushBack(TerrainInstancePrototype{ObjectReference{entity->getInstanceId()}, 1.0f});
    }
    ReportCapture reports;
    data->instanceSet.setPrototypes(list);
    const auto& records = data->instanceSet.prototypeRuntime;
    EXPECT_NE(records[0].mesh.instanceId, 0);
    EXPECT_TRUE(records[0].materialCopies.empty());
    EXPECT_EQ(records[0].billboardHeight, 1.0f);
    // The flat mesh does have finite bounds, so its height of 0 is recorded. The division for the
    // aspect is what has to be skipped, which leaves the aspect at 1.
    EXPECT_EQ(records[1].billboardHeight, 0.0f);
    EXPECT_EQ(records[1].billboardAspect, 1.0f);
    EXPECT_EQ(records[2].mesh.instanceId, 0);
    for (size_t k = 3; k < 6; ++k) {
        EXPECT_EQ(records[k].billboardHeight, 1.0f) << k;
        EXPECT_EQ(records[k].billboardWidth, 1.0f) << k;
        EXPECT_EQ(records[k].billboardTop, 1.0f) << k;
        EXPECT_EQ(records[k].billboardAspect, 1.0f) << k;
    }
    EXPECT_EQ(reports.count(), 5u);
    EXPECT_TRUE(reports.contains("has mesh bounds that are not finite numbers"));
}

// ---- the spatial tree ----

namespace {

// The instances whose world bounds touch the frustum, found through the tree: nodes whose bounds miss it
// are passed over whole.
void treeCollectInFrustum(const TreeSpatialNode& node, const TerrainTreeView& view, const Plane planes[6],
                          std::set<int32_t>& out) {
    // Skipping a whole node is right as long as its bounds enclose the bounds of each tree below
    // it. If an insertion or a rebuild left a node too small, trees would go missing here, and the
    // comparison with treeBruteForceInFrustum would show it.
    if (!boxIntersectsPlanes(planes, 6, node.bounds)) {
        return;
    }
    // An inner node has two children and its instances are found in the leaves below, so both
    // sides are followed.
    if (!node.isLeaf()) {
        treeCollectInFrustum(*node.left, view, planes, out);
        treeCollectInFrustum(*node.right, view, planes, out);
        return;
    }
    for (int32_t index : node.instanceIndices) {
        CenterExtentBox box{};
        const TerrainInstance& instance = view.instanceSet->instances[static_cast<size_t>(index)];
        // The box starts as a point at the tree's position and is then grown. Starting from a zero
        // box at the origin would stretch it from the origin to the tree and make it touch far too
        // many views.
        box.center = instanceWorldPosition(instance, view.terrainPosition, view.terrainSize);
        box.extent = {};
        encapsulateInstanceBounds(box, *view.instanceSet, instance, view.terrainPosition, view.terrainSize);
        // A leaf that touches the frustum may still hold trees outside it, so each tree is tested
        // by itself. The set hides an index stored in two leaves; treeCountIndices is there to
        // catch that.
        if (boxIntersectsPlanes(planes, 6, box)) {
            out.insert(index);
        }
    }
}

// Uses the same box and the same plane test as the walk through the tree, but visits every
// instance. A difference between the two results can then come just from the structure of the
// tree: a lost index, a stale one or bounds that are too small.
std::set<int32_t> treeBruteForceInFrustum(const TerrainTreeView& view, const Plane planes[6]) {
    std::set<int32_t> out;
    for (size_t k = 0; k < view.instanceSet->instances.size(); ++k) {
        const TerrainInstance& instance = view.instanceSet->instances[k];
        CenterExtentBox box{};
        box.center = instanceWorldPosition(instance, view.terrainPosition, view.terrainSize);
        encapsulateInstanceBounds(box, *view.instanceSet, instance, view.terrainPosition, view.terrainSize);
        if (boxIntersectsPlanes(planes, 6, box)) {
            out.insert(static_cast<int32_t>(k));
        }
    }
    return out;
}

// Returns the number of indices in all leaves and adds the number of leaves to the second
// argument, which the caller has to start at 0. When the total equals the number of instances and
// the view searches agree as well, no tree has been lost or stored twice. A root without children
// counts as one leaf.
size_t treeCountIndices(const TreeSpatialNode& node, size_t& leaves) {
    if (node.isLeaf()) {
        ++leaves;
        return node.instanceIndices.size();
    }
    return treeCountIndices(*node.left, leaves) + treeCountIndices(*node.right, leaves);
}

// A perspective view from eye towards target.
void treeViewPlanes(const Vector3& eye, const Vector3& target, Plane planes[6]) {
    Matrix4x4 projection;
    projection.setPerspective(60.0f, 1.5f, 0.3f, 400.0f);
    // The direction from eye to target must have some length and some horizontal part: the cross
    // product with up is (-f.z, 0, f.x), which has no length when looking straight up or down. The
    // view from above therefore aims one unit to the side, from (60, 200, 30) to (61, 0, 31).
    Vector3 f{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = {f.x / fl, f.y / fl, f.z / fl};
    Vector3 s{-f.z, 0.0f, f.x}; // f x up
    const float sl = std::sqrt(s.x * s.x + s.z * s.z);
    s = {s.x / sl, 0.0f, s.z / sl};
    const Vector3 u{s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x};
    Matrix4x4 view;
    view.setIdentity();
    // View space looks along its own -z, so the third axis is the reversed view direction.
    const Vector3 axes[3] = {s, u, {-f.x, -f.y, -f.z}};
    for (int row = 0; row < 3; ++row) {
        // The matrix is stored by columns, so element (row, column) is m[row + 4 * column] and the
        // last column starts at 12. That column holds minus the eye's distance along each axis,
        // which moves the eye to the origin.
        view.m[row] = axes[row].x;
        view.m[4 + row] = axes[row].y;
        view.m[8 + row] = axes[row].z;
        view.m[12 + row] = -(axes[row].x * eye.x + axes[row].y * eye.y + axes[row].z * eye.z);
    }
    Matrix4x4 clip;
    // The projection is applied after the view, so the planes taken from the product are in world
    // space and can be tested against the boxes of the trees directly.
    multiplyMatrix4x4(projection, view, clip);
    extractFrustumPlanes(clip, planes);
}

} // namespace

TEST_F(TreeInstancesTest, TheSpatialTreeFindsExactlyTheInstancesInsideAView) {
    useTwoPrototypes();
    scatter(3000, 3);
    // The terrain is moved away from the origin, so it covers x from 10 to 110 and z from -20 to
    // 80. Bounds worked out without the terrain's position would give wrong results in these
    // views.
    TerrainTreeView view(&data->instanceSet, {10.0f, 0.0f, -20.0f}, -1);
    ASSERT_FALSE(view.isInert());
    ASSERT_NE(view.spatialRoot, nullptr);
    struct Eye {
        Vector3 eye;
        Vector3 target;
    };
    // The views look from the middle towards a corner, from outside across the terrain, almost
    // straight down, and from beyond the far edge away from it. In the last one both searches have
    // to come back empty.
    const Eye eyes[] = {{{60.0f, 10.0f, 30.0f}, {0.0f, 0.0f, 0.0f}},
                        {{-50.0f, 5.0f, -50.0f}, {60.0f, 0.0f, 30.0f}},
                        {{60.0f, 200.0f, 30.0f}, {61.0f, 0.0f, 31.0f}},
                        {{200.0f, 2.0f, 30.0f}, {300.0f, 0.0f, 30.0f}}};
    auto expectExact = [&](const char* when) {
        for (const Eye& e : eyes) {
            Plane planes[6];
            treeViewPlanes(e.eye, e.target, planes);
            std::set<int32_t> found;
            treeCollectInFrustum(*view.spatialRoot, view, planes, found);
            EXPECT_EQ(found, treeBruteForceInFrustum(view, planes)) << when;
        }
        size_t leaves = 0;
        EXPECT_EQ(treeCountIndices(*view.spatialRoot, leaves), data->instanceSet.instances.size()) << when;
    };
    expectExact("built");
    // Additions join the tree in place, removals and re-fitting rebuild it.
    TerrainInstance added;
    for (int k = 0; k < 40; ++k) {
        added.position = {0.01f * static_cast<float>(k), 0.0f, 0.5f};
        ASSERT_TRUE(data->instanceSet.addInstance(added));
        // One call is needed after each addition, since the tree takes in the newest instance of
        // the list and no other. Calling it once after several additions would leave the earlier
        // ones out of the leaves.
        view.onInstanceAdded();
    }
    expectExact("added");
    EXPECT_GT(data->instanceSet.removeInstances({0.5f, 0.5f}, 0.3f, -1), 0);
    // Removal closes the gaps in the list, so instances behind a gap get new indices while the
    // leaves still hold the old ones. Nothing tells the view about it here, so the rebuild must
    // come before the next search.
    view.rebuildDefault();
    expectExact("removed");
    fillHeights(*data, [](int32_t i, int32_t j) { return (i + j) / 64.0f; });
    data->instanceSet.resampleHeights();
    // Re-fitting keeps the indices but moves the trees up or down, which leaves the node bounds at
    // the old heights. That, too, calls for a rebuild.
    view.rebuildDefault();
    expectExact("resampled");
}

TEST_F(TreeInstancesTest, LeavesSplitAboveTheLimitUnlessEveryInstanceStandsAtOneSpot) {
    useTwoPrototypes();
    struct Case {
        size_t count;
        bool oneSpot;
        bool splits;
    };
    // 500 and 501 lie on either side of the leaf limit. The third case has one tree too many as
    // well, but with all of them at one spot no plane can divide them, so the root must stay a
    // single leaf instead of splitting without end.
    for (const Case c : {Case{500, false, false}, Case{501, false, true}, Case{501, true, false}}) {
        data->instanceSet.instances.clear();
        scatter(c.count, 4);
        if (c.oneSpot) {
            for (TerrainInstance& instance : data->instanceSet.instances) {
                instance.position = {0.25f, 0.0f, 0.75f};
            }
        }
        // The tree is built without a view, from the set, a terrain position and a size. The
        // caller owns the root and has to destroy it, which each case does at its end.
        TreeSpatialNode* root =
            buildTreeSpatialTree(&data->instanceSet, {}, {100.0f, 50.0f, 100.0f}, kTreeLeafLimit);
        size_t leaves = 0;
        EXPECT_EQ(treeCountIndices(*root, leaves), c.count);
        EXPECT_EQ(leaves > 1, c.splits) << c.count;
        destroyTreeSpatialTree(root);
    }
}

TEST_F(TreeInstancesTest, AFullLeafRefusesTheNewestInstanceAndAnEmptyRootTakesIt) {
    useTwoPrototypes();
    // The set has no instances yet, and the build still returns a root: an empty leaf that the
    // first insertion can go into.
    TreeSpatialNode* root =
        buildTreeSpatialTree(&data->instanceSet, {}, {100.0f, 50.0f, 100.0f}, kTreeLeafLimit);
    TerrainInstance instance;
    instance.position = {0.5f, 0.0f, 0.5f};
    // The instance has to be in the set before insertNewest is called, because the function takes
    // the last entry of the list and is given no index.
    data->instanceSet.instances.pushBack(instance);
    EXPECT_TRUE(root->insertNewest({}, {100.0f, 50.0f, 100.0f}, kTreeLeafLimit));
    // One spot: the leaf cannot split, so it grows to twice the limit and then refuses.
    while (data->instanceSet.instances.size() < 2 * kTreeLeafLimit) {
        data->instanceSet.instances.pushBack(instance);
        ASSERT_TRUE(root->insertNewest({}, {100.0f, 50.0f, 100.0f}, kTreeLeafLimit));
    }
    // The refusal concerns just the tree: the set now has one instance more than the leaf. A
    // caller that gets false has to rebuild the tree to bring the two together again.
    data->instanceSet.instances.pushBack(instance);
    EXPECT_FALSE(root->insertNewest({}, {100.0f, 50.0f, 100.0f}, kTreeLeafLimit));
    EXPECT_EQ(root->instanceIndices.size(), static_cast<size_t>(2 * kTreeLeafLimit));
    destroyTreeSpatialTree(root);
}

TEST_F(TreeInstancesTest, TheViewCellPlacesACameraOnTheMaximumEdgeInTheMiddleColumn) {
    // The cells form a 3 by 3 grid seen from above: columns 0 to 2 for x below, within and above
    // the box, rows 0 to 2 for z above, within and below it, numbered row * 3 + column. The point
    // (1.5, 0, 2) is in column 2 and row 0, so cell 2. The maximum edge counts as within, while
    // the minimum edges count as outside: (-1, 0, -1) gives 2 * 3 + 0 = 6. Height plays no part,
    // as the last point shows.
    const CenterExtentBox box{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    EXPECT_EQ(computeViewCell(box, {1.0f, 0.0f, 0.0f}), 4);
    EXPECT_EQ(computeViewCell(box, {1.5f, 0.0f, 2.0f}), 2);
    EXPECT_EQ(computeViewCell(box, {-1.0f, 0.0f, -1.0f}), 6);
    EXPECT_EQ(computeViewCell(box, {0.0f, 9.0f, -3.0f}), 7);
}

// ---- billboard geometry ----

TEST_F(TreeInstancesTest, ABillboardQuadCarriesItsTreePositionCornersAndColour) {
    useTwoPrototypes();
    TerrainInstance instance;
    // The position is (50, 25) in world x and z, and all four vertices carry it. The corners
    // differ in the second texture coordinate, which holds the offsets from the trunk, so a shader
    // can turn the quad towards the camera.
    instance.position = {0.5f, 0.0f, 0.25f};
    instance.horizontalScale = 2.0f;
    instance.verticalScale = 3.0f;
    // The second colour's white leaves the red, green and blue of the first as they are, and the
    // alpha of 128 comes from the second colour. The expected bytes are thus 255, 128, 0 and 128.
    instance.primaryColor = {255, 128, 0, 255};
    instance.secondaryColor = {255, 255, 255, 128};
    data->instanceSet.instances.pushBack(instance);
    TerrainTreeView view(&data->instanceSet, {0.0f, 0.0f, 0.0f}, -1);
    Mesh* mesh = createRuntimeMesh(kMemLabelTerrain, 4);
    // The list holds indices into the instance set, not into a leaf.
    const int32_t list[1] = {0};
    view.buildBillboardMesh(*mesh, list, 1, true);
    ASSERT_EQ(mesh->getVertexCount(), 4u);
    const auto& record = data->instanceSet.prototypeRuntime[0];
    // w = 4 (reach 1, factor 2), h = 4, t = 4: square, no margin.
    const float halfWidth = record.billboardWidth * 2.0f / 2.0f;
    const StridedChannel uv1 = mesh->getChannelBegin(kVertexChannelTexCoord1);
    const StridedChannel colors = mesh->getChannelBegin(kVertexChannelColor);
    const StridedChannel positions = mesh->getChannelBegin(kVertexChannelPosition);
    for (uint32_t corner = 0; corner < 4; ++corner) {
        float second[2];
        // The vertex channels are read with their stride, as a vertex's values need not follow
        // directly on those of the one before. Copying the bytes avoids reading through a pointer
        // of another type.
        std::memcpy(second, uv1.pointer + corner * uv1.stride, sizeof(second));
        // Bit 0 of the corner number picks right over left and bit 1 top over bottom. The half
        // width is the record's width times the horizontal scale of 2, halved, and the top is the
        // height of 4 times the vertical scale of 3, so 12.
        EXPECT_FLOAT_EQ(second[0], (corner & 1) != 0 ? halfWidth : -halfWidth);
        EXPECT_FLOAT_EQ(second[1], (corner & 2) != 0 ? 4.0f * 3.0f : -0.0f);
        Vector3 p;
        std::memcpy(&p, positions.pointer + corner * positions.stride, sizeof(p));
        EXPECT_FLOAT_EQ(p.x, 50.0f);
        EXPECT_FLOAT_EQ(p.z, 25.0f);
        uint8_t bytes[4];
        std::memcpy(bytes, colors.pointer + corner * colors.stride, 4);
        EXPECT_EQ(bytes[0], 255);
        EXPECT_EQ(bytes[1], 128);
        EXPECT_EQ(bytes[2], 0);
        EXPECT_EQ(bytes[3], 128);
    }
    EXPECT_EQ(mesh->getIndexCount(), 6u);
    // A mesh made by the test belongs to the test; the view just filled it.
    destroyObject(mesh);
}

// The quad's colour bytes by colour space and the mesh's colour order: full and empty channels stay, a
// middle one darkens in a linear space, and a mesh that keeps its colours swapped gets blue first.
TEST_F(TreeInstancesTest, BillboardColoursFollowTheColourSpaceAndTheMeshsColourOrder) {
    useTwoPrototypes();
    TerrainInstance instance;
    instance.primaryColor = {255, 128, 0, 255};
    instance.secondaryColor = {255, 255, 255, 255};
    data->instanceSet.instances.pushBack(instance);
    TerrainTreeView view(&data->instanceSet, {0.0f, 0.0f, 0.0f}, -1);
    struct Case {
        int32_t colorSpace;
        uint8_t swapped;
        int first, middleAtMost, middleAtLeast, third;
    };
    // The middle channel gets a range because its linear value depends on the conversion used. By
    // the sRGB curve 128 / 255 = 0.502 becomes about 0.216, or 55, well inside 1..100, while an
    // unconverted 128 falls outside. The swapped case expects 0 first and 255 third, since blue
    // and red change places.
    const Case cases[] = {
        {kColorSpaceGamma, 0, 255, 128, 128, 0},
        {kColorSpaceLinear, 0, 255, 100, 1, 0},
        {kColorSpaceGamma, 1, 0, 128, 128, 255},
    };
    uint8_t capable = 1;
    for (const Case& c : cases) {
        int32_t setting = c.colorSpace;
        setColorSpaceSettingSource(&setting);
        setSRGBFramebufferCapabilitySource(&capable);
        Mesh* mesh = createRuntimeMesh(kMemLabelTerrain, 4);
        // The colour order has to be set before the mesh is built, because the colours are written
        // in that order.
        mesh->coloursSwizzled = c.swapped;
        const int32_t list[1] = {0};
        view.buildBillboardMesh(*mesh, list, 1, false);
        const StridedChannel colors = mesh->getChannelBegin(kVertexChannelColor);
        uint8_t bytes[4];
        std::memcpy(bytes, colors.pointer, 4);
        EXPECT_EQ(bytes[0], c.first) << c.colorSpace << " " << int(c.swapped);
        EXPECT_LE(bytes[1], c.middleAtMost) << c.colorSpace;
        EXPECT_GE(bytes[1], c.middleAtLeast) << c.colorSpace;
        EXPECT_EQ(bytes[2], c.third) << c.colorSpace << " " << int(c.swapped);
        EXPECT_EQ(bytes[3], 255);
        destroyObject(mesh);
    }
    // The sources were given the addresses of this test's local variables, so both are set back
    // before the test ends. The capability goes back to the field in the graphics caps.
    setColorSpaceSettingSource(nullptr);
    setSRGBFramebufferCapabilitySource(&getGraphicsCaps().hasSRGBFramebuffer);
}

// A leaf keeps its billboard mesh while it stays in view; a change of the colour space, or one update out
// of view, makes it build a new one when it is next seen.
TEST_F(TreeInstancesTest, LeafBillboardsAreBuiltAgainAfterAColourSpaceChangeOrAnUpdateOutOfView) {
    useTwoPrototypes();
    scatter(3000, 9);
    TerrainTreeView view(&data->instanceSet, {0.0f, 0.0f, 0.0f}, -1);
    const Vector3 eye{50.0f, 300.0f, -10.0f};
    Plane planes[6];
    // Every tree lies at least 10 from the eye horizontally, since the eye's z is -10 and the
    // terrain starts at 0. The second set of planes looks up from the same eye, so no tree is in
    // it, and the distances stay equal between the two.
    treeViewPlanes(eye, {50.0f, 0.0f, 50.0f}, planes);
    Plane away[6];
    treeViewPlanes(eye, {50.0f, 600.0f, 50.0f}, away);
    // Meshes end at 5 + 1 = 6 and trees at 500, so the terrain lies wholly in between and its
    // leaves are drawn as whole billboard meshes. That is the form whose reuse is tested here.
    view.setDistanceBands(5.0f, 500.0f, 1.0f, true);
    // A mesh keeps its instance id for life, so equal ids mean that the same mesh was used again
    // and a new id means that it was built anew. A missing mesh is entered as 0 after the failed
    // check.
    const auto meshIds = [&]() {
        std::set<int32_t> ids;
        for (TreeSpatialNode* leaf : view.visibleLeaves) {
            EXPECT_NE(leaf->billboardMesh, nullptr);
            ids.insert(leaf->billboardMesh != nullptr ? leaf->billboardMesh->getInstanceId() : 0);
        }
        return ids;
    };
    view.updateVisibility(eye, planes);
    const std::set<int32_t> first = meshIds();
    ASSERT_GT(first.size(), 1u);
    view.updateVisibility(eye, planes);
    EXPECT_EQ(meshIds(), first);

    // Takes whichever colour space is not active, so the update is sure to see a change whatever
    // the process started with.
    int32_t setting = getActiveColorSpace() == kColorSpaceLinear ? kColorSpaceGamma : kColorSpaceLinear;
    uint8_t capable = 1;
    setColorSpaceSettingSource(&setting);
    setSRGBFramebufferCapabilitySource(&capable);
    view.updateVisibility(eye, planes);
    const std::set<int32_t> second = meshIds();
    EXPECT_EQ(second.size(), first.size());
    for (int32_t id : second) {
        EXPECT_EQ(first.count(id), 0u) << id;
    }
    setColorSpaceSettingSource(nullptr);
    setSRGBFramebufferCapabilitySource(&getGraphicsCaps().hasSRGBFramebuffer);

    // Putting the sources back changed the colour space once more, so the ids are collected afresh
    // before the test of leaving the view. Comparing with the earlier sets would mix up the two
    // causes.
    view.updateVisibility(eye, planes);
    const std::set<int32_t> third = meshIds();
    view.updateVisibility(eye, away);
    EXPECT_TRUE(view.visibleLeaves.empty());
    view.updateVisibility(eye, planes);
    const std::set<int32_t> back = meshIds();
    EXPECT_EQ(back.size(), third.size());
    // The same leaves come back, but none with its former mesh: one update out of view was enough
    // to give it up.
    for (int32_t id : back) {
        EXPECT_EQ(third.count(id), 0u) << id;
    }
}

TEST_F(TreeInstancesTest, TheCrossFadeBandOfManyThousandTreesKeepsEveryMeshWithinSixteenBitIndices) {
    useTwoPrototypes();
    // 20,000 trees at one spot, all in the band: more than one 16-bit mesh holds, and more than one leaf
    // may hold although no plane can split them.
    for (int k = 0; k < 20000; ++k) {
        TerrainInstance instance;
        instance.position = {0.5f, 0.0f, 0.5f};
        data->instanceSet.instances.pushBack(instance);
    }
    TerrainTreeView view(&data->instanceSet, {0.0f, 0.0f, 0.0f}, -1);
    size_t leaves = 0;
    // A quad takes four vertices and a 16-bit index reaches 65536 of them, so one mesh can hold at
    // most 16384 trees, and 20000 would need 80000 vertices. This forces a split into two leaves
    // even though all the trees stand at one spot.
    ASSERT_EQ(treeCountIndices(*view.spatialRoot, leaves), 20000u);
    EXPECT_EQ(leaves, 2u);
    EXPECT_LE(view.spatialRoot->left->instanceIndices.size(), static_cast<size_t>(kMaxBillboardTreesPerMesh));
    // 30.5 away: the leaves' boxes reach into the mesh band, the trees lie just beyond it.
    Camera* camera = makeCurrentCamera({50.0f, 5.0f, 19.5f});
    // makeCurrentCamera turns the camera by half a turn to look along -z. The identity rotation
    // makes it look along +z, where the trees are.
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    ReportCapture reports;
    // The billboard start of 10 and the fade of 20 put the end of the meshes at 30, while the
    // trees stand 50 - 19.5 = 30.5 away. The leaves are therefore divided tree by tree, and all
    // 20000 trees land in the fade band at once.
    view.render(*camera, DynamicArray<Light*>(), 10.0f, 1000.0f, 20.0f, 0);
    EXPECT_EQ(view.crossFadeTrees.size(), 20000u);
    // The first mesh is filled up to the limit and the second takes the rest, with four vertices
    // and six indices for each tree.
    ASSERT_EQ(view.crossFadeMeshes.size(), 2u);
    EXPECT_EQ(view.crossFadeMeshes[0]->getVertexCount(), 4u * kMaxBillboardTreesPerMesh);
    EXPECT_EQ(view.crossFadeMeshes[1]->getVertexCount(), 4u * (20000 - kMaxBillboardTreesPerMesh));
    EXPECT_EQ(view.crossFadeMeshes[1]->getIndexCount(), 6u * (20000 - kMaxBillboardTreesPerMesh));
    EXPECT_FALSE(reports.contains("past the vertex count"));
}

// ---- the per-camera split ----

TEST_F(TreeInstancesTest, TreesSplitIntoMeshesTheFadeBandAndWholeBillboardLeavesByHorizontalDistance) {
    useTwoPrototypes();
    scatter(5000, 5);
    TerrainTreeView view(&data->instanceSet, {0.0f, 0.0f, 0.0f}, -1);
    const Vector3 eye{50.0f, 300.0f, -10.0f};
    Plane planes[6];
    treeViewPlanes(eye, {50.0f, 0.0f, 50.0f}, planes);
    // Meshes end at 20 + 10 = 30 and trees at 70. With 5000 trees there are many leaves, some
    // wholly beyond 30 and some across that line, so all three forms are put to use.
    view.setDistanceBands(20.0f, 70.0f, 10.0f, true);
    view.updateVisibility(eye, planes);
    // Collects the trees drawn one by one, as meshes or in the fade band. An insertion that fails
    // in the second loop means a tree was in both lists.
    std::set<int32_t> seen;
    for (int32_t index : view.meshTrees) {
        const TerrainInstance& instance = data->instanceSet.instances[static_cast<size_t>(index)];
        // Height never counts: the camera is 300 up.
        EXPECT_LT(treeTestDistance(instanceWorldPosition(instance, {}, view.terrainSize), eye), 30.0f);
        seen.insert(index);
    }
    float last = INFINITY;
    for (int32_t index : view.crossFadeTrees) {
        // The update leaves the squared horizontal distance in each instance. Taking the root
        // rounds a little, hence the small allowance at the lower edge.
        const float d = std::sqrt(data->instanceSet.instances[static_cast<size_t>(index)].cameraDistanceSq);
        EXPECT_GE(d, 30.0f - 1e-3f);
        EXPECT_LT(d, 70.0f);
        EXPECT_LE(d, last); // farthest first
        last = d;
        EXPECT_TRUE(seen.insert(index).second);
    }
    for (TreeSpatialNode* leaf : view.visibleLeaves) {
        EXPECT_EQ(leaf->visibility, kTreeLeafVisible);
        ASSERT_NE(leaf->billboardMesh, nullptr);
        // A leaf drawn whole has a quad for each of its trees, including those outside the
        // frustum, so the count is compared with the leaf and not with what is in view.
        EXPECT_EQ(leaf->billboardMesh->getVertexCount(), 4u * leaf->instanceIndices.size());
    }
    // Every tree near enough and in view is drawn in exactly one form.
    const std::set<int32_t> inView = treeBruteForceInFrustum(view, planes);
    for (int32_t index : inView) {
        const TerrainInstance& instance = data->instanceSet.instances[static_cast<size_t>(index)];
        const float d = treeTestDistance(instanceWorldPosition(instance, {}, view.terrainSize), eye);
        // Just the stretch from 30 to 70 is compared here, where a tree may be in a leaf's mesh or
        // in the fade band.
        if (d >= 70.0f || d < 30.0f) {
            continue;
        }
        bool inLeaf = false;
        for (TreeSpatialNode* leaf : view.visibleLeaves) {
            inLeaf = inLeaf || std::find(leaf->instanceIndices.begin(), leaf->instanceIndices.end(), index) !=
                                   leaf->instanceIndices.end();
        }
        // Comparing two truth values for inequality makes this an exclusive or: it fails for a
        // tree drawn in both forms and also for one drawn in neither.
        EXPECT_NE(inLeaf, seen.count(index) != 0) << index;
    }

    // A leaf that leaves the view loses its mesh at the next update.
    Plane away[6];
    treeViewPlanes(eye, {50.0f, 600.0f, 50.0f}, away);
    view.updateVisibility(eye, away);
    EXPECT_TRUE(view.visibleLeaves.empty());
    EXPECT_TRUE(view.crossFadeTrees.empty());
}

TEST_F(TreeInstancesTest, DistanceBandsClampTheFadeAndEndAtTheBillboardStartWithoutBillboards) {
    useTwoPrototypes();
    scatter(1, 6);
    TerrainTreeView view(&data->instanceSet, {}, -1);
    struct Case {
        float start, distance, fade;
        bool billboards;
        float treeSq, fadeLength, meshSq;
    };
    // The fade is held between 0 and the distance minus the start, and the start is held to the
    // distance. Meshes then end at start plus fade: 20 + 10 = 30 gives 900, and a fade of 100 is
    // cut to 50, which gives 70 and 4900. The stored limits are squares, so they can be compared
    // with squared distances without a root.
    const Case cases[] = {
        {20.0f, 70.0f, 10.0f, true, 4900.0f, 10.0f, 900.0f},
        {20.0f, 70.0f, 100.0f, true, 4900.0f, 50.0f, 4900.0f}, // fade clamped to the band
        {20.0f, 70.0f, -5.0f, true, 4900.0f, 0.0f, 400.0f},    // negative: none
        {90.0f, 70.0f, 10.0f, true, 4900.0f, 0.0f, 4900.0f},   // start past the end: all meshes
        {20.0f, 70.0f, 10.0f, false, 400.0f, 0.0f, 400.0f},    // no billboards: trees end at the start
    };
    for (const Case& c : cases) {
        view.setDistanceBands(c.start, c.distance, c.fade, c.billboards);
        EXPECT_FLOAT_EQ(view.treeDistanceSq, c.treeSq);
        EXPECT_FLOAT_EQ(view.crossFadeLength, c.fadeLength);
        EXPECT_FLOAT_EQ(view.meshDistanceSq, c.meshSq);
    }
}

// The band edges: a tree exactly at the mesh end is a billboard of the band (the mesh test is strict) and a
// tree exactly at the tree distance is not drawn.
TEST_F(TreeInstancesTest, ATreeAtTheMeshEndIsABillboardAndOneAtTheTreeDistanceIsNotDrawn) {
    useTwoPrototypes();
    struct Case {
        float x; // world units ahead of the camera
        float start, fade, distance;
        bool mesh, billboard;
    };
    // In the first two cases meshes end at 20 + 5 = 25, with one tree just inside and one exactly
    // on the edge. In the third the tree stands exactly at the tree distance of 50. The places
    // 0.25 and 0.5 have exact binary values, so 25 and 50 come out without rounding and the edges
    // are truly hit.
    const Case cases[] = {
        {24.0f, 20.0f, 5.0f, 60.0f, true, false},
        {25.0f, 20.0f, 5.0f, 60.0f, false, true},
        {50.0f, 48.0f, 1.0f, 50.0f, false, false},
    };
    const Vector3 eye{0.0f, 10.0f, 50.0f};
    Plane planes[6];
    treeViewPlanes(eye, {100.0f, 0.0f, 50.0f}, planes);
    for (const Case& c : cases) {
        data->instanceSet.instances.clear();
        TerrainInstance instance;
        instance.position = {c.x / 100.0f, 0.0f, 0.5f};
        data->instanceSet.instances.pushBack(instance);
        // The instance list is replaced behind the view's back in each round, so each case makes
        // its own view with its own spatial tree.
        TerrainTreeView view(&data->instanceSet, {}, -1);
        view.setDistanceBands(c.start, c.distance, c.fade, true);
        view.updateVisibility(eye, planes);
        EXPECT_EQ(view.meshTrees.size(), c.mesh ? 1u : 0u) << c.x;
        EXPECT_EQ(view.crossFadeTrees.size(), c.billboard ? 1u : 0u) << c.x;
        EXPECT_TRUE(view.visibleLeaves.empty()) << c.x;
    }
}

TEST_F(TreeInstancesTest, AViewOfPrototypesWithoutMaterialsIsInert) {
    // The empty list gives a renderer without any material slot, so the prototype has a mesh but
    // nothing to draw it with.
    Entity* bare = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 1, {});
    DynamicArray<TerrainInstancePrototype> list;
    list.pushBack(TerrainInstancePrototype{ObjectReference{bare->getInstanceId()}, 1.0f});
    data->instanceSet.setPrototypes(list);
    scatter(3, 7);
    // scatter hands out the indices 0 and 1, but this set has one prototype, so the instances are
    // all pointed at it. Otherwise the missing prototype, and not the missing material, could be
    // what is tested.
    for (TerrainInstance& instance : data->instanceSet.instances) {
        instance.prototypeIndex = 0;
    }
    TerrainTreeView view(&data->instanceSet, {}, -1);
    EXPECT_TRUE(view.isInert());
    EXPECT_EQ(view.spatialRoot, nullptr);
    // An inert view has no spatial tree, yet its owner may still report changes to it. Both calls
    // must get by without a root and create no records.
    view.rebuildDefault();
    view.onInstanceAdded();
    EXPECT_TRUE(view.meshRendererEntries.empty());
}

TEST_F(TreeInstancesTest, EveryInstanceGetsRecordsForTheSmallerOfItsMaterialAndSubMeshCounts) {
    // Two materials on one sub-mesh, one material on three sub-meshes.
    Entity* a = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 1, {treeMaterial(), treeMaterial()});
    Entity* b = makePrototype({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 3, {treeMaterial()});
    DynamicArray<TerrainInstancePrototype> list;
    list.pushBack(TerrainInstancePrototype{ObjectReference{a->getInstanceId()}, 1.0f});
    list.pushBack(TerrainInstancePrototype{ObjectReference{b->getInstanceId()}, 1.0f});
    data->instanceSet.setPrototypes(list);
    scatter(6, 8);
    TerrainTreeView view(&data->instanceSet, {}, -1);
    EXPECT_EQ(view.meshRendererEntries.size(), 6u);
    ASSERT_EQ(view.instanceRanges.size(), 6u);
    // Rebuilding has to replace the records. If it added to them, there would be twelve and the
    // last range would not start at 5.
    view.rebuildDefault();
    EXPECT_EQ(view.meshRendererEntries.size(), 6u);
    EXPECT_EQ(view.instanceRanges[5].first, 5);
    EXPECT_EQ(view.instanceRanges[5].count, 1);
}

} // namespace vireo

namespace vireo {

// ---- the imposter atlas ----

TEST(TreeImposterLayoutTest, ColumnsTakeTheNearestPowerOfTwoAndNeverRunPastTheTexture) {
    struct Case {
        size_t count;
        float aspect;
        int32_t width;
    };
    // A column takes its width in texels plus one of margin, and the sum goes to the nearest power
    // of two. Three of aspect 0.5 need 3 * 129 = 387, which is 125 from 512 and 131 from 256, so
    // 512; five need 645, which is nearer to 512 than to 1024. In that case the columns have to
    // shrink to fit. Twenty of aspect 1 would need 5140 and are held to the largest width.
    const Case cases[] = {{3, 0.5f, 512}, {10, 1.0f, 2048}, {5, 0.5f, 512}, {1, 2.0f, 256}, {20, 1.0f, 2048}};
    for (const Case& c : cases) {
        std::vector<float> aspects(c.count, c.aspect);
        std::vector<Rect> columns(c.count);
        const int32_t width = layoutImposterColumns(aspects.data(), c.count, kImposterColumnHeight,
                                                    kImposterMaxWidth, columns.data());
        EXPECT_EQ(width, c.width) << c.count << " of " << c.aspect;
        // Columns are given as fractions of the texture's width, so 1 is its right edge. The loop
        // below also checks that no column begins before its neighbour has ended, as overlapping
        // trees would show in each other's billboards.
        const Rect& last = columns.back();
        EXPECT_LE(last.x + last.width, 1.0f) << c.count << " of " << c.aspect;
        for (size_t k = 1; k < columns.size(); ++k) {
            EXPECT_GE(columns[k].x, columns[k - 1].x + columns[k - 1].width);
        }
    }
    // Three of aspect 0.5: 128 of 512 texels each, less a texel on either side.
    std::vector<float> three(3, 0.5f);
    std::vector<Rect> columns(3);
    layoutImposterColumns(three.data(), 3, kImposterColumnHeight, kImposterMaxWidth, columns.data());
    EXPECT_FLOAT_EQ(columns[1].x, 128.0f / 512.0f + 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(columns[1].width, 126.0f / 512.0f);
}

// An aspect that is not a positive number (from damaged bounds) takes no room: the other columns are laid out
// as if it were a column of width 0, and nothing reaches the texel conversion as NaN.
TEST(TreeImposterLayoutTest, AnAspectThatIsNotAPositiveNumberGetsAnEmptyColumn) {
    const float unusable[] = {std::nanf(""), -0.5f, 0.0f, -std::numeric_limits<float>::infinity()};
    for (const float bad : unusable) {
        const float aspects[3] = {0.5f, bad, 0.5f};
        // Two columns of 128 texels and one of none, each with its texel of margin: 259, nearest 256.
        const double sum = 2.0 * (kImposterColumnHeight * 0.5 + 1.0) + 1.0;
        // Works out the nearest power of two independently: the loop climbs to the first one not
        // below the sum, 512 for 259, and the step after it takes the half, 256, because that is 3
        // away and 512 is 253 away.
        int32_t expected = 1;
        while (expected < static_cast<int32_t>(sum + 0.5)) {
            expected *= 2;
        }
        if (sum - expected / 2.0 < expected - sum) {
            expected /= 2;
        }
        Rect columns[3];
        const int32_t width =
            layoutImposterColumns(aspects, 3, kImposterColumnHeight, kImposterMaxWidth, columns);
        EXPECT_EQ(width, expected) << bad;
        EXPECT_EQ(columns[1].width, 0.0f) << bad;
        // The position is checked as well as the width, because a NaN carried along in the running
        // sum would spoil the place of this column and of those after it.
        EXPECT_FALSE(std::isnan(columns[1].x)) << bad;
        EXPECT_LE(columns[2].x + columns[2].width, 1.0f) << bad;
    }
}

TEST_F(TreeInstancesTest, TheAtlasRendersAgainOnlyWhenTheViewTurnsPastTheThreshold) {
    useTwoPrototypes();
    TreeImposterAtlas atlas(&data->instanceSet);
    ASSERT_TRUE(atlas.isAvailable());
    ASSERT_NE(atlas.getTexture(), nullptr);
    EXPECT_EQ(atlas.columns.size(), 2u);
    Camera* camera = makeCurrentCamera({0.0f, 10.0f, 0.0f});
    auto* transform = static_cast<Transform*>(camera->getEntity()->getTransform());
    Quaternion pitched;
    eulerToQuaternion(pitched, {0.3f, 0.0f, 0.0f});
    transform->setWorldRotation(pitched);
    // The false result does not mean that nothing happened: the lines below find that the atlas
    // has taken over the camera's pitch. It is kept in degrees, so 0.3 radians reads as about
    // 17.2.
    EXPECT_FALSE(atlas.update(*camera));
    const float first = atlas.lastPitch;
    EXPECT_NEAR(first, 0.3f * 180.0f / 3.14159265f, 1e-3f);
    // Turns the camera by half the threshold. The threshold is in degrees and the Euler angles are
    // in radians, hence the conversion.
    eulerToQuaternion(pitched, {0.3f + 0.5f * kImposterAngleThreshold * 3.14159265f / 180.0f, 0.0f, 0.0f});
    transform->setWorldRotation(pitched);
    atlas.update(*camera);
    // The angle must stay put just when the texture exists on the device, for an atlas whose
    // texture is not there has to be drawn again however little the camera turned.
    if (atlas.getTexture()->isCreated()) {
        EXPECT_EQ(atlas.lastPitch, first);
    }
    eulerToQuaternion(pitched, {0.6f, 0.0f, 0.0f});
    transform->setWorldRotation(pitched);
    atlas.update(*camera);
    EXPECT_NEAR(atlas.lastPitch, 0.6f * 180.0f / 3.14159265f, 1e-3f);
    float value1 = 0.0f;
    float value2 = 0.0f;
    atlas.computeCameraValues(value1, value2);
    // At a pitch of 0.6 the value is 1 - cos(0.6), about 0.175. It is 0 for a level view and grows
    // as the camera looks further down.
    EXPECT_NEAR(value1, 1.0f - std::cos(0.6f), 1e-4f);
    EXPECT_GE(value2, 0.0f);
    EXPECT_LE(value2, 1.0f);
}

TEST_F(TreeInstancesTest, WithoutRenderTargetsTreesEndAtTheBillboardStartAsUnfadedMeshes) {
    useTwoPrototypes();
    scatter(2000, 9);
    Camera* camera = makeCurrentCamera({50.0f, 5.0f, 0.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    // Support is switched off before the view is made, since that is when the view makes its
    // atlas.
    setRenderTargetsEnabled(false);
    ASSERT_FALSE(areRenderTargetsAvailable());
    TerrainTreeView view(&data->instanceSet, {}, -1);
    EXPECT_FALSE(view.imposters->isAvailable());
    EXPECT_EQ(view.imposters->getTexture(), nullptr);
    // Asks for a billboard start of 30, a tree distance of 500 and a fade of 10. Without an atlas
    // there is nothing to draw billboards from, so the trees end at the start, 30 * 30 = 900, and
    // the fade is dropped.
    view.render(*camera, DynamicArray<Light*>(), 30.0f, 500.0f, 10.0f, 0);
    EXPECT_FLOAT_EQ(view.treeDistanceSq, 900.0f);
    EXPECT_FLOAT_EQ(view.crossFadeLength, 0.0f);
    EXPECT_TRUE(view.visibleLeaves.empty());
    EXPECT_TRUE(view.crossFadeTrees.empty());
    EXPECT_FALSE(view.meshTrees.empty());
    for (int32_t index : view.meshTrees) {
        EXPECT_LT(data->instanceSet.instances[static_cast<size_t>(index)].cameraDistanceSq, 900.0f);
    }
    // Render targets coming back give the view an atlas at its next update.
    setRenderTargetsEnabled(true);
    view.render(*camera, DynamicArray<Light*>(), 30.0f, 500.0f, 10.0f, 0);
    EXPECT_TRUE(view.imposters->isAvailable());
    EXPECT_FLOAT_EQ(view.treeDistanceSq, 250000.0f);
}

// A device that keeps render textures from the game's content still lets the terrain make and update its
// imposter atlas: the atlas and the tree update force render-target support for their duration, and only
// for it.
TEST_F(TreeInstancesTest, TheImposterAtlasForcesRenderTargetSupportWhereContentHasNone) {
    useTwoPrototypes();
    scatter(2000, 9);
    Camera* camera = makeCurrentCamera({50.0f, 5.0f, 0.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    // This cap affects content, unlike the switch in the test before, which turns render targets
    // off altogether. The fixture's tear-down resets the caps, so it is not set back here.
    getGraphicsCaps().allowsContentRenderTextures = 0;
    ASSERT_FALSE(areRenderTargetsAvailable());
    TerrainTreeView view(&data->instanceSet, {}, -1);
    EXPECT_FALSE(areRenderTargetsAvailable()) << "the support is forced only while the atlas is made";
    ASSERT_TRUE(view.imposters->isAvailable());
    EXPECT_NE(view.imposters->getTexture(), nullptr);
    view.render(*camera, DynamicArray<Light*>(), 30.0f, 500.0f, 10.0f, 0);
    EXPECT_FALSE(areRenderTargetsAvailable()) << "nor longer than the update";
    EXPECT_TRUE(view.imposters->isAvailable()) << "the update keeps the atlas it could render";
    // The full distance of 500 squared shows that the view did not fall back to ending its trees
    // at the billboard start of 30.
    EXPECT_FLOAT_EQ(view.treeDistanceSq, 250000.0f);
    EXPECT_FALSE(view.visibleLeaves.empty() && view.crossFadeTrees.empty()) << "far trees are billboards";
}

} // namespace vireo

namespace vireo {

// ---- the camera dispatch ----

TEST_F(TreeInstancesTest, AWindZoneLeansANearTreeDownwindAndCalmOrNoBendLeavesItUpright) {
    // The set has no prototypes or instances. The wind is worked out from the bounds and numbers
    // passed in, so the view needs no trees.
    TerrainTreeView view(&data->instanceSet, {}, -1);
    const CenterExtentBox bounds{{10.0f, 5.0f, 10.0f}, {1.0f, 5.0f, 1.0f}};
    const auto expectUpright = [](const Matrix4x4& m) {
        // In a 4 by 4 matrix stored as 16 numbers the diagonal is at 0, 5, 10 and 15, the
        // multiples of 5.
        for (int32_t k = 0; k < 16; ++k) {
            EXPECT_NEAR(m.m[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << k;
        }
    };
    Matrix4x4 matrix;
    Vector4 wind;
    view.computeWindMatrix(bounds, 1.0f, 3.0f, matrix, wind);
    EXPECT_EQ(wind.w, 0.0f);
    expectUpright(matrix);

    // A directional zone along its entity's +z, without the scalar part that sways: the tree's up axis
    // leans towards where the wind blows by half the bend of the horizontal strength.
    struct Case {
        Quaternion rotation;
        float sign;
    };
    // The first rotation leaves the zone blowing along +z; the second is half a turn about y and
    // makes it blow along -z. The sign carries this into the checks, so a lean that ignored the
    // direction would fail one of the cases.
    const Case cases[] = {{{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f}, {{0.0f, 1.0f, 0.0f, 0.0f}, -1.0f}};
    for (const Case& c : cases) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        transform->setLocalRotation(c.rotation);
        entity->attachComponent(transform);
        auto* zone = static_cast<TunableComponent*>(
            produceObject(TunableComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        zone->directionalStrength = 4.0f;
        zone->scalarStrength = 0.0f;
        entity->attachComponent(zone);
        // Activating the entity comes after the zone is attached and given its strengths. The wind
        // calculation finds zones through the list of active ones, which the check below makes
        // sure of.
        entity->activate();
        ASSERT_TRUE(zone->isListed());

        view.computeWindMatrix(bounds, 1.0f, 0.0f, matrix, wind);
        EXPECT_EQ(wind.w, 0.0f);
        EXPECT_NEAR(wind.x, 0.0f, 1e-4f);
        EXPECT_GT(c.sign * wind.z, 0.0f);
        const float lean = 0.5f * 0.1f * std::fabs(wind.z);       // lean 0.5 of the bend scale 0.1
        // Elements 4 to 6 of the matrix are where the up axis goes. Leaning by an angle about x
        // takes it from (0, 1, 0) to (0, cos, sin), so the sine shows up in z with the wind's sign
        // and the cosine in y.
        EXPECT_NEAR(matrix.m[6], c.sign * std::sin(lean), 1e-5f); // the up axis's z
        EXPECT_NEAR(matrix.m[5], std::cos(lean), 1e-5f);
        // The same wind with a bend of 0 must leave the tree upright, which shows that the bend
        // scales the lean and that the matrix is written anew on each call.
        view.computeWindMatrix(bounds, 0.0f, 0.0f, matrix, wind);
        expectUpright(matrix);
        // Takes the zone out before the next case. Otherwise it would still blow along +z against
        // the second zone, and the two equal strengths would work against each other.
        zone->removeFromList();
    }
}

TEST_F(TreeInstancesTest, TheFirstFourLightsArePublishedAndTheSlotsLeftOverGoDarkKeepingTheirDirections) {
    TerrainTreeView view(&data->instanceSet, {}, -1);
    // Five lights, light k turned k quarter turns about y from +z and coloured k / 8.
    DynamicArray<Light*> lights;
    for (int32_t k = 0; k < 5; ++k) {
        Entity* entity = makeEntity();
        // A quaternion uses half the angle of its turn: k quarter turns are k * 90 degrees, so the
        // half is k * 45.
        const float half = 0.25f * 3.14159265f * static_cast<float>(k);
        static_cast<Transform*>(entity->getTransform())
            ->setLocalRotation({0.0f, std::sin(half), 0.0f, std::cos(half)});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The red part tells the lights apart, and eighths are exact in binary, so colours can be
        // compared without a tolerance.
        light->color = {static_cast<float>(k) / 8.0f, 0.5f, 0.25f, 1.0f};
        entity->attachComponent(light);
        lights.pushBack(light);
    }
    PropertySheet& sheet = getGlobalPropertySheet();
    const auto slot = [&](const char* name, int32_t j) {
        const auto it = sheet.vectors.find(NameId((name + std::to_string(j)).c_str()).id);
        // A property that was never set comes back as -9 in all four parts, a value that none of
        // the expected directions or colours has, so a missing slot fails the checks and is not
        // taken for a dark one.
        return it != sheet.vectors.end() ? it->second : PropertyVector{-9.0f, -9.0f, -9.0f, -9.0f};
    };
    // Towards light k: minus its forward (sin, 0, cos) of k quarter turns.
    const float directions[4][2] = {{0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    view.publishLights(lights);
    for (int32_t j = 0; j < kTreeLightSlots; ++j) {
        const PropertyVector d = slot("_TreeLightDirection", j);
        EXPECT_NEAR(d.x, directions[j][0], 1e-5f) << j;
        EXPECT_NEAR(d.y, 0.0f, 1e-5f) << j;
        EXPECT_NEAR(d.z, directions[j][1], 1e-5f) << j;
        EXPECT_EQ(d.w, 0.0f) << j;
        EXPECT_EQ(slot("_TreeLightColor", j).x, static_cast<float>(j) / 8.0f) << j;
    }

    DynamicArray<Light*> one;
    // Light 3 now goes into slot 0, so its direction (1, 0) and red of 3 / 8 replace those of
    // light 0 there. The lights are published by their place in the list given.
    one.pushBack(lights[3]);
    view.publishLights(one);
    EXPECT_NEAR(slot("_TreeLightDirection", 0).x, 1.0f, 1e-5f);
    EXPECT_EQ(slot("_TreeLightColor", 0).x, 3.0f / 8.0f);
    for (int32_t j = 1; j < kTreeLightSlots; ++j) {
        const PropertyVector c = slot("_TreeLightColor", j);
        // The sum includes the alpha, so a slot is dark just when nothing of its former colour is
        // left. The directions are still those of the first call, as the property sheet is global
        // and keeps what is not written again.
        EXPECT_EQ(c.x + c.y + c.z + c.w, 0.0f) << j;
        EXPECT_NEAR(slot("_TreeLightDirection", j).x, directions[j][0], 1e-5f) << j;
    }
}

TEST_F(TreeInstancesTest, TheDispatchDrawsTreesAndDetailsAndRecordEditsReachEveryTreeView) {
    // The name hides the fixture's shaders within this test, while useTwoPrototypes still reads
    // the fixture's own. The object has to live to the end of the test, since its destructor ends
    // the lookup by name that the detail renderer's shader is found through.
    const NamedTestShaders shaders{kDetailShaderNames[kDetailFacingQuad]};
    useTwoPrototypes();
    DynamicArray<TerrainDetailPrototype> details;
    TerrainDetailPrototype grass;
    Texture2D* texture = createRuntimeTexture2D(kMemLabelObject);
    texture->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr);
    grass.texture.instanceId = texture->getInstanceId();
    grass.drawMode = kDetailFacingQuad;
    details.pushBack(grass);
    // The prototype and the resolution come before the counts: the region is written to layer 0,
    // which belongs to the first prototype, and its 32 by 32 counts have to match the resolution.
    data->detailLayers.setDetailPrototypes(details);
    data->detailLayers.setResolution(32, 8);
    std::vector<int32_t> counts(32 * 32, 3);
    data->detailLayers.writeLayerRegion(0, 0, 32, 32, 0, counts.data());

    Entity* entity = makeEntity();
    auto runtime = std::make_unique<TerrainRuntime>(entity);
    // The record needs its terrain data before it registers as a user, because it registers with
    // that data.
    runtime->terrainData.instanceId = data->getInstanceId();
    runtime->registerAsUser();
    getTerrainModuleService()->addTerrain(runtime.get());
    runtime->treeDistance = 200.0f;
    // Meshes end at 20 + 5 = 25, so the tree that remains later, about 18 away, is drawn as a mesh
    // and not as a billboard.
    runtime->treeBillboardStart = 20.0f;
    runtime->treeFadeLength = 5.0f;
    runtime->detailDistance = 30.0f;
    Camera* camera = makeCurrentCamera({50.0f, 10.0f, 12.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});

    getTerrainModuleService()->renderTerrainsForCamera(0xffffffffu);
    ASSERT_EQ(runtime->cameraEntries.size(), 1u);
    // The reference stays good as long as the list of camera entries does not grow, which holds
    // here because one camera is used throughout.
    TerrainCameraEntry& entry = runtime->cameraEntries[0];
    ASSERT_NE(entry.treeView, nullptr);
    ASSERT_NE(entry.detailRenderer, nullptr);
    EXPECT_FALSE(entry.detailRenderer->caches[kDetailFacingQuad].empty());
    const size_t detailDraws = camera->getQueuedDraws().size();
    EXPECT_GT(detailDraws, 0u);

    // The first instance of a terrain without any makes a new tree view; later ones join it.
    TerrainInstance instance;
    instance.position = {0.5f, 0.0f, 0.3f};
    runtime->addInstance(instance);
    // The view is read after the first addition, since that addition replaces the one made for an
    // empty terrain. A pointer taken before it would be stale.
    const TerrainTreeView* firstView = entry.treeView;
    ASSERT_NE(firstView->spatialRoot, nullptr);
    instance.position = {0.52f, 0.0f, 0.3f};
    runtime->addInstance(instance);
    EXPECT_EQ(entry.treeView, firstView);
    EXPECT_EQ(entry.treeView->spatialRoot->instanceIndices.size(), 2u);
    // A removal that removes nothing leaves the views alone.
    const TreeSpatialNode* root = entry.treeView->spatialRoot;
    // The root's address shows whether the tree was rebuilt. The next removal does hit the tree at
    // (0.5, 0.3), and its tiny radius spares the one at 0.52.
    runtime->removeInstances({0.9f, 0.9f}, 0.01f, -1);
    EXPECT_EQ(entry.treeView->spatialRoot, root);
    runtime->removeInstances({0.5f, 0.3f}, 0.001f, -1);
    EXPECT_EQ(entry.treeView->spatialRoot->instanceIndices.size(), 1u);

    // The remaining tree is 18 away horizontally: a mesh tree, which the camera's culling takes from the
    // terrain group as a renderer of the visible set, besides the details' queued draws.
    // (the ground rises along x: the camera goes up to the tree's height to see it)
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalPosition({50.0f, 28.0f, 12.0f});
    // Drops the draws left by the dispatch above, so that the count after culling comes from the
    // culling alone.
    camera->getQueuedDraws().truncate(0);
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    EXPECT_EQ(entry.treeView->meshTrees.size(), 1u);
    EXPECT_GT(camera->getQueuedDraws().size(), 0u);
    const TreeInstanceRange& range = entry.treeView->instanceRanges[0];
    ASSERT_EQ(range.count, 1);
    RendererInterface* tree = entry.treeView->meshRendererEntries[static_cast<size_t>(range.first)];
    ASSERT_EQ(set.terrainRenderers.size(), 1u);
    EXPECT_EQ(set.terrainRenderers[0], tree);
    EXPECT_EQ(set.groupLists[kRendererGroupTerrain].size(), 1u);
    // The visible nodes are counted for this one renderer, because finding it in the terrain list
    // does not rule out that a second node draws it again.
    size_t treeNodes = 0;
    for (const VisibleNode& node : set.nodes) {
        treeNodes += node.renderer == tree ? 1 : 0;
    }
    EXPECT_EQ(treeNodes, 1u);
    EXPECT_NE(tree->propertyBlock, nullptr) << "the update gave the record its properties";
    // Drawn once: no queued draw of the camera draws the tree's mesh as well.
    const Mesh* treeMesh = static_cast<TreeMeshDrawItem*>(tree)->mesh;
    ASSERT_NE(treeMesh, nullptr);
    for (RendererInterface* queued : camera->getQueuedDraws().renderers) {
        EXPECT_NE(static_cast<QueuedMeshDraw*>(queued)->mesh, treeMesh);
    }
    // A camera that culls the trees' layer leaves them out of its set.
    camera->visibleLayers = ~1u;
    camera->getQueuedDraws().truncate(0);
    VisibleSet culled;
    culled.init();
    ASSERT_TRUE(camera->cull(culled));
    EXPECT_EQ(culled.groupLists[kRendererGroupTerrain].size(), 0u);
    camera->visibleLayers = ~0u;

    // A new density drops the detail meshes; the same density keeps them.
    runtime->setDetailDensity(1.0f);
    EXPECT_FALSE(entry.detailRenderer->caches[kDetailFacingQuad].empty());
    runtime->setDetailDensity(0.5f);
    EXPECT_TRUE(entry.detailRenderer->caches[kDetailFacingQuad].empty());
    // The record leaves the data's users and the service before its owner goes out of scope,
    // because both refer to it by plain pointers or entity and would otherwise reach a dead
    // terrain.
    runtime->unregisterAsUser();
    getTerrainModuleService()->removeTerrain(runtime.get());
}

// The terrain data operations that scripts call (add, remove, re-fit the heights) tell the terrain, whose
// camera's tree view is right again at the next dispatch: the tree finds exactly the trees of a view.
TEST_F(TreeInstancesTest, DataEditsAsScriptsMakeThemKeepTheCamerasSpatialTreeExact) {
    useTwoPrototypes();
    scatter(2000, 11);
    Entity* entity = makeEntity({10.0f, 0.0f, -20.0f});
    auto runtime = std::make_unique<TerrainRuntime>(entity);
    runtime->terrainData.instanceId = data->getInstanceId();
    // Details are left out, so the dispatch is about the trees and no detail shader has to be
    // found.
    runtime->drawFlags = kDrawTrees;
    runtime->treeDistance = 300.0f;
    // The terrain component passes the changes its entity hears of to its record, as the script
    // component does.
    addProbe(entity);
    // The hook stands in for the script side: it hands each mask on to the record. It has to be in
    // place before the record registers and the data is edited, since a message that comes without
    // it would not reach the tree view.
    TerrainUserProbe::onMessage() = [&](int32_t mask) { runtime->onTerrainDataChanged(mask); };
    runtime->registerAsUser();
    getTerrainModuleService()->addTerrain(runtime.get());
    Camera* camera = makeCurrentCamera({60.0f, 10.0f, 30.0f});
    const auto expectExact = [&](const char* when) {
        // The dispatch comes first because the view takes in pending changes there. Looking at the
        // tree straight after an edit could find the state from before it.
        getTerrainModuleService()->renderTerrainsForCamera(0xffffffffu);
        camera->getQueuedDraws().truncate(0);
        ASSERT_EQ(runtime->cameraEntries.size(), 1u) << when;
        // The view is fetched again on each call, as an edit may have led to a new one. A failed
        // assertion inside the lambda leaves just the lambda, so the test goes on to its clean-up.
        const TerrainTreeView* view = runtime->cameraEntries[0].treeView;
        ASSERT_NE(view, nullptr) << when;
        ASSERT_NE(view->spatialRoot, nullptr) << when;
        size_t leaves = 0;
        EXPECT_EQ(treeCountIndices(*view->spatialRoot, leaves), data->instanceSet.instances.size()) << when;
        const Vector3 eyes[][2] = {{{60.0f, 10.0f, 30.0f}, {0.0f, 0.0f, 0.0f}},
                                   {{-50.0f, 5.0f, -50.0f}, {60.0f, 0.0f, 30.0f}}};
        for (const auto& e : eyes) {
            Plane planes[6];
            treeViewPlanes(e[0], e[1], planes);
            std::set<int32_t> found;
            treeCollectInFrustum(*view->spatialRoot, *view, planes, found);
            EXPECT_EQ(found, treeBruteForceInFrustum(*view, planes)) << when;
        }
    };
    expectExact("built");
    TerrainInstance added;
    for (int k = 0; k < 30; ++k) {
        added.position = {0.02f * static_cast<float>(k), 0.0f, 0.25f};
        added.prototypeIndex = k % 2;
        // Unlike the earlier test, nothing is called on the view here: the message sent by
        // addInstance is the one way for the tree to learn of the new instance.
        ASSERT_TRUE(data->instanceSet.addInstance(added));
    }
    expectExact("added");
    // Removes trees of prototype 1 alone, so indices shift in many places of the list at once and
    // a leaf with old indices would hardly go unnoticed.
    EXPECT_GT(data->instanceSet.removeInstances({0.4f, 0.6f}, 0.25f, 1), 0);
    expectExact("removed");
    // The product reaches 32 * 32 / 1024 = 1 in the far corner and is 0 along two edges, so the
    // heights change by different amounts across the terrain and old node bounds would no longer
    // fit.
    fillHeights(*data, [](int32_t i, int32_t j) { return (i * j) / 1024.0f; });
    data->instanceSet.resampleHeights();
    expectExact("resampled");
    // The hook holds a reference to the local record, so it is removed before the record is
    // destroyed. The tear-down deletes the terrain data, which tells its users, and a hook left in
    // place could then call into the dead record.
    TerrainUserProbe::onMessage() = nullptr;
    runtime->unregisterAsUser();
    getTerrainModuleService()->removeTerrain(runtime.get());
}

} // namespace vireo
