// The SDK root and what it checks: one table of edge cases, each answered with the code the caller sees
// (the creation's error out for the version and the SDK descriptor, the reported code for a scene
// descriptor handed to createScene, code 1 for an actor, body, material or plane descriptor that fails its
// rule), every rule tried just inside and just outside its boundary; a second creation returning the same
// root, which two releases free down to the last block of a counting allocator; parameter ids outside the
// table and values outside a parameter's bounds refused with code 1, the last accepted value read back;
// scenes listed in creation order, a release moving the last scene into the gap, a foreign or released
// scene refused with code 2, and the scenes still listed freed with the root; each thread's own random
// state, starting at 42, the same record on a second call, one more record per thread, and a fresh state
// from a root made after the first; a root or low-level SDK that cannot be allocated giving null with
// code 3 and leaving no block behind; heightfield grids made by the root (tag 51), a refused descriptor
// giving null with its code and no block behind; an allocation failing at every index of createScene
// giving null with code 4 and no block behind; createScene, releaseScene and setParameter refused with
// code 2 while another thread holds a scene's write lock, and let through for the thread that holds it;
// a root over a low-level layer nobody started starting it on the SDK allocator (its messages code-4
// reports) and stopping it at its end; the internal version and the heap statistics; a fresh scene's
// default material holding the material descriptor's defaults; a parameter without a range refusing NaN
// and infinities.
#include "physics-sdk/objects/SdkRoot.h"
#include "core/threads/Thread.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/LowLevelSdk.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Fits physicsAllocate to the one-argument form of the layer descriptor's allocate pointer by
// fixing its second argument at 0. A block handed out here has to come back through
// sdkRootTestFree, so the two functions are installed as a pair.
void* sdkRootTestAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
// The other half of the pair: it returns a block to the allocator behind physicsAllocate, so it
// must not be paired with a different allocate function.
void sdkRootTestFree(void* block) {
    physicsFree(block);
}

// The low-level layer as the engine's physics module starts it before it creates the SDK.
void sdkRootTestStartLowLevel() {
    // The descriptor is a local that sets the two memory functions and leaves its other fields at
    // their defaults.
    LowLevelLayerDescriptor layer;
    layer.allocate = &sdkRootTestAllocate;
    layer.free = &sdkRootTestFree;
    initializeLowLevelLayer(layer);
}

// Lives at namespace scope because the scene rows store its address in the descriptor; the box
// must still exist when a row's function runs, long after the table was built.
const MinMaxBox kTestBounds{{-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f}};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The tag the counting allocator records for a reallocation, which its failure count passes by.
constexpr int32_t kReallocationRequestTag = -1;

} // namespace

// Owns the allocator and the output stream whose addresses createRoot hands to the SDK. Both are
// members, so whatever still uses them has to be gone by the end of TearDown, before the fixture
// is destroyed. The root itself is not made in SetUp: a test calls createRoot when it needs one,
// which leaves it free to stop the low-level layer first.
class SdkRootTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        sdkRootTestStartLowLevel();
        m_lowLevelStarted = true;
    }
    // Takes things down from the top: the root with its scenes, then the low-level layer, then the
    // services. It copes with a test that stopped halfway or has already released some of these
    // itself.
    void TearDown() override {
        // Releases until the SDK no longer names this root, so references left over by an early
        // exit are dropped too: with two references the body runs twice. After the last release
        // m_root is compared but not dereferenced.
        while (m_root != nullptr && getSdkCore() == m_root) {
            m_root->release();
        }
        // Does nothing when the test stopped the layer itself or had the root start it, as the
        // flag is then already false.
        stopLowLevel();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    // The flag pairs one shutdown with one start, so a test may call this early and TearDown may
    // call it again.
    void stopLowLevel() {
        if (m_lowLevelStarted) {
            shutdownLowLevelLayer();
            m_lowLevelStarted = false;
        }
    }
    // The engine's root; false when it could not be made.
    bool createRoot() {
        // Success needs both a pointer and the code for no error. A failed creation stores null in
        // m_root, which makes TearDown skip its release loop.
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        return m_root != nullptr && code == kPhysicsErrorNone;
    }
    // Gives 0 while nothing has been reported. The value may stem from an earlier call, so a test
    // that must prove a new report also compares the number of reports before and after.
    int32_t lastReportCode() const { return m_stream.reports.empty() ? 0 : m_stream.reports.back().code; }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    // True while the layer started by SetUp is still this fixture's to shut down; a layer the root
    // starts for itself is not recorded here.
    bool m_lowLevelStarted = false;
};

// ---- the edge-case table ----

struct EdgeCase {
    // Shown through SCOPED_TRACE, so a failing row can be told from its neighbours; it points at a
    // string literal and needs no ownership.
    const char* name;
    // Runs the case on a fixture whose root exists (the creation cases make their own) and returns the
    // code the caller sees: 0 for success.
    std::function<int32_t(SdkRootTest&, SdkRoot*)> run;
    // Compared for equality with what run returns. Scene rows that must be refused carry -1 rather
    // than an error code, and the test loop uses that value to decide whether to check the report
    // as well.
    int32_t expected;
};

