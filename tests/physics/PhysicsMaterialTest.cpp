// The physics material asset: its SDK material made at awake with its index, the combine modes both ways
// (public numbering in and out, the SDK's numbering stored and sent), the friction direction's flag, the
// setters' clamps and errors, the project default material mirrored into the scene's material 0 by every
// setter but the two frictions, per-collider instances, the release of the SDK material, and the stored form
// in both byte orders: read back, read through the type tree under the restitution's former name, and a
// table of damaged files (negative or non-finite frictions, restitution outside 0-1 or not a number, a
// friction direction that is not finite, combine modes 4 and 0xFFFFFFFF) loaded as the setters keep values,
// one error each, with a live SDK material.

#include "physics/PhysicsTestWorld.h"

#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/SdkScene.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo {
namespace {

using physicssdk::MaterialDescriptor;

// NaN compares unequal to everything, itself included, so the tables below use it only as an input
// and expect a finite stored value in its place.
constexpr float kMaterialTestNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMaterialTestInfinity = std::numeric_limits<float>::infinity();

// The material's stored form as its layout describes it, written word by word in either byte order.
struct StoredMaterial {
    // The defaults form an undamaged record, so a test that changes one field can put any error
    // down to that field.
    std::string name = "Stored";
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float restitution = 0.0f;
    // Both combine modes are held here in the SDK's numbering, as the file has them: a 2 here
    // reads back as 1 through the public getter.
    uint32_t frictionMixMode = 0;
    uint32_t restitutionMixMode = 0;
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float dynamicAlong = 0.0f;
    float staticAlong = 0.0f;

