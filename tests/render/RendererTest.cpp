// The renderer base: registration in the renderer scene as its state, its entity and its transform
// change; handles that stay right when entries move; materials and subset indices; the packed sort key;
// lightmap indices; world bounds under scale; the default root of statically batched renderers.
#include "render/RenderTestWorld.h"

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "render/RendererAnimationBindings.h"
#include "world/AnimationBindingRegistry.h"

#include <cstdarg>
#include <string>

namespace vireo {

// Each test makes its renderers through makeRenderer, which attaches them to an entity that is
// already active, then changes one thing and reads the renderer's public fields or the scene's
// entry for it. A scene handle exists only after refreshRendererScene, so tests that look at scene
// entries call it first. The lightmap index cases also depend on a process-wide error counter fed
// by a log listener. The last tests write materials and property values through the animation
// bindings, first directly and then through the registry.
class RendererTestWorld : public RenderTestWorld {};

// Process-wide, and the fixture does not reset it: a test sets it to 0 just before the call whose
// errors it counts.
int g_rendererTestErrors = 0;

// Counts error-level messages only, so warnings or plain output during a test do not disturb the
// expected number. The message and its arguments are ignored.
bool rendererTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_rendererTestErrors;
    }
    return true;
}

// The parameterised lightmap test calls this for each of its cases in one process. The static flag
// lets only the first call add the listener, so that one logged error stays one count. The
// listener is not removed afterwards.
void rendererTestListenOnce() {
    static bool listening = false;
    if (!listening) {
        addLogListener(rendererTestCountErrors);
        listening = true;
    }
}

// Two states are followed here: membership of the scene list, which changes at once, and the scene
// handle, which is given out by the next refresh. Losing either the enabled flag or the entity's
// activity drops both at once.
TEST_F(RendererTestWorld, RegistrationFollowsEnabledVisibleAndTheEntityActivity) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    EXPECT_TRUE(renderer->isInSceneList());
    EXPECT_EQ(renderer->sceneHandle, -1); // registration waits for the scene refresh
    refreshRendererScene();
    ASSERT_NE(renderer->sceneHandle, -1);
    EXPECT_EQ(getRendererScene()->getEntry(renderer->sceneHandle).renderer, renderer);

    // No refresh stands between this call and the checks: disabling must take the entry out
    // immediately, down to a count of 0.
    renderer->setEnabled(false);
    EXPECT_EQ(renderer->sceneHandle, -1);
    EXPECT_FALSE(renderer->isInSceneList());
    EXPECT_EQ(getRendererScene()->getCount(), 0);

    renderer->setEnabled(true);
    EXPECT_TRUE(renderer->isInSceneList());
    refreshRendererScene();
    EXPECT_NE(renderer->sceneHandle, -1);

    // The renderer's own enabled flag is not touched here. That is why activating the entity again
    // is enough to list the renderer, and a refresh then gives it a handle.
    renderer->getEntity()->setActive(false);
    EXPECT_EQ(renderer->sceneHandle, -1);
    EXPECT_FALSE(renderer->isInSceneList());
    renderer->getEntity()->setActive(true);
    refreshRendererScene();
    EXPECT_NE(renderer->sceneHandle, -1);
}

// Handles are indices into a dense array: removing an entry moves the last one into the gap. With
// a, b and c at 0, 1 and 2, removing a puts c at 0 and leaves b at 1. The moved renderer's handle
// and its queued refresh must both follow.
TEST_F(RendererTestWorld, RemovalMovesTheLastEntryAndItsQueuedRefreshAlong) {
    RenderTestMeshRenderer* a = makeRenderer("a", {0.0f, 0.0f, -5.0f});
    RenderTestMeshRenderer* b = makeRenderer("b", {0.0f, 0.0f, -6.0f});
    RenderTestMeshRenderer* c = makeRenderer("c", {0.0f, 0.0f, -7.0f});
    refreshRendererScene();
    // The rest of the test needs c to be the last entry, since only the last one moves; hence an
    // assert.
    ASSERT_EQ(c->sceneHandle, 2);
    // c's refresh is queued under handle 2; removing a moves c to handle 0.
    transformOf(c->getEntity())->setLocalPosition({3.0f, 0.0f, -7.0f});
    a->setEnabled(false);
    EXPECT_EQ(c->sceneHandle, 0);
    EXPECT_EQ(b->sceneHandle, 1);
    RendererScene* scene = getRendererScene();
    EXPECT_EQ(scene->getEntry(0).renderer, c);
    // The queue must now name handle 0 for c. An entry still queued as 2 would lie outside the two
    // that remain, and c's bounds would keep the old x of 0 instead of 3.
    refreshRendererScene();
    EXPECT_FLOAT_EQ(scene->getBounds(c->sceneHandle).center.x, 3.0f);
    // The refresh clears the flag, so that a later transform change can queue the entry again.
    EXPECT_EQ(scene->getEntry(c->sceneHandle).queued, 0);
}

