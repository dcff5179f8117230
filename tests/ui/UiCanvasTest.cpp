// The UI canvas and its anchored rectangles: nested rectangles against the positions this test computes
// from anchors, offsets, pivots and parent sizes in each space mode, before and after the window is
// resized; the rectangle's filtering of near-equal values, moves absorbed by the offset and re-parenting
// that keeps the world place; fitting a scaled overlay root; the scale factor's refusal of non-finite
// values and of camera distances (as the default); fitting to a sprite that has no usable pixels-per-unit;
// canvas nesting through enabling; the manager's order; groups fading their branch (NaN alpha refused); pixel
// snapping (world space never, a singular element never); hit tests of points against rotated rectangles, and
// a camera that covers only part of the screen.

#include "UiCanvasWorld.h"

#include "ui/canvas/UiPixelSnapping.h"

#include <cmath>
#include <limits>

namespace vireo {

namespace {

struct UiRectLayout {
    Vector2 anchorLow;
    Vector2 anchorHigh;
    Vector2 offset;
    Vector2 extraSize;
    Vector2 pivot;
};

// The rectangle relative to the pivot, and the local position, that the layout gives under a parent
// rectangle p: computed here from the definition of anchors, offset, extra size and pivot.
void expectedUiRect(const Rect& p, const UiRectLayout& l, Rect& rect, Vector2& position) {
    const float loX = p.x + l.anchorLow.x * p.width;
    const float loY = p.y + l.anchorLow.y * p.height;
    const float spanX = (l.anchorHigh.x - l.anchorLow.x) * p.width;
    const float spanY = (l.anchorHigh.y - l.anchorLow.y) * p.height;
    const float width = spanX + l.extraSize.x;
    const float height = spanY + l.extraSize.y;
    const float x = loX + l.offset.x - l.pivot.x * l.extraSize.x;
    const float y = loY + l.offset.y - l.pivot.y * l.extraSize.y;
    position = Vector2{x + l.pivot.x * width, y + l.pivot.y * height};
    rect = Rect{x - position.x, y - position.y, width, height};
}

void applyUiLayout(UiAnchoredRect* r, const UiRectLayout& l) {
    r->setAnchorLow(l.anchorLow);
    r->setAnchorHigh(l.anchorHigh);
    r->setExtraSize(l.extraSize);
    r->setPivot(l.pivot);
    r->setOffset(l.offset);
}

void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

const UiRectLayout kUiTestLayouts[] = {
    // Centred, fixed size.
    {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {100.0f, 50.0f}, {0.5f, 0.5f}},
    // Stretched over the parent, pivot at the top right.
    {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}},
    // A band across the upper half with an offset and a shrinking extra size.
    {{0.25f, 0.5f}, {0.75f, 1.0f}, {10.0f, -5.0f}, {20.0f, -40.0f}, {0.0f, 1.0f}},
    // Bottom-left corner, pivot outside the rectangle.
    {{0.0f, 0.0f}, {0.0f, 0.0f}, {12.5f, 7.25f}, {30.0f, 60.0f}, {-0.5f, 2.0f}},
};

} // namespace

class UiCanvasTest : public UiCanvasWorld {};

