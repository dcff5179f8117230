// Contact material combination: for every pair of combine modes (the four, the values past them and one
// below) over random materials and friction scales, the restitution, the isotropic friction and the
// anisotropic friction equal a binary32 rendering of the rule by material_combination_reference.py (the
// mode precedence maximum > product > minimum > average with it). Then the cases around it: an index past
// the scene's table reads the default material; negative combined dynamic friction becomes 0 and static
// friction follows it; the two-record isotropic functions keep every flag bit while the by-indices
// preparation keeps only 0x10 and 0x20; the anisotropic material is chosen by its flag word, then by the
// larger U-V difference with ties to the second; its axis is turned by its own shape's rotation and the
// friction directions lie across it; an axis parallel to the normal gives perpendicular directions, the
// means and no anisotropy bit; dynamic V friction is capped at 1 while U is not.
#include "physics-sdk/scenecore/MaterialCombination.h"
#include "GeometryTestScene.h"
#include "MaterialCombinationReferenceTable.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk::geometrytest {
namespace {

MaterialRecord combinationRecordOf(const MaterialCombinationReferenceMaterial& m) {
    MaterialRecord r{};
    r.dynamicFriction = m.dynamicFriction;
    r.staticFriction = m.staticFriction;
    r.restitution = m.restitution;
    r.dynamicFrictionV = m.dynamicFrictionV;
    r.staticFrictionV = m.staticFrictionV;
    r.anisotropyDirection.set(1.0f, 0.0f, 0.0f);
    r.materialFlags = m.flags;
    r.frictionCombineMode = m.frictionMode;
    r.restitutionCombineMode = m.restitutionMode;
    return r;
}

MaterialRecord combinationMaterial(float dynamic, float staticValue, float dynamicV, float staticV,
                                   uint32_t flags, int32_t mode) {
    MaterialRecord r{};
    r.dynamicFriction = dynamic;
    r.staticFriction = staticValue;
    r.dynamicFrictionV = dynamicV;
    r.staticFrictionV = staticV;
    r.anisotropyDirection.set(1.0f, 0.0f, 0.0f);
    r.materialFlags = flags;
    r.frictionCombineMode = mode;
    return r;
}

MaterialShapePair combinationUnturnedPair() {
    MaterialShapePair pair;
    pair.rotation[0].setIdentity();
    pair.rotation[1].setIdentity();
    return pair;
}

class MaterialCombinationTest : public GeometryTestScene {
protected:
    void TearDown() override {
        setSdkParameter(kParamDynamicFrictionScale, 1.0f);
        setSdkParameter(kParamStaticFrictionScale, 1.0f);
        GeometryTestScene::TearDown();
    }
    uint16_t addMaterial(float dynamic, float staticValue, uint32_t flags, uint32_t mode) {
        MaterialCoreDescriptor d;
        d.coefficients[0] = dynamic;
        d.coefficients[1] = staticValue;
        d.flags = flags;
        d.moreWords[0] = mode;
        uint16_t index = 0;
        EXPECT_NE(scene->createMaterial(d, index), nullptr);
        return index;
    }
};

TEST_F(MaterialCombinationTest, EveryModePairCombinesAsTheReferenceRendering) {
    int row = 0;
    for (const MaterialCombinationReferenceCase& c : kMaterialCombinationReference) {
        ASSERT_TRUE(setSdkParameter(kParamDynamicFrictionScale, c.dynamicScale));
        ASSERT_TRUE(setSdkParameter(kParamStaticFrictionScale, c.staticScale));
        const MaterialRecord a = combinationRecordOf(c.a);
        const MaterialRecord b = combinationRecordOf(c.b);
        EXPECT_EQ(combineRestitution(a, b), c.restitution) << row;
        FrictionParameters iso;
        combineFriction(a, b, iso);
        EXPECT_EQ(iso.staticFrictionU, c.isotropic[0]) << row;
        EXPECT_EQ(iso.staticFrictionV, c.isotropic[1]) << row;
        EXPECT_EQ(iso.dynamicFrictionU, c.isotropic[2]) << row;
        EXPECT_EQ(iso.dynamicFrictionV, c.isotropic[3]) << row;
        EXPECT_EQ(iso.frictionFlags, c.a.flags | c.b.flags) << row;
        FrictionParameters aniso;
        aniso.frictionFlags = 0x40;
        Matrix3x3 identity;
        identity.setIdentity();
        combineAnisotropicFriction(identity, a, b, aniso);
        EXPECT_EQ(aniso.staticFrictionU, c.anisotropic[0]) << row;
        EXPECT_EQ(aniso.staticFrictionV, c.anisotropic[1]) << row;
        EXPECT_EQ(aniso.dynamicFrictionU, c.anisotropic[2]) << row;
        EXPECT_EQ(aniso.dynamicFrictionV, c.anisotropic[3]) << row;
        EXPECT_EQ(aniso.frictionFlags, 0x40u) << row;
        ++row;
    }
}

TEST_F(MaterialCombinationTest, ModePrecedenceTakesTheLargerModeWithValuesPastTheLastAsMaximum) {
    EXPECT_EQ(selectCombineMode(kCombineAverage, kCombineMultiply), kCombineMultiply);
    EXPECT_EQ(combineMaterialValues(0.5f, 0.25f, selectCombineMode(0, 2)), 0.125f);
    EXPECT_EQ(combineMaterialValues(0.5f, 0.25f, selectCombineMode(1, 7)), 0.5f);
    EXPECT_EQ(combineMaterialValues(0.5f, 0.25f, selectCombineMode(1, 0)), 0.25f);
    EXPECT_EQ(combineMaterialValues(0.5f, 0.25f, selectCombineMode(0, 0)), 0.375f);
}

TEST_F(MaterialCombinationTest, AnIndexPastTheTableCombinesAsTheDefaultMaterial) {
    const uint16_t rough = addMaterial(0.5f, 0.75f, 0, kCombineMaximum);
    scene->defaultMaterial.descriptor.coefficients[0] = 0.25f;
    scene->defaultMaterial.descriptor.coefficients[1] = 0.5f;
    scene->defaultMaterial.descriptor.coefficients[2] = 0.125f;
    FrictionParameters past;
    FrictionParameters zero;
    combineFrictionByIndices(*scene, packMaterialPair(rough, 4000), past);
    combineFrictionByIndices(*scene, packMaterialPair(rough, 0), zero);
    EXPECT_EQ(past.dynamicFrictionU, zero.dynamicFrictionU);
    EXPECT_EQ(past.staticFrictionU, zero.staticFrictionU);
    float restitution = -1.0f;
    combineRestitutionByIndices(*scene, packMaterialPair(60000, 60001), restitution);
    EXPECT_EQ(restitution, 0.125f);
}

TEST_F(MaterialCombinationTest, NegativeDynamicFrictionBecomesZeroAndStaticFrictionFollows) {
    FrictionParameters out;
    combineFriction(combinationMaterial(-0.5f, -0.75f, 0, 0, 0, kCombineAverage),
                    combinationMaterial(-0.25f, -0.5f, 0, 0, 0, kCombineAverage), out);
    EXPECT_EQ(out.dynamicFrictionU, 0.0f);
    EXPECT_EQ(out.staticFrictionU, 0.0f);
    EXPECT_EQ(out.staticFrictionV, 0.0f);
}

TEST_F(MaterialCombinationTest, TwoRecordFunctionsKeepEveryFlagBitAndTheIndexPreparationOnlyThePassedOnes) {
    FrictionParameters out;
    combineFriction(combinationMaterial(0.5f, 0.5f, 0, 0, 0x104, 0),
                    combinationMaterial(0.5f, 0.5f, 0, 0, 0x10, 0), out);
    EXPECT_EQ(out.frictionFlags, 0x114u);
    const uint16_t a = addMaterial(0.5f, 0.5f, 0x104, 0);
    const uint16_t b = addMaterial(0.5f, 0.5f, 0x20, 0);
    const Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 d1, d2;
    prepareContactFrictionByIndices(*scene, combinationUnturnedPair(), packMaterialPair(a, b), normal, out,
                                    d1, d2);
    EXPECT_EQ(out.frictionFlags, 0x20u);
    // Isotropic: any two unit directions across the normal and each other.
    EXPECT_NEAR(d1.dot(normal), 0.0f, 1e-6f);
    EXPECT_NEAR(d2.dot(normal), 0.0f, 1e-6f);
    EXPECT_NEAR(d1.dot(d2), 0.0f, 1e-6f);
    EXPECT_NEAR(d1.dot(d1), 1.0f, 1e-6f);
}

TEST_F(MaterialCombinationTest,
       TheAnisotropicMaterialIsChosenByFlagsThenByTheLargerDifferenceTiesToTheSecond) {
    const Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 d1, d2;
    FrictionParameters out;
    // The second has no flags: the first leads, its U value 0.25 and V value 0.5 against 0.625 (minimum).
    const MaterialRecord first =
        combinationMaterial(0.25f, 0.25f, 0.5f, 0.5f, kMaterialAnisotropic, kCombineMinimum);
    const MaterialRecord plain = combinationMaterial(0.625f, 0.625f, 0.0f, 0.0f, 0, kCombineMinimum);
    prepareContactFriction(combinationUnturnedPair(), first, plain, normal, out, d1, d2);
    EXPECT_EQ(out.dynamicFrictionU, 0.25f);
    EXPECT_EQ(out.dynamicFrictionV, 0.5f);
    // The first has no flags: the second leads.
    prepareContactFriction(combinationUnturnedPair(), plain, first, normal, out, d1, d2);
    EXPECT_EQ(out.dynamicFrictionU, 0.25f);
    EXPECT_EQ(out.dynamicFrictionV, 0.5f);
    // Both anisotropic with equal differences (0.25): the second leads, the first counting with its means.
    const MaterialRecord other =
        combinationMaterial(0.75f, 0.75f, 0.5f, 0.5f, kMaterialAnisotropic, kCombineMinimum);
    prepareContactFriction(combinationUnturnedPair(), first, other, normal, out, d1, d2);
    EXPECT_EQ(out.dynamicFrictionU, 0.375f); // min(0.75, mean(0.25, 0.5))
    EXPECT_EQ(out.dynamicFrictionV, 0.375f); // min(0.5, 0.375)
    // A larger difference of the first makes it lead, the second counting with its means.
    const MaterialRecord wider =
        combinationMaterial(0.125f, 0.125f, 0.625f, 0.625f, kMaterialAnisotropic, kCombineMinimum);
    prepareContactFriction(combinationUnturnedPair(), wider, other, normal, out, d1, d2);
    EXPECT_EQ(out.dynamicFrictionU, 0.125f); // min(0.125, mean(0.75, 0.5))
    EXPECT_EQ(out.dynamicFrictionV, 0.625f); // min(0.625, 0.625)
}

TEST_F(MaterialCombinationTest, TheAxisTurnsWithItsShapeAndTheDirectionsLieAcrossItInTheContactPlane) {
    // The second shape is turned a quarter about y: its material's axis x becomes world -z.
    MaterialShapePair pair = combinationUnturnedPair();
    pair.rotation[1].setElements(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
    const MaterialRecord plain = combinationMaterial(0.5f, 0.5f, 0.0f, 0.0f, 0, kCombineMaximum);
    const MaterialRecord grooved =
        combinationMaterial(2.0f, 2.5f, 1.5f, 1.75f, kMaterialAnisotropic, kCombineMaximum);
    const Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 d1, d2;
    FrictionParameters out;
    prepareContactFriction(pair, plain, grooved, normal, out, d1, d2);
    EXPECT_FLOAT_EQ(out.frictionAxis.x, 0.0f);
    EXPECT_FLOAT_EQ(out.frictionAxis.z, -1.0f);
    EXPECT_EQ(out.frictionFlags & kFrictionAnisotropic, kFrictionAnisotropic);
    // direction1 = axis x normal = (0, 0, -1) x (0, 1, 0) = (1, 0, 0); direction2 = normal x direction1.
    EXPECT_FLOAT_EQ(d1.x, 1.0f);
    EXPECT_FLOAT_EQ(d2.z, -1.0f);
    // U keeps 2, V is capped at 1.
    EXPECT_FLOAT_EQ(out.dynamicFrictionU, 2.0f);
    EXPECT_FLOAT_EQ(out.dynamicFrictionV, 1.0f);
    EXPECT_FLOAT_EQ(out.staticFrictionU, 2.5f);
    EXPECT_FLOAT_EQ(out.staticFrictionV, 1.75f);
}

TEST_F(MaterialCombinationTest, AnAxisAlongTheNormalGivesPerpendicularDirectionsTheMeansAndNoAnisotropyBit) {
    const MaterialRecord plain = combinationMaterial(0.0f, 0.0f, 0.0f, 0.0f, 0x10, kCombineAverage);
    MaterialRecord grooved =
        combinationMaterial(0.2f, 0.4f, 0.6f, 0.8f, kMaterialAnisotropic, kCombineMaximum);
    grooved.anisotropyDirection.set(0.0f, 1.0f, 0.0f);
    const Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 d1, d2;
    FrictionParameters out;
    prepareContactFriction(combinationUnturnedPair(), grooved, plain, normal, out, d1, d2);
    EXPECT_EQ(out.frictionFlags, 0x10u);
    EXPECT_FLOAT_EQ(out.dynamicFrictionU, 0.4f);
    EXPECT_FLOAT_EQ(out.dynamicFrictionV, 0.4f);
    EXPECT_FLOAT_EQ(out.staticFrictionU, 0.6f);
    EXPECT_FLOAT_EQ(out.staticFrictionV, 0.6f);
    EXPECT_NEAR(d1.dot(normal), 0.0f, 1e-6f);
    EXPECT_NEAR(d2.dot(normal), 0.0f, 1e-6f);
    EXPECT_NEAR(d1.dot(d2), 0.0f, 1e-6f);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
