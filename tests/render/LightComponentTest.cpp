// The light component: its reset values and derived values, the clamping of its settings, the cookies it
// accepts per light type, the record it hands to the device's fixed-function lights, the light texture,
// matrix and kind a per-pixel pass reads, whether a camera's light record says it has a cookie, its
// camera-facing sprite entry, its stored form through a package in both byte orders, and a stored cookie
// that names an object of another class.
#include "render/LightingTestWorld.h"

#include "core/names/NameId.h"
#include "core/objects/StoredReference.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/TexturePackages.h"
#include "render/CameraCulling.h"
#include "render/lighting/LightCulling.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <ostream>
#include <vector>

namespace vireo {

namespace {

// The null device that keeps the light records it is handed.
class LightRecordDevice : public NullGraphicsDevice {
public:
    // Index and record go into parallel vectors in call order, so records[i] was handed over for
    // slot indices[i]. The record is copied, as the caller's may be gone when the test reads it.
    void setLight(int32_t index, const DeviceLightRecord& light) override {
        indices.push_back(index);
        records.push_back(light);
    }
    void disableLights(int32_t firstIndex) override { disabledFrom.push_back(firstIndex); }
    void setAmbient(const ColorRGBA& color) override { ambient.push_back(color); }

    std::vector<int32_t> indices;
    std::vector<DeviceLightRecord> records;
    std::vector<int32_t> disabledFrom;
    std::vector<ColorRGBA> ambient;
};

// The null device answering the viewport and scissor rectangle it was given (the plain null device answers
// fixed ones).
class ScissorDevice : public NullGraphicsDevice {
public:
    // The qualified call goes past NullGraphicsDevice to the base class, which answers what was
    // really set. The scissor test depends on it, because the light's rectangle is worked out from
    // the current viewport.
    void getViewport(int32_t out[4]) override { GraphicsDevice::getViewport(out); }
    void getScissorRect(int32_t out[4]) override { GraphicsDevice::getScissorRect(out); }
};

// Checks with EXPECT and not ASSERT because the ASSERT macros return without a value and so do not
// compile in a function that returns a pointer.
Texture2D* makeTexture2D(int32_t width, int32_t height) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(width, height, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    return texture;
}

// An object made by produceObject is reset before it is given its storage. The six images are the
// cube's faces, which have to be square.
CubeTexture* makeCubeTexture() {
    auto* texture = static_cast<CubeTexture*>(
        produceObject(CubeTexture::kClassId, 0, kMemLabelTexture, kCreateRegistered));
    texture->reset();
    EXPECT_TRUE(texture->initTexture(16, 16, kTextureFormatR8G8B8A8, 0, 6, nullptr));
    return texture;
}

} // namespace

using LightComponentTest = LightingTestWorld;

// reset restores the stored settings and refreshDerived then works out the rest, such as the light
// kind, the cookie projection and the final colour, so the two are called in this order.
TEST_F(LightComponentTest, AResetLightIsAWhiteAllLayerPointLightWithoutShadows) {
    Light* light = makeLight("light", kLightPoint, {0.0f, 0.0f, 0.0f}, kDefaultLightRange);
    light->reset();
    light->refreshDerived();
    EXPECT_EQ(light->type, kLightPoint);
    EXPECT_EQ(light->intensity, 1.0f);
    EXPECT_EQ(light->shadows.type, kLightShadowsNone);
    EXPECT_EQ(light->cullingMask, 0xffffffffu);
    EXPECT_EQ(light->renderMode, kLightRenderAutomatic);
    EXPECT_EQ(light->bakeMode, kBakeMixed);
    EXPECT_EQ(light->lightKind, kLightKindPoint);
    EXPECT_EQ(light->cookieProjection, kCookieProjectionPoint);
    EXPECT_EQ(light->finalColor.r, 1.0f);
    EXPECT_EQ(light->finalColor.a, 1.0f);
}

TEST_F(LightComponentTest, TheDerivedValuesFollowTypeColourIntensityAndAngle) {
    Light* light = makeLight("light", kLightSpot, {0.0f, 0.0f, 0.0f}, 5.0f);
    light->setColor({0.5f, 0.25f, 1.0f, 1.0f});
    light->setIntensity(2.0f);
    light->setSpotAngle(90.0f);
    EXPECT_EQ(light->lightKind, kLightKindSpot);
    EXPECT_FLOAT_EQ(light->finalColor.r, 1.0f);
    EXPECT_FLOAT_EQ(light->finalColor.g, 0.5f);
    EXPECT_FLOAT_EQ(light->finalColor.a, 2.0f);
    EXPECT_NEAR(light->spotCotangent, 1.0f, 1e-6f);
    EXPECT_NEAR(light->spotInverseCosine, std::sqrt(2.0f), 1e-5f);
    light->setType(kLightDirectional);
    EXPECT_EQ(light->lightKind, kLightKindDirectional);
    EXPECT_EQ(light->cookieProjection, kCookieProjectionNone);
    // A negative intensity is stored as zero and the final colour follows it at once. It does not
    // turn into a light that takes brightness away.
    light->setIntensity(-3.0f);
    EXPECT_EQ(light->intensity, 0.0f);
    EXPECT_EQ(light->finalColor.r, 0.0f);
    EXPECT_EQ(light->finalColor.a, 0.0f);
    light->setIntensity(100.0f);
    EXPECT_EQ(light->intensity, kMaxLightIntensity);
}

// One row of the clamp table: change puts a value outside the range and read fetches what is left
// of it. Both are plain function pointers, so the lambdas in the table cannot capture anything.
struct LightClampCase {
    const char* name;
    void (*change)(Light& light);
    float (*read)(const Light& light);
    float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
inline void PrintTo(const LightClampCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface is used instead of TestWithParam because the fixture already brings
// testing::Test, and a second copy of that base would be ambiguous.
class LightClampTest : public LightingTestWorld, public testing::WithParamInterface<LightClampCase> {};

TEST_P(LightClampTest, KeepsTheSettingInItsRange) {
    Light* light = makeLight("light", kLightSpot, {0.0f, 0.0f, 0.0f}, 5.0f);
    GetParam().change(*light);
    // Needed for the rows that write a shadow field directly, where no setter has run. For the
    // other rows it shows that a value set through a setter still comes out as expected after
    // validation.
    light->validateSettings();
    EXPECT_FLOAT_EQ(GetParam().read(*light), GetParam().expected);
}

// Two limits carry the name of another setting: the bias is capped at kDefaultLightRange and the
// softness at kMaxLightIntensity, so these rows move with those constants. A range below the floor
// becomes zero and is not raised to the floor. GoogleTest requires the row names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LightClampTest,
    testing::Values(
        LightClampCase{"spotAngleZeroBecomesOne", [](Light& l) { l.setSpotAngle(0.0f); },
                       [](const Light& l) { return l.spotAngle; }, 1.0f},
        LightClampCase{"hugeSpotAngleBecomesTheMaximum", [](Light& l) { l.setSpotAngle(1e6f); },
                       [](const Light& l) { return l.spotAngle; }, kMaxSpotAngle},
        LightClampCase{"tinyRangeStoresZero", [](Light& l) { l.setRange(kRangeFloor * 0.5f); },
                       [](const Light& l) { return l.range; }, 0.0f},
        LightClampCase{"negativeCookieSizeBecomesZero", [](Light& l) { l.setCookieSize(-4.0f); },
                       [](const Light& l) { return l.cookieSize; }, 0.0f},
        LightClampCase{"negativeBiasBecomesZero", [](Light& l) { l.shadows.bias = -1.0f; },
                       [](const Light& l) { return l.shadows.bias; }, 0.0f},
        LightClampCase{"hugeBiasBecomesTheDefaultRange", [](Light& l) { l.shadows.bias = 1e4f; },
                       [](const Light& l) { return l.shadows.bias; }, kDefaultLightRange},
        LightClampCase{"softnessBelowOneBecomesOne", [](Light& l) { l.shadows.softness = 0.1f; },
                       [](const Light& l) { return l.shadows.softness; }, 1.0f},
        LightClampCase{"softnessAboveTheMaximum", [](Light& l) { l.shadows.softness = 100.0f; },
                       [](const Light& l) { return l.shadows.softness; }, kMaxLightIntensity},
        LightClampCase{"tinySoftnessFadeTakesTheFloorValue", [](Light& l) { l.shadows.softnessFade = 0.0f; },
                       [](const Light& l) { return l.shadows.softnessFade; }, kSoftnessFadeFloorValue},
        LightClampCase{"hugeSoftnessFadeBecomesTheMaximum", [](Light& l) { l.shadows.softnessFade = 1e3f; },
                       [](const Light& l) { return l.shadows.softnessFade; }, kMaxSoftnessFade}),
    [](const testing::TestParamInfo<LightClampCase>& info) { return std::string(info.param.name); });

// kept and reported are separate expectations because there are two ways to lose a cookie: a
// texture of the wrong dimension is dropped silently, while an oblong texture on a spot light is
// refused with a report.
struct LightCookieCase {
    const char* name;
    int32_t type;
    int32_t width; // 0: a cube texture
    int32_t height;
    bool kept;
    bool reported;
};

inline void PrintTo(const LightCookieCase& c, std::ostream* out) {
    *out << c.name;
}

class LightCookieTest : public LightingTestWorld, public testing::WithParamInterface<LightCookieCase> {};

TEST_P(LightCookieTest, AcceptsOnlyACookieThatSuitsTheLightType) {
    const LightCookieCase& c = GetParam();
    Light* light = makeLight("light", c.type, {0.0f, 0.0f, 0.0f}, 5.0f);
    // The casts give both branches the common type Texture*, which the conditional operator does
    // not find by itself for two different derived classes.
    Texture* texture = c.width == 0 ? static_cast<Texture*>(makeCubeTexture())
                                    : static_cast<Texture*>(makeTexture2D(c.width, c.height));
    // Opened after the light and the texture are made, so that it counts the reports of setCookie
    // alone.
    ReportCapture reports;
    light->setCookie(texture);
    EXPECT_EQ(light->cookie.instanceId != 0, c.kept);
    EXPECT_EQ(reports.count() != 0, c.reported);
    if (c.kept) {
        EXPECT_EQ(light->cookieTextureId, texture->getInstanceId());
        // Indexed by the light type, so the order must follow the values of the type constants:
        // spot, directional, point. A spot light has the same kind with and without a cookie; the
        // other two types change to a cookie kind of their own.
        const int32_t kinds[] = {kLightKindSpot, kLightKindDirectionalCookie, kLightKindPointCookie};
        EXPECT_EQ(light->lightKind, kinds[c.type]);
    }
}

// Each light type meets both a cube and a 2D texture. The same 128 x 64 size appears for a spot
// and for a directional light, which shows that the demand for a square belongs to the spot light
// and not to cookies in general.
INSTANTIATE_TEST_SUITE_P(
    Table, LightCookieTest,
    testing::Values(LightCookieCase{"pointKeepsACube", kLightPoint, 0, 0, true, false},
                    LightCookieCase{"pointDropsA2DTexture", kLightPoint, 64, 64, false, false},
                    LightCookieCase{"spotDropsACube", kLightSpot, 0, 0, false, false},
                    LightCookieCase{"spotKeepsASquareTexture", kLightSpot, 128, 128, true, false},
                    LightCookieCase{"spotRefusesAnOblongTexture", kLightSpot, 128, 64, false, true},
                    LightCookieCase{"directionalKeepsAnOblongTexture", kLightDirectional, 128, 64, true,
                                    false},
                    LightCookieCase{"directionalDropsACube", kLightDirectional, 0, 0, false, false}),
    [](const testing::TestParamInfo<LightCookieCase>& info) { return std::string(info.param.name); });

// A stored cookie can name an object of any class: one that is not a texture is dropped with one error
// naming the light, the field and both classes, and nothing of the other object is called as a texture.
struct LightWrongCookieCase {
    const char* name;
    int32_t classId;
};

inline void PrintTo(const LightWrongCookieCase& c, std::ostream* out) {
    *out << c.name;
}

class LightWrongCookieTest : public LightingTestWorld,
                             public testing::WithParamInterface<LightWrongCookieCase> {
protected:
    // The test counts exactly one error for each light, so the state kept about stored references
    // is reset before every case and does not carry over from the case before.
    void SetUp() override {
        LightingTestWorld::SetUp();
        resetStoredReferenceReports();
    }

    static Object* makeObjectOfClass(int32_t classId) {
        // An entity comes from the world's own helper; the other classes are produced by id and
        // brought to their reset values.
        if (classId == Entity::kClassId) {
            return makeEntity("not a texture", {0.0f, 0.0f, 0.0f});
        }
        Object* object = produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
        object->reset();
        return object;
    }
};

TEST_P(LightWrongCookieTest, ACookieOfAnotherClassIsDroppedWithOneErrorNamingBothClasses) {
    const LightWrongCookieCase& c = GetParam();
    Object* other = makeObjectOfClass(c.classId);
    ASSERT_NE(other, nullptr);
    // The trailing space ends the class name, so that "class Mesh " does not also match a longer
    // name beginning with Mesh.
    const std::string otherClass = std::string("class ") + getClassName(c.classId).c_str() + " ";
    // Each type gets a light and a report capture of its own, because the cookie a light accepts
    // depends on its type and the count below is meant per light.
    for (int32_t type : {kLightSpot, kLightDirectional, kLightPoint}) {
        SCOPED_TRACE(type);
        Light* light = makeLight("lamp", type, {0.0f, 0.0f, 0.0f}, 5.0f);
        ReportCapture reports;
        // As a package stores it: the id alone, then the load-time checks and the derived values.
        light->cookie.instanceId = other->getInstanceId();
        // Three steps that deal with the cookie run in a row, yet one report is expected in all.
        // The first step that finds the wrong class has to clear the stored id, or a later step
        // would complain again.
        light->validateSettings();
        light->refreshDerived();
        light->publishLightTexture(1.0f);
        EXPECT_EQ(light->cookie.instanceId, 0);
        EXPECT_NE(light->cookieTextureId, other->getInstanceId());
        // An ASSERT, because the next line reads the first message and there has to be one.
        ASSERT_EQ(reports.count(), 1u);
        const std::string& message = reports.messages[0];
        EXPECT_NE(message.find("Light 'lamp'"), std::string::npos) << message;
        EXPECT_NE(message.find("'cookie'"), std::string::npos) << message;
        EXPECT_NE(message.find(otherClass), std::string::npos) << message;
        EXPECT_NE(message.find("not of class Texture"), std::string::npos) << message;
    }
}

// The classes are unrelated to textures, and an entity is not even made the same way as the
// others. That shows the check goes by the class of the object and not by how it came about.
INSTANTIATE_TEST_SUITE_P(Table, LightWrongCookieTest,
                         testing::Values(LightWrongCookieCase{"mesh", Mesh::kClassId},
                                         LightWrongCookieCase{"material", Material::kClassId},
                                         LightWrongCookieCase{"shader", Shader::kClassId},
                                         LightWrongCookieCase{"entity", Entity::kClassId}),
                         [](const testing::TestParamInfo<LightWrongCookieCase>& info) {
                             return std::string(info.param.name);
                         });

// One light of each type goes into its own slot, so records[0] to records[2] are the spot, the
// directional and the point light. The device is replaced before the lights are made.
TEST_F(LightComponentTest, TheDeviceLightRecordDescribesEachLightType) {
    destroyGraphicsDevice();
    auto* device = VIREO_NEW(LightRecordDevice, kMemLabelGfxDevice);
    setGraphicsDevice(device);
    Light* spot = makeLight("spot", kLightSpot, {1.0f, 2.0f, 3.0f}, 5.0f);
    spot->setSpotAngle(40.0f);
    Light* directional = makeLight("sun", kLightDirectional, {0.0f, 9.0f, 0.0f}, 5.0f);
    Light* point = makeLight("point", kLightPoint, {4.0f, 5.0f, 6.0f}, 10.0f);
    point->setColor({1.0f, 0.5f, 0.25f, 1.0f});
    spot->applyDeviceLight(0, 1.0f);
    directional->applyDeviceLight(1, 1.0f);
    point->applyDeviceLight(2, 0.5f);
    ASSERT_EQ(device->records.size(), 3u);
    // For a light with a place, reserved0 is 1 and position holds that place. The spot angle is
    // passed on whole, 40 degrees and not 20, and the quadratic attenuation is the constant over
    // the range squared, 5 x 5 = 25.
    const DeviceLightRecord& s = device->records[0];
    EXPECT_EQ(s.type, kLightSpot);
    EXPECT_FLOAT_EQ(s.position.x, 1.0f);
    EXPECT_FLOAT_EQ(s.reserved0, 1.0f);
    // The lights are turned half a turn about y: their forward axis is world -z.
    EXPECT_NEAR(s.spotDirection.z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.spotAngle, 40.0f);
    EXPECT_FLOAT_EQ(s.quadraticAttenuation, kAttenuationConstant / 25.0f);
    // A directional light puts its axis into position and 0 into reserved0; the height of 9 given
    // above appears nowhere. It has no cone, marked by an angle of -1, and no attenuation.
    const DeviceLightRecord& d = device->records[1];
    EXPECT_EQ(d.type, kLightDirectional);
    EXPECT_NEAR(d.position.z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(d.reserved0, 0.0f);
    EXPECT_FLOAT_EQ(d.spotAngle, -1.0f);
    EXPECT_FLOAT_EQ(d.quadraticAttenuation, 0.0f);
    // The second argument of applyDeviceLight scales the colour, 1 x 0.5 and 0.5 x 0.5, while
    // alpha is written as 0. The spot direction is a fixed x axis here and not the light's forward
    // axis.
    const DeviceLightRecord& p = device->records[2];
    EXPECT_EQ(p.type, kLightPoint);
    EXPECT_FLOAT_EQ(p.position.y, 5.0f);
    EXPECT_FLOAT_EQ(p.spotDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(p.color.r, 0.5f);
    EXPECT_FLOAT_EQ(p.color.g, 0.25f);
    EXPECT_FLOAT_EQ(p.color.a, 0.0f);
    EXPECT_FLOAT_EQ(p.quadraticAttenuation, kAttenuationConstant / 100.0f);
}

// A light scissors the device to its viewport-relative rectangle in whole pixels of the viewport, and the
// saved state comes back afterwards, whether scissoring was off or on before.
TEST_F(LightComponentTest, ALightScissorsTheViewportPartItCoversAndTheSavedScissorComesBack) {
    destroyGraphicsDevice();
    GraphicsDevice* device = VIREO_NEW(ScissorDevice, kMemLabelGfxDevice);
    setGraphicsDevice(device);
    // An origin off zero and unequal sides make a forgotten offset or a swapped axis visible. For
    // the rectangle below, x = 10 + 0.25 x 200 = 60, y = 20 + 0.5 x 100 = 70, the width is 0.5 x
    // 200 = 100 and the height 0.254 x 100 = 25.4, which becomes 25.
    device->setViewport(10, 20, 200, 100);
    device->disableScissor();
    const SavedScissor off = saveScissor();
    setLightScissorRect({0.25f, 0.5f, 0.5f, 0.254f});
    int32_t rect[4];
    device->getScissorRect(rect);
    EXPECT_TRUE(device->isScissorEnabled());
    EXPECT_EQ((std::vector<int32_t>{rect[0], rect[1], rect[2], rect[3]}),
              (std::vector<int32_t>{60, 70, 100, 25}));
    restoreScissor(off);
    EXPECT_FALSE(device->isScissorEnabled());

    // The second round starts with scissoring on and a rectangle that has nothing to do with the
    // viewport, so that restoring has to bring back both the state and the four numbers.
    device->setScissorRect(1, 2, 3, 4);
    const SavedScissor on = saveScissor();
    // The full relative rectangle must give exactly the viewport, its offset included.
    setLightScissorRect({0.0f, 0.0f, 1.0f, 1.0f});
    device->getScissorRect(rect);
    EXPECT_EQ((std::vector<int32_t>{rect[0], rect[1], rect[2], rect[3]}),
              (std::vector<int32_t>{10, 20, 200, 100}));
    restoreScissor(on);
    device->getScissorRect(rect);
    EXPECT_TRUE(device->isScissorEnabled());
    EXPECT_EQ((std::vector<int32_t>{rect[0], rect[1], rect[2], rect[3]}), (std::vector<int32_t>{1, 2, 3, 4}));
    device->disableScissor();
}

TEST_F(LightComponentTest, TheLightKindKeywordReplacesTheOtherKindBitsOnly) {
    // Switches on the five lowest bits, which are kind bits, and bit 9, which is not one.
    // Afterwards the point bit is the single kind bit left and bit 9 is untouched.
    getGlobalShaderKeywordMask() = 0x1f | (ShaderKeywordMask{1} << 9);
    Light* light = makeLight("light", kLightPoint, {0.0f, 0.0f, 0.0f}, 5.0f);
    light->setLightKindKeyword();
    EXPECT_EQ(getGlobalShaderKeywordMask(),
              (ShaderKeywordMask{1} << kLightKindPoint) | (ShaderKeywordMask{1} << 9));
    // The mask is global and outlives the test, so it is emptied for the tests that follow.
    getGlobalShaderKeywordMask() = 0;
}

// A light's texture goes to the global "_LightTexture0" with its matrix and kind; a light without one
// does not keep the cookie of the light drawn before it.
TEST_F(LightComponentTest, ALightWithoutACookieDoesNotKeepTheCookieOfTheLightBeforeIt) {
    const int32_t textureName = NameId("_LightTexture0").id;
    Light* sun = makeLight("sun", kLightDirectional, {0.0f, 0.0f, 0.0f}, 5.0f);
    Texture2D* cookie = makeTexture2D(4, 4);
    // Makes the comparison below meaningful: with a texture id of 0, a binding that nobody had
    // filled could pass for the cookie's.
    ASSERT_NE(cookie->textureId, 0);
    sun->setCookie(cookie);
    sun->setCookieSize(8.0f);
    ASSERT_EQ(sun->lightKind, kLightKindDirectionalCookie);
    sun->publishLightTexture(1.0f);
    const TextureBinding* binding = getGlobalPropertySheet().findTextureBinding(textureName);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->textureId, cookie->textureId);
    EXPECT_TRUE(isGlobalShaderKeywordSet(kLightKindDirectionalCookie));
    // Receives the number of floats stored under the name, 16 for one matrix.
    int32_t count = 0;
    const float* matrix = getGlobalPropertySheet().findMatrix(NameId("_WorldToLightTexture").id, count);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(count, 16);
    // Worked out with the same function from the same worldToLocal, so the floats have to agree
    // exactly and no tolerance is needed.
    Matrix4x4 expected;
    sun->computeLightTextureMatrix(sun->worldToLocal, expected);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix[i], expected.m[i]) << i;
    }

