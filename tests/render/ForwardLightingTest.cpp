// Per-object forward light assignment: which lights become the main light, per-pixel lights, vertex
// lights and SH, ranked by the importance the test computes, with the cross-fade at the per-pixel cut;
// the SH constants of the ambient term and the device's fixed-function lights; a renderer drawn by the
// forward path with the scene's light probes in its base pass exactly while it takes probe lighting; the
// records of renderers reached by one light or none.
#include "render/LightingTestWorld.h"

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/LightmapTable.h"
#include "render/lighting/ForwardLighting.h"

#include <string>
#include <vector>

namespace vireo {

namespace {

// Keeps just the slot and the x coordinate of each light, so a test that wants to tell lights
// apart must place them at different x. The three overrides append their arguments in call order
// and do nothing else.
class ForwardLightDevice : public NullGraphicsDevice {
public:
    void setLight(int32_t index, const DeviceLightRecord& light) override {
        lights.push_back({index, light.position.x});
    }
    void disableLights(int32_t firstIndex) override { disabledFrom.push_back(firstIndex); }
    void setAmbient(const ColorRGBA& color) override { ambient.push_back(color); }

    std::vector<std::pair<int32_t, float>> lights;
    std::vector<int32_t> disabledFrom;
    std::vector<ColorRGBA> ambient;
};

} // namespace

// Tests add lights first and then call build, which packs the lights added so far into one record
// for an object centred at the origin. The record is read in place inside buffer, so the reference
// build returns is good only until buffer is changed again.
class ForwardLightingTest : public LightingTestWorld {
protected:
    // A light at the object's centre (attenuation 1), so its importance is its intensity times the
    // luminance of white, 1.
    Light* addLight(int32_t type, float intensity, const Vector3& position = {0.0f, 0.0f, 0.0f},
                    int32_t renderMode = kLightRenderAutomatic, int32_t bakeMode = kBakeRealtimeOnly) {
        // The record is filled by hand because no culling runs here. Type and render mode go to
        // both the light and its record and have to agree; the bake mode goes to the record alone.
        Light* light = makeLight("light", type, position, 10.0f);
        light->setIntensity(intensity);
        light->setRenderMode(renderMode);
        ActiveLight record;
        record.light = light;
        record.type = type;
        record.renderMode = renderMode;
        record.bakeMode = bakeMode;
        record.cullingMask = 0xffffffffu;
        record.onScreen = 1;
        record.fade = 1.0f;
        records.lights.pushBack(record);
        // The index of the record just pushed, so indices lists the records in the order of the
        // addLight calls, and records.lights[1] is the light of the second call.
        indices.push_back(static_cast<int32_t>(records.lights.size()) - 1);
        return light;
    }

    // The ambient colour passed on is black, so a non-zero SH value in a test that uses build
    // comes from a light. Nothing is cleared beforehand: each test calls build once, and a test
    // that builds repeatedly has to empty the fixture's members itself.
    const ForwardLightingData& build(int32_t maxPixelLights, bool lightmapped = false) {
        object.worldBounds = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
        object.localBounds = object.worldBounds;
        // The builder answers an offset and not a pointer, since an offset still names the record
        // after the array's storage has moved. The address is worked out last, when the record is
        // complete.
        const size_t offset = buildForwardLightingData(
            buffer, indices.data(), static_cast<int32_t>(indices.size()), records, object, lightmapped, false,
            maxPixelLights, {0.0f, 0.0f, 0.0f, 1.0f}, false, false);
        return *forwardLightingDataAt(buffer, offset);
    }

    // Per-pixel lights come first in the record and vertex lights follow in the same array. A
    // light that is cross-faded between the two therefore appears twice here, and the main light
    // appears only if it is listed per pixel as well.
    static std::vector<const Light*> lightsOf(const ForwardLightingData& data) {
        std::vector<const Light*> out;
        for (int32_t i = 0; i < data.pixelLightCount + data.vertexLightCount; ++i) {
            out.push_back(data.lights()[i]->light);
        }
        return out;
    }