namespace {

// Creation with the version and descriptor given: the error out.
int32_t sdkCreationCode(uint32_t version, const SdkDescriptor& descriptor,
                        CountingPhysicsAllocator& allocator, RecordingPhysicsOutputStream& stream) {
    // Starts at a value that is not success, so a creation that left its error out untouched would
    // return 77 instead of passing for 0.
    int32_t code = 77;
    SdkRoot* root = createSdkRoot(version, &allocator, &stream, descriptor, &code);
    // The fixture's root already exists, so a successful call returns one more reference to it.
    // Without this release the count would grow with each accepted row, and the loop's check for
    // exactly one reference would fail.
    if (root != nullptr) {
        root->release(); // the second reference this call added
    }
    return code;
}

// Builds a row that starts from the engine's descriptor and applies one change, so the result can
// be put down to that change. The version and the function are captured by copy because the row
// runs after the arguments of this call are gone.
EdgeCase sdkCase(const char* name, uint32_t version, std::function<void(SdkDescriptor&)> change,
                 int32_t expected) {
    return {name,
            [version, change](SdkRootTest&, SdkRoot*) {
                SdkDescriptor descriptor = kEngineSdkDescriptor;
                change(descriptor);
                CountingPhysicsAllocator allocator;
                RecordingPhysicsOutputStream stream;
                return sdkCreationCode(version, descriptor, allocator, stream);
            },
            expected};
}

// createScene with the changed default descriptor: 0 for a scene, else the code it reported.
EdgeCase sceneCase(const char* name, std::function<void(SceneDescriptor&)> change, int32_t expected) {
    return {name,
            [change](SdkRootTest&, SdkRoot* root) -> int32_t {
                // A fresh descriptor for each run keeps one row's change from reaching the next.
                SceneDescriptor descriptor;
                change(descriptor);
                // Taken before the creation so that a refusal can be told from a refusal that also
                // changed the scene list.
                const uint32_t before = root->getSceneCount();
                SdkScene* scene = root->createScene(descriptor);
                if (scene != nullptr) {
                    // An accepted scene is released at once, which brings the scene count back to
                    // the 0 that the test loop expects after each row.
                    root->releaseScene(scene);
                    return 0;
                }
                // A null scene gives -1 when the count is unchanged and -2 when it moved, so a row
                // expecting -1 also proves that nothing was listed. The reported code is compared
                // separately in the test loop.
                return root->getSceneCount() == before ? -1 : -2;
            },
            expected};
}

// Puts the yes or no of a descriptor's isValid into the same numbers the creation rows use, so one
// table can hold both sorts.
int32_t validityCode(bool valid) {
    return valid ? 0 : kPhysicsErrorInvalidParameter;
}

EdgeCase bodyCase(const char* name, std::function<void(BodyDescriptor&)> change, int32_t expected) {
    return {name,
            [change](SdkRootTest&, SdkRoot*) {
                // Neither the fixture nor the root is used: the descriptor's own rule is asked
                // directly, so a refused body adds no report through the root.
                BodyDescriptor body;
                change(body);
                return validityCode(body.isValid());
            },
            expected};
}

// A dynamic actor (unless the change clears its body) with one solid sphere and density 1.
EdgeCase actorCase(const char* name,
                   std::function<void(ActorDescriptor&, BodyDescriptor&, SphereShapeDescriptor&)> change,
                   int32_t expected) {
    return {name,
            [change](SdkRootTest&, SdkRoot*) {
                // The body and the sphere are declared in the same scope as the actor because the
                // actor holds pointers to them; they must live until isValid has returned. The
                // change gets all three, so a row can alter the body or the sphere after they have
                // been attached, or detach the body altogether.
                BodyDescriptor body;
                SphereShapeDescriptor sphere;
                ActorDescriptor actor;
                actor.body = &body;
                actor.density = 1.0f;
                actor.shapes.pushBack(&sphere);
                change(actor, body, sphere);
                return validityCode(actor.isValid());
            },
            expected};
}

EdgeCase materialCase(const char* name, std::function<void(MaterialDescriptor&)> change, int32_t expected) {
    return {name,
            [change](SdkRootTest&, SdkRoot*) {
                MaterialDescriptor material;
                change(material);
                return validityCode(material.isValid());
            },
            expected};
}

EdgeCase planeCase(const char* name, std::function<void(PlaneShapeDescriptor&)> change, int32_t expected) {
    return {name,
            [change](SdkRootTest&, SdkRoot*) {
                PlaneShapeDescriptor plane;
                change(plane);
                return validityCode(plane.isValid());
            },
            expected};
}

// Rows mostly come in groups around a boundary, with the last accepted value next to the first
// refused one. Solver passes show the pattern: 0 is refused, 1 and 255 are taken, 256 is refused.
// A changed rule in a descriptor should therefore move a row here as well.
std::vector<EdgeCase> sdkRootEdgeCases() {
    const int32_t kOne = kPhysicsErrorInvalidParameter;
    const int32_t kRefusedScene = -1; // null, nothing listed (its code checked separately)
    return {
        sdkCase(
            "the engine's descriptor", kPhysicsSdkVersion, [](SdkDescriptor&) {}, 0),
        sdkCase(
            "an older version word", 0x02080000, [](SdkDescriptor&) {}, kSdkCreationWrongVersion),
        sdkCase(
            "a newer version word", kPhysicsSdkVersion + 1, [](SdkDescriptor&) {}, kSdkCreationWrongVersion),
        sdkCase(
            "requiredVersion one above", kPhysicsSdkVersion,
            [](SdkDescriptor& d) { d.requiredVersion = 0x10001; }, kSdkCreationInvalidDescriptor),
        sdkCase(
            "requiredVersion 0", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.requiredVersion = 0; },
            kSdkCreationInvalidDescriptor),
        sdkCase(
            "powerOfTwoA 0", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.powerOfTwoA = 0; }, 0),
        sdkCase(
            "powerOfTwoA 3", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.powerOfTwoA = 3; },
            kSdkCreationInvalidDescriptor),
        sdkCase(
            "powerOfTwoB 2^31", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.powerOfTwoB = 0x80000000u; }, 0),
        sdkCase(
            "powerOfTwoB 2049", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.powerOfTwoB = 2049; },
            kSdkCreationInvalidDescriptor),
        sdkCase(
            "mode not negative ignores C", kPhysicsSdkVersion,
            [](SdkDescriptor& d) {
                // The largest non-negative mode, together with values of C and its part that are
                // not powers of two. The row expects success, which shows that these two fields
                // are examined just when the mode is negative; the rows below, which leave the
                // mode alone, have such values refused.
                d.modeWord = 0x7FFFFFFF;
                d.powerOfTwoC = 3;
                d.partOfC = 5;
            },
            0),
        sdkCase(
            "negative mode, powerOfTwoC 3", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.powerOfTwoC = 3; },
            kSdkCreationInvalidDescriptor),
        sdkCase(
            "negative mode, partOfC -1", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.partOfC = -1; }, 0),
        sdkCase(
            "negative mode, partOfC 0", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.partOfC = 0; }, 0),
        sdkCase(
            "negative mode, partOfC just below C", kPhysicsSdkVersion,
            [](SdkDescriptor& d) { d.partOfC = 64; }, 0),
        sdkCase(
            "negative mode, partOfC equal to C", kPhysicsSdkVersion,
            [](SdkDescriptor& d) { d.partOfC = 128; }, kSdkCreationInvalidDescriptor),
        sdkCase(
            "negative mode, partOfC not a power of two", kPhysicsSdkVersion,
            [](SdkDescriptor& d) { d.partOfC = 48; }, kSdkCreationInvalidDescriptor),
        sdkCase(
            "negative mode, partOfC -2", kPhysicsSdkVersion, [](SdkDescriptor& d) { d.partOfC = -2; },
            kSdkCreationInvalidDescriptor),

        sceneCase(
            "the default scene descriptor", [](SceneDescriptor&) {}, 0),
        sceneCase(
            "maxSubSteps 0", [](SceneDescriptor& d) { d.maxSubSteps = 0; }, kRefusedScene),
        sceneCase(
            "maxSubSteps 1", [](SceneDescriptor& d) { d.maxSubSteps = 1; }, 0),
        sceneCase(
            "fixedSubStep 0", [](SceneDescriptor& d) { d.fixedSubStep = 0.0f; }, kRefusedScene),
        sceneCase(
            "fixedSubStep the least float", [](SceneDescriptor& d) { d.fixedSubStep = 1e-45f; }, 0),
        sceneCase(
            "fixedSubStep NaN", [](SceneDescriptor& d) { d.fixedSubStep = kNaN; }, kRefusedScene),
        sceneCase(
            "subStepMethod 3", [](SceneDescriptor& d) { d.subStepMethod = 3; }, 0),
        sceneCase(
            "subStepMethod 4", [](SceneDescriptor& d) { d.subStepMethod = 4; }, kRefusedScene),
        sceneCase(
            "subStepMethod -1", [](SceneDescriptor& d) { d.subStepMethod = -1; }, 0),
        sceneCase(
            "bounds planes without a box", [](SceneDescriptor& d) { d.addBoundsPlanes = 1; }, kRefusedScene),
        sceneCase(
            "bounds planes with a box",
            [](SceneDescriptor& d) {
                // The flag is the same as in the row before, so the box alone turns the refusal
                // into a scene.
                d.addBoundsPlanes = 1;
                d.sceneBoundsBox = &kTestBounds;
            },
            0),
        sceneCase(
            "pairStructureAxes 2", [](SceneDescriptor& d) { d.pairStructureAxes = 2; }, kRefusedScene),
        sceneCase(
            "pairStructureAxes 4", [](SceneDescriptor& d) { d.pairStructureAxes = 4; }, 0),
        sceneCase(
            "pairStructureAxes 5", [](SceneDescriptor& d) { d.pairStructureAxes = 5; }, kRefusedScene),
        sceneCase(
            "pairStructureCapacity 4", [](SceneDescriptor& d) { d.pairStructureCapacity = 4; },
            kRefusedScene),
        sceneCase(
            "pairStructureCapacity 5", [](SceneDescriptor& d) { d.pairStructureCapacity = 5; }, 0),
        sceneCase(
            "pair kind 1 without a box", [](SceneDescriptor& d) { d.pairStructureKind = 1; }, kRefusedScene),
        sceneCase(
            "pair kind 1 with a box",
            [](SceneDescriptor& d) {
                d.pairStructureKind = 1;
                d.sceneBoundsBox = &kTestBounds;
            },
            0),
        sceneCase(
            "pair kind 2, detail 0",
            [](SceneDescriptor& d) {
                // The box is present in all three rows of kind 2, which leaves the detail to
                // decide: the default is refused, 2 is taken and 3 is refused.
                d.pairStructureKind = 2;
                d.sceneBoundsBox = &kTestBounds;
            },
            kRefusedScene),
        sceneCase(
            "pair kind 2, detail 2",
            [](SceneDescriptor& d) {
                d.pairStructureKind = 2;
                d.pairModeDetail = 2;
                d.sceneBoundsBox = &kTestBounds;
            },
            0),
        sceneCase(
            "pair kind 2, detail 3",
            [](SceneDescriptor& d) {
                d.pairStructureKind = 2;
                d.pairModeDetail = 3;
                d.sceneBoundsBox = &kTestBounds;
            },
            kRefusedScene),
        sceneCase(
            "subdivision counts 8 and 1",
            [](SceneDescriptor& d) {
                // Tries both ends of the accepted counts in one row, 8 as the largest and 1 as the
                // smallest.
                d.subdivisionMode = 1;
                d.subdivisionCountA = 8;
                d.subdivisionCountB = 1;
                d.sceneBoundsBox = &kTestBounds;
            },
            0),
        sceneCase(
            "subdivision count 16",
            [](SceneDescriptor& d) {
                // 16 is a power of two, so it is the upper limit that refuses it; the other count
                // stays at a good value.
                d.subdivisionMode = 1;
                d.subdivisionCountA = 16;
                d.subdivisionCountB = 1;
                d.sceneBoundsBox = &kTestBounds;
            },
            kRefusedScene),
        sceneCase(
            "subdivision count 0",
            [](SceneDescriptor& d) {
                // Puts the bad value in the second count, so the rule is seen to cover both counts
                // and not just the first.
                d.subdivisionMode = 1;
                d.subdivisionCountA = 2;
                d.subdivisionCountB = 0;
                d.sceneBoundsBox = &kTestBounds;
            },
            kRefusedScene),
        sceneCase(
            "subdivision count 6",
            [](SceneDescriptor& d) {
                // 6 lies between the accepted 1 and 8 but is not a power of two, which separates
                // that rule from the range.
                d.subdivisionMode = 1;
                d.subdivisionCountA = 6;
                d.subdivisionCountB = 2;
                d.sceneBoundsBox = &kTestBounds;
            },
            kRefusedScene),
        sceneCase(
            "subdivision without a box",
            [](SceneDescriptor& d) {
                // Both counts are acceptable here, so the refusal comes from the absent box.
                d.subdivisionMode = 1;
                d.subdivisionCountA = 2;
                d.subdivisionCountB = 2;
            },
            kRefusedScene),
        sceneCase(
            "another subdivision mode ignores the counts", [](SceneDescriptor& d) { d.subdivisionMode = 2; },
            0),
        sceneCase(
            "a scheduler with worker threads",
            [](SceneDescriptor& d) {
                // Any address that is not null will do for the scheduler, since the row expects
                // the descriptor to be refused for naming a scheduler and threads together. The
                // descriptor's own address is simply one at hand.
                d.scheduler = &d;
                d.workerThreadCount = 1;
            },
            kRefusedScene),
        sceneCase(
            "a scheduler with background threads",
            [](SceneDescriptor& d) {
                d.scheduler = &d;
                d.backgroundThreadCount = 1;
            },
            kRefusedScene),
        sceneCase(
            "worker threads without a scheduler", [](SceneDescriptor& d) { d.workerThreadCount = 2; }, 0),

        bodyCase(
            "the default body", [](BodyDescriptor&) {}, 0),
        bodyCase(
            "solver passes 0", [](BodyDescriptor& b) { b.solverPassCount = 0; }, kOne),
        bodyCase(
            "solver passes 1", [](BodyDescriptor& b) { b.solverPassCount = 1; }, 0),
        bodyCase(
            "solver passes 255", [](BodyDescriptor& b) { b.solverPassCount = 255; }, 0),
        bodyCase(
            "solver passes 256", [](BodyDescriptor& b) { b.solverPassCount = 256; }, kOne),
        bodyCase(
            "mass just below 0", [](BodyDescriptor& b) { b.mass = -1e-45f; }, kOne),
        bodyCase(
            "a mass frame that is not finite", [](BodyDescriptor& b) { b.massFrame.translation.x = kNaN; },
            kOne),

        actorCase(
            "solid shape, density 1, mass 0",
            [](ActorDescriptor&, BodyDescriptor&, SphereShapeDescriptor&) {}, 0),
        actorCase(
            "solid shape, density 1, mass 2",
            [](ActorDescriptor&, BodyDescriptor& b, SphereShapeDescriptor&) { b.mass = 2.0f; }, kOne),
        actorCase(
            "solid shape, density 0, mass 2",
            [](ActorDescriptor& a, BodyDescriptor& b, SphereShapeDescriptor&) {
                // Completes a set of three rows: density 1 with mass 0 passes, density 1 with mass
                // 2 fails, and density 0 with mass 2 passes. For a solid shape either number may
                // be given, but not both.
                a.density = 0.0f;
                b.mass = 2.0f;
            },
            0),
        actorCase(
            "only massless shapes, density 0, mass 1, no inertia",
            [](ActorDescriptor& a, BodyDescriptor& b, SphereShapeDescriptor& s) {
                // Density 0 with a mass of its own was accepted for the solid sphere; with a
                // massless shape it is refused until the body also states an inertia, as the next
                // row does.
                s.flags = 1;
                a.density = 0.0f;
                b.mass = 1.0f;
            },
            kOne),
        actorCase(
            "only massless shapes, density 0, mass 1, an inertia",
            [](ActorDescriptor& a, BodyDescriptor& b, SphereShapeDescriptor& s) {
                s.flags = 4;
                a.density = 0.0f;
                b.mass = 1.0f;
                b.principalInertia.set(1.0f, 1.0f, 1.0f);
            },
            0),
        actorCase(
            "density just below 0",
            [](ActorDescriptor& a, BodyDescriptor&, SphereShapeDescriptor&) { a.density = -1e-45f; }, kOne),
        actorCase(
            "a static actor whose body group is 3",
            [](ActorDescriptor& a, BodyDescriptor&, SphereShapeDescriptor&) {
                // The actor keeps its density of 1. The last actor row shows that a static actor
                // with density passes, so the body group is what is refused here.
                a.body = nullptr;
                a.bodyGroup = 3;
            },
            kOne),
        actorCase(
            "a static actor with density and a sphere",
            [](ActorDescriptor& a, BodyDescriptor&, SphereShapeDescriptor&) { a.body = nullptr; }, 0),

        materialCase(
            "the default material", [](MaterialDescriptor&) {}, 0),
        materialCase(
            "restitution 1", [](MaterialDescriptor& m) { m.restitution = 1.0f; }, 0),
        materialCase(
            "restitution above 1", [](MaterialDescriptor& m) { m.restitution = std::nextafter(1.0f, 2.0f); },
            kOne),
        materialCase(
            "combine mode 3", [](MaterialDescriptor& m) { m.frictionMixMode = 3; }, 0),
        materialCase(
            "friction combine mode 4", [](MaterialDescriptor& m) { m.frictionMixMode = 4; }, kOne),
        materialCase(
            "restitution combine mode 4", [](MaterialDescriptor& m) { m.restitutionMixMode = 4; }, kOne),
        materialCase(
            "a negative combine mode", [](MaterialDescriptor& m) { m.frictionMixMode = -1; }, 0),
        materialCase(
            "an isotropic material ignores its direction",
            [](MaterialDescriptor& m) { m.frictionDirection.set(0.0f, 0.0f, 0.0f); }, 0),
        materialCase(
            "an anisotropic material with a zero direction",
            [](MaterialDescriptor& m) {
                // The same zero direction passes in the row before, where the flag is not set; the
                // direction counts once friction is made directional.
                m.materialFlags = kMaterialFlagDirectionalFriction;
                m.frictionDirection.set(0.0f, 0.0f, 0.0f);
            },
            kOne),
        materialCase(
            "static friction just below 0", [](MaterialDescriptor& m) { m.staticFriction = -1e-45f; }, kOne),

        planeCase(
            "the default plane", [](PlaneShapeDescriptor&) {}, 0),
        planeCase(
            "a plane normal of any length", [](PlaneShapeDescriptor& p) { p.normal.set(0.0f, 7.0f, 0.0f); },
            0),
        planeCase(
            "a plane distance that is infinite",
            [](PlaneShapeDescriptor& p) { p.d = std::numeric_limits<float>::infinity(); }, kOne),
    };
}

} // namespace