    // The record is a length word, the name's characters, zero padding up to a multiple of 4, then
    // ten words. For the default name of 6 characters that is 4 + 6 = 10, padded to 12, plus 40,
    // so 52 bytes. The order of the calls below is the layout itself, so moving one shifts what
    // the following fields are read from.
    std::vector<uint8_t> bytes(bool bigEndian) const {
        std::vector<uint8_t> out;
        auto word = [&](uint32_t value) {
            for (int i = 0; i < 4; ++i) {
                // Big-endian output takes the highest byte first (shifts 24, 16, 8, 0) and
                // little-endian the lowest (0, 8, 16, 24). A value of 2 becomes 00 00 00 02 or 02
                // 00 00 00.
                out.push_back(static_cast<uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
            }
        };
        // The float's bits are copied unchanged, so NaN and infinity reach the stream as they are
        // and share the byte ordering of the integers.
        auto real = [&](float value) {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            word(bits);
        };
        word(static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        // Rounds the size up to the next multiple of 4: 10 becomes 12, and 12 stays 12. The name
        // is the only field that can leave the stream unaligned, so this is done once.
        out.resize((out.size() + 3) & ~size_t(3), 0);
        real(dynamicFriction);
        real(staticFriction);
        real(restitution);
        word(frictionMixMode);
        word(restitutionMixMode);
        for (float d : direction) {
            real(d);
        }
        real(dynamicAlong);
        real(staticAlong);
        return out;
    }
};

// Only fills the fields from the stream. The callers run validate() and then awake() themselves,
// in that order, so that the SDK material is made from values already checked.
void readMaterial(PhysicsMaterial& material, const std::vector<uint8_t>& stored, bool bigEndian) {
    DynamicArray<uint8_t> bytes;
    for (uint8_t byte : stored) {
        bytes.pushBack(byte);
    }
    ByteArrayPagedInput source(&bytes);
    // The swapping reader stands for big-endian input, which takes a little-endian host for
    // granted, as does comparing the plain form with what the writer emits.
    if (bigEndian) {
        SwappedStreamReader reader;
        // The cursor is opened over the exact byte count, which is the end that the cut-file test
        // relies on.
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        material.transferStreamReadSwapped(reader);
    } else {
        StreamReader reader(0);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        material.transferStreamRead(reader);
    }
}

class PhysicsMaterialTest : public PhysicsTestWorld {
protected:
    // Produces a material with its reset values but without awake, so it has no SDK material yet.
    // Tests use it to look at that state, or to read a stored form into it before the first awake.
    static PhysicsMaterial* makeUnawoken() {
        auto* material = static_cast<PhysicsMaterial*>(
            produceObject(PhysicsMaterial::kClassId, 0, kMemLabelObject, kCreateRegistered));
        material->reset();
        return material;
    }
};

TEST_F(PhysicsMaterialTest, AMaterialGetsItsSdkMaterialAndIndexAtItsFirstAwake) {
    PhysicsMaterial* material = makeUnawoken();
    EXPECT_EQ(material->getSdkIndex(), -1);
    // 0xFFFF is what the low 16 bits of the index -1 give.
    EXPECT_EQ(material->getShapeMaterialIndex(), 0xFFFFu) << "which shape descriptors refuse";
    EXPECT_EQ(material->getSdkMaterial(), nullptr);
    EXPECT_EQ(material->getDynamicFriction(), PhysicsMaterial::kDefaultFriction);
    EXPECT_EQ(material->getStaticFriction(), PhysicsMaterial::kDefaultFriction);
    // Set while there is no SDK material to send to: the asset holds both values, and awake has to
    // carry them over when it makes one.
    material->setRestitution(0.5f);
    material->setFrictionDirection({1.0f, 0.0f, 0.0f});
    material->awake(kAwakeDefault);
    ASSERT_NE(material->getSdkMaterial(), nullptr);
    EXPECT_EQ(material->getSdkIndex(), static_cast<int32_t>(material->getSdkMaterial()->getMaterialIndex()));
    // Looked up in the scene by index instead of through the material's own pointer, so this also
    // shows that the index given to shapes leads to the right entry.
    const MaterialDescriptor values =
        sceneMaterialValues(getMainPhysicsScene(), material->getShapeMaterialIndex());
    EXPECT_EQ(values.dynamicFriction, PhysicsMaterial::kDefaultFriction);
    EXPECT_EQ(values.restitution, 0.5f);
    // Comparing the masked flags with 1 holds only while the directional flag is bit 0. The
    // direction was set before awake, so the flag must come from awake.
    EXPECT_EQ(values.materialFlags & physicssdk::kMaterialFlagDirectionalFriction, 1u);
    // A later awake reloads the same SDK material.
    physicssdk::PhysicsMaterialObject* first = material->getSdkMaterial();
    // Counted after the first awake, so an equal count afterwards means that the second awake
    // added no material, even one that the asset does not point to.
    const uint32_t materials = mainSdkScene()->getMaterialCount();
    material->awake(kAwakeDefault);
    EXPECT_EQ(material->getSdkMaterial(), first);
    EXPECT_EQ(mainSdkScene()->getMaterialCount(), materials);
}

TEST_F(PhysicsMaterialTest, CombineModesSwapOneAndTwoKeepThreeAndMapAnythingElseToZeroBothWays) {
    PhysicsMaterial* material = makeMaterial("Mixed");
    struct Case {
        // The public number passed to the setter, and the SDK number expected both in the field
        // and in the SDK material.
        uint32_t set;
        uint32_t stored;
    };
    // Setting 1 stores and sends 2, and the getter turns it back into 1. Setting 7 stores 0 and
    // reads back as 0, so an unknown mode is not recoverable. The values 4 and 0xFFFFFFFF are the
    // first one out of range and the largest possible.
    for (const Case c :
         {Case{0, 0}, Case{1, 2}, Case{2, 1}, Case{3, 3}, Case{4, 0}, Case{7, 0}, Case{0xFFFFFFFFu, 0}}) {
        material->setFrictionMixMode(c.set);
        material->setRestitutionMixMode(c.set);
        EXPECT_EQ(material->frictionMixMode, c.stored) << c.set;
        EXPECT_EQ(material->restitutionMixMode, c.stored) << c.set;
        EXPECT_EQ(material->getSdkMaterial()->getFrictionMixMode(), static_cast<int32_t>(c.stored)) << c.set;
        EXPECT_EQ(material->getSdkMaterial()->getRestitutionMixMode(), static_cast<int32_t>(c.stored))
            << c.set;
        const uint32_t readBack = c.set <= 3 ? c.set : 0;
        EXPECT_EQ(material->getFrictionMixMode(), readBack) << c.set;
        EXPECT_EQ(material->getRestitutionMixMode(), readBack) << c.set;
        // Applying the mapping twice gives 1, 2, 1 for a valid mode but 7, 0, 0 for an unknown
        // one, so it undoes itself only within 0 to 3. This is why one function can serve both the
        // setter and the getter.
        EXPECT_EQ(mapPhysicsCombineMode(mapPhysicsCombineMode(c.set)), readBack) << "its own inverse";
    }
}

TEST_F(PhysicsMaterialTest, AFrictionDirectionTooShortOrNotFiniteSwitchesDirectionalFrictionOff) {
    PhysicsMaterial* material = makeMaterial("Grooved");
    struct Case {
        Vector3 direction;
        bool directional;
        Vector3 sent;
    };
    // Half the minimum, so the case stays below the limit if the constant is changed.
    const float small = PhysicsMaterial::kMinimumDirectionLength * 0.5f;
    // The direction is sent at unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8), and
    // (-2, 0, 0) keeps its sign as (-1, 0, 0). All cases use the same material in turn, so the
    // zero and NaN cases, each placed after a directional one, also check that the flag and the
    // earlier direction are cleared.
    for (const Case c :
         {Case{{0.0f, 3.0f, 4.0f}, true, {0.0f, 0.6f, 0.8f}}, Case{{0.0f, 0.0f, 0.0f}, false, {0, 0, 0}},
          Case{{small, 0.0f, 0.0f}, false, {0, 0, 0}}, Case{{-2.0f, 0.0f, 0.0f}, true, {-1.0f, 0, 0}},
          Case{{kMaterialTestNaN, 1.0f, 0.0f}, false, {0, 0, 0}},
          Case{{kMaterialTestInfinity, 0.0f, 0.0f}, false, {0, 0, 0}}}) {
        material->setFrictionDirection(c.direction);
        physicssdk::Vector3 sent{};
        material->getSdkMaterial()->getFrictionDirection(sent);
        EXPECT_EQ((material->getSdkMaterial()->getFlags() & physicssdk::kMaterialFlagDirectionalFriction) !=
                      0,
                  c.directional)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        // A tolerance is needed here because the sent vector comes from a division by its length,
        // unlike the values elsewhere that are passed on unchanged and compared exactly.
        EXPECT_NEAR(sent.x, c.sent.x, 1e-6f);
        EXPECT_NEAR(sent.y, c.sent.y, 1e-6f);
        EXPECT_NEAR(sent.z, c.sent.z, 1e-6f);
    }
}

TEST_F(PhysicsMaterialTest, TheSettersClampWhatTheyRefuseWithOneErrorNamingTheMaterial) {
    PhysicsMaterial* material = makeMaterial("Clamped");
    struct Case {
        const char* what;
        // The setter, the asset's getter and the SDK material's getter are held as member
        // pointers, so one loop can check the same value at all three places.
        void (PhysicsMaterial::*set)(float);
        float (PhysicsMaterial::*get)() const;
        float (physicssdk::PhysicsMaterialObject::*sdk)() const;
        float value;
        float stored;
        bool error;
    };
    using M = PhysicsMaterial;
    using S = physicssdk::PhysicsMaterialObject;
    // Friction has a lower bound of 0 but is not limited to 1, as 3.0 passes without an error.
    // Restitution is bounded on both sides: 1.5 becomes 1 and -0.1 becomes 0. NaN has no nearest
    // bound and becomes 0. The accepted values are there to show that no error is raised for them.
    const Case cases[] = {
        {"dynamic", &M::setDynamicFriction, &M::getDynamicFriction, &S::getDynamicFriction, -1.0f, 0.0f,
         true},
        {"dynamic", &M::setDynamicFriction, &M::getDynamicFriction, &S::getDynamicFriction, 0.25f, 0.25f,
         false},
        {"dynamic", &M::setDynamicFriction, &M::getDynamicFriction, &S::getDynamicFriction, kMaterialTestNaN,
         0.0f, true},
        {"static", &M::setStaticFriction, &M::getStaticFriction, &S::getStaticFriction, -0.5f, 0.0f, true},
        {"static", &M::setStaticFriction, &M::getStaticFriction, &S::getStaticFriction, 3.0f, 3.0f, false},
        {"restitution", &M::setRestitution, &M::getRestitution, &S::getRestitution, 1.5f, 1.0f, true},
        {"restitution", &M::setRestitution, &M::getRestitution, &S::getRestitution, -0.1f, 0.0f, true},
        {"restitution", &M::setRestitution, &M::getRestitution, &S::getRestitution, 0.75f, 0.75f, false},
        {"restitution", &M::setRestitution, &M::getRestitution, &S::getRestitution, kMaterialTestNaN, 0.0f,
         true},
        {"dynamic along", &M::setDynamicFrictionAlongDirection, &M::getDynamicFrictionAlongDirection,
         &S::getDynamicFrictionAlongDirection, -2.0f, 0.0f, true},
        {"static along", &M::setStaticFrictionAlongDirection, &M::getStaticFrictionAlongDirection,
         &S::getStaticFrictionAlongDirection, -kMaterialTestInfinity, 0.0f, true},
        {"static along", &M::setStaticFrictionAlongDirection, &M::getStaticFrictionAlongDirection,
         &S::getStaticFrictionAlongDirection, 0.125f, 0.125f, false},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count covers a single setter call.
        ReportCapture reports;
        (material->*c.set)(c.value);
        EXPECT_EQ(reports.count(), c.error ? 1u : 0u) << c.what << " " << c.value;
        if (c.error) {
            EXPECT_TRUE(reports.contains("'Clamped'")) << c.what;
        }
        EXPECT_EQ((material->*c.get)(), c.stored) << c.what << " " << c.value;
        // The SDK material must get the clamped value, not the one passed in, or the simulation
        // would differ from what the getter reports.
        EXPECT_EQ((material->getSdkMaterial()->*c.sdk)(), c.stored) << c.what << " " << c.value;
    }
}

TEST_F(PhysicsMaterialTest, TheProjectDefaultMaterialMirrorsEverySetterButTheTwoFrictionsIntoMaterialZero) {
    PhysicsMaterial* material = makeMaterial("Project");
    // The manager refers to its default material by instance id, and applyDefaultMaterial() then
    // copies that material's values into material 0. From here on the setters have to recognise
    // the material as the default one.
    manager->defaultMaterial.instanceId = material->getInstanceId();
    manager->applyDefaultMaterial();
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).dynamicFriction,
              PhysicsMaterial::kDefaultFriction);

