// Materials: the saved values and the live sheet, colour spaces on set and get, keywords, instances, the
// fallbacks for a missing shader, and the stored form through a package and through damaged streams.
#include "gfx/shaders/Material.h"

#include "core/names/NameId.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/PackageReader.h"
#include "support/MaterialTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// "zeta" is declared before "amount" but sorts after it, which lets the tests tell text order from
// declaration order. "tint" and "offsets" both hold four numbers but differ in type, so a
// colour-space conversion can be seen to touch one and not the other.
constexpr char kSampleShader[] = R"(shader "Sample/Material" {
    properties {
        zeta ("Zeta", float) = 0.5
        tint ("Tint", colour) = (0.5, 0.25, 1, 0.5)
        offsets ("Offsets", vector) = (1, 2, 3, 4)
        amount ("Amount", float) = 2
        albedo ("Albedo", 2d) = "white"
    }
    alternative { pass { cull off } }
})";

int32_t propertyName(const char* text) {
    return NameId(text).id;
}

// The colour-space sources getActiveColorSpace reads: the setting and the device's sRGB capability.
class ColorSpaceScope {
public:
    // Both sources receive addresses of this object's own fields, so what getActiveColorSpace
    // reads lives just as long as the scope does.
    explicit ColorSpaceScope(int32_t space) : setting(space) {
        setColorSpaceSettingSource(&setting);
        setSRGBFramebufferCapabilitySource(&capable);
    }
    // Clears both addresses before the fields die; otherwise the sources would still point into a
    // dead stack object when the next material is built.
    ~ColorSpaceScope() {
        setColorSpaceSettingSource(nullptr);
        setSRGBFramebufferCapabilitySource(nullptr);
    }
    // A copy's destructor would clear the sources while the first scope is still in use, so
    // copying is ruled out.
    ColorSpaceScope(const ColorSpaceScope&) = delete;
    ColorSpaceScope& operator=(const ColorSpaceScope&) = delete;

private:
    int32_t setting;
    uint8_t capable = 1;
};

} // namespace

class MaterialTest : public testing::Test {
protected:
    void SetUp() override {
        // Intern a late-sorting name first, so that the NameId order differs from the text order.
        (void)propertyName("zeta");
        world.start();
        shader = world.shaderFromSource(kSampleShader);
        ASSERT_NE(shader, nullptr);
    }
    void TearDown() override { world.stop(); }

    MaterialTestWorld world;
    Shader* shader = nullptr;
};

TEST_F(MaterialTest, ANewMaterialSavesEveryDefaultOfItsShaderButTheTextureVectors) {
    Material* material = world.materialFor(shader);
    ASSERT_NE(material->propertySheet, nullptr);
    EXPECT_EQ(material->propertySheet->owner, material);
    const SavedProperties& saved = material->savedProperties;
    ASSERT_EQ(saved.floats.count(propertyName("zeta")), 1u);
    EXPECT_FLOAT_EQ(saved.floats.at(propertyName("zeta")), 0.5f);
    EXPECT_FLOAT_EQ(saved.floats.at(propertyName("amount")), 2.0f);
    ASSERT_EQ(saved.colors.count(propertyName("tint")), 1u);
    EXPECT_FLOAT_EQ(saved.colors.at(propertyName("tint")).g, 0.25f);
    // A vector property has no map of its own here: it is kept among the colours beside "tint",
    // which makes the count of two below.
    EXPECT_EQ(saved.colors.count(propertyName("offsets")), 1u);
    // The texture's scale/offset and texel-size vectors belong to the binding, not to the colours.
    EXPECT_EQ(saved.colors.size(), 2u);
    ASSERT_EQ(saved.textures.count(propertyName("albedo")), 1u);
    EXPECT_FLOAT_EQ(saved.textures.at(propertyName("albedo")).scale.x, 1.0f);
    EXPECT_FLOAT_EQ(saved.textures.at(propertyName("albedo")).offset.y, 0.0f);
}