// Runs the whole table against one root. This works because each row has to leave the root as it
// found it, which the two checks at the end of the loop body enforce.
TEST_F(SdkRootTest, EveryEdgeCaseOfTheRootAndTheDescriptorsGivesItsCode) {
    ASSERT_TRUE(createRoot());
    for (const EdgeCase& c : sdkRootEdgeCases()) {
        SCOPED_TRACE(c.name);
        // Counted before the row runs, so the check below sees just the reports this row caused.
        const size_t reportsBefore = m_stream.reports.size();
        const int32_t code = c.run(*this, m_root);
        EXPECT_EQ(code, c.expected);
        if (c.expected == -1) {
            // A refused scene descriptor is reported once, with code 1.
            ASSERT_EQ(m_stream.reports.size(), reportsBefore + 1);
            EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        }
        // No scene and one reference must remain after each row, accepted or refused. A leak is
        // thus blamed on the row that caused it and not on a later one.
        EXPECT_EQ(m_root->getSceneCount(), 0u);
        EXPECT_EQ(m_root->referenceCount(), 1u);
    }
}

TEST_F(SdkRootTest, ASecondCreationReturnsTheSameRootWhichTwoReleasesFreeToTheLastBlock) {
    ASSERT_TRUE(createRoot());
    // A value no success gives, so the check below proves that the second creation wrote its
    // result as well.
    int32_t code = 77;
    EXPECT_EQ(createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code),
              m_root);
    EXPECT_EQ(code, kPhysicsErrorNone);
    // This scene is deliberately not released by the test: the last release of the root has to
    // free it, or the block count at the end would not be 0.
    ASSERT_NE(m_root->createScene(SceneDescriptor()), nullptr);
    m_root->release();
    EXPECT_EQ(getSdkCore(), m_root) << "one reference is left";
    EXPECT_NE(getLowLevelSdk(), nullptr);
    m_root->release();
    EXPECT_EQ(getSdkCore(), nullptr);
    EXPECT_EQ(getLowLevelSdk(), nullptr);
    // The root is gone, so the fixture must not keep its address for TearDown to compare.
    m_root = nullptr;
    // The layer and the services may hold blocks of their own, so both have to go before the
    // allocator can be expected to have no live block. The services go last, as in TearDown.
    stopLowLevel();
    PhysicsServices* services = getPhysicsServicesForRelease();
    ASSERT_NE(services, nullptr);
    services->release();
    EXPECT_EQ(m_allocator.liveBlocks(), 0u) << "the scene left with the root";
}