    material->setRestitution(0.3f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).restitution, 0.3f);
    material->setDynamicFrictionAlongDirection(0.2f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).dynamicFrictionAlongDirection, 0.2f);
    material->setStaticFrictionAlongDirection(0.4f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).staticFrictionAlongDirection, 0.4f);
    // Public mode 1 arrives as the SDK's 2, so the mirrored value goes through the same mapping as
    // the material's own. Mode 3 below is the same in both numberings.
    material->setFrictionMixMode(1);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).frictionMixMode, 2);
    material->setRestitutionMixMode(3);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).restitutionMixMode, 3);
    // Material 0 gets the normalized direction, so a z of 5 arrives as 1.
    material->setFrictionDirection({0.0f, 0.0f, 5.0f});
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).frictionDirection.z, 1.0f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).materialFlags &
                  physicssdk::kMaterialFlagDirectionalFriction,
              1u);

    // These two change the asset while material 0 keeps the friction copied earlier. The next
    // awake of the default material brings material 0 up to date, as checked below.
    material->setDynamicFriction(0.1f);
    material->setStaticFriction(0.15f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).dynamicFriction,
              PhysicsMaterial::kDefaultFriction)
        << "follows later";
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).staticFriction,
              PhysicsMaterial::kDefaultFriction);
    material->awake(kAwakeDefault);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).dynamicFriction, 0.1f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).staticFriction, 0.15f);

    // Another material's changes leave material 0 alone.
    PhysicsMaterial* other = makeMaterial("Other");
    // Only the material chosen as the default is mirrored, so material 0 must still hold the 0.3
    // set earlier.
    other->setRestitution(0.9f);
    EXPECT_EQ(sceneMaterialValues(getMainPhysicsScene(), 0).restitution, 0.3f);
}