// A lock keeps entries and handles in place for whoever is walking the scene, so a removal made
// meanwhile is held back and carried out by unlock.
TEST_F(RendererTestWorld, RemovalWhileTheSceneIsLockedWaitsForTheUnlock) {
    RenderTestMeshRenderer* a = makeRenderer("a", {0.0f, 0.0f, -5.0f});
    RenderTestMeshRenderer* b = makeRenderer("b", {0.0f, 0.0f, -6.0f});
    refreshRendererScene();
    RendererScene* scene = getRendererScene();
    scene->lock();
    a->setEnabled(false);
    EXPECT_EQ(scene->getCount(), 2);
    // Adding is not deferred like removal: while locked it is refused, and -1 is the value that
    // also means no handle.
    EXPECT_EQ(scene->addRenderer(a, a->worldBounds, 0), -1);
    scene->unlock();
    EXPECT_EQ(scene->getCount(), 1);
    // The deferred removal uses the same move of the last entry: b goes from 1 to 0.
    EXPECT_EQ(b->sceneHandle, 0);
    EXPECT_EQ(scene->getEntry(0).renderer, b);
}

// The entry's queued flag keeps it from being queued twice: two moves before a refresh leave one
// handle in the queue, and the update then uses the latest position.
TEST_F(RendererTestWorld, TransformChangeQueuesTheEntryOnceAndRefreshesItsBounds) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    refreshRendererScene();
    RendererScene* scene = getRendererScene();
    Transform* transform = transformOf(renderer->getEntity());
    transform->setLocalPosition({1.0f, 2.0f, 3.0f});
    transform->setLocalPosition({4.0f, 5.0f, 6.0f});
    EXPECT_EQ(scene->getEntry(renderer->sceneHandle).queued, 1);
    DynamicArray<int32_t> queued(kMemLabelRendererScene);
    // The queue is taken by hand, in place of refreshRendererScene, so that its length can be
    // checked. The entry's bounds are therefore brought up to date by the direct updateSceneEntry
    // call below.
    scene->takeRefreshQueue(queued);
    EXPECT_EQ(queued.size(), 1u);
    renderer->updateSceneEntry();
    EXPECT_FLOAT_EQ(scene->getBounds(renderer->sceneHandle).center.z, 6.0f);
}

// Under non-uniform scale the scale goes into the local bounds and the world matrix stays rigid.
// The mesh's half extent of 0.5 under scale (2, 1, 1) becomes 1.0 on x and stays 0.5 on y, while
// the matrix keeps 1.0 at (0, 0). Scale in both places would give an x extent of 2.0.
TEST_F(RendererTestWorld, NonUniformScaleDrawsRigidWithPrescaledLocalBounds) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {1.0f, 0.0f, 0.0f});
    transformOf(renderer->getEntity())->setLocalScale({2.0f, 1.0f, 1.0f});
    const CenterExtentBox& bounds = renderer->getWorldBounds();
    EXPECT_FLOAT_EQ(bounds.extent.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.extent.y, 0.5f);
    EXPECT_FLOAT_EQ(bounds.center.x, 1.0f);
    EXPECT_FLOAT_EQ(renderer->localBounds.extent.x, 1.0f);
    EXPECT_FLOAT_EQ(renderer->worldMatrix.at(0, 0), 1.0f);
    EXPECT_NE(renderer->transformKind & kTransformScaleNonUniform, 0);
    // A bounds refresh alone (no transform change) keeps the scaled shape.
    renderer->markBoundsDirty();
    // updateLocalBounds copies the unscaled mesh bounds again, so the recomputation has to apply
    // the scale once more. Without that the extent would fall back to 0.5; scaling the already
    // scaled value would give 2.0.
    EXPECT_FLOAT_EQ(renderer->getWorldBounds().extent.x, 1.0f);
    EXPECT_FLOAT_EQ(renderer->localBounds.extent.x, 1.0f);
}

