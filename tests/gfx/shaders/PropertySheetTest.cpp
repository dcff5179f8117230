// Property sheets: where each look-up finds its value (the sheet, the global sheet, the built-in values, no
// property, the default), the matrix store, integers, texture bindings with their fallbacks and default
// textures, scale and offset, blending and copies.
#include "gfx/shaders/PropertySheet.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// The same text gives the same number on each call, so the tests can name a property anew each
// time without keeping its id.
int32_t sheetName(const char* text) {
    return NameId(text).id;
}

// A built-in name: the index with a top bit set.
int32_t builtinName(int32_t index) {
    // The tag is joined in unsigned arithmetic and the result cast to the signed type that the
    // look-ups take.
    return static_cast<int32_t>(kNameIdTagPropertyTable | static_cast<uint32_t>(index));
}

// The source a float look-up reports, with the value it returns.
struct FloatSourceCase {
    const char* name;
    int32_t nameId;
    int32_t status;
    float value;
};

} // namespace

class PropertySheetTest : public testing::Test {
protected:
    void SetUp() override { initializeShaderSystem(); }
    // The global sheet is shared by the whole process, so values set by one test would answer
    // look-ups in the next. The matrix entries refer to ranges of the store, so the two are
    // cleared together.
    void TearDown() override {
        PropertySheet& global = getGlobalPropertySheet();
        global.floats.clear();
        global.vectors.clear();
        global.ints.clear();
        global.matrices.clear();
        global.matrixStore.clear();
    }
    PropertySheet sheet;
};