TEST_F(SdkRootTest, ParameterIdsOutsideTheTableAndValuesOutsideTheBoundsAreRefusedWithCodeOne) {
    ASSERT_TRUE(createRoot());
    LowLevelSdk* lowLevel = m_root->getLowLevelSdk();
    ASSERT_NE(lowLevel, nullptr);
    const SdkParameterTable& table = getSdkParameterTable();
    // Read before the bad ids are tried. The comparison after the loop shows that a refused id was
    // not turned into a write to the first entry.
    const float before = lowLevel->getParameter(0);
    // One below the table, the first id past its end, and one far beyond it.
    for (int32_t id : {-1, static_cast<int32_t>(kSdkParameterCount), 1 << 30}) {
        SCOPED_TRACE(id);
        const size_t reports = m_stream.reports.size();
        EXPECT_FALSE(lowLevel->setParameter(id, 0.5f));
        EXPECT_EQ(lowLevel->getParameter(id), 0.0f);
        // Two reports per id: the refused write gives one, and the read, which answers 0, gives
        // the other.
        EXPECT_EQ(m_stream.reports.size(), reports + 2);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    }
    EXPECT_EQ(lowLevel->getParameter(0), before);
    // A switch with the bounds [0, 1]: 1.5 refused, 1.0 taken, and the last accepted value read back.
    const uint32_t id = kSdkParameterJointCollision;
    // The values tried below have a meaning only with these bounds, so a changed table stops the
    // test here instead of failing in a puzzling way later.
    ASSERT_EQ(table.minimums[id], 0.0f);
    ASSERT_EQ(table.maximums[id], 1.0f);
    EXPECT_TRUE(m_root->setParameter(id, 0.25f));
    EXPECT_FALSE(m_root->setParameter(id, 1.5f));
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_FALSE(m_root->setParameter(id, -0.5f));
    // NaN compares false with both bounds, so a check that merely asks whether the value is below
    // the minimum or above the maximum would let it through. It needs a rule that catches it.
    EXPECT_FALSE(m_root->setParameter(id, kNaN));
    // Three refusals lie between the write of 0.25 and this read, and none of them may have
    // replaced or clamped the stored value.
    EXPECT_EQ(m_root->getParameter(id), 0.25f);
    EXPECT_TRUE(m_root->setParameter(id, 1.0f));
    EXPECT_EQ(m_root->getParameter(id), 1.0f);
}

