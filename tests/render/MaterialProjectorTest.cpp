// The material projector: its settings corrected by validation (a table of thin volumes and small
// extents), its place among the queued renderables by its material's queue, its texture matrix (the
// volume's centre line maps to the middle of the texture, its near and far planes to the depth range),
// and its render: every visible renderer inside the volume is drawn again with the projector's passes,
// but renderers on ignored layers.
#include "render/RenderTestWorld.h"

#include "gfx/shaders/ParsedShader.h"
#include "render/lighting/MaterialProjector.h"

#include <cmath>

namespace vireo {

namespace {

// Passed to startEntityTestWorld as a callback. It adds the projector class to the render test's
// own set, so that makeProjector can produce one by its class id.
void projectorTestRegisterClasses() {
    renderTestRegisterClasses();
    registerMaterialProjectorClass();
}

// Takes p as a point (w = 1) and returns the product undivided. The caller divides by w where the
// matrix is a perspective one.
Vector4 projectorTestTransform(const Matrix4x4& m, const Vector3& p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3),
            m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3)};
}

// One row of the validation table: the settings written to the projector, then the values expected
// after validateSettings.
struct ProjectorValidateCase {
    bool orthographic;
    float nearClip, farClip, fieldOfView;
    float wantNear, wantFar, wantFieldOfView;
};

} // namespace