TEST_F(UiCanvasTest, NestedRectanglesFollowAnchorsOffsetsAndPivotsAsTheWindowIsResized) {
    for (const UiCanvasSpaceMode mode : {kScreenOverlay, kCameraScreen, kWorldSpace}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Entity* canvasEntity = nullptr;
        makeRootCanvas(mode, &canvasEntity);
        UiAnchoredRect* root = rectOf(canvasEntity);
        if (mode == kWorldSpace) {
            root->setExtraSize(Vector2{400.0f, 200.0f});
        }
        // Each layout nested below the one before.
        Entity* parent = canvasEntity;
        UiAnchoredRect* chain[4] = {};
        for (size_t i = 0; i < std::size(kUiTestLayouts); ++i) {
            Entity* entity = makeEntity(parent);
            entity->activate();
            chain[i] = rectOf(entity);
            applyUiLayout(chain[i], kUiTestLayouts[i]);
            parent = entity;
        }
        for (const Vector2 screen : {Vector2{1280.0f, 720.0f}, Vector2{800.0f, 600.0f}}) {
            device->setCurrentScreenSize(static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
            getUiCanvasManager()->refitCanvases();
            Rect p = root->getRect();
            if (mode != kWorldSpace) {
                // Without a camera the camera canvas is an overlay: fitted to the screen.
                expectRectNear(p, Rect{-screen.x / 2, -screen.y / 2, screen.x, screen.y});
            }
            for (size_t i = 0; i < std::size(kUiTestLayouts); ++i) {
                Rect expected{};
                Vector2 position{};
                expectedUiRect(p, kUiTestLayouts[i], expected, position);
                expectRectNear(chain[i]->getRect(), expected);
                EXPECT_NEAR(chain[i]->localPosition.x, position.x, 1e-3f);
                EXPECT_NEAR(chain[i]->localPosition.y, position.y, 1e-3f);
                p = expected;
            }
        }
        device->setCurrentScreenSize(kUiTestScreenWidth, kUiTestScreenHeight);
        canvasEntity->deactivate(0);
    }
}

TEST_F(UiCanvasTest, NearEqualValuesAreIgnoredAndMovesAreAbsorbedByTheOffset) {
    Entity* canvasEntity = nullptr;
    makeRootCanvas(kScreenOverlay, &canvasEntity);
    Entity* element = makeEntity(canvasEntity);
    element->activate();
    UiAnchoredRect* r = rectOf(element);
    r->setOffset(Vector2{10.0f, 20.0f});
    const Rect before = r->getRect();
    r->setOffset(Vector2{10.0f * (1.0f + 1e-7f), 20.0f});
    EXPECT_EQ(r->getOffset().x, 10.0f);
    // A script moving the element moves its rectangle: the offset changes by the same amount.
    r->setLocalPosition(Vector3{r->localPosition.x + 7.0f, r->localPosition.y - 3.0f, 0.0f});
    EXPECT_NEAR(r->getOffset().x, 17.0f, 1e-4f);
    EXPECT_NEAR(r->getOffset().y, 17.0f, 1e-4f);
    expectRectNear(r->getRect(), before);
}

TEST_F(UiCanvasTest, ReparentingThatKeepsTheWorldPlaceKeepsSizeAndPosition) {
    Entity* canvasEntity = nullptr;
    makeRootCanvas(kScreenOverlay, &canvasEntity);
    Entity* small = makeEntity(canvasEntity);
    Entity* element = makeEntity(canvasEntity);
    small->activate();
    element->activate();
    applyUiLayout(rectOf(small),
                  {{0.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 80.0f}, {200.0f, 100.0f}, {0.0f, 0.0f}});
    applyUiLayout(rectOf(element), {{0.2f, 0.3f}, {0.6f, 0.9f}, {5.0f, 6.0f}, {-10.0f, 4.0f}, {0.5f, 0.5f}});
    const Rect before = rectOf(element)->getRect();
    const Vector3 world = rectOf(element)->getWorldPosition();
    ASSERT_TRUE(transformOf(element)->setParent(transformOf(small), kSetParentKeepWorldPlace));
    const Rect after = rectOf(element)->getRect();
    EXPECT_NEAR(after.width, before.width, 1e-3f);
    EXPECT_NEAR(after.height, before.height, 1e-3f);
    const Vector3 moved = rectOf(element)->getWorldPosition();
    EXPECT_NEAR(moved.x, world.x, 1e-3f);
    EXPECT_NEAR(moved.y, world.y, 1e-3f);
}

TEST_F(UiCanvasTest, AScaledOverlayRootIsFittedToTheScreen) {
    Entity* canvasEntity = nullptr;
    UiCanvas* canvas = makeRootCanvas(kScreenOverlay, &canvasEntity);
    canvas->setScaleFactor(2.0f);
    UiAnchoredRect* r = rectOf(canvasEntity);
    EXPECT_EQ(r->getAnchorLow().x, kUiFitAnchor.x);
    EXPECT_EQ(r->getAnchorHigh().y, kUiFitAnchor.y);
    EXPECT_EQ(r->getExtraSize().x, 640.0f);
    EXPECT_EQ(r->getExtraSize().y, 360.0f);
    EXPECT_EQ(r->localScale.x, 2.0f);
    EXPECT_EQ(r->localScale.z, 2.0f);
    EXPECT_EQ(r->getOffset().x, 1280.0f * kUiRoundingHalf);
    EXPECT_EQ(r->getOffset().y, 720.0f * kUiRoundingHalf);
    EXPECT_EQ(r->getWorldRotation().w, 1.0f);
}

TEST_F(UiCanvasTest, ANewCanvasIsInWorldSpaceAndRefusesScaleFactorsThatAreNotNumbers) {
    auto* fresh = make<UiCanvas>(UiCanvas::kClassId);
    EXPECT_EQ(fresh->spaceMode, kWorldSpace);
    EXPECT_EQ(fresh->scaleFactor, 1.0f);
    EXPECT_EQ(fresh->drawOrder, 0);
    UiCanvas* canvas = makeRootCanvas(kScreenOverlay);
    canvas->setScaleFactor(std::numeric_limits<float>::quiet_NaN());
    canvas->setScaleFactor(std::numeric_limits<float>::infinity());
    EXPECT_EQ(canvas->scaleFactor, 1.0f);
    canvas->setScaleFactor(-3.0f);
    EXPECT_EQ(canvas->scaleFactor, kUiMinimumScaleReplacement);
}

TEST_F(UiCanvasTest, ACameraDistanceThatIsNoFiniteNumberIsTakenAsTheDefault) {
    // Camera canvases sort farthest first; a NaN among them would leave the order undefined.
    Entity* cameraEntity = makeEntity(nullptr, false);
    auto* camera = add<Camera>(cameraEntity, Camera::kClassId);
    cameraEntity->activate();
    UiCanvas* near = makeRootCanvas(kCameraScreen);
    UiCanvas* bad = makeRootCanvas(kCameraScreen);
    UiCanvas* far = makeRootCanvas(kCameraScreen);
    for (UiCanvas* canvas : {near, bad, far}) {
        canvas->setCamera(camera);
        ASSERT_EQ(canvas->getEffectiveSpaceMode(), kCameraScreen);
    }
    near->setCameraDistance(kUiDefaultSize * 0.5f);
    far->setCameraDistance(kUiDefaultSize * 2.0f);
    for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
        bad->setCameraDistance(value);
        EXPECT_EQ(bad->cameraDistance, kUiDefaultSize) << value;
        const DynamicArray<UiCanvas*>& list = getUiCanvasManager()->canvases;
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0], far) << value;
        EXPECT_EQ(list[1], bad) << value;
        EXPECT_EQ(list[2], near) << value;
        // A stored one is taken the same way when it loads.
        bad->cameraDistance = value;
        bad->validate();
        EXPECT_EQ(bad->cameraDistance, kUiDefaultSize) << value;
    }
}