// The order fills the upper 16 bits and the layer's value the lower 16: order -1 is 0xFFFF and
// value 3 is 0x0003, which makes 0xFFFF0003.
TEST_F(RendererTestWorld, SortKeyPacksOrderHighAndLayerValueLow) {
    EXPECT_EQ(makeRendererSortKey(-1, 3), 0xFFFF0003u);
    ASSERT_TRUE(SortingLayers::addLayer(11, "a"));
    ASSERT_TRUE(SortingLayers::addLayer(12, "b"));
    ASSERT_TRUE(SortingLayers::addLayer(13, "c"));
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    // A layer's id is not its value: id 13 is the third layer added, and the key holds 3. The
    // getter still reports the id.
    renderer->setSortingLayerId(13);
    renderer->setSortingOrder(-1);
    EXPECT_EQ(renderer->sortKey, 0xFFFF0003u);
    EXPECT_STREQ(renderer->getSortingLayerName().c_str(), "c");
    EXPECT_EQ(renderer->getSortingLayerId(), 13);
    // Only the lower half of the key changes to 0; the order of -1 set before stays in the upper
    // half.
    renderer->setSortingLayerId(99); // no such layer: the default one
    EXPECT_EQ(renderer->sortingLayerValue, 0);
    EXPECT_EQ(renderer->sortKey, 0xFFFF0000u);
    EXPECT_STREQ(renderer->getSortingLayerName().c_str(), "");
}

// The first call to setSubsetIndex sizes the array to the material count and fills each slot with
// its own index. Slot 5 lies outside the two materials, so the array becomes 0, 1 and the value 2
// is dropped.
TEST_F(RendererTestWorld, SubsetIndicesFillTheIdentityAndFollowTheMaterialCount) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    renderer->setMaterialCount(2);
    renderer->setSubsetIndex(5, 2);
    ASSERT_EQ(renderer->subsetIndices.size(), 2u);
    EXPECT_EQ(renderer->subsetIndices[0], 0);
    EXPECT_EQ(renderer->subsetIndices[1], 1);
    renderer->setSubsetIndex(1, 7);
    // Growing keeps what was set, 7 in slot 1, and gives the new slot 2 its own index.
    renderer->setMaterialCount(3);
    ASSERT_EQ(renderer->subsetIndices.size(), 3u);
    EXPECT_EQ(renderer->subsetIndices[1], 7);
    EXPECT_EQ(renderer->subsetIndices[2], 2);
    EXPECT_EQ(renderer->getSubMeshIndex(1), 7);
}

// A slot outside the material array is not written (it once wrote past the array's end).
TEST_F(RendererTestWorld, AMaterialForASlotOutsideTheArrayIsNotStored) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    renderer->setMaterialCount(0);
    // With no materials even slot 0 is outside. Slot -1 checks the lower bound, which a test
    // against the count alone would let through.
    for (const int32_t slot : {0, 1, -1}) {
        renderer->setMaterialAt(ObjectReference{77}, slot);
        EXPECT_EQ(renderer->getMaterialCount(), 0) << slot;
    }
    renderer->setMaterialCount(1);
    renderer->setMaterialAt(ObjectReference{77}, 0);
    // Slot 1 is the first one past a single-element array. The write must neither grow the array
    // nor replace the 77 in slot 0.
    renderer->setMaterialAt(ObjectReference{78}, 1);
    ASSERT_EQ(renderer->getMaterialCount(), 1);
    EXPECT_EQ(renderer->getMaterialReference(0).instanceId, 77);
}