TEST_F(PhysicsMaterialTest, AColliderAskingTwiceForItsOwnMaterialGetsTheSameInstance) {
    PhysicsMaterial* shared = makeMaterial("Stone");
    shared->setDynamicFriction(0.7f);
    shared->setRestitution(0.2f);
    shared->setFrictionMixMode(2);
    shared->setFrictionDirection({0.0f, 2.0f, 0.0f});
    // Just an id to compare with: no collider is created here, and ownership is recorded and
    // matched by this number.
    const int32_t collider = 4242;
    // The shared material has no owner, so the request makes a copy marked with the collider's id.
    // The shared asset itself must stay unowned, or a later request could hand it out as that
    // collider's private one.
    PhysicsMaterial* own = PhysicsMaterial::getInstanceFor(shared, collider);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_STREQ(own->getName(), "Stone (Instance)");
    EXPECT_EQ(own->getInstanceOwner(), collider);
    EXPECT_EQ(own->getDynamicFriction(), 0.7f);
    EXPECT_EQ(own->getRestitution(), 0.2f);
    // Public mode 2 again, though the field holds 1: the copy must take over the stored number
    // without mapping it a second time.
    EXPECT_EQ(own->getFrictionMixMode(), 2u);
    // The asset keeps the direction as it was given, with length 2. Only the vector sent to the
    // SDK is normalized.
    EXPECT_EQ(own->getFrictionDirection().y, 2.0f);
    ASSERT_NE(own->getSdkMaterial(), nullptr) << "awoken";
    // A separate index means that changing the copy does not affect shapes that use the shared
    // material.
    EXPECT_NE(own->getSdkIndex(), shared->getSdkIndex());
    // Asking with a material that this collider already owns returns it unchanged, so repeated
    // requests do not pile up copies.
    EXPECT_EQ(PhysicsMaterial::getInstanceFor(own, collider), own);
    EXPECT_EQ(shared->getInstanceOwner(), 0);

    // With no material to copy, the collider still gets one of its own: it has default values and
    // a fixed name, and is owned and awoken like a copy.
    PhysicsMaterial* fresh = PhysicsMaterial::getInstanceFor(nullptr, collider);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->getName(), PhysicsMaterial::kColliderOwnMaterialName);
    EXPECT_EQ(fresh->getDynamicFriction(), PhysicsMaterial::kDefaultFriction);
    EXPECT_EQ(fresh->getInstanceOwner(), collider);
    EXPECT_NE(fresh->getSdkMaterial(), nullptr);
}