TEST_F(SdkRootTest, ScenesAreListedInCreationOrderAndAReleaseMovesTheLastIntoTheGap) {
    ASSERT_TRUE(createRoot());
    SceneDescriptor descriptor;
    SdkScene* scenes[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A different gravity for each scene, -1, -2 and -3, so a mix-up between scenes would show
        // in the check below. The one descriptor is reused, so each scene must have taken its
        // value when it was created.
        descriptor.gravity.set(0.0f, -static_cast<float>(i + 1), 0.0f);
        scenes[i] = m_root->createScene(descriptor);
        ASSERT_NE(scenes[i], nullptr);
        EXPECT_EQ(scenes[i]->getLowLevelScene()->getGravity().y, -static_cast<float>(i + 1))
            << "gravity reaches the scene core";
    }
    ASSERT_EQ(m_root->getSceneCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_root->getScene(i), scenes[i]);
    }
    m_root->releaseScene(scenes[0]);
    ASSERT_EQ(m_root->getSceneCount(), 2u);
    // The list was 0, 1, 2. Releasing entry 0 moves the last scene into its place and gives 2, 1,
    // so an index obtained before a release may name another scene afterwards.
    EXPECT_EQ(m_root->getScene(0), scenes[2]);
    EXPECT_EQ(m_root->getScene(1), scenes[1]);

    const size_t reports = m_stream.reports.size();
    m_root->releaseScene(scenes[0]); // already released: only its address is compared
    // The address of an int, which is certainly no scene. As with the released one, the root may
    // look for the address in its list but must not read through it.
    int foreign = 0;
    m_root->releaseScene(reinterpret_cast<SdkScene*>(&foreign));
    ASSERT_EQ(m_stream.reports.size(), reports + 2);
    EXPECT_EQ(m_stream.reports[reports].code, kPhysicsErrorInvalidOperation);
    EXPECT_EQ(m_stream.reports[reports + 1].code, kPhysicsErrorInvalidOperation);
    EXPECT_EQ(m_root->getSceneCount(), 2u);
}

TEST_F(SdkRootTest, TheSceneCoreTakesTheBoundsAndCapacitiesOfTheDescriptor) {
    ASSERT_TRUE(createRoot());
    // Five different numbers, so a value that landed in the wrong slot would be noticed; the first
    // and the last are checked.
    const SceneCapacities limits{100, 50, 40, 30, 20};
    SceneDescriptor descriptor;
    // The descriptor holds a pointer, so the limits have to outlive the call to createScene.
    descriptor.limits = &limits;
    SdkScene* scene = m_root->createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    uint32_t settings[5] = {};
    scene->getLowLevelScene()->getPruningSettings(settings);
    EXPECT_EQ(settings[0], 100u);
    EXPECT_EQ(settings[4], 20u);
}