    // The built record refers to its lights through ActiveLight pointers, so the tests leave this
    // list alone between building a record and reading it.
    ActiveLightList records;
    std::vector<int32_t> indices;
    ForwardLightingObject object;
    // Storage is counted in eight-byte words, so size() must be multiplied by sizeof(uint64_t)
    // before it is compared with the builder's byte offset.
    DynamicArray<uint64_t> buffer{kMemLabelTemp};
};

// Importances 1, 3 and 2 sort to 3, 2, 1, and the budget of two cuts after the 2. The gap at the
// cut is wide, so the middle light is not repeated as a vertex light and both fades stay whole.
// Point lights alone leave the main light null.
TEST_F(ForwardLightingTest, TheTwoMostImportantPointLightsArePerPixelAndTheThirdAVertexLight) {
    Light* dim = addLight(kLightPoint, 1.0f);
    Light* bright = addLight(kLightPoint, 3.0f);
    Light* middle = addLight(kLightPoint, 2.0f);
    const ForwardLightingData& data = build(2);
    EXPECT_EQ(data.pixelLightCount, 2);
    EXPECT_EQ(data.vertexLightCount, 1);
    EXPECT_EQ(lightsOf(data), (std::vector<const Light*>{bright, middle, dim}));
    EXPECT_EQ(data.lastPixelLightFade, 1.0f);
    EXPECT_EQ(data.lastVertexLightFade, 1.0f);
    EXPECT_EQ(data.mainLight, nullptr);
}

// The budget of two cuts between 1.0 and 0.95, which is close enough for a fade. The list then has
// four entries for three lights: two per pixel, then the second light again and the third per
// vertex.
TEST_F(ForwardLightingTest, ThePerPixelCutIsCrossFadedWhenTheKeysLieClose) {
    Light* first = addLight(kLightPoint, 1.1f);
    Light* second = addLight(kLightPoint, 1.0f);
    Light* third = addLight(kLightPoint, 0.95f);
    const ForwardLightingData& data = build(2);
    EXPECT_EQ(data.pixelLightCount, 2);
    // The last per-pixel light is lit per vertex as well, with the rest of its weight.
    EXPECT_EQ(lightsOf(data), (std::vector<const Light*>{first, second, second, third}));
    // With keys of 1.1, 1.0 and 0.95 the expected fade is about 0.05 / 0.15 = 0.333. The keys come
    // from lightImportance and not from the intensities, so the expectation follows that formula;
    // kFadeEpsilon keeps the divisor above zero when the outer keys are equal.
    const float k[3] = {lightImportance(*first, {}), lightImportance(*second, {}),
                        lightImportance(*third, {})};
    EXPECT_NEAR(data.lastPixelLightFade, (k[1] - k[2]) / (k[0] - k[2] + kFadeEpsilon), 1e-4f);
}

// Sorted, the intensities are 6, then 5, 4, 3, 2, then the weakest light. The 6 takes the one
// per-pixel place and the next four fill the vertex places. With a budget of one the last
// per-pixel light is also the first in the order, which has no fraction, so it takes no vertex
// place.
TEST_F(ForwardLightingTest, PastFourVertexLightsTheNextLightGoesIntoTheSh) {
    addLight(kLightPoint, 6.0f);
    for (int i = 0; i < 4; ++i) {
        addLight(kLightPoint, 5.0f - static_cast<float>(i));
    }
    // Placed off the centre because the test reads a direction out of the SH, and a light at the
    // object's own centre has none. At distance 5 it is still inside its range of 10.
    Light* sixth = addLight(kLightPoint, 0.5f, {5.0f, 0.0f, 0.0f});
    const ForwardLightingData& data = build(1);
    EXPECT_EQ(data.pixelLightCount, 1);
    EXPECT_EQ(data.vertexLightCount, 4);
    for (const Light* light : lightsOf(data)) {
        EXPECT_NE(light, sixth);
    }
    // The sixth light sits on +x: coefficient 3 is -x times the band-1 basis.
    EXPECT_LT(data.sh[3 * 3], 0.0f);
    // The ambient term passed by build is black, so a positive constant term can come only from
    // the sixth light.
    EXPECT_GT(data.sh[0], 0.0f);
}

// The budget of four has room for both lights, so it is the render mode that keeps them out. They
// end in different places: the point light becomes a vertex light, while the directional one goes
// into the SH.
TEST_F(ForwardLightingTest, ALightNeverLitPerPixelIsNeitherPerPixelNorTheMainLight) {
    Light* sun = addLight(kLightDirectional, 4.0f, {}, kLightRenderNotPerPixel);
    Light* lamp = addLight(kLightPoint, 3.0f, {}, kLightRenderNotPerPixel);
    const ForwardLightingData& data = build(4);
    EXPECT_EQ(data.mainLight, nullptr);
    EXPECT_EQ(data.pixelLightCount, 0);
    EXPECT_EQ(lightsOf(data), (std::vector<const Light*>{lamp}));
    (void)sun;
    // The directional light went into the SH: beyond the (zero) ambient, band 1 carries it.
    EXPECT_NE(data.sh[3 * 2], 0.0f);
}

// The point light is the more important of the two, 2 against 1, yet the directional light becomes
// the main light. The per-pixel count of one is the point light: here the main light is not listed
// again.
TEST_F(ForwardLightingTest, TheBrightestDirectionalLightBecomesTheMainLightOfTheBasePass) {
    addLight(kLightPoint, 2.0f);
    Light* sun = addLight(kLightDirectional, 1.0f);
    const ForwardLightingData& data = build(4);
    ASSERT_NE(data.mainLight, nullptr);
    EXPECT_EQ(data.mainLight->light, sun);
    EXPECT_EQ(data.pixelLightCount, 1);
}

TEST_F(ForwardLightingTest, ALightmappedObjectGetsNoVertexOrShLights) {
    // With this flag set the first record counts as the main light the culling picked, so mainSun
    // has to be added before the other lights.
    records.hasMainLight = 1;
    Light* mainSun = addLight(kLightDirectional, 2.0f, {}, kLightRenderAutomatic, kBakeRealtimeOnly);
    Light* otherSun = addLight(kLightDirectional, 1.0f, {}, kLightRenderAutomatic, kBakeRealtimeOnly);
    addLight(kLightPoint, 0.5f, {}, kLightRenderNotPerPixel);
    const ForwardLightingData& data = build(4, true);
    // The culling main light stays the main light and, realtime-only on a lightmapped object, is also
    // offered per pixel; the other realtime-only directional light never becomes the main light.
    ASSERT_NE(data.mainLight, nullptr);
    EXPECT_EQ(data.mainLight->light, mainSun);
    EXPECT_EQ(lightsOf(data), (std::vector<const Light*>{mainSun, otherSun}));
    EXPECT_EQ(data.vertexLightCount, 0);
    // The first three values are the ambient term. From index 3 on, a value other than zero would
    // mean that a light had been added to the SH.
    for (int i = 3; i < 27; ++i) {
        EXPECT_EQ(data.sh[i], 0.0f);
    }
}

// Renderers reached by at most one light, nearly every renderer of a frame, one case a row: the record is
// the ambient SH, the main light and the lights listed, with both fades whole.
struct SingleLightCase {
    const char* name;
    // A negative type stands for a row without a light.
    int32_t type;
    bool isMainLight;
    bool lightmapped;
    int32_t bakeMode;
    // The two expectations are independent: a realtime-only main light on a lightmapped object is
    // expected both as the main light and in the per-pixel list.
    bool expectMain;
    bool expectPerPixel;
};

TEST_F(ForwardLightingTest, ARendererReachedByOneLightOrNoneGetsTheAmbientTheMainLightAndItsLightsOnly) {
    // Rows three and four differ in the bake mode alone, and that decides whether the main light
    // is offered per pixel too. In row five the culling named no main light, so the builder itself
    // promotes the directional light.
    const SingleLightCase cases[] = {
        {"no light", -1, false, false, kBakeRealtimeOnly, false, false},
        {"the main light alone", kLightDirectional, true, false, kBakeRealtimeOnly, true, false},
        {"the realtime main light on a lightmapped object", kLightDirectional, true, true, kBakeRealtimeOnly,
         true, true},
        {"the mixed main light on a lightmapped object", kLightDirectional, true, true, kBakeMixed, true,
         false},
        {"a directional light the culling did not make main", kLightDirectional, false, false,
         kBakeRealtimeOnly, true, false},
        {"one point light", kLightPoint, false, false, kBakeRealtimeOnly, false, true},
    };
    // Three different channel values, so that a swapped channel fails the comparison.
    const ColorRGBA ambient{0.2f, 0.4f, 0.6f, 1.0f};
    for (const SingleLightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's members live through the whole loop. Without clearing them a row would
        // also be built from the lights of the rows before it.
        records.clear();
        indices.clear();
        buffer.clear();
        Light* light = c.type >= 0 ? addLight(c.type, 1.0f, {}, kLightRenderAutomatic, c.bakeMode) : nullptr;
        records.hasMainLight = c.isMainLight ? 1 : 0;
        object.worldBounds = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
        object.localBounds = object.worldBounds;
        // Calls the builder directly because build passes a black ambient, while these rows check
        // that the ambient colour reaches the record.
        const size_t offset =
            buildForwardLightingData(buffer, indices.data(), static_cast<int32_t>(indices.size()), records,
                                     object, c.lightmapped, false, 4, ambient, false, false);
        const ForwardLightingData& data = *forwardLightingDataAt(buffer, offset);
        EXPECT_EQ(data.mainLight != nullptr ? data.mainLight->light : nullptr,
                  c.expectMain ? light : nullptr);
        EXPECT_EQ(lightsOf(data),
                  c.expectPerPixel ? std::vector<const Light*>{light} : std::vector<const Light*>{});
        EXPECT_EQ(data.pixelLightCount, c.expectPerPixel ? 1 : 0);
        EXPECT_EQ(data.vertexLightCount, 0);
        EXPECT_EQ(data.lastPixelLightFade, 1.0f);
        EXPECT_EQ(data.lastVertexLightFade, 1.0f);
        // An exact comparison: it holds as long as the builder does this one multiplication and
        // adds no light to the first three values.
        EXPECT_EQ(data.sh[0], ambient.r * kAmbientShScale);
        EXPECT_EQ(data.sh[1], ambient.g * kAmbientShScale);
        EXPECT_EQ(data.sh[2], ambient.b * kAmbientShScale);
        for (int i = 3; i < 27; ++i) {
            EXPECT_EQ(data.sh[i], 0.0f) << i;
        }
        // The record ends where its lights do.
        EXPECT_EQ(buffer.size() * sizeof(uint64_t),
                  offset + sizeof(ForwardLightingData) +
                      sizeof(const ActiveLight*) * static_cast<size_t>(data.pixelLightCount));
    }
}

TEST_F(ForwardLightingTest, OffScreenRecordsEndTheListAtTheFirstOne) {
    Light* near = addLight(kLightPoint, 1.0f);
    addLight(kLightPoint, 5.0f);
    // The flagged light would rank first by importance, 5 against 1, so its absence shows that the
    // flag counts before the ranking does.
    records.lights[1].offScreen = 1;
    const ForwardLightingData& data = build(4);
    EXPECT_EQ(lightsOf(data), (std::vector<const Light*>{near}));
}

TEST(ForwardLightingFractionTest, TheFirstAndLastEntriesHaveNoFraction) {
    // Keys in descending order, as the function expects them. The fraction compares an entry with
    // both neighbours, (1.0 - 0.95) / (1.1 - 0.95) = 0.333, which the first and the last entry
    // cannot do; for those the output keeps the value it had.
    const SortedLight sorted[3] = {{0, 1.1f}, {1, 1.0f}, {2, 0.95f}};
    float f = 1.0f;
    EXPECT_FALSE(interpolationFraction(0, sorted, 3, f));
    EXPECT_FALSE(interpolationFraction(2, sorted, 3, f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(interpolationFraction(1, sorted, 3, f));
    EXPECT_NEAR(f, 0.05f / 0.15f, 1e-3f);
}

// The factor kAmbientShScale put in here is undone by the conversion, so each colour channel comes
// back unchanged in the w component of its own constant. With no other coefficient set, the x
// component stays zero.
TEST(ForwardLightingShTest, TheAmbientCoefficientIsTheShadersConstantTerm) {
    float sh[27] = {};
    sh[0] = 0.25f * kAmbientShScale;
    sh[1] = 0.5f * kAmbientShScale;
    sh[2] = 0.75f * kAmbientShScale;
    Vector4 constants[7];
    shToShaderConstants(sh, constants);
    EXPECT_NEAR(constants[0].w, 0.25f, 1e-5f);
    EXPECT_NEAR(constants[1].w, 0.5f, 1e-5f);
    EXPECT_NEAR(constants[2].w, 0.75f, 1e-5f);
    EXPECT_EQ(constants[0].x, 0.0f);
    EXPECT_EQ(constants[6].w, 1.0f);
}

// Device slots are numbered by the lights handed over and not by array position: b is at index 2
// but takes slot 1, and switching off starts at slot 2. The ambient colour channels arrive halved
// while alpha stays 0.5.
TEST_F(ForwardLightingTest, DeviceLightsSkipNullEntriesAndSwitchOffTheRest) {
    destroyGraphicsDevice();
    auto* device = VIREO_NEW(ForwardLightDevice, kMemLabelGfxDevice);
    setGraphicsDevice(device);
    SceneRenderSettings* settings = makeRenderSettings();
    settings->ambientColor = {0.5f, 0.25f, 1.0f, 0.5f};
    Light* a = makeLight("a", kLightPoint, {1.0f, 0.0f, 0.0f}, 5.0f);
    Light* b = makeLight("b", kLightPoint, {2.0f, 0.0f, 0.0f}, 5.0f);
    Light* lights[3] = {a, nullptr, b};
    applyLightsToDevice(lights, 3);
    ASSERT_EQ(device->lights.size(), 2u);
    EXPECT_EQ(device->lights[0], (std::pair<int32_t, float>{0, 1.0f}));
    EXPECT_EQ(device->lights[1], (std::pair<int32_t, float>{1, 2.0f}));
    EXPECT_EQ(device->disabledFrom, std::vector<int32_t>{2});
    ASSERT_EQ(device->ambient.size(), 1u);
    EXPECT_FLOAT_EQ(device->ambient[0].r, 0.25f);
    EXPECT_FLOAT_EQ(device->ambient[0].b, 0.5f);
    EXPECT_FLOAT_EQ(device->ambient[0].a, 0.5f);
}

} // namespace vireo

namespace vireo {

namespace {

// The pass tag places this shader's single pass in the forward base pass, where the probe
// constants are published.
constexpr char kForwardBaseShaderSource[] = R"(shader "Test/Forward Base" {
    alternative { pass { tags { lightpass = "forwardfirst" } lighting off } }
})";

} // namespace

// A probe set of one cell whose four probes hold the same coefficients: every point inside takes them.
class ForwardProbeTest : public LightingTestWorld {
protected:
    void SetUp() override {
        LightingTestWorld::SetUp();
        probes = static_cast<LightProbeSet*>(
            produceObject(LightProbeSet::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The values run 0.01, 0.02, 0.03 and so on, all different, so a coefficient that lands in
        // the wrong constant is noticed.
        for (int32_t k = 0; k < kProbeCoefficientCount; ++k) {
            probe.values[k] = 0.01f * static_cast<float>(k + 1);
        }
        // The renderer of the test stands at (0, 0, -5), halfway between the base at z = -20 and
        // the tip at z = 10. The section there has corners (-5, -5), (5, -5) and (0, 5), so the
        // point lies inside the cell.
        const Vector3 positions[4] = {{-10, -10, -20}, {10, -10, -20}, {0, 10, -20}, {0, 0, 10}};
        for (const Vector3& position : positions) {
            probes->positions.pushBack(position);
            probes->coefficients.pushBack(probe);
        }
        ProbeTetrahedron cell;
        cell.vertices[0] = 0;
        cell.vertices[1] = 1;
        cell.vertices[2] = 2;
        cell.vertices[3] = 3;
        probes->tetrahedra.pushBack(cell);
        table = VIREO_NEW(LightmapTable, kMemLabelObject, kMemLabelObject, kCreateRegistered);
        table->lightProbeSet.instanceId = probes->getInstanceId();
        setManagerInTable(kManagerSlotLightmaps, table);
    }
    // The slot is emptied before the table is deleted, so that a lookup during the rest of the
    // teardown cannot reach a deleted table.
    void TearDown() override {
        setManagerInTable(kManagerSlotLightmaps, nullptr);
        VIREO_DELETE(table, kMemLabelObject);
        LightingTestWorld::TearDown();
    }
    // The base pass's probe constants as the device holds them after the render.
    static std::vector<float> publishedProbeConstants() {
        std::vector<float> out;
        for (int32_t i = 0; i < 7; ++i) {
            const std::string name = "vr_ProbeCoefficient" + std::to_string(i);
            // An unknown name fails the expectation, and index 0 then merely keeps the array
            // access in range so that the loop can go on.
            const int32_t index = builtinPropertyIndex(NameId(name.c_str()).id);
            EXPECT_GE(index, 0) << name;
            const PropertyVector& v = getShaderBuiltinValues().vectors[index >= 0 ? index : 0];
            out.insert(out.end(), {v.x, v.y, v.z, v.w});
        }
        return out;
    }
    static std::vector<float> constantsOf(const float* sh) {
        Vector4 constants[7];
        shToShaderConstants(sh, constants);
        std::vector<float> out;
        for (const Vector4& v : constants) {
            out.insert(out.end(), {v.x, v.y, v.z, v.w});
        }
        return out;
    }

    LightProbeSet* probes = nullptr;
    LightmapTable* table = nullptr;
    ProbeCoefficients probe;
};

// The round with probes runs first on purpose: the round without them must overwrite the published
// constants, or the values of the first render would still be there.
TEST_F(ForwardProbeTest, AForwardRendererTakesTheProbesInItsBasePassExactlyWhileItTakesProbeLighting) {
    Camera* camera = makeCamera("camera");
    Shader* shader = makeShader(2000);
    ASSERT_TRUE(shader->setSource(String(kForwardBaseShaderSource)));
    RenderTestMeshRenderer* renderer = makeRenderer("lit", {0.0f, 0.0f, -5.0f}, makeMaterial(shader));
    // Zero coefficients still go through constantsOf, since the conversion sets the w of the last
    // constant to 1 even then.
    const float none[kProbeCoefficientCount] = {};
    for (const bool takesProbes : {true, false}) {
        renderer->usesProbeLighting = takesProbes ? 1 : 0;
        camera->render(kCameraRenderActivateTarget, nullptr, "");
        const std::vector<float> expected = constantsOf(takesProbes ? probe.values : none);
        const std::vector<float> published = publishedProbeConstants();
        ASSERT_EQ(published.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(published[i], expected[i], 1e-5f)
                << (takesProbes ? "with" : "without") << " probes, " << i;
        }
    }
}

} // namespace vireo