TEST_F(PhysicsMaterialTest, ReleasingTheSdkMaterialKeepsTheIndexAndTheDestructorReleasesIt) {
    PhysicsMaterial* material = makeMaterial("Brief");
    // Taken while the material is alive, so it includes this one. The later counts are expected at
    // this number or one below it.
    const uint32_t materials = mainSdkScene()->getMaterialCount();
    const int32_t index = material->getSdkIndex();
    EXPECT_TRUE(material->releaseSdkMaterial());
    EXPECT_EQ(material->getSdkMaterial(), nullptr);
    // The old index outlives the SDK material, so an index other than -1 does not show that there
    // is one. Check the pointer for that.
    EXPECT_EQ(material->getSdkIndex(), index);
    EXPECT_EQ(mainSdkScene()->getMaterialCount(), materials - 1);
    material->setRestitution(0.5f); // no SDK material to send it to
    EXPECT_EQ(material->getRestitution(), 0.5f);
    // Awake makes an SDK material again after a release, which brings the count back up and gives
    // the destructor something to release.
    material->awake(kAwakeDefault);
    EXPECT_EQ(mainSdkScene()->getMaterialCount(), materials);
    // The pointer is invalid after this call, so what the destructor did is checked through the
    // scene's count alone.
    destroyObject(material);
    EXPECT_EQ(mainSdkScene()->getMaterialCount(), materials - 1);
}