    Light* other = makeLight("other", kLightDirectional, {0.0f, 0.0f, 0.0f}, 5.0f);
    other->publishLightTexture(1.0f);
    // The binding is looked up again and not reused, because the sheet was written to in between.
    // It must still exist: publishing a light without a cookie replaces the texture and does not
    // skip the write.
    binding = getGlobalPropertySheet().findTextureBinding(textureName);
    ASSERT_NE(binding, nullptr);
    EXPECT_NE(binding->textureId, cookie->textureId);
    EXPECT_TRUE(isGlobalShaderKeywordSet(kLightKindDirectional));
    EXPECT_FALSE(isGlobalShaderKeywordSet(kLightKindDirectionalCookie));
    // Leaves no kind keyword set in the global mask, which later tests share.
    clearLightKindKeywords();
    for (int32_t kind = 0; kind < kLightKindKeywordCount; ++kind) {
        EXPECT_FALSE(isGlobalShaderKeywordSet(kind)) << kind;
    }
}

// The per-object light assignment keeps a light with a cookie out of the base pass: the camera's record
// says whether the cookie resolves.
TEST_F(LightComponentTest, ACamerasLightRecordHasACookieExactlyWhileTheLightsCookieResolves) {
    Camera* camera = makeCamera("camera");
    Light* sun = makeLight("sun", kLightDirectional, {0.0f, 0.0f, 0.0f}, 5.0f);
    Light* spot = makeLight("spot", kLightSpot, {0.0f, 0.0f, -5.0f}, 10.0f);
    Light* point = makeLight("point", kLightPoint, {0.0f, 0.0f, -10.0f}, 2.0f);
    // A square texture, as the spot light would refuse an oblong one.
    Texture2D* cookie = makeTexture2D(4, 4);
    sun->setCookie(cookie);
    spot->setCookie(cookie);
    // Culls anew on every call, so the answer reflects the state at that moment. It starts at -1
    // for a light that is not in the camera's list, so an expected 0 also proves that the light
    // was collected.
    const auto cookieOf = [&](const Light* light) {
        VisibleSet set;
        set.init();
        EXPECT_TRUE(camera->cull(set));
        int32_t found = -1;
        for (const ActiveLight& record : set.activeLights.lights) {
            found = record.light == light ? record.hasCookie : found;
        }
        set.destroy();
        return found;
    };
    EXPECT_EQ(cookieOf(sun), 1);
    EXPECT_EQ(cookieOf(spot), 1);
    EXPECT_EQ(cookieOf(point), 0);
    // The lights are not told that their cookie is gone. The next culling has to notice that it no
    // longer resolves.
    destroyObject(cookie);
    EXPECT_EQ(cookieOf(sun), 0);
    EXPECT_EQ(cookieOf(spot), 0);
}

// The light stands at (2, 0, 0) with range 4, so the point (2, 4, 0) lies on the edge of its range
// and must land at length 1, while the light's own place lands at the origin. The length is
// checked and not a component, because the light is turned and the axes may change sign.
TEST_F(LightComponentTest, TheLightTextureMatrixMapsThePointLightsRangeToTheUnitSphere) {
    Light* light = makeLight("light", kLightPoint, {2.0f, 0.0f, 0.0f}, 4.0f);
    Matrix4x4 out;
    light->computeLightTextureMatrix(light->worldToLocal, out);
    const Vector3 edge = out.multiplyPoint3({2.0f, 4.0f, 0.0f});
    EXPECT_NEAR(std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z), 1.0f, 1e-5f);
    const Vector3 centre = out.multiplyPoint3({2.0f, 0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
}

TEST_F(LightComponentTest, EveryStoredFieldRoundTripsThroughAPackageInBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        // The values are not the reset ones, so that a field lost on the way is noticed, and they
        // lie inside the allowed ranges, so that the clamping at load leaves them alone.
        Light* original = makeLight("light", kLightSpot, {0.0f, 0.0f, 0.0f}, 7.5f, kLightShadowsSoft);
        original->setColor({0.1f, 0.2f, 0.3f, 0.4f});
        original->setIntensity(1.5f);
        original->setSpotAngle(45.0f);
        original->setCookieSize(3.0f);
        original->shadows.resolution = 2;
        original->shadows.strength = 0.75f;
        original->shadows.bias = 0.2f;
        original->shadows.softness = 2.5f;
        original->shadows.softnessFade = 0.5f;
        original->drawSprite = true;
        original->setIsBaked(true);
        original->setRenderMode(kLightRenderPerPixel);
        original->setCullingMask(0x00f0f00fu);
        original->setBakeMode(kBakeOnly);
        // Writing and reading both use the byte order of the round. The floats are compared
        // exactly below, since storing them copies their bits.
        const DynamicArray<uint8_t> bytes = writeTexturePackage(*original, bigEndian);
        ReportCapture reports;
        Object* object = readTexturePackageObject(bytes, 1, 41);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* read = static_cast<Light*>(object);
        EXPECT_EQ(read->type, kLightSpot);
        EXPECT_EQ(read->color.r, 0.1f);
        EXPECT_EQ(read->color.a, 0.4f);
        EXPECT_EQ(read->intensity, 1.5f);
        EXPECT_EQ(read->range, 7.5f);
        EXPECT_EQ(read->spotAngle, 45.0f);
        EXPECT_EQ(read->cookieSize, 3.0f);
        EXPECT_EQ(read->shadows.type, kLightShadowsSoft);
        EXPECT_EQ(read->shadows.resolution, 2);
        EXPECT_EQ(read->shadows.strength, 0.75f);
        EXPECT_EQ(read->shadows.bias, 0.2f);
        EXPECT_EQ(read->shadows.softness, 2.5f);
        EXPECT_EQ(read->shadows.softnessFade, 0.5f);
        EXPECT_TRUE(read->drawSprite);
        EXPECT_TRUE(read->isBaked);
        EXPECT_EQ(read->renderMode, kLightRenderPerPixel);
        EXPECT_EQ(read->cullingMask, 0x00f0f00fu);
        EXPECT_EQ(read->bakeMode, kBakeOnly);
        // The object that was read belongs to this round and is removed before the next one reads
        // another.
        deleteObjectWithoutUnregister(object);
    }
}

// A new light has no resolution of its own, so the tier of the current quality level answers.
// Setting the field to 1 then wins over the tier, which is still 3.
TEST_F(LightComponentTest, TheShadowResolutionFollowsTheQualityLevelOnlyWhenUnset) {
    Light* light = makeLight("light", kLightDirectional, {0.0f, 0.0f, 0.0f}, 5.0f, kLightShadowsHard);
    getGraphicsQualityLevels()->currentLevel()->resolutionTier = 3;
    EXPECT_EQ(light->getShadowResolution(), 3);
    light->shadows.resolution = 1;
    EXPECT_EQ(light->getShadowResolution(), 1);
}

// The modes are 0 to 2, so 3 is the first value outside. A refused mode returns false and leaves
// the old one in place.
TEST_F(LightComponentTest, ARenderModeOutsideTheThreeIsRefused) {
    Light* light = makeLight("light", kLightPoint, {0.0f, 0.0f, 0.0f}, 5.0f);
    EXPECT_FALSE(light->setRenderMode(3));
    EXPECT_EQ(light->renderMode, kLightRenderAutomatic);
    EXPECT_TRUE(light->setRenderMode(kLightRenderNotPerPixel));
    EXPECT_EQ(light->renderMode, kLightRenderNotPerPixel);
}

TEST_F(LightComponentTest, ADisabledLightLeavesTheLightListAndAnEnabledOneJoinsItOnce) {
    Light* light = makeLight("light", kLightPoint, {0.0f, 0.0f, 0.0f}, 5.0f);
    EXPECT_EQ(getLightList()->count(), 1);
    // The light is already in the list, so this must move it and not add it a second time.
    getLightList()->moveToEnd(light);
    EXPECT_EQ(getLightList()->count(), 1);
    light->setEnabled(false);
    EXPECT_EQ(getLightList()->count(), 0);
    // The link is a member of the light itself. It is cleared on leaving, so that a light outside
    // the list does not point to a former neighbour.
    EXPECT_EQ(light->listNext, nullptr);
    light->setEnabled(true);
    EXPECT_EQ(getLightList()->count(), 1);
}

// ---- the light's sprites ----

class LightSpriteTest : public LightingTestWorld {
protected:
    // The three strengths differ from one another and from 1, so a test can tell which setting
    // reached a sprite. The manager is put into its slot before it is awakened.
    void SetUp() override {
        LightingTestWorld::SetUp();
        settings = makeRenderSettings();
        settings->haloStrength = 0.5f;
        settings->flareStrength = 0.75f;
        settings->flareFadeSpeed = 2.0f;
        manager = static_cast<CameraFacingSpriteManager*>(
            produceObject(CameraFacingSpriteManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotCameraFacingSpriteSettings, manager);
        manager->awake(0);
    }
    // The slot is emptied before the world is torn down. The projected sprite manager is shared by
    // all tests, so it is reset here; otherwise the record count checked at the end of a test
    // would include records of earlier ones.
    void TearDown() override {
        setManagerInTable(kManagerSlotCameraFacingSpriteSettings, nullptr);
        resetProjectedSpriteManager();
        LightingTestWorld::TearDown();
    }

    // The light's projected record while it holds one.
    static const ProjectedSpriteRecord* setRecordOf(const Light* light) {
        const auto& records = getProjectedSpriteManager().getRecords();
        // The handle is an index into the manager's records and is -1 when the light has none. A
        // freed record stays in the array, so being in range is not enough and the active flag
        // decides. The pointer is fetched again after each change to the light.
        if (light->spriteSetHandle < 0 || light->spriteSetHandle >= static_cast<int32_t>(records.size())) {
            return nullptr;
        }
        const ProjectedSpriteRecord& record = records[static_cast<size_t>(light->spriteSetHandle)];
        return record.active ? &record : nullptr;
    }

    SceneRenderSettings* settings = nullptr;
    CameraFacingSpriteManager* manager = nullptr;
};

TEST_F(LightSpriteTest, TheSpriteSitsAtTheLightScaledByTheSceneStrengthWhileTheLightDrawsOneAndIsEnabled) {
    Light* light = makeLight("lamp", kLightPoint, {1.0f, 2.0f, 3.0f}, 4.0f);
    light->setColor({1.0f, 0.5f, 0.25f, 0.5f});
    light->setIntensity(2.0f);
    EXPECT_TRUE(manager->getSprites().empty()) << "no sprite unless the light draws one";

    light->setDrawSprite(true);
    ASSERT_EQ(manager->getSprites().size(), 1u);
    // Refers into the manager's array, so it is read before the light is moved; afterwards the
    // test asks for the array again.
    const CameraFacingSpriteRecord& record = manager->getSprites()[0];
    // f = intensity x strength x alpha = 2 x 0.5 x 0.5; every component of the colour takes it.
    EXPECT_EQ(record.key, light->spriteHandle);
    // The record keeps the colour in a packed 32-bit form, so the expected colour is packed the
    // same way before the two are compared. With f = 0.5 the light's (1, 0.5, 0.25, 0.5) becomes
    // (0.5, 0.25, 0.125, 0.25).
    EXPECT_EQ(record.color.toWord(), ColorRGBA32::fromColor({0.5f, 0.25f, 0.125f, 0.25f}).toWord());
    EXPECT_FLOAT_EQ(record.size, 2.0f);
    EXPECT_EQ(record.layerBit, 1u);
    EXPECT_FLOAT_EQ(record.position.x, 1.0f);
    EXPECT_FLOAT_EQ(record.position.z, 3.0f);

    // Just the transform is changed and no method of the light is called, so the update has to
    // come from the move itself. The count stays at one: the entry is changed and not added again.
    transformOf(light->getEntity())->setLocalPosition({-4.0f, 0.0f, 0.0f});
    ASSERT_EQ(manager->getSprites().size(), 1u);
    EXPECT_FLOAT_EQ(manager->getSprites()[0].position.x, -4.0f) << "the sprite follows the light";

    // Disabling removes the entry and sets the handle to 0, but the wish to draw a sprite stays,
    // so enabling the light brings the entry back without another setDrawSprite.
    light->setEnabled(false);
    EXPECT_TRUE(manager->getSprites().empty());
    EXPECT_EQ(light->spriteHandle, 0);
    light->setEnabled(true);
    EXPECT_EQ(manager->getSprites().size(), 1u);
    light->setDrawSprite(false);
    EXPECT_TRUE(manager->getSprites().empty());
    EXPECT_EQ(light->spriteHandle, 0);
}

TEST_F(LightSpriteTest, TheSpriteSetRecordAnchorsAtTheLightOrAlongADirectionalLightsAxis) {
    auto* asset = static_cast<SpriteSetAsset*>(
        produceObject(SpriteSetAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    Light* light = makeLight("lamp", kLightPoint, {1.0f, 2.0f, 3.0f}, 4.0f);
    EXPECT_EQ(light->spriteSetHandle, -1);

    // Unlike the sprite handle, which is 0 when unused, this one is -1, as 0 is a valid index.
    // Brightness and fade speed come from the scene settings made in SetUp, the colour from the
    // light's final colour.
    light->setSpriteSet(asset);
    const ProjectedSpriteRecord* record = setRecordOf(light);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->asset, asset->getInstanceId());
    EXPECT_FALSE(record->directional);
    EXPECT_FLOAT_EQ(record->position.y, 2.0f);
    EXPECT_FLOAT_EQ(record->brightness, 0.75f);
    EXPECT_FLOAT_EQ(record->fadeSpeed, 2.0f);
    EXPECT_FLOAT_EQ(record->color.r, light->finalColor.r);
    EXPECT_EQ(record->layerBit, 1u);
    EXPECT_EQ(record->ignoreLayers, kLightSpriteSetIgnoredLayers);

    // Turned half a turn about y, a directional light's forward axis is world -z.
    light->setType(kLightDirectional);
    // Looked up again because the change of type may have given the light another record. For a
    // directional light position holds a direction, so nothing of (1, 2, 3) is left in it.
    record = setRecordOf(light);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->directional);
    EXPECT_NEAR(record->position.z, -1.0f, 1e-5f);

    light->setEnabled(false);
    EXPECT_EQ(setRecordOf(light), nullptr);
    EXPECT_EQ(light->spriteSetHandle, -1);
    light->setEnabled(true);
    ASSERT_NE(setRecordOf(light), nullptr);
    light->setSpriteSet(nullptr);
    EXPECT_EQ(light->spriteSetHandle, -1);
    // Enabling the light again took a record a second time, yet there is one in all: the record
    // freed by disabling was used again.
    EXPECT_EQ(getProjectedSpriteManager().getRecords().size(), 1u) << "the freed record stays for reuse";
}

} // namespace vireo