// A renderer that has a subset index but no batch root takes its transform from the default root
// instead of its own entity. The entity stands at x = 5, so an identity matrix shows that its
// transform was not used.
TEST_F(RendererTestWorld, StaticallyBatchedRendererWithoutRootUsesTheDefaultRoot) {
    createDefaultStaticBatchRoot();
    RenderTestMeshRenderer* renderer = makeRenderer("r", {5.0f, 0.0f, 0.0f});
    renderer->setSubsetIndex(0, 0);
    EXPECT_EQ(renderer->getTransform(), getDefaultStaticBatchRoot());
    EXPECT_TRUE(renderer->getLocalToWorldMatrixCached().isIdentity(1e-6f));
    // The fixture does not make this root, so the test lets go of it itself. The checks above are
    // EXPECTs, which do not end the test, so this line is still reached when one fails.
    forgetDefaultStaticBatchRoot();
}

// The index handed to the setter, the byte then expected in the renderer's field, and the number
// of errors the call may log.
struct RendererTestLightmapCase {
    int32_t index;
    uint8_t stored;
    int errors;
};

// The parameter interface is added on its own because RenderTestWorld already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class RendererLightmapTest : public RenderTestWorld,
                             public testing::WithParamInterface<RendererTestLightmapCase> {};

TEST_P(RendererLightmapTest, LightmapIndexIsStoredOrRefused) {
    rendererTestListenOnce();
    // Reset after the listener is in place and before the setter runs, so that errors of earlier
    // cases are not counted.
    g_rendererTestErrors = 0;
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    renderer->setLightmapIndex(GetParam().index);
    EXPECT_EQ(renderer->lightmapIndex, GetParam().stored);
    EXPECT_EQ(g_rendererTestErrors, GetParam().errors);
}

// -1 is accepted silently and stored as 255, and 0 to 255 are stored as given. Cut down to a byte,
// 256 would turn into 0 and -2 into 254, both legal values; they are refused instead, with 255
// stored and one error logged.
INSTANTIATE_TEST_SUITE_P(
    Indices, RendererLightmapTest,
    testing::Values(RendererTestLightmapCase{-1, 255, 0}, RendererTestLightmapCase{0, 0, 0},
                    RendererTestLightmapCase{254, 254, 0}, RendererTestLightmapCase{255, 255, 0},
                    RendererTestLightmapCase{256, 255, 1}, RendererTestLightmapCase{-2, 255, 1}));

// A new renderer holds 255 and reports -1. The two special values differ: 254 counts as set
// although it names no lightmap, while an ordinary index such as 3 gives a lightmap.
TEST_F(RendererTestWorld, LightmapQueriesTreat254And255AsNone) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f});
    EXPECT_EQ(renderer->getLightmapIndex(), -1);
    renderer->setLightmapIndex(254);
    EXPECT_FALSE(renderer->hasLightmap());
    EXPECT_TRUE(renderer->isLightmapIndexSet());
    renderer->setLightmapIndex(3);
    EXPECT_TRUE(renderer->hasLightmap());
}

// The hash depends on the block's contents and not on which renderer holds it. 0 is kept for
// having no block, so a renderer with a block is expected to hash to something else.
TEST_F(RendererTestWorld, EqualPropertyBlocksHashEqualAndNoBlockHashesZero) {
    RenderTestMeshRenderer* a = makeRenderer("a", {0.0f, 0.0f, -5.0f});
    RenderTestMeshRenderer* b = makeRenderer("b", {0.0f, 0.0f, -6.0f});
    MaterialPropertyBlock block;
    block.values.pushBack(0x3f800000u);
    block.values.pushBack(7u);
    a->setPropertyBlock(block);
    b->setPropertyBlock(block);
    EXPECT_NE(a->propertyBlockHash, 0u);
    EXPECT_EQ(a->propertyBlockHash, b->propertyBlockHash);
    // Only b is given the changed block. The hash of a still stands for the values it was set
    // with, so the two must now differ.
    block.values[1] = 8u;
    b->setPropertyBlock(block);
    EXPECT_NE(a->propertyBlockHash, b->propertyBlockHash);
    a->clearPropertyBlock();
    EXPECT_EQ(a->propertyBlockHash, 0u);
    EXPECT_EQ(a->propertyBlock, nullptr);
}