TEST_F(UiCanvasTest, FittingToASpriteNeedsAUsablePixelsPerUnit) {
    Entity* entity = makeEntity();
    auto* sprite = add<SpriteComponent>(entity, SpriteComponent::kClassId);
    entity->activate();
    rectOf(entity)->fitToSprite();
    EXPECT_EQ(rectOf(entity)->getExtraSize().x, 1.0f);
    EXPECT_EQ(rectOf(entity)->getExtraSize().y, 1.0f);
    auto* asset = make<Sprite>(Sprite::kClassId);
    asset->rect = Rect{0.0f, 0.0f, 64.0f, 32.0f};
    asset->pixelsPerUnit = 0.0f;
    sprite->setSprite(asset->getInstanceId());
    rectOf(entity)->fitToSprite();
    EXPECT_EQ(rectOf(entity)->getExtraSize().x, 0.0f);
    EXPECT_TRUE(std::isfinite(rectOf(entity)->getPivot().x));
    asset->pixelsPerUnit = 32.0f;
    rectOf(entity)->fitToSprite();
    EXPECT_EQ(rectOf(entity)->getExtraSize().x, 2.0f);
    EXPECT_EQ(rectOf(entity)->getExtraSize().y, 1.0f);
}

TEST_F(UiCanvasTest, EnablingACanvasAboveMakesTheLowerOneItsChild) {
    Entity* outer = makeEntity();
    auto* outerCanvas = add<UiCanvas>(outer, UiCanvas::kClassId);
    outerCanvas->setEnabled(false);
    outer->activate();
    Entity* inner = makeEntity(outer);
    auto* innerCanvas = add<UiCanvas>(inner, UiCanvas::kClassId);
    inner->activate();
    EXPECT_TRUE(innerCanvas->isRoot());
    EXPECT_LT(getUiCanvasManager()->indexOfCanvas(innerCanvas),
              static_cast<int32_t>(getUiCanvasManager()->canvases.size()));
    outerCanvas->setEnabled(true);
    EXPECT_EQ(innerCanvas->parentCanvas, outerCanvas);
    ASSERT_EQ(outerCanvas->childCanvases.size(), 1u);
    EXPECT_EQ(getUiCanvasManager()->indexOfCanvas(innerCanvas),
              static_cast<int32_t>(getUiCanvasManager()->canvases.size()));
    // With its own ordering the nested canvas is listed by the manager, not by its parent.
    innerCanvas->setOwnOrdering(true);
    EXPECT_TRUE(outerCanvas->childCanvases.empty());
    EXPECT_LT(getUiCanvasManager()->indexOfCanvas(innerCanvas),
              static_cast<int32_t>(getUiCanvasManager()->canvases.size()));
    innerCanvas->setOwnOrdering(false);
    outerCanvas->setEnabled(false);
    EXPECT_TRUE(innerCanvas->isRoot());
}