TEST_F(MaterialTest, APropertyTheShaderDoesNotDeclareReachesTheSheetButIsNeitherSavedNorKept) {
    Material* material = world.materialFor(shader);
    const int32_t stray = propertyName("undeclared");
    // The value goes to the live sheet although no such property is declared, so it reads back as
    // 7, while the saved map gets no entry.
    material->setFloat(stray, 7.0f);
    EXPECT_FLOAT_EQ(material->getFloat(stray), 7.0f);
    EXPECT_EQ(material->savedProperties.floats.count(stray), 0u);
    material->setFloat(propertyName("zeta"), 0.75f);
    // Rebuilding fills the sheet from the saved values. "zeta" was saved, so its 0.75 returns; the
    // stray 7 had no saved copy and reads as 0 afterwards.
    material->buildPropertySheet();
    EXPECT_FLOAT_EQ(material->getFloat(stray), 0.0f);
    EXPECT_FLOAT_EQ(material->getFloat(propertyName("zeta")), 0.75f);
}

// Sends one colour through three pairs of property type and space. The saved value must stay as
// given in all three; the sheet's copy alone may differ, and getColor must undo that difference.
TEST_F(MaterialTest, ColoursAreConvertedIntoTheSheetOnlyWhenTheyAreGammaColoursInLinearSpace) {
    const struct {
        const char* property;
        int32_t space;
        bool converted;
    } cases[] = {
        {"tint", kColorSpaceLinear, true},
        {"tint", kColorSpaceGamma, false},
        {"offsets", kColorSpaceLinear, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + (c.space == kColorSpaceLinear ? " linear" : " gamma"));
        // The scope must exist before the material, because making the material already builds a
        // sheet under the active space. It ends with the loop round, so the next case sets its own
        // sources.
        ColorSpaceScope space(c.space);
        Material* material = world.materialFor(shader);
        const int32_t name = propertyName(c.property);
        const ColorRGBA given{0.5f, 0.2f, 0.8f, 0.3f};
        material->setColor(name, given);
        const ColorRGBA& saved = material->savedProperties.colors.at(name);
        EXPECT_FLOAT_EQ(saved.r, 0.5f);
        EXPECT_FLOAT_EQ(saved.a, 0.3f);
        const PropertyVector* inSheet = material->propertySheet->getVector(name);
        // For "tint" in linear space 0.5 becomes about 0.214; in the other two cases the sheet
        // holds 0.5 itself.
        EXPECT_NEAR(inSheet->x, c.converted ? gammaToLinearChannel(0.5f) : 0.5f, 1e-6f);
        EXPECT_NEAR(inSheet->z, c.converted ? gammaToLinearChannel(0.8f) : 0.8f, 1e-6f);
        EXPECT_FLOAT_EQ(inSheet->w, 0.3f);
        // A converted colour has to be turned back on reading: about 0.214 gives 0.5 again. The
        // tolerance is wider than above because two curve evaluations round.
        const ColorRGBA back = material->getColor(name);
        EXPECT_NEAR(back.r, 0.5f, 1e-5f);
        EXPECT_NEAR(back.g, 0.2f, 1e-5f);
        EXPECT_NEAR(back.b, 0.8f, 1e-5f);
        EXPECT_FLOAT_EQ(back.a, 0.3f);
        // One channel at a time: red converted like the whole colour, alpha never.
        material->setColorComponent(name, 0, 0.6f);
        material->setColorComponent(name, 3, 0.6f);
        // For "tint" in linear space the red of 0.6 becomes about 0.319 in the sheet, while the
        // saved red stays 0.6. A component setter that skipped the conversion would mix linear and
        // gamma channels in one colour.
        EXPECT_NEAR(material->propertySheet->getVector(name)->x,
                    c.converted ? gammaToLinearChannel(0.6f) : 0.6f, 1e-6f);
        EXPECT_FLOAT_EQ(material->propertySheet->getVector(name)->w, 0.6f);
        EXPECT_FLOAT_EQ(material->savedProperties.colors.at(name).r, 0.6f);
    }
}