// property is the name without prefix and component suffix, which is the part that gets hashed.
// For names that do not parse, kind, component and property are placeholders the test does not
// read.
struct RendererPropertyBindingCase {
    const char* name;
    bool parses;
    uint32_t kind;
    uint32_t component;
    const char* property;
};

// Parsing is static and needs no renderer, so this suite does without the render world and its
// null device.
class RendererPropertyBindingParseTest : public testing::TestWithParam<RendererPropertyBindingCase> {};

// The code is packed into 32 bits: the name hash in bits 0 to 27, the component in bits 28 and 29,
// the kind in bits 30 and 31. For material._Offset.w the component bits hold 3.
TEST_P(RendererPropertyBindingParseTest, AttributeCodeHoldsNameHashComponentAndKind) {
    const RendererPropertyBindingCase& c = GetParam();
    // A recognisable start value shows that a failed parse leaves the caller's variable untouched.
    uint32_t attribute = 0xdeadbeefu;
    ASSERT_EQ(MaterialPropertyBinding::parseAttribute(c.name, attribute), c.parses);
    if (!c.parses) {
        EXPECT_EQ(attribute, 0xdeadbeefu);
        return;
    }
    EXPECT_EQ(attribute & 0x0FFFFFFFu, nameHash28(c.property));
    // The shift binds tighter than the mask, so this reads bits 28 and 29 without the kind above
    // them.
    EXPECT_EQ(attribute >> 28 & 3u, c.component);
    EXPECT_EQ(attribute >> 30, c.kind);
    // The reported attribute carries the property's interned name id in place of the hash.
    EXPECT_EQ(MaterialPropertyBinding::getReportedAttribute(attribute) & 0x0FFFFFFFu,
              static_cast<uint32_t>(NameId(c.property).id) & 0x0FFFFFFFu);
    // Only the lower 28 bits are exchanged; component and kind come through unchanged.
    EXPECT_EQ(MaterialPropertyBinding::getReportedAttribute(attribute) >> 28, attribute >> 28);
}

// x to w and r to a both number the components 0 to 3, and the kind tells vector from colour. The
// refused names cover an unknown letter, two letters, an empty suffix, an empty property, a wrong
// prefix and a null pointer.
INSTANTIATE_TEST_SUITE_P(
    Names, RendererPropertyBindingParseTest,
    testing::Values(
        RendererPropertyBindingCase{"material._Glossiness", true, kPropertyAttributeFloat, 0, "_Glossiness"},
        RendererPropertyBindingCase{"material._Offset.x", true, kPropertyAttributeVectorComponent, 0,
                                    "_Offset"},
        RendererPropertyBindingCase{"material._Offset.w", true, kPropertyAttributeVectorComponent, 3,
                                    "_Offset"},
        RendererPropertyBindingCase{"material._Tint.g", true, kPropertyAttributeColorComponent, 1, "_Tint"},
        RendererPropertyBindingCase{"material._Tint.a", true, kPropertyAttributeColorComponent, 3, "_Tint"},
        RendererPropertyBindingCase{"material._Tint.q", false, 0, 0, ""},
        RendererPropertyBindingCase{"material._Tint.rg", false, 0, 0, ""},
        RendererPropertyBindingCase{"material._Tint.", false, 0, 0, ""},
        RendererPropertyBindingCase{"material.", false, 0, 0, ""},
        RendererPropertyBindingCase{"materia._Tint", false, 0, 0, ""},
        RendererPropertyBindingCase{nullptr, false, 0, 0, ""}));