TEST_F(SdkRootTest, TheSceneCoreTakesTheSimulationTypeOfTheDescriptorAsItsKind) {
    ASSERT_TRUE(createRoot());
    for (const uint32_t type : {0u, 1u}) {
        SceneDescriptor descriptor;
        descriptor.simulationType = type;
        SdkScene* scene = m_root->createScene(descriptor);
        ASSERT_NE(scene, nullptr) << type;
        EXPECT_EQ(scene->getLowLevelScene()->getSimulationKind(), type);
        m_root->releaseScene(scene);
    }
}

TEST_F(SdkRootTest, ARootOrLowLevelSdkThatCannotBeAllocatedGivesCodeThreeAndLeavesNothing) {
    ASSERT_TRUE(createRoot());
    m_root->release(); // the services stay with the root layer
    m_root = nullptr;
    // The baseline is taken with the root gone but the services still there, so it need not be 0;
    // the failed creations must come back to exactly this number.
    const size_t before = m_allocator.liveBlocks();
    for (int allocations : {0, 1}) {
        SCOPED_TRACE(allocations);
        // The argument is how many allocations still succeed. With 0 the first one fails; with 1
        // the first succeeds and the second fails, so the block already obtained has to be given
        // back.
        m_allocator.failAfter(allocations);
        int32_t code = 0;
        EXPECT_EQ(createSdkRoot(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code),
                  nullptr);
        // Turns the failures off again before anything else runs, so they hit the creation under
        // test and nothing after it.
        m_allocator.failAfter(-1);
        EXPECT_EQ(code, kPhysicsErrorOutOfMemory);
        EXPECT_EQ(getSdkCore(), nullptr);
        EXPECT_EQ(getLowLevelSdk(), nullptr);
        EXPECT_EQ(m_allocator.liveBlocks(), before);
    }
    EXPECT_TRUE(createRoot()) << "a later creation still succeeds";
}

namespace {

// Carries the root into a thread and the results out. The test fills it before the thread starts
// and reads it after the join, so the fields need no lock.
struct SdkRootThreadProbe {
    SdkRoot* root;
    ThreadRandomState* first;
    ThreadRandomState* second;
    uint32_t seed;
};

uint32_t sdkRootThreadProbeRun(void* argument) {
    auto* probe = static_cast<SdkRootThreadProbe*>(argument);
    probe->first = probe->root->getThreadRandomState();
    // The state is read between the two calls, before anything could change it. A null record
    // gives 0, which differs from the seed and so fails the test's check.
    probe->seed = probe->first != nullptr ? probe->first->state : 0;
    probe->second = probe->root->getThreadRandomState();
    return 0;
}

} // namespace

TEST_F(SdkRootTest, EachThreadHasItsOwnRandomStateStartingAtFortyTwo) {
    ASSERT_TRUE(createRoot());
    ThreadRandomState* mine = m_root->getThreadRandomState();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->state, kThreadRandomSeed);
    // Moves this thread's state off its start: unsigned arithmetic wraps at 2^32, so 42 becomes
    // 694878739. Had the other threads been given this record, they would see that number instead
    // of 42.
    mine->state = mine->state * 2147001325u + 715136305u;
    EXPECT_EQ(m_root->getThreadRandomState(), mine);
    // Two calls from the same thread have made one record.
    EXPECT_EQ(m_root->getThreadRecordCount(), 1u);

    SdkRootThreadProbe probes[2] = {{m_root, nullptr, nullptr, 0}, {m_root, nullptr, nullptr, 0}};
    Thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i].run(&sdkRootThreadProbeRun, &probes[i], 0, -1);
    }
    // Both threads must have ended before their probes are read.
    for (Thread& thread : threads) {
        thread.join();
    }
    for (const SdkRootThreadProbe& probe : probes) {
        ASSERT_NE(probe.first, nullptr);
        EXPECT_NE(probe.first, mine);
        EXPECT_EQ(probe.second, probe.first);
        EXPECT_EQ(probe.seed, kThreadRandomSeed) << "another thread's draws do not show";
    }
    EXPECT_NE(probes[0].first, probes[1].first);
    // One record for this thread and one for each of the two others, which have ended by now: a
    // thread's end does not remove its record from the root.
    EXPECT_EQ(m_root->getThreadRecordCount(), 3u);
}

TEST_F(SdkRootTest, ARootMadeAfterTheFirstHandsOutAFreshRandomState) {
    ASSERT_TRUE(createRoot());
    // Leaves a value that is not the seed, so a record carried over into the next root would give
    // itself away.
    m_root->getThreadRandomState()->state = 7;
    m_root->release();
    ASSERT_TRUE(createRoot());
    ThreadRandomState* fresh = m_root->getThreadRandomState();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->state, kThreadRandomSeed);
    EXPECT_EQ(m_root->getThreadRecordCount(), 1u);
}