// ---- the stored form ----

class PhysicsMaterialStorageTest : public PhysicsMaterialTest, public testing::WithParamInterface<bool> {};

TEST_P(PhysicsMaterialStorageTest, TheStoredFormReadsBackAndTheLittleEndianFormIsWhatIsWritten) {
    const bool bigEndian = GetParam();
    StoredMaterial stored;
    // Six characters need two bytes of padding, so both the reader and the writer have to handle
    // the alignment for the later fields to match.
    stored.name = "Gravel";
    stored.dynamicFriction = 0.8f;
    stored.staticFriction = 0.9f;
    stored.restitution = 0.125f;
    stored.frictionMixMode = 2;
    stored.restitutionMixMode = 3;
    stored.direction[1] = 1.0f;
    stored.dynamicAlong = 0.25f;
    stored.staticAlong = 0.5f;
    PhysicsMaterial* read = makeUnawoken();
    ReportCapture reports;
    readMaterial(*read, stored.bytes(bigEndian), bigEndian);
    // Run on undamaged values too: validate() must neither report nor change anything here, as the
    // zero count and the exact comparisons below require.
    read->validate();
    read->awake(kAwakeDefault);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_STREQ(read->getName(), "Gravel");
    EXPECT_EQ(read->getDynamicFriction(), 0.8f);
    EXPECT_EQ(read->getStaticFriction(), 0.9f);
    EXPECT_EQ(read->getRestitution(), 0.125f);
    // The field holds the file's number and the getter on the next line gives the public one, so 2
    // is seen as 1. Reading must not map the stored value.
    EXPECT_EQ(read->frictionMixMode, 2u);
    EXPECT_EQ(read->getFrictionMixMode(), 1u);
    EXPECT_EQ(read->restitutionMixMode, 3u);
    EXPECT_EQ(read->getFrictionDirection().y, 1.0f);
    EXPECT_EQ(read->getDynamicFrictionAlongDirection(), 0.25f);
    EXPECT_EQ(read->getStaticFrictionAlongDirection(), 0.5f);
    ASSERT_NE(read->getSdkMaterial(), nullptr);
    EXPECT_EQ(read->getSdkMaterial()->getFrictionMixMode(), 2);
    // Only the little-endian bytes are compared with the writer's output, because
    // writeObjectStream() is called in the same way for both parameters and has no swapped form
    // here.
    if (!bigEndian) {
        const DynamicArray<uint8_t> written = writeObjectStream(*read, 0);
        const std::vector<uint8_t> expected = stored.bytes(false);
        // An assertion and not an expectation, because memcmp would read past the shorter buffer
        // if the sizes differed.
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size()), 0);
    }
}

// One way to spoil a stored record, with the number of errors and the values expected after
// loading. The combine modes are in the stored numbering.
struct DamagedMaterial {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*damage)(StoredMaterial&);
    size_t errors;
    float dynamicFriction;
    float staticFriction;
    float restitution;
    uint32_t frictionMixMode;
    uint32_t restitutionMixMode;
};