TEST_F(RendererTestWorld, PropertyBindingWritesTheBlockAndReadsItBack) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, 0.0f});
    uint32_t glossiness = 0;
    uint32_t offsetZ = 0;
    uint32_t offsetX = 0;
    uint32_t missing = 0;
    ASSERT_TRUE(MaterialPropertyBinding::parseAttribute("material._Glossiness", glossiness));
    ASSERT_TRUE(MaterialPropertyBinding::parseAttribute("material._Offset.z", offsetZ));
    ASSERT_TRUE(MaterialPropertyBinding::parseAttribute("material._Offset.x", offsetX));
    ASSERT_TRUE(MaterialPropertyBinding::parseAttribute("material._Missing", missing));
    EXPECT_EQ(renderer->propertyBlock, nullptr);
    // Reading works without a block and gives 0. The first write below is what creates the block.
    EXPECT_FLOAT_EQ(MaterialPropertyBinding::read(*renderer, glossiness), 0.0f);

    MaterialPropertyBinding::write(*renderer, glossiness, 0.25f);
    ASSERT_NE(renderer->propertyBlock, nullptr);
    const uint32_t hashAfterFloat = renderer->propertyBlockHash;
    EXPECT_NE(hashAfterFloat, 0u);
    // z is written before x on purpose of order: the first write makes a vector entry for _Offset,
    // and the second must find that entry and leave its z alone. That gives two entries in all,
    // not three.
    MaterialPropertyBinding::write(*renderer, offsetZ, 3.0f);
    MaterialPropertyBinding::write(*renderer, offsetX, -1.0f);
    EXPECT_NE(renderer->propertyBlockHash, hashAfterFloat);

    EXPECT_FLOAT_EQ(MaterialPropertyBinding::read(*renderer, glossiness), 0.25f);
    EXPECT_FLOAT_EQ(MaterialPropertyBinding::read(*renderer, offsetZ), 3.0f);
    EXPECT_FLOAT_EQ(MaterialPropertyBinding::read(*renderer, offsetX), -1.0f);
    // A property that was never written reads as 0, and the read adds no entry: the count checked
    // below is still 2.
    EXPECT_FLOAT_EQ(MaterialPropertyBinding::read(*renderer, missing), 0.0f);
    const MaterialPropertyBlock& block = *renderer->propertyBlock;
    ASSERT_EQ(block.entries.size(), 2u);
    EXPECT_EQ(block.entries[0].columns, kPropertyBlockScalarColumns);
    EXPECT_EQ(block.entries[1].columns, kPropertyBlockVectorColumns);
    EXPECT_EQ(block.entries[1].nameId, NameId("_Offset").id);
    EXPECT_EQ(MaterialPropertyBinding::getValueType(), kAnimationFloatValueType);
}

// Parsing and access are checked apart: the parser knows nothing of a renderer's material count,
// so read and write must do the range check themselves.
TEST_F(RendererTestWorld, SlotBindingReadsAndWritesOnlySlotsInsideTheMaterialCount) {
    uint32_t slot = 0;
    EXPECT_TRUE(MaterialSlotBinding::parseAttribute("materials[2]", slot));
    EXPECT_EQ(slot, 2u);
    EXPECT_FALSE(MaterialSlotBinding::parseAttribute("materials[2", slot));
    EXPECT_FALSE(MaterialSlotBinding::parseAttribute("materials[]", slot));
    EXPECT_FALSE(MaterialSlotBinding::parseAttribute("other[1]", slot));
    // The number is larger than 4294967295, the most a uint32_t holds; it must be refused and not
    // wrap round to some other slot.
    EXPECT_FALSE(MaterialSlotBinding::parseAttribute("materials[99999999999]", slot));

    Material* first = makeMaterial(makeShader(2000));
    Material* second = makeMaterial(makeShader(2000));
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, 0.0f}, first);
    EXPECT_EQ(MaterialSlotBinding::read(*renderer, 0).instanceId, first->getInstanceId());
    // The renderer has one material, so slot 1 is outside and reads as instance id 0, which stands
    // for no object.
    EXPECT_EQ(MaterialSlotBinding::read(*renderer, 1).instanceId, 0);
    ObjectReference reference;
    reference.instanceId = second->getInstanceId();
    MaterialSlotBinding::write(*renderer, 0, reference);
    // Slot 5 is outside too. The write is dropped, and the count checked below stays 1.
    MaterialSlotBinding::write(*renderer, 5, reference);
    EXPECT_EQ(renderer->getMaterial(0), second);
    EXPECT_EQ(renderer->getMaterialCount(), 1);
}