TEST_F(UiCanvasTest, OverlayCanvasesSortByDrawOrderWhateverLiesBetweenThem) {
    UiCanvas* a = makeRootCanvas(kScreenOverlay);
    UiCanvas* world = makeRootCanvas(kWorldSpace);
    UiCanvas* b = makeRootCanvas(kScreenOverlay);
    a->setDrawOrder(5);
    b->setDrawOrder(-2);
    world->setDrawOrder(-9);
    const DynamicArray<UiCanvas*>& list = getUiCanvasManager()->canvases;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], world);
    EXPECT_EQ(list[2], a);
}

TEST_F(UiCanvasTest, GroupsFadeTheirBranch) {
    Entity* canvasEntity = nullptr;
    UiCanvas* canvas = makeRootCanvas(kScreenOverlay, &canvasEntity);
    Entity* parent = makeEntity(canvasEntity);
    Entity* element = makeEntity(parent);
    auto* outer = add<UiGroup>(parent, UiGroup::kClassId);
    auto* inner = add<UiGroup>(element, UiGroup::kClassId);
    auto* renderer = add<UiGeometryRenderer>(element, UiGeometryRenderer::kClassId);
    parent->activate();
    element->activate();
    outer->setAlpha(0.5f);
    inner->setAlpha(0.5f);
    canvas->prepareForDrawing();
    ASSERT_GE(renderer->getEntryIndex(), 0);
    const auto entry = [&] {
        return canvas->batchList.entries[static_cast<size_t>(renderer->getEntryIndex())];
    };
    EXPECT_FLOAT_EQ(entry().alpha, 0.25f);
    inner->setIgnoreParentGroups(true);
    inner->setAlpha(0.8f);
    canvas->prepareForDrawing();
    EXPECT_FLOAT_EQ(entry().alpha, 0.8f);
    inner->setEnabled(false);
    canvas->prepareForDrawing();
    EXPECT_FLOAT_EQ(entry().alpha, 0.5f);
    // Out of range and not-a-number factors are clamped; a NaN makes no opacity.
    outer->setAlpha(1.5f);
    EXPECT_EQ(outer->getAlpha(), 1.0f);
    outer->setAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(outer->getAlpha(), 0.0f);
    canvas->prepareForDrawing();
    EXPECT_EQ(entry().alpha, 0.0f);
}