TEST_P(PhysicsMaterialStorageTest,
       DamagedFilesLoadAsTheSettersKeepValuesWithOneErrorEachAndALiveSdkMaterial) {
    const bool bigEndian = GetParam();
    // Values outside a range go to its nearest bound, such as restitution 2 to 1 and -0.5 to 0,
    // while NaN and infinite friction become 0. A bad combine mode becomes 0 and is not clamped to
    // 3. Fields that were not damaged must keep the defaults, such as friction 0.6.
    const DamagedMaterial cases[] = {
        {"friction -1", [](StoredMaterial& m) { m.dynamicFriction = -1.0f; }, 1, 0.0f, 0.6f, 0.0f, 0, 0},
        {"static friction NaN", [](StoredMaterial& m) { m.staticFriction = kMaterialTestNaN; }, 1, 0.6f, 0.0f,
         0.0f, 0, 0},
        {"static friction infinite", [](StoredMaterial& m) { m.staticFriction = kMaterialTestInfinity; }, 1,
         0.6f, 0.0f, 0.0f, 0, 0},
        {"restitution 2", [](StoredMaterial& m) { m.restitution = 2.0f; }, 1, 0.6f, 0.6f, 1.0f, 0, 0},
        {"restitution NaN", [](StoredMaterial& m) { m.restitution = kMaterialTestNaN; }, 1, 0.6f, 0.6f, 0.0f,
         0, 0},
        {"restitution -0.5", [](StoredMaterial& m) { m.restitution = -0.5f; }, 1, 0.6f, 0.6f, 0.0f, 0, 0},
        {"friction direction NaN", [](StoredMaterial& m) { m.direction[1] = kMaterialTestNaN; }, 1, 0.6f,
         0.6f, 0.0f, 0, 0},
        {"friction direction infinite", [](StoredMaterial& m) { m.direction[2] = -kMaterialTestInfinity; }, 1,
         0.6f, 0.6f, 0.0f, 0, 0},
        {"friction combine 4", [](StoredMaterial& m) { m.frictionMixMode = 4; }, 1, 0.6f, 0.6f, 0.0f, 0, 0},
        {"restitution combine 0xFFFFFFFF", [](StoredMaterial& m) { m.restitutionMixMode = 0xFFFFFFFFu; }, 1,
         0.6f, 0.6f, 0.0f, 0, 0},
        {"both combines bad, stored 2 kept",
         [](StoredMaterial& m) {
             // Each mode is judged by itself: the bad one falls back to 0 with a single error, and
             // the valid 2 beside it is kept.
             m.frictionMixMode = 0xFFFFFFFFu;
             m.restitutionMixMode = 2;
         },
         1, 0.6f, 0.6f, 0.0f, 0, 2},
        {"along -1", [](StoredMaterial& m) { m.dynamicAlong = -1.0f; }, 1, 0.6f, 0.6f, 0.0f, 0, 0},
    };
    for (const DamagedMaterial& c : cases) {
        StoredMaterial stored;
        c.damage(stored);
        PhysicsMaterial* read = makeUnawoken();
        // Spans reading, validating and awaking, so the one error is the total of the three. A
        // repair that was reported again at awake would fail the count.
        ReportCapture reports;
        readMaterial(*read, stored.bytes(bigEndian), bigEndian);
        read->validate();
        read->awake(kAwakeDefault);
        // The first message is added to the output only if there is one, since indexing an empty
        // list would be invalid.
        EXPECT_EQ(reports.count(), c.errors) << c.name << (reports.count() ? ": " + reports.messages[0] : "");
        EXPECT_EQ(read->getDynamicFriction(), c.dynamicFriction) << c.name;
        EXPECT_EQ(read->getStaticFriction(), c.staticFriction) << c.name;
        EXPECT_EQ(read->getRestitution(), c.restitution) << c.name;
        EXPECT_EQ(read->frictionMixMode, c.frictionMixMode) << c.name;
        EXPECT_EQ(read->restitutionMixMode, c.restitutionMixMode) << c.name;
        // Requires only that the direction is finite, without fixing which value replaces a
        // damaged one.
        const Vector3& direction = read->getFrictionDirection();
        EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z))
            << c.name;
        ASSERT_NE(read->getSdkMaterial(), nullptr) << c.name;
        // Compared with the repaired value, which shows that validation took effect before awake
        // built the SDK material.
        EXPECT_EQ(read->getSdkMaterial()->getDynamicFriction(), c.dynamicFriction) << c.name;
        EXPECT_EQ(read->getSdkMaterial()->getFrictionMixMode(), static_cast<int32_t>(c.frictionMixMode))
            << c.name;
        // The setters work on the loaded material.
        read->setRestitution(0.5f);
        EXPECT_EQ(read->getSdkMaterial()->getRestitution(), 0.5f) << c.name;
    }
}