// The renderer class's initialisation registers both bindings with the animation registry: keys of kinds
// 21 and 22 on a renderer under the path bind its material slots and property values.
TEST_F(RendererTestWorld, TheRegistryBindsMaterialSlotsAndPropertiesThroughTheRenderersKinds) {
    // The registry has to exist before the bindings are registered with it. The fixture makes
    // neither, so the end of the test undoes both, bindings first.
    createAnimationBindingRegistry();
    registerRendererAnimationBindings();
    AnimationBindingRegistry* registry = getAnimationBindingRegistry();
    ASSERT_NE(registry, nullptr);
    AnimationBindingHandler* slots =
        registry->findCustomBinding(Renderer::kClassId, kRendererBindingMaterialSlots);
    AnimationBindingHandler* properties =
        registry->findCustomBinding(Renderer::kClassId, kRendererBindingMaterialProperties);
    ASSERT_NE(slots, nullptr);
    ASSERT_NE(properties, nullptr);
    // Slots take object-reference curves only, properties float curves only.
    uint32_t attribute = 0;
    // The second argument says whether the curve holds object references, so each handler is given
    // the wrong sort of curve here and must refuse a name it could otherwise parse.
    EXPECT_FALSE(slots->parseAttributeName("materials[0]", false, attribute));
    EXPECT_FALSE(properties->parseAttributeName("material._Glossiness", true, attribute));

    Material* first = makeMaterial(makeShader(2000));
    Material* second = makeMaterial(makeShader(2000));
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, 0.0f}, first);
    // Binding starts from the entity's transform. The registry has to find the renderer on the
    // same entity, which the check of slot.target confirms.
    Component& transform = *renderer->getEntity()->getTransform();
    PropertyBindingKey slotKey;
    slotKey.classId = Renderer::kClassId;
    slotKey.customKind = kRendererBindingMaterialSlots;
    slotKey.isObjectReferenceCurve = 1;
    ASSERT_TRUE(slots->parseAttributeName("materials[0]", true, slotKey.attribute));
    BoundValue slot;
    // On success the result names the type of the bound value: the material class id here, the
    // float value type for the property below.
    EXPECT_EQ(registry->bindReference(slotKey, transform, slot), Material::kClassId);
    EXPECT_EQ(slot.target, renderer);
    EXPECT_EQ(readBoundReference(slot), first->getInstanceId());
    // The false returned here does not mean that the write failed: the next line finds the second
    // material in the slot.
    EXPECT_FALSE(writeBoundReference(slot, second->getInstanceId()));
    EXPECT_EQ(renderer->getMaterial(0), second);
    // The name is built from the slot number alone; the renderer has only one material, yet slot 3
    // still gets its name.
    EXPECT_EQ(std::string(slots->getAttributeName(*renderer, 3).c_str()), "materials[3]");

    PropertyBindingKey propertyKey;
    propertyKey.classId = Renderer::kClassId;
    propertyKey.customKind = kRendererBindingMaterialProperties;
    ASSERT_TRUE(properties->parseAttributeName("material._Offset.y", false, propertyKey.attribute));
    BoundValue offsetY;
    EXPECT_EQ(registry->bindFloat(propertyKey, transform, offsetY), kAnimationFloatValueType);
    // No property block exists yet, so the bound value reads as 0. The write that follows creates
    // the block on the renderer.
    EXPECT_FLOAT_EQ(readBoundFloat(offsetY), 0.0f);
    EXPECT_FALSE(writeBoundFloat(offsetY, 2.5f));
    EXPECT_FLOAT_EQ(readBoundFloat(offsetY), 2.5f);
    ASSERT_NE(renderer->propertyBlock, nullptr);

    releaseRendererAnimationBindings();
    EXPECT_EQ(registry->findCustomBinding(Renderer::kClassId, kRendererBindingMaterialSlots), nullptr);
    BoundValue none;
    // The same key bound before the release; without its handler it no longer binds.
    EXPECT_EQ(registry->bindFloat(propertyKey, transform, none), kAnimationValueNotBound);
    destroyAnimationBindingRegistry();
}

} // namespace vireo