class MaterialProjectorTest : public RenderTestWorld {
protected:
    // Starts the world itself instead of calling RenderTestWorld::SetUp, because the class
    // registration has to include the projector. TearDown stays the inherited one.
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(projectorTestRegisterClasses, renderTestRegisterHandlers);
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        setProjectRenderPath(kRenderPathForward);
        // The render test compares the whole log, so entries left from before would make it fail.
        renderTestDrawLog().clear();
    }

    // A projector at the origin looking down world -z (its transform turned half a turn about y).
    MaterialProjector* makeProjector(Material* material) {
        Entity* entity = makeEntity("projector", {0.0f, 0.0f, 0.0f});
        transformOf(entity)->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* projector = static_cast<MaterialProjector*>(
            produceObject(MaterialProjector::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // Reset runs before the setters so that it cannot undo them, and the component is attached
        // last, already configured.
        projector->reset();
        projector->setMaterial(material);
        projector->farClip = 20.0f;
        entity->attachComponent(projector);
        return projector;
    }
    // Answers the queue the registry holds for the projector, or -1 when it is not queued. The
    // pointer is only compared, never followed, so a deleted projector may be passed.
    static int32_t queueOf(MaterialProjector* projector) {
        for (const auto& [queue, object] : getQueuedRenderableRegistry()->getQueuedRenderables()) {
            if (object == projector) {
                return queue;
            }
        }
        return -1;
    }
};

TEST_F(MaterialProjectorTest, ValidationCorrectsThinVolumesAndSmallExtents) {
    // The gap between the planes keeps its sign: far 4.9999 against near 5 becomes 5 minus the
    // pad, while equal planes get near plus the pad. The field of view does likewise, 0 going to
    // the positive floor and -0.0001 to the negative one. Near 0 is raised in perspective, but an
    // orthographic near of -3 stays.
    const ProjectorValidateCase cases[] = {
        {false, 0.0f, 0.0f, 60.0f, kProjectorMinDepth, kProjectorMinDepth + kProjectorDepthPad, 60.0f},
        {false, 1.0f, 50.0f, 0.0f, 1.0f, 50.0f, kProjectorExtentFloor},
        {false, 1.0f, 50.0f, -0.0001f, 1.0f, 50.0f, -kProjectorExtentFloor},
        {true, 5.0f, 5.0f, 60.0f, 5.0f, 5.0f + kProjectorDepthPad, 60.0f},
        {true, 5.0f, 4.9999f, 60.0f, 5.0f, 5.0f - kProjectorDepthPad, 60.0f},
        {true, -3.0f, 2.0f, 60.0f, -3.0f, 2.0f, 60.0f},
    };
    MaterialProjector* projector = makeProjector(nullptr);
    for (const ProjectorValidateCase& c : cases) {
        // One projector serves all rows, so each row writes all four fields and nothing corrected
        // in the previous row carries over.
        projector->orthographic = c.orthographic;
        projector->nearClip = c.nearClip;
        projector->farClip = c.farClip;
        projector->fieldOfView = c.fieldOfView;
        projector->validateSettings();
        EXPECT_FLOAT_EQ(projector->nearClip, c.wantNear) << c.nearClip << " " << c.farClip;
        EXPECT_FLOAT_EQ(projector->farClip, c.wantFar) << c.nearClip << " " << c.farClip;
        EXPECT_FLOAT_EQ(projector->fieldOfView, c.wantFieldOfView) << c.fieldOfView;
    }
}

TEST_F(MaterialProjectorTest, AnEnabledProjectorQueuesAtItsMaterialsQueueAndTheOpaqueQueueMovesAfterIt) {
    // A shader queue of 2000 is not taken as it stands: this projector lands in the same queue as
    // the one without a material, while 3000 is kept.
    MaterialProjector* plain = makeProjector(makeMaterial(makeShader(2000)));
    MaterialProjector* overlay = makeProjector(makeMaterial(makeShader(3000), 3000));
    MaterialProjector* none = makeProjector(nullptr);
    EXPECT_EQ(queueOf(plain), kProjectorDefaultQueue);
    EXPECT_EQ(queueOf(overlay), 3000);
    EXPECT_EQ(queueOf(none), kProjectorDefaultQueue);
    overlay->setEnabled(false);
    EXPECT_EQ(queueOf(overlay), -1);
    deleteObject(plain);
    // The address is stale here and serves only as a key; an entry left behind by the deletion
    // would still match it.
    EXPECT_EQ(queueOf(plain), -1);
}

TEST_F(MaterialProjectorTest, TheTextureMatrixMapsTheVolumesCentreLineToTheTexturesMiddle) {
    MaterialProjector* projector = makeProjector(nullptr);
    projector->nearClip = 1.0f;
    projector->farClip = 11.0f;
    ProjectorMatrices matrices;
    ASSERT_TRUE(projector->computeMatrices(nullptr, matrices));
    // Depth range counts from the near plane and depth axis from the projector itself: distance 5
    // gives (5 - 1) / 10 = 0.4 and 5 / 11, about 0.45. The absolute values leave the sign of x
    // open.
    for (float distance : {1.0f, 5.0f, 11.0f}) {
        const Vector4 t = projectorTestTransform(matrices.textureMatrix, {0.0f, 0.0f, -distance});
        EXPECT_NEAR(t.x / t.w, 0.5f, 1e-5f) << distance;
        EXPECT_NEAR(t.y / t.w, 0.5f, 1e-5f) << distance;
        const Vector4 range = projectorTestTransform(matrices.depthRangeMatrix, {0.0f, 0.0f, -distance});
        EXPECT_NEAR(std::fabs(range.x), (distance - 1.0f) / 10.0f, 1e-5f) << distance;
        const Vector4 axis = projectorTestTransform(matrices.depthAxisMatrix, {0.0f, 0.0f, -distance});
        EXPECT_NEAR(std::fabs(axis.x), distance / 11.0f, 1e-5f) << distance;
    }
}

TEST_F(MaterialProjectorTest, TheRenderDrawsVisibleRenderersInsideTheVolumeButNotThoseOnIgnoredLayers) {
    makeCamera("camera");
    Shader* projected = makeShader(3000, 1);
    MaterialProjector* projector = makeProjector(makeMaterial(projected));
    projector->ignoreLayers = 1u << 5;
    makeRenderer("inside", {0.0f, 0.0f, -5.0f});
    // Past the far clip of 20 set by makeProjector, so only the camera draws it.
    makeRenderer("beyond", {0.0f, 0.0f, -40.0f});
    // At distance 6 it lies within the volume, so the layer mask alone keeps the projector off it.
    makeRenderer("ignored", {0.0f, 0.0f, -6.0f}, nullptr, 5);
    renderCamerasForFrame();
    // Each renderer is drawn once by the camera, then "inside" once more by the projector's one pass.
    EXPECT_EQ(renderTestDrawLog(), (std::vector<std::string>{"inside", "ignored", "beyond", "inside"}));
}

} // namespace vireo