TEST_P(PhysicsMaterialStorageTest, ACutFileIsReadWithinItsBytes) {
    const bool bigEndian = GetParam();
    StoredMaterial stored;
    const std::vector<uint8_t> whole = stored.bytes(bigEndian);
    // The whole record has 52 bytes, so this tries 18 sizes from 0 to 51. Steps of 3 against words
    // of 4 make the cuts fall at each offset within a word, including inside the length word (3)
    // and inside the name (9).
    for (size_t size = 0; size < whole.size(); size += 3) {
        PhysicsMaterial* read = makeUnawoken();
        // The errors are captured but not counted, as their number may depend on where the cut
        // falls.
        ReportCapture reports;
        readMaterial(*read,
                     std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)),
                     bigEndian);
        read->validate();
        read->awake(kAwakeDefault);
        // Even with no bytes at all the material must awake with an SDK material and a finite
        // friction. Which values the unread fields get is left open.
        EXPECT_NE(read->getSdkMaterial(), nullptr) << size;
        EXPECT_TRUE(std::isfinite(read->getDynamicFriction())) << size;
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, PhysicsMaterialStorageTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Becomes the suffix of the test names, so a failure shows which byte
                             // order it came from.
                             return info.param ? "Swapped" : "Plain";
                         });

TEST_F(PhysicsMaterialTest, TheTypeTreeFlagsTheFirstThreeValuesAndRestitutionIsReadUnderItsFormerName) {
    PhysicsMaterial* material = makeMaterial("Named");
    material->setRestitution(0.625f);
    material->setStaticFrictionAlongDirection(0.375f);
    TypeTree tree;
    generateTypeTree(*material, tree, 0);
    struct Node {
        const char* path;
        uint32_t flags;
    };
    // 2048 is a single bit (0x800) of the node's flags. The check below masks with it, so other
    // flags may be set on these fields without failing the test.
    for (const Node n :
         {Node{"dynamicFriction", 2048}, Node{"staticFriction", 2048}, Node{"restitution", 2048},
          Node{"frictionMixMode", 0}, Node{"restitutionMixMode", 0}, Node{"frictionDirection", 0},
          Node{"dynamicFrictionAlongDirection", 0}, Node{"staticFrictionAlongDirection", 0}}) {
        const TypeTreeNode* node = findTypeTreeNodeByPath(tree, n.path);
        // Stops at a missing node, which would otherwise be dereferenced on the next line.
        ASSERT_NE(node, nullptr) << n.path;
        EXPECT_EQ(node->metaFlags & 2048u, n.flags) << n.path;
    }
    const DynamicArray<uint8_t> bytes = writeObjectStream(*material, 0);
    // Renames the field in the tree only. The bytes carry no field names, so the same data now
    // looks like a file saved under the earlier name, and the converting read has to find
    // restitution through it.
    findTypeTreeNodeByPath(tree, "restitution")->fieldName = String(PhysicsMaterial::kFormerRestitutionName);
    PhysicsMaterial* read = makeUnawoken();
    readObjectConverting(*read, tree, bytes);
    EXPECT_EQ(read->getRestitution(), 0.625f);
    // This value comes last in the layout, after the renamed field, so its arrival shows that the
    // read stayed in step with the data.
    EXPECT_EQ(read->getStaticFrictionAlongDirection(), 0.375f);
    EXPECT_STREQ(read->getName(), "Named");
}

} // namespace
} // namespace vireo