TEST_F(UiCanvasTest, PointsSnapToTheCanvasPixelGrid) {
    Entity* canvasEntity = nullptr;
    UiCanvas* canvas = makeRootCanvas(kScreenOverlay, &canvasEntity);
    Entity* element = makeEntity(canvasEntity);
    element->activate();
    rectOf(element)->setAnchorLow(Vector2{0.5f, 0.5f});
    rectOf(element)->setAnchorHigh(Vector2{0.5f, 0.5f});
    rectOf(element)->setOffset(Vector2{10.3f, 20.6f});
    // Canvas x 10.3 lies at pixel 650.3 of the canvas rectangle, which starts at -640: it rounds to 650.
    const Vector2 snapped = snapPointToPixels(Vector2{0.0f, 0.0f}, transformOf(element), canvas);
    EXPECT_NEAR(snapped.x, -0.3f, 1e-3f);
    EXPECT_NEAR(snapped.y, 0.4f, 1e-3f);
    const Rect r = snapRectToPixels(rectOf(element), canvas);
    EXPECT_NEAR(r.x + 10.3f - std::floor(r.x + 10.3f), 0.0f, 1e-3f);
    EXPECT_EQ(snapRectToPixels(nullptr, canvas).width, 0.0f);
    // An element at scale 0 cannot be taken back out of canvas space: it is left as it is.
    rectOf(element)->setLocalScale(Vector3{0.0f, 0.0f, 0.0f});
    const Vector2 kept = snapPointToPixels(Vector2{0.25f, 0.75f}, transformOf(element), canvas);
    EXPECT_EQ(kept.x, 0.25f);
    EXPECT_EQ(kept.y, 0.75f);
    canvas->setSpaceMode(kWorldSpace);
    rectOf(element)->setLocalScale(Vector3{1.0f, 1.0f, 1.0f});
    const Vector2 world = snapPointToPixels(Vector2{0.25f, 0.75f}, transformOf(element), canvas);
    EXPECT_EQ(world.x, 0.25f);
}

TEST_F(UiCanvasTest, HitTestsFollowRotatedRectangles) {
    Entity* canvasEntity = nullptr;
    makeRootCanvas(kScreenOverlay, &canvasEntity);
    Entity* element = makeEntity(canvasEntity);
    element->activate();
    applyUiLayout(rectOf(element), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 20.0f}, {0.5f, 0.5f}});
    // Rotated by 90 degrees about z, the long side of the rectangle stands upright at the screen centre.
    const float half = std::sqrt(0.5f);
    rectOf(element)->setLocalRotation(Quaternion{0.0f, 0.0f, half, half});
    EXPECT_TRUE(rectContainsScreenPoint(Vector2{640.0f, 360.0f + 95.0f}, rectOf(element), nullptr));
    EXPECT_FALSE(rectContainsScreenPoint(Vector2{640.0f + 95.0f, 360.0f}, rectOf(element), nullptr));
    // On an edge counts as inside.
    EXPECT_TRUE(rectContainsScreenPoint(Vector2{650.0f, 360.0f}, rectOf(element), nullptr));
    EXPECT_TRUE(rectContainsScreenPoint(Vector2{0.0f, 0.0f}, nullptr, nullptr));
}

TEST_F(UiCanvasTest, AHitTestThroughACameraOnlySeesItsPixelRectangle) {
    Entity* cameraEntity = makeEntity(nullptr, false);
    auto* camera = add<Camera>(cameraEntity, Camera::kClassId);
    cameraEntity->activate();
    camera->viewportRect = Rect{0.0f, 0.0f, 0.5f, 1.0f};
    Entity* canvasEntity = nullptr;
    UiCanvas* canvas = makeRootCanvas(kWorldSpace, &canvasEntity);
    (void)canvas;
    Entity* element = makeEntity(canvasEntity);
    element->activate();
    // A large rectangle in front of the camera covers all it sees.
    applyUiLayout(rectOf(element),
                  {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 1000.0f}, {0.5f, 0.5f}});
    transformOf(canvasEntity)->setLocalPosition(Vector3{0.0f, 0.0f, 5.0f});
    EXPECT_TRUE(rectContainsScreenPoint(Vector2{320.0f, 360.0f}, rectOf(element), camera));
    // The right half of the screen lies beyond the camera's rectangle: nothing of the element shows there.
    EXPECT_FALSE(rectContainsScreenPoint(Vector2{960.0f, 360.0f}, rectOf(element), camera));
}

} // namespace vireo