TEST_F(SdkRootTest, TheRootMakesHeightfieldGridsAndARefusedOneLeavesNoBlockBehind) {
    ASSERT_TRUE(createRoot());
    const size_t blocksBefore = m_allocator.liveBlocks();
    // 3 rows of 2 samples at 4 bytes each, 24 bytes in all, zeroed so that the one height set
    // below is the maximum.
    std::vector<uint8_t> samples(3 * 2 * 4, 0);
    samples[0] = 7; // the first sample's height
    HeightFieldDescriptor descriptor;
    descriptor.rowCount = 3;
    descriptor.columnCount = 2;
    descriptor.sampleStride = 4;
    descriptor.samples = samples.data();
    // Empties the request log so that its first entry belongs to the grid's creation and its tag
    // can be checked.
    m_allocator.clearRequests();
    PhysicsHeightField* grid = m_root->createHeightField(descriptor, samples.size());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(m_allocator.requests().front().tag, kPhysicsTagHeightField);
    EXPECT_EQ(grid->getRowCount(), 3u);
    EXPECT_EQ(grid->getCore()->getMaxHeight(), 7.0f);
    m_root->releaseHeightField(grid);
    EXPECT_EQ(m_allocator.liveBlocks(), blocksBefore);

    // The one change to a descriptor that was accepted a moment ago, so the refusal is due to the
    // format. The block count after it must again match the one taken before the first grid.
    descriptor.format = 2;
    EXPECT_EQ(m_root->createHeightField(descriptor, samples.size()), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(m_allocator.liveBlocks(), blocksBefore);
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

TEST_F(SdkRootTest, AnAllocationFailingAnywhereInSceneCreationGivesNullWithCodeFourAndLeavesNothing) {
    ASSERT_TRUE(createRoot());
    SceneDescriptor descriptor;
    // A first scene fills the process-wide tables and the small-block pools that outlive it.
    m_root->releaseScene(m_root->createScene(descriptor));
    // Taken after the warm-up scene was released. Blocks that outlive that scene are in the
    // baseline and are not mistaken for leaks below.
    const size_t blocksBefore = m_allocator.liveBlocks();
    // The allocations a whole creation makes, counted on one that succeeds.
    m_allocator.clearRequests();
    SdkScene* counted = m_root->createScene(descriptor);
    ASSERT_NE(counted, nullptr);
    size_t allocations = 0;
    // Counts the requests the allocator's failure counter also counts. If reallocations were
    // included the total would be too high, and the last rounds of the loop would set a failure
    // that is never reached and get a scene.
    for (const CountingPhysicsAllocator::Request& request : m_allocator.requests()) {
        allocations += request.tag != kReallocationRequestTag ? 1 : 0;
    }
    ASSERT_GT(allocations, 0u);
    m_root->releaseScene(counted);
    ASSERT_EQ(m_allocator.liveBlocks(), blocksBefore);
    // One round for each allocation of a whole creation. With 5 of them the rounds run from 0 to
    // 4: round 0 fails at once, and round 4 fails on the last, when the most has to be undone.
    for (size_t failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE(failing);
        const size_t reports = m_stream.reports.size();
        m_allocator.failAfter(static_cast<int>(failing));
        SdkScene* scene = m_root->createScene(descriptor);
        m_allocator.failAfter(-1);
        EXPECT_EQ(scene, nullptr);
        // The check above has already failed if a scene was made; releasing it keeps the block and
        // scene counts right for the rounds that follow.
        if (scene != nullptr) {
            m_root->releaseScene(scene);
            continue;
        }
        // At least one new report is asked for, not exactly one, since a failure may be reported
        // at more than one level; the last has to carry the code the caller relies on.
        EXPECT_GT(m_stream.reports.size(), reports);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInternal);
        EXPECT_EQ(m_root->getSceneCount(), 0u);
        EXPECT_EQ(m_allocator.liveBlocks(), blocksBefore);
    }
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

namespace {

// Holds a scene's write lock on a thread of its own from start until release.
struct SdkRootLockHolder {
    // Set by the test before the thread starts. The two flags below are atomic because each is
    // written on one thread and polled on the other.
    PhysicsMutex* lock = nullptr;
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
};

uint32_t sdkRootLockHolderRun(void* argument) {
    auto* holder = static_cast<SdkRootLockHolder*>(argument);
    holder->lock->lock();
    // Raised after the lock has been taken, so a test that sees it true knows the lock is held.
    holder->holding.store(true);
    // Keeps the lock until the test sets released. The test has to do so before it joins this
    // thread, or the join would wait forever.
    while (!holder->released.load()) {
        sleepSeconds(0.001);
    }
    holder->lock->unlock();
    return 0;
}

struct SdkRootLockProbe {
    PhysicsMutex* lock = nullptr;
    bool taken = false;
};

uint32_t sdkRootLockProbeRun(void* argument) {
    auto* probe = static_cast<SdkRootLockProbe*>(argument);
    // Tries without waiting, so the probe ends even when the lock is held elsewhere, and a lock it
    // did get is given back at once.
    probe->taken = probe->lock->tryLockForWrite();
    if (probe->taken) {
        probe->lock->unlock();
    }
    return 0;
}

// Whether a thread that holds nothing can take the scene's write lock.
bool sdkRootAnotherThreadTakesTheLock(SdkScene* scene) {
    SdkRootLockProbe probe{scene->getWriteLock()};
    // A thread of its own is needed because a lock held by the calling thread would not stand in
    // that thread's way; asked from here, a lock left behind would look free.
    Thread thread;
    thread.run(&sdkRootLockProbeRun, &probe, 0, -1);
    thread.join();
    return probe.taken;
}

} // namespace

TEST_F(SdkRootTest, RootOperationsRefuseWithCodeTwoWhileAnotherThreadHoldsASceneLock) {
    ASSERT_TRUE(createRoot());
    // Both scenes are made before the lock is taken, since createScene is one of the calls that
    // the held lock refuses.
    SdkScene* busy = m_root->createScene(SceneDescriptor());
    SdkScene* idle = m_root->createScene(SceneDescriptor());
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(idle, nullptr);
    const uint32_t id = kSdkParameterJointCollision;
    const float value = m_root->getParameter(id);
    SdkRootLockHolder holder;
    holder.lock = busy->getWriteLock();
    Thread thread;
    thread.run(&sdkRootLockHolderRun, &holder, 0, -1);
    // Waits until the other thread really has the lock; otherwise the calls below could run before
    // it and succeed.
    while (!holder.holding.load()) {
        sleepSeconds(0.001);
    }
    // The name serves twice: as the trace label and as the text the report's message must contain.
    struct Refusal {
        const char* name;
        std::function<void()> run;
    };
    const Refusal refusals[] = {
        {"createScene", [&] { EXPECT_EQ(m_root->createScene(SceneDescriptor()), nullptr); }},
        {"releaseScene", [&] { m_root->releaseScene(idle); }},
        {"setParameter", [&] { EXPECT_FALSE(m_root->setParameter(id, 1.0f - value)); }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const size_t reports = m_stream.reports.size();
        refusal.run();
        // Exactly one report per refused call, and none of the calls may have changed the scene
        // count or the parameter. The release of idle is refused although idle's own lock is free:
        // one busy scene blocks the root as a whole.
        ASSERT_EQ(m_stream.reports.size(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
        EXPECT_NE(m_stream.reports.back().message.find(refusal.name), std::string::npos);
        EXPECT_EQ(m_root->getSceneCount(), 2u);
        EXPECT_EQ(m_root->getParameter(id), value);
        // The locks taken before the busy scene are given back.
        EXPECT_TRUE(sdkRootAnotherThreadTakesTheLock(idle));
    }
    // The flag has to come before the join. Once the join returns, the lock is free and this
    // thread can take it itself.
    holder.released.store(true);
    thread.join();

    // The thread that holds a scene's lock itself is let through.
    ASSERT_TRUE(busy->getWriteLock()->tryLockForWrite());
    SdkScene* third = m_root->createScene(SceneDescriptor());
    EXPECT_NE(third, nullptr);
    // The same value that was refused above is now taken, so it was the lock and not the
    // parameter's bounds that stopped it.
    EXPECT_TRUE(m_root->setParameter(id, 1.0f - value));
    busy->getWriteLock()->unlock();
    m_root->releaseScene(idle);
    // Two scenes plus the third, less idle, which could be released now that no other thread holds
    // a lock.
    EXPECT_EQ(m_root->getSceneCount(), 2u);
    // Every scene left is free again.
    for (uint32_t i = 0; i < m_root->getSceneCount(); ++i) {
        EXPECT_TRUE(sdkRootAnotherThreadTakesTheLock(m_root->getScene(i))) << i;
    }
}

TEST_F(SdkRootTest, ARootOverALowLevelLayerNobodyStartedStartsItAndStopsItAtItsEnd) {
    // Undoes what SetUp started, so that the root finds no layer and has to start its own. It also
    // clears the flag, which keeps TearDown from shutting the layer down a second time.
    stopLowLevel();
    lowLevelWithdrawHooks();
    ASSERT_FALSE(lowLevelHooksInstalled());
    ASSERT_TRUE(createRoot());
    // Taken once the root exists, so the growth checked below comes from creating the scene.
    const size_t before = m_allocator.liveBlocks();
    SdkScene* scene = m_root->createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(lowLevelHooksInstalled());
    EXPECT_GT(m_allocator.liveBlocks(), before)
        << "the low-level scene's memory comes from the SDK allocator";
    // Ends the root with its scene still listed; the layer the root started must stop with it,
    // while a layer started by someone else is theirs to stop.
    m_root->release();
    m_root = nullptr;
    EXPECT_FALSE(lowLevelHooksInstalled());
    PhysicsServices* services = getPhysicsServicesForRelease();
    ASSERT_NE(services, nullptr);
    services->release();
    EXPECT_EQ(m_allocator.liveBlocks(), 0u) << "the layer's pools went with the root";
}

TEST_F(SdkRootTest, ALowLevelLayerMessageReachesTheOutputStreamAsCodeFour) {
    // The layer SetUp started would not do here: the message has to travel by the route the root
    // sets up when it starts the layer itself.
    stopLowLevel();
    lowLevelWithdrawHooks();
    ASSERT_TRUE(createRoot());
    ASSERT_NE(m_root->createScene(SceneDescriptor()), nullptr);
    lowLevelLogError("a low-level expectation failed");
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInternal);
    // Searches for the text instead of comparing the whole message, which leaves room for anything
    // put around it.
    EXPECT_NE(m_stream.reports.back().message.find("a low-level expectation failed"), std::string::npos);
}

TEST_F(SdkRootTest, TheInternalVersionAndTheHeapStatisticsAnswer) {
    // Filled with a number that is not expected back, so 1, 0 and 0 show that all three outputs
    // were written. Neither question in this test needs a root.
    uint32_t version[3] = {7, 7, 7};
    EXPECT_EQ(getInternalVersion(version[0], version[1], version[2]), 283u);
    EXPECT_EQ(version[0], 1u);
    EXPECT_EQ(version[1], 0u);
    EXPECT_EQ(version[2], 0u);
    size_t used = 0;
    size_t free = 0;
    EXPECT_TRUE(getHeapStatistics(used, free));
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

// The SDK's own default: a fresh scene's material 0 holds what a default MaterialDescriptor holds (the
// engine's physics module gives it its friction when it takes the scene).
TEST_F(SdkRootTest, AFreshScenesDefaultMaterialHoldsTheDescriptorDefaults) {
    ASSERT_TRUE(createRoot());
    SdkScene* scene = m_root->createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    PhysicsMaterialObject* material = scene->getMaterialFromIndex(0);
    ASSERT_NE(material, nullptr);
    MaterialDescriptor held;
    // Overwrites the direction and the restitution mode that the new descriptor started with, so
    // when these match the defaults below, writeDescriptor must have supplied them from the
    // scene's material.
    held.frictionDirection.setZero();
    held.restitutionMixMode = 9;
    material->writeDescriptor(held);
    const MaterialDescriptor defaults;
    EXPECT_EQ(held.dynamicFriction, defaults.dynamicFriction);
    EXPECT_EQ(held.staticFriction, defaults.staticFriction);
    EXPECT_EQ(held.restitution, defaults.restitution);
    EXPECT_EQ(held.frictionDirection.x, 1.0f);
    EXPECT_EQ(held.frictionDirection.y, 0.0f);
    EXPECT_EQ(held.frictionDirection.z, 0.0f);
    EXPECT_EQ(held.materialFlags, defaults.materialFlags);
    EXPECT_EQ(held.frictionMixMode, defaults.frictionMixMode);
    EXPECT_EQ(held.restitutionMixMode, defaults.restitutionMixMode);
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

TEST_F(SdkRootTest, AParameterWithoutARangeTakesAnyFiniteValueAndRefusesNanAndInfinity) {
    ASSERT_TRUE(createRoot());
    const SdkParameterTable& table = getSdkParameterTable();
    // Ids the table gives no range, as their minimum and maximum both 0 say.
    for (uint32_t id : {15u, 46u, 101u}) {
        SCOPED_TRACE(id);
        // Equal bounds of 0 mean that there is no range, not that 0 is the one accepted value, as
        // the next writes of -1e30 and 2.5 show.
        ASSERT_EQ(table.minimums[id], 0.0f);
        ASSERT_EQ(table.maximums[id], 0.0f);
        EXPECT_TRUE(m_root->setParameter(id, -1.0e30f));
        EXPECT_TRUE(m_root->setParameter(id, 2.5f));
        // None of these three is finite, and each has to be refused with one report even though
        // there are no bounds to compare it with.
        for (float refused :
             {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
            const size_t reports = m_stream.reports.size();
            EXPECT_FALSE(m_root->setParameter(id, refused));
            EXPECT_EQ(m_stream.reports.size(), reports + 1);
            EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        }
        // The last finite value is still there after three refused writes.
        EXPECT_EQ(m_root->getParameter(id), 2.5f);
    }
}

} // namespace vireo::physicssdk