// No colour is set here, so the conversion can come from building the sheet alone: the default red
// of 0.5 becomes about 0.214, while alpha and the plain vector pass through unchanged.
TEST_F(MaterialTest, ASavedGammaColourIsConvertedWhenTheSheetIsBuiltInLinearSpace) {
    ColorSpaceScope space(kColorSpaceLinear);
    Material* material = world.materialFor(shader);
    EXPECT_NEAR(material->propertySheet->getVector(propertyName("tint"))->x, gammaToLinearChannel(0.5f),
                1e-6f);
    EXPECT_FLOAT_EQ(material->propertySheet->getVector(propertyName("tint"))->w, 0.5f);
    EXPECT_FLOAT_EQ(material->propertySheet->getVector(propertyName("offsets"))->y, 2.0f);
}

TEST_F(MaterialTest, TheColourCurvesInvertEachOther) {
    for (float v : {0.0f, 0.002f, 0.04f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_NEAR(linearToGammaChannel(gammaToLinearChannel(v)), v, 1e-5f) << v;
    }
    // Inverting each other is not enough, as two functions that return their input would pass too.
    // This fixes the curve itself: 0.21404 is the sRGB value for 0.5, where a plain power of 2.2
    // would give about 0.2176 and fail.
    EXPECT_NEAR(gammaToLinearChannel(0.5f), 0.21404f, 1e-4f);
}

TEST_F(MaterialTest, KeywordsKeepTheirOrderAndTheMaskFollowsTheNamesUpToTheRegistrysLimit) {
    Material* material = world.materialFor(shader);
    // "MAT_B" is enabled first and again last. The repeat neither adds a second entry nor moves
    // the first, so the list keeps the order of first enabling.
    material->enableKeyword("MAT_B");
    material->enableKeyword("MAT_A");
    material->enableKeyword("MAT_B");
    ASSERT_EQ(material->keywordNames.size(), 2u);
    EXPECT_STREQ(material->keywordNames[0].c_str(), "MAT_B");
    const ShaderKeywordMask both =
        shaderKeywordBit(getShaderKeywordIndex("MAT_A")) | shaderKeywordBit(getShaderKeywordIndex("MAT_B"));
    EXPECT_EQ(material->keywordMask, both);
    material->disableKeyword("MAT_C");
    EXPECT_EQ(material->keywordMask, both);
    EXPECT_EQ(material->keywordNames.size(), 2u);
    material->disableKeyword("MAT_B");
    EXPECT_EQ(material->keywordMask, shaderKeywordBit(getShaderKeywordIndex("MAT_A")));
    // Fill the registry, then a new name is listed but sets no bit.
    for (int i = 0; getShaderKeywordIndex(("MAT_FILL" + std::to_string(i)).c_str()) < kMaxShaderKeywords - 1;
         ++i) {
    }
    // The loop above needs no body: asking for a new name's index registers it, and the loop ends
    // once index kMaxShaderKeywords - 1 has been given out.
    const ShaderKeywordMask before = material->keywordMask;
    material->enableKeyword("MAT_BEYOND");
    // The list now holds "MAT_A" and "MAT_BEYOND", again two names, but the mask still has one
    // bit. With a full registry the two can no longer be assumed to match.
    EXPECT_EQ(material->keywordNames.size(), 2u);
    EXPECT_EQ(material->keywordMask, before);
    // The registry outlives this test and is now full; left so, new keywords of later tests, such
    // as "MAT_INSTANCE", would get no bit.
    destroyShaderKeywordRegistry();
}

TEST_F(MaterialTest, InstancingForTheSameOwnerGivesThatInstanceAndForTheSourceAnotherCopy) {
    Material* source = world.materialFor(shader);
    source->setFloat(propertyName("zeta"), 0.25f);
    source->enableKeyword("MAT_INSTANCE");
    Object* owner = produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered);
    Material* first = Material::instantiateForOwner(source, owner, true);
    ASSERT_NE(first, source);
    EXPECT_EQ(first->instanceOwnerId, owner->getInstanceId());
    EXPECT_EQ(std::string(first->getName()), std::string(source->getName()) + Material::kInstanceNameSuffix);
    EXPECT_FLOAT_EQ(first->getFloat(propertyName("zeta")), 0.25f);
    EXPECT_EQ(first->keywordMask, source->keywordMask);
    EXPECT_NE(first->propertySheet, source->propertySheet);
    // An instance whose instanceOwnerId is already this owner's id comes back as it is, so
    // repeated calls on the result do not pile up copies.
    EXPECT_EQ(Material::instantiateForOwner(first, owner, true), first);
    // Asking with the source again makes a new instance even for the same owner. A caller that
    // wants one instance must keep the returned pointer and pass that next time.
    Material* second = Material::instantiateForOwner(source, owner, true);
    EXPECT_NE(second, first);
    // Outside a running game an unquiet instancing is reported once, and made anyway.
    setGameRunning(false);
    ReportCapture reports;
    Material* third = Material::instantiateForOwner(source, owner, false);
    // The running flag outlives this test, so it is put back for the tests that follow.
    setGameRunning(true);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(MaterialTest, GettersOfUnknownNamesAnswerTheNeutralValues) {
    Material* material = world.materialFor(shader);
    const int32_t unknown = propertyName("nothing");
    EXPECT_FLOAT_EQ(material->getTextureScale(unknown).x, 1.0f);
    EXPECT_FLOAT_EQ(material->getTextureScale(unknown).y, 1.0f);
    EXPECT_FLOAT_EQ(material->getTextureOffset(unknown).x, 0.0f);
    const float* matrix = material->getMatrix(unknown);
    // In a 4 by 4 matrix stored flat, the diagonal lies at 0, 5, 10 and 15, the multiples of 5;
    // those hold 1 and the rest 0, the identity.
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_FLOAT_EQ(material->getFloat(unknown), 0.0f);
    EXPECT_EQ(material->getTexture(unknown), nullptr);
    material->setTextureScale(propertyName("albedo"), Vector2{2.0f, 3.0f});
    // Index 3 is the offset's y, counting the scale's two components first. The scale's y of 3 set
    // just before has to survive, and the new offset must reach the saved binding as well as the
    // sheet.
    material->setTextureScaleOffsetComponent(propertyName("albedo"), 3, 0.5f);
    EXPECT_FLOAT_EQ(material->getTextureScale(propertyName("albedo")).y, 3.0f);
    EXPECT_FLOAT_EQ(material->getTextureOffset(propertyName("albedo")).y, 0.5f);
    EXPECT_FLOAT_EQ(material->savedProperties.textures.at(propertyName("albedo")).offset.y, 0.5f);
}

TEST_F(MaterialTest, ResetEmptiesTheSavedValuesAndTheShadersDefaultsFillThemAgain) {
    Material* material = world.materialFor(shader);
    material->setFloat(propertyName("zeta"), 0.9f);
    material->customRenderQueue = 3100;
    // The shader itself is kept, which is why the defaults can be filled in again: "zeta" goes
    // from 0.9 back to 0.5 in both the saved map and the sheet.
    material->reset();
    EXPECT_EQ(material->customRenderQueue, -1);
    EXPECT_FLOAT_EQ(material->savedProperties.floats.at(propertyName("zeta")), 0.5f);
    EXPECT_FLOAT_EQ(material->getFloat(propertyName("zeta")), 0.5f);
}

TEST_F(MaterialTest, AMaterialWithoutAParsedShaderHasNoSheetAndItsGettersFindNothing) {
    // A shader object the compiler never gave a form, and a reference to a shader that is gone.
    auto* bare = static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // A new shader starts on the shared default form once one exists (earlier cases make it): as an
    // unloaded shader it has none.
    bare->parsedForm = nullptr;
    // The material is still made, but with a null propertySheet, so the setters and getters below
    // have to cope without one: the 3 written next reads back as 0.
    Material* material = world.materialFor(bare);
    EXPECT_EQ(material->propertySheet, nullptr);
    material->setFloat(propertyName("zeta"), 3.0f);
    EXPECT_FLOAT_EQ(material->getFloat(propertyName("zeta")), 0.0f);
    EXPECT_EQ(material->getColor(propertyName("tint")).a, 0.0f);
    EXPECT_FLOAT_EQ(material->getMatrix(propertyName("zeta"))[0], 1.0f);
    EXPECT_EQ(material->applyPass(0, 0, true), nullptr);
    EXPECT_EQ(material->getTag("order", true, "fallback"), String("fallback"));
    // An id that belongs to no object plays the shader that is gone. getShaderOrDefault then
    // answers the default shader, yet getTag still gives the caller's own fallback text.
    material->shader.instanceId = -424242;
    EXPECT_EQ(material->getShaderOrDefault(), getDefaultShader());
    EXPECT_EQ(material->getTag("order", true, "fallback"), String("fallback"));
}

TEST_F(MaterialTest, CopyingPropertiesTakesTheOthersSavedValuesAndSheet) {
    Material* source = world.materialFor(shader);
    source->setFloat(propertyName("amount"), 9.0f);
    Material* target = world.materialFor(shader);
    // The target starts at the default of 2 and must end at 9 in both places. The sheet is copied,
    // not shared, and its owner is the target: with a shared sheet, a change to one material would
    // show in the other.
    target->copyPropertiesFrom(*source);
    EXPECT_FLOAT_EQ(target->getFloat(propertyName("amount")), 9.0f);
    EXPECT_FLOAT_EQ(target->savedProperties.floats.at(propertyName("amount")), 9.0f);
    EXPECT_NE(target->propertySheet, source->propertySheet);
    EXPECT_EQ(target->propertySheet->owner, target);
    // The source has no keyword enabled, so the copy's list is empty too.
    Material* copy = Material::createCopy(*source, 0);
    EXPECT_FLOAT_EQ(copy->getFloat(propertyName("amount")), 9.0f);
    EXPECT_TRUE(copy->keywordNames.empty());
}

// ---- the stored form ----

namespace {

// Passing the size keeps zero bytes in the string, so that find can search the whole stream; a
// plain C-string conversion would stop at the first zero.
std::string storedText(const DynamicArray<uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

TEST_F(MaterialTest, TheStoredFormRoundTripsThroughAPackageInBothByteOrdersSortedByNameText) {
    Material* original = world.materialFor(shader);
    original->setName("stored");
    original->setFloat(propertyName("zeta"), 0.125f);
    original->setColor(propertyName("tint"), ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f});
    original->setTextureOffset(propertyName("albedo"), Vector2{0.5f, 0.75f});
    original->enableKeyword("MAT_STORED");
    original->customRenderQueue = 2450;
    // The floats are stored in text order: "amount" before "zeta", although "zeta" was interned first.
    const std::string native = storedText(writeObjectStream(*original, 0));
    ASSERT_NE(native.find("amount"), std::string::npos);
    EXPECT_LT(native.find("amount"), native.find("zeta"));
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(*original);
        writer.addLiveObject(1, *original);
        const DynamicArray<uint8_t> bytes = writer.write();
        // openMemory takes the file as a table of page pointers. They point into bytes, which must
        // therefore outlive the package; the last page may be partial, as the true size is passed
        // beside the table.
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        ASSERT_TRUE(package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                       String("materials")));
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        ReportCapture reports;
        package.readObject(1, 11, kCreateForLoad, true, stored, converted, object);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* read = static_cast<Material*>(object);
        EXPECT_STREQ(read->getName(), "stored");
        EXPECT_EQ(read->customRenderQueue, 2450);
        ASSERT_EQ(read->keywordNames.size(), 1u);
        EXPECT_STREQ(read->keywordNames[0].c_str(), "MAT_STORED");
        // The ids can be compared directly because writing and reading share one name table in
        // this process; the stored form itself carries the text.
        EXPECT_EQ(read->savedProperties.floats, original->savedProperties.floats);
        EXPECT_FLOAT_EQ(read->savedProperties.colors.at(propertyName("tint")).b, 0.3f);
        EXPECT_EQ(read->savedProperties.colors.size(), original->savedProperties.colors.size());
        EXPECT_FLOAT_EQ(read->savedProperties.textures.at(propertyName("albedo")).offset.y, 0.75f);
        EXPECT_FLOAT_EQ(read->savedProperties.textures.at(propertyName("albedo")).scale.x, 1.0f);
        // The object is deleted within the round, since the next byte order reads object 1 afresh
        // from a package of its own.
        deleteObjectWithoutUnregister(object);
    }
}