TEST_F(PropertySheetTest, EachFloatAndVectorLookUpReportsTheSourceThatAnswered) {
    sheet.setFloat(sheetName("sheetOnly"), 1.5f);
    // This name goes into both sheets with different values, 2.5 here and 9 in the global one, so
    // the result shows which sheet was asked first.
    sheet.setFloat(sheetName("both"), 2.5f);
    getGlobalPropertySheet().setFloat(sheetName("both"), 9.0f);
    getGlobalPropertySheet().setFloat(sheetName("globalOnly"), 3.5f);
    getShaderBuiltinValues().vectors[7] = PropertyVector{4.5f, 1, 1, 1};
    const FloatSourceCase cases[] = {
        {"the sheet", sheetName("sheetOnly"), kPropertyFromSheet, 1.5f},
        {"the sheet before the global sheet", sheetName("both"), kPropertyFromSheet, 2.5f},
        {"the global sheet", sheetName("globalOnly"), kPropertyFromGlobalSheet, 3.5f},
        {"a built-in value", builtinName(7), kPropertyFromBuiltin, 4.5f},
        {"no property", -1, kPropertyNotReferenced, 0.0f},
        {"the default", sheetName("nowhere"), kPropertyFromDefault, 0.0f},
    };
    for (const FloatSourceCase& c : cases) {
        int32_t status = -1;
        // The result is dereferenced without a check: for an unknown name and for -1 the look-up
        // still returns a pointer, to a zero. The status is the way to tell such a zero from one
        // that was set.
        EXPECT_EQ(*lookupFloatProperty(&sheet, c.nameId, status), c.value) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    // Vectors take the same road; a built-in float is the first component of its vector slot.
    getGlobalPropertySheet().setVector(sheetName("globalVector"), PropertyVector{1, 2, 3, 4});
    int32_t status = -1;
    EXPECT_EQ(lookupVectorProperty(&sheet, sheetName("globalVector"), status)->z, 3.0f);
    EXPECT_EQ(status, kPropertyFromGlobalSheet);
    // Slot 7 answered 4.5 as a float in the table above and does so here as x, so both look-ups
    // read the same built-in storage.
    EXPECT_EQ(lookupVectorProperty(&sheet, builtinName(7), status)->x, 4.5f);
    EXPECT_EQ(status, kPropertyFromBuiltin);
}

TEST_F(PropertySheetTest, AMatrixLookUpFallsToTheIdentityAndCountsWhatItFound) {
    float sixteen[16];
    for (int i = 0; i < 16; ++i) {
        sixteen[i] = static_cast<float>(i + 1);
    }
    // The same name holds 4 floats here and 16 in the global sheet. The count asked for then
    // decides which of the two answers.
    sheet.setMatrix(sheetName("short"), 4, sixteen);
    getGlobalPropertySheet().setMatrix(sheetName("short"), 16, sixteen);
    int32_t count = 0;
    int32_t status = -1;
    // The sheet holds too few: the global sheet's answers.
    const float* found = lookupMatrixProperty(&sheet, sheetName("short"), 16, count, status);
    EXPECT_EQ(status, kPropertyFromGlobalSheet);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(found[15], 16.0f);
    // A wanted count the sheet holds is the sheet's.
    lookupMatrixProperty(&sheet, sheetName("short"), 4, count, status);
    EXPECT_EQ(status, kPropertyFromSheet);
    EXPECT_EQ(count, 4);
    found = lookupMatrixProperty(&sheet, sheetName("noMatrix"), 40, count, status);
    EXPECT_EQ(status, kPropertyFromDefault);
    // 40 floats were asked for, but the fallback is a single identity matrix. The returned count
    // says 16, and a caller must not read further than that.
    EXPECT_EQ(count, 16);
    EXPECT_EQ(found[0], 1.0f);
    EXPECT_EQ(found[1], 0.0f);
    EXPECT_EQ(found[15], 1.0f);
}

TEST_F(PropertySheetTest, AMatrixThatGrowsMovesToANewRangeAndReadsBackWhole) {
    std::vector<float> first(16, 1.0f);
    std::vector<float> second(32);
    for (size_t i = 0; i < second.size(); ++i) {
        second[i] = static_cast<float>(i);
    }
    sheet.setMatrix(sheetName("bones"), 16, first.data());
    // 32 floats do not fit into the range of 16, so a new one is taken behind it. The store then
    // holds 16 + 32 = 48 floats, as checked below.
    sheet.setMatrix(sheetName("bones"), 32, second.data());
    int32_t count = 0;
    const float* values = sheet.findMatrix(sheetName("bones"), count);
    ASSERT_EQ(count, 32);
    EXPECT_EQ(std::memcmp(values, second.data(), sizeof(float) * 32), 0);
    // The old range stays in the store, unused.
    EXPECT_EQ(sheet.matrixStore.size(), 48u);
    // A shorter value is written in place.
    sheet.setMatrix(sheetName("bones"), 8, first.data());
    EXPECT_EQ(sheet.matrixStore.size(), 48u);
    sheet.findMatrix(sheetName("bones"), count);
    // The count follows the latest write, although the range it sits in has room for 32.
    EXPECT_EQ(count, 8);
}

TEST_F(PropertySheetTest, AVectorSetByOneComponentReadsZeroInTheOthers) {
    // Component 2 is z. The name had no vector before, so this call creates one and the other
    // three components start at zero.
    sheet.setVectorComponent(sheetName("part"), 2, 7.0f);
    const PropertyVector* v = sheet.getVector(sheetName("part"));
    EXPECT_EQ(v->x, 0.0f);
    EXPECT_EQ(v->y, 0.0f);
    EXPECT_EQ(v->z, 7.0f);
    EXPECT_EQ(v->w, 0.0f);
}

TEST_F(PropertySheetTest, AStoredZeroIntegerCountsAsAbsentAndFallsToTheGlobalSheet) {
    // A look-up cannot tell an integer set to 0 from one that was never set, so a sheet cannot use
    // 0 to hide a global value. Any other number, such as the 5 below, does hide it.
    sheet.setInt(sheetName("buffer"), 0);
    getGlobalPropertySheet().setInt(sheetName("buffer"), 42);
    int32_t status = -1;
    EXPECT_EQ(*lookupIntProperty(&sheet, sheetName("buffer"), status), 42);
    EXPECT_EQ(status, kPropertyFromGlobalSheet);
    sheet.setInt(sheetName("buffer"), 5);
    EXPECT_EQ(*lookupIntProperty(&sheet, sheetName("buffer"), status), 5);
    EXPECT_EQ(status, kPropertyFromSheet);
}

TEST(TextureBindingTest, ANewBindingHoldsTheDefaultsAndResetMatrixRestoresItsMatrixFields) {
    TextureBinding binding;
    EXPECT_EQ(binding.dimension, 0);
    EXPECT_EQ(binding.declaredDimension, TextureBinding::kTextureDimensionAnyCode);
    EXPECT_EQ(binding.textureId, 0);
    EXPECT_EQ(binding.effectiveTextureId, 0);
    EXPECT_EQ(binding.uvScale[0], 1.0f);
    EXPECT_EQ(binding.uvScale[1], 1.0f);
    EXPECT_EQ(binding.mipBias, 0.0f);
    EXPECT_TRUE(binding.matrix.isIdentity(1e-6f));
    EXPECT_EQ(binding.matrixProperty, -1);
    EXPECT_EQ(binding.matrixIsIdentity, 1);
    EXPECT_EQ(binding.texGenMode, 0);
    EXPECT_EQ(binding.fallbackName, -1);
    const float defaultScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(std::memcmp(binding.scaleOffset, defaultScaleOffset, sizeof(defaultScaleOffset)), 0);

    Matrix4x4 moved;
    // Matrix, matrix property, scale and offset are all moved away from their defaults first.
    // Otherwise the checks after resetMatrix would pass without it having done anything.
    moved.setTranslation({1, 2, 3});
    binding.setMatrix(moved);
    binding.matrixProperty = sheetName("_ResetMatrixTest");
    binding.setScale(2.0f, 3.0f);
    binding.setOffset(0.5f, 0.25f);
    binding.resetMatrix();
    EXPECT_TRUE(binding.matrix.isIdentity(1e-6f));
    EXPECT_EQ(binding.matrixProperty, -1);
    EXPECT_EQ(binding.matrixIsIdentity, 1);
    // The comparison is by bytes, so the offsets must be positive zeros and the scales exactly 1.
    EXPECT_EQ(std::memcmp(binding.scaleOffset, defaultScaleOffset, sizeof(defaultScaleOffset)), 0);
}

TEST_F(PropertySheetTest, ABindingWithoutTextureFollowsItsFallbackToADeviceBuiltIn) {
    TextureBinding& builtin = getShaderBuiltinValues().textures[3];
    // The built-in bindings are shared by the process, so the test gives this one a texture and
    // takes it away again in its last line by assigning 0.
    builtin.assignTexture(77, 2, nullptr);
    TextureEntry& entry = sheet.getOrCreateTextureEntry(sheetName("albedo"));
    // The entry was created without a texture, and its fallback is a tagged built-in name. The
    // look-up therefore leaves the sheet and reports the built-in values as the source.
    entry.binding->fallbackName = builtinName(3);
    int32_t status = -1;
    EXPECT_EQ(findTextureBinding(&sheet, sheetName("albedo"), 2, status), &builtin);
    EXPECT_EQ(status, kPropertyFromBuiltin);
    // A texture of its own wins.
    sheet.setTexture(sheetName("albedo"), 12, 2, 4.0f, 8.0f);
    // The entry's own binding object is returned, so setTexture filled the existing binding and
    // did not replace it. The fallback name is still set but no longer matters for dimension 2.
    EXPECT_EQ(findTextureBinding(&sheet, sheetName("albedo"), 2, status), entry.binding);
    EXPECT_EQ(status, kPropertyFromSheet);
    // ... but not for another dimension: the default binding of that dimension answers.
    EXPECT_EQ(findTextureBinding(&sheet, sheetName("albedo"), 3, status), &getDefaultTextureBinding(3));
    EXPECT_EQ(status, kPropertyFromDefault);
    builtin.assignTexture(0, 2, nullptr);
}

TEST_F(PropertySheetTest, SettingATextureKeepsItsTexelSizeAndScaleOffsetVectorsCurrent) {
    // Texture 5 of dimension 2 is 4 by 8 texels, with scale (2, 3) and offset (0.25, 0.5). The
    // _TexelSize vector holds 1/4, 1/8, 4 and 8.
    sheet.setTextureWithScaleOffset(sheetName("detail"), 5, 2, 4.0f, 8.0f, 2.0f, 3.0f, 0.25f, 0.5f);
    const PropertyVector* texel = sheet.getVector(sheetName("detail_TexelSize"));
    EXPECT_EQ(texel->x, 0.25f);
    EXPECT_EQ(texel->y, 0.125f);
    EXPECT_EQ(texel->z, 4.0f);
    EXPECT_EQ(texel->w, 8.0f);
    const PropertyVector* scaleOffset = sheet.getVector(sheetName("detail_ST"));
    EXPECT_EQ(scaleOffset->x, 2.0f);
    EXPECT_EQ(scaleOffset->y, 3.0f);
    EXPECT_EQ(scaleOffset->z, 0.25f);
    EXPECT_EQ(scaleOffset->w, 0.5f);
    TextureBinding* binding = sheet.findTextureBinding(sheetName("detail"));
    EXPECT_EQ(binding->matrix.m[0], 2.0f);
    // Element 13 holds the y offset, so the matrix is stored column by column with the translation
    // in elements 12 to 14.
    EXPECT_EQ(binding->matrix.m[13], 0.5f);
    // A coordinate scale of the texture multiplies the mirrored scale and the matrix's first two rows.
    binding->setUvScale(0.5f, 2.0f);
    // The stored scale (2, 3) times (0.5, 2) gives (1, 6). The pointer was fetched before
    // setUvScale, so the mirrored vector is updated in place.
    EXPECT_EQ(scaleOffset->x, 1.0f);
    EXPECT_EQ(scaleOffset->y, 6.0f);
    TextureUnitRecord record;
    binding->fillUnitState(3, -1, &sheet, record);
    EXPECT_EQ(record.textureId, 5);
    EXPECT_EQ(record.unit, 3);
    EXPECT_EQ(record.flags & kTextureUnitIdentityFlag, 0u);
    EXPECT_EQ(record.matrix[0], 1.0f);
    // The y offset 0.5 is multiplied by the coordinate scale 2 as well, because the whole second
    // row is scaled and not just its diagonal element.
    EXPECT_EQ(record.matrix[13], 1.0f);
}

TEST_F(PropertySheetTest, AnUnsetTextureBindsTheDefaultTextureOfItsDeclaredDimensionAs2D) {
    // The provider is a process-wide hook, which is why the test sets it back to null at the end.
    // Adding 100 to the dimension lets the texture id show which dimension was asked for.
    setDefaultTextureProvider([](int32_t dimension) -> TextureId { return 100 + dimension; });
    TextureEntry& entry = sheet.getOrCreateTextureEntry(sheetName("unset"));
    entry.binding->dimension = 5;
    entry.binding->declaredDimension = 5;
    entry.binding->texGenMode = 3;
    TextureUnitRecord record;
    entry.binding->fillUnitTexture(1, record);
    EXPECT_EQ(record.textureId, 105);
    // The low four bits carry the dimension that is bound and the next four the texture generation
    // mode. The texture was requested for dimension 5, giving 105, but the unit is told 2.
    EXPECT_EQ(record.flags & 0xFu, 2u);
    EXPECT_EQ(record.flags >> 4 & 0xFu, 3u);
    setDefaultTextureProvider(nullptr);
}

TEST_F(PropertySheetTest, AScaleWithinTheToleranceOfOneKeepsTheMatrixIdentity) {
    TextureBinding binding;
    // This literal is the next float above 1, so it is not equal to 1. The stored scale is exactly
    // 1 afterwards, so a value within the tolerance is replaced by 1 and not merely treated like
    // it.
    binding.setScale(1.0000001f, 1.0f);
    EXPECT_EQ(binding.matrixIsIdentity, 1);
    EXPECT_EQ(binding.scaleOffset[0], 1.0f);
    binding.setScale(1.5f, 1.0f);
    EXPECT_EQ(binding.matrixIsIdentity, 0);
    EXPECT_EQ(binding.matrix.m[0], 1.5f);
}

TEST_F(PropertySheetTest, BlendingMixesFloatsAndVectorsTowardTheSecondSheetOrZero) {
    PropertySheet a;
    PropertySheet b;
    a.setFloat(sheetName("f"), 0.0f);
    b.setFloat(sheetName("f"), 8.0f);
    a.setFloat(sheetName("onlyA"), 8.0f);
    a.setVector(sheetName("v"), PropertyVector{0, 4, 8, 0});
    b.setVector(sheetName("v"), PropertyVector{8, 0, 8, 4});
    // The result is a + (b - a) * 0.25, so f becomes 2. onlyA has no partner in b and moves toward
    // zero, from 8 to 6. The vector mixes by component: 0 to 8 gives 2, 4 to 0 gives 3, and 0 to 4
    // gives 1.
    sheet.blend(a, b, 0.25f);
    EXPECT_EQ(*sheet.getFloat(sheetName("f")), 2.0f);
    EXPECT_EQ(*sheet.getFloat(sheetName("onlyA")), 6.0f);
    const PropertyVector* v = sheet.getVector(sheetName("v"));
    EXPECT_EQ(v->x, 2.0f);
    EXPECT_EQ(v->y, 3.0f);
    EXPECT_EQ(v->z, 8.0f);
    EXPECT_EQ(v->w, 1.0f);
}

TEST_F(PropertySheetTest, ACopyHasItsOwnBindingsAndVectors) {
    sheet.setFloat(sheetName("f"), 1.0f);
    sheet.setTextureWithScaleOffset(sheetName("tex"), 9, 2, 2.0f, 2.0f, 3.0f, 3.0f, 0.0f, 0.0f);
    // The copy is created on the heap because it is given up through release() at the end and not
    // by leaving the scope.
    auto* copy = VIREO_NEW(PropertySheet, kMemLabelShader, sheet);
    TextureBinding* original = sheet.findTextureBinding(sheetName("tex"));
    TextureBinding* copied = copy->findTextureBinding(sheetName("tex"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, original);
    EXPECT_EQ(copied->textureId, 9);
    // The owner must be the copy itself, since a binding mirrors its scale into the vectors of a
    // sheet. The check after setTextureScale shows this: the copy's _ST vector reads 5 while the
    // original's keeps 3.
    EXPECT_EQ(copied->ownerSheet, copy);
    EXPECT_EQ(copy->getVector(sheetName("tex_ST"))->x, 3.0f);
    copy->setTextureScale(sheetName("tex"), 5.0f, 5.0f);
    EXPECT_EQ(copy->getVector(sheetName("tex_ST"))->x, 5.0f);
    EXPECT_EQ(sheet.getVector(sheetName("tex_ST"))->x, 3.0f);
    // The new scale overwrote existing values, so the copy still reports the same size as the
    // original.
    EXPECT_EQ(copy->memorySize(), sheet.memorySize());
    copy->release();
}

} // namespace vireo