TEST_F(MaterialTest, ANameStoredTwiceKeepsItsFirstValue) {
    Material* original = world.materialFor(shader);
    // Written straight into the map, because setFloat does not save a name the shader does not
    // declare. "amounz" has the length of "amount" and sorts right after it, so its pair is stored
    // second.
    original->savedProperties.floats[propertyName("amounz")] = 7.0f;
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    // Renamed in place, the floats hold "amount" twice: 2 first, then 7.
    const size_t at = storedText(bytes).find("amounz");
    ASSERT_NE(at, std::string::npos);
    // Index 5 is the last of the six letters. Changing that one byte leaves the stored length and
    // the positions after it valid.
    bytes[at + 5] = 't';
    Material* read = world.materialFor(shader);
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_FLOAT_EQ(read->savedProperties.floats.at(propertyName("amount")), 2.0f);
    EXPECT_EQ(read->savedProperties.floats.count(propertyName("amounz")), 0u);
}

TEST_F(MaterialTest, ADamagedStoredMaterialIsReportedAndReadsNoMoreThanItsBytes) {
    Material* original = world.materialFor(shader);
    original->enableKeyword("MAT_CUT");
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    const size_t fullSize = bytes.size();
    for (size_t keep : {size_t{3}, size_t{10}, fullSize / 3, fullSize / 2, fullSize - 4}) {
        SCOPED_TRACE(keep);
        DynamicArray<uint8_t> cut;
        cut.resize(keep);
        std::memcpy(cut.data(), bytes.data(), keep);
        Material* read = world.materialFor(shader);
        ReportCapture reports;
        EXPECT_FALSE(readObjectStream(*read, cut));
        EXPECT_GE(reports.count(), 1u);
        // Called after the failed read on purpose: a material left half read must still come
        // through awake.
        read->awake(0);
        // The shader declares two floats, so a third entry would mean a name that the stream did
        // not hold.
        EXPECT_LE(read->savedProperties.floats.size(), 2u);
    }
    // A pair count far beyond the bytes present reads as an empty map, without allocating it.
    const std::string text = storedText(bytes);
    // "albedo" is the one texture, so its text belongs to the first pair of the texture map. The
    // pair count is the four bytes that begin eight before that text; the four in between are left
    // alone.
    const size_t firstName = text.find("albedo");
    ASSERT_NE(firstName, std::string::npos);
    DynamicArray<uint8_t> huge = bytes;
    const uint32_t count = 0x10000000u;
    std::memcpy(huge.data() + firstName - 8, &count, 4);
    Material* read = world.materialFor(shader);
    ReportCapture reports;
    readObjectStream(*read, huge);
    EXPECT_GE(reports.count(), 1u);
    // A new material starts with an "albedo" entry, so an empty map shows that the read replaced
    // what was there.
    EXPECT_TRUE(read->savedProperties.textures.empty());
}

} // namespace vireo
