#include "physics-sdk/simulation/QueryRegionCache.h"

#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/simulation/SimpleShapes.h"

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kRegionStaticSlot = 0;
constexpr uint32_t kRegionDynamicSlot = 1;
constexpr uint32_t kRegionAllGroups = 0xFFFFFFFFu;

// The box with its axes as rotation rows, as the collider's containment test takes it.
OrientedBox regionRows(const OrientedBox& box) {
    OrientedBox out = box;
    box.rotation.transposeInto(out.rotation);
    return out;
}

bool regionShapeOverlaps(ShapeCore& shape, const OrientedBox& box) {
    const uint32_t kind = shape.getKind();
    if (kind == static_cast<uint32_t>(kShapePlane) || kind == static_cast<uint32_t>(kShapeSphere) ||
        kind == static_cast<uint32_t>(kShapeBox) || kind == static_cast<uint32_t>(kShapeCapsule)) {
        return static_cast<SimulationShape&>(shape).overlapOrientedBox(box);
    }
    // Other kinds by their world bounds against the box's.
    MinMaxBox bounds;
    shape.getWorldBounds(bounds);
    Vector3 reach{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        Vector3 axis;
        box.rotation.columnInto(i, axis);
        reach.x += std::fabs(axis.x) * box.extents[i];
        reach.y += std::fabs(axis.y) * box.extents[i];
        reach.z += std::fabs(axis.z) * box.extents[i];
    }
    return bounds.minimum.x <= box.centre.x + reach.x && bounds.maximum.x >= box.centre.x - reach.x &&
           bounds.minimum.y <= box.centre.y + reach.y && bounds.maximum.y >= box.centre.y - reach.y &&
           bounds.minimum.z <= box.centre.z + reach.z && bounds.maximum.z >= box.centre.z - reach.z;
}

void regionAppend(PointerArray& entries, const PrunerResults& found) {
    for (uint32_t i = 0; i < found.size(); ++i) {
        entries.pushBack(found.at(i));
    }
}

} // namespace

QueryRegionCache::QueryRegionCache(SceneCore* owner) : scene(owner) {
    Matrix3x3 identity;
    identity.setIdentity();
    region.set(Vector3{0.0f, 0.0f, 0.0f}, Vector3{kNegativeUnlimited, kNegativeUnlimited, kNegativeUnlimited},
               identity);
}

QueryRegionCache::~QueryRegionCache() {
    entries.release();
}

void QueryRegionCache::invalidate(const OrientedBox& box) {
    valid = 0;
    refill(box, box, true, true);
}

void QueryRegionCache::update(const OrientedBox& queryBox, const OrientedBox* regionBox) {
    bool staticDirty = false;
    bool dynamicDirty = false;
    if (!orientedBoxInsideBox(regionRows(queryBox), regionRows(region))) {
        staticDirty = dynamicDirty = true;
    }
    if (Pruner* pruner = scene->pruningManager.pruner(kRegionStaticSlot)) {
        const PrunerId& id = pruner->id();
        if (staticStamp.differs(id.handle, id.modificationCount)) {
            staticDirty = dynamicDirty = true;
            staticStamp = RegionStamp{id.handle, id.modificationCount};
        }
    }
    if (Pruner* pruner = scene->pruningManager.pruner(kRegionDynamicSlot)) {
        const PrunerId& id = pruner->id();
        if (dynamicStamp.differs(id.handle, id.modificationCount)) {
            dynamicDirty = true;
            dynamicStamp = RegionStamp{id.handle, id.modificationCount};
        }
    }
    if (!staticDirty && !dynamicDirty) {
        return;
    }
    OrientedBox grown = queryBox;
    if (regionBox != nullptr) {
        grown = *regionBox;
    } else {
        const float margin = getSdkParameter(kSdkParameterQueryRegionMargin);
        grown.extents.set(queryBox.extents.x + margin, queryBox.extents.y + margin,
                          queryBox.extents.z + margin);
    }
    refill(grown, queryBox, staticDirty, dynamicDirty);
}

void QueryRegionCache::refill(const OrientedBox& newRegion, const OrientedBox& /*queryBox*/,
                              bool requeryStatic, bool requeryDynamic) {
    scene->lock();
    QueryScratch scratch;
    PrunerResults found;
    if (requeryStatic) {
        entries.clear();
        SweepBox box;
        SweepBox::fromOrientedBox(box, newRegion);
        scene->pruningManager.overlapOrientedBox(scratch, found, box, 1u << kRegionStaticSlot,
                                                 kRegionAllGroups);
        regionAppend(entries, found);
        found.clear();
        staticCount = entries.size();
    } else if (requeryDynamic) {
        while (entries.size() > staticCount) {
            entries.popBack();
        }
    }
    if (requeryDynamic) {
        SweepBox box;
        SweepBox::fromOrientedBox(box, newRegion);
        scene->pruningManager.overlapOrientedBox(scratch, found, box, 1u << kRegionDynamicSlot,
                                                 kRegionAllGroups);
        regionAppend(entries, found);
    }
    // Keep the non-trigger shapes that touch the region, in order. Every shape in the region stays (not
    // only those the query box touches): a later query box inside the region refills nothing, so a shape
    // it meets must already be here.
    const uint32_t staticEntries = staticCount;
    uint32_t kept = 0;
    uint32_t keptStatic = 0;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        auto* object = static_cast<PrunerObject*>(entries.at(i));
        auto* shape = static_cast<ShapeCore*>(object->owner);
        if (shape == nullptr || shape->triggerBits() != 0 || !regionShapeOverlaps(*shape, newRegion)) {
            continue;
        }
        entries.begin()[kept++] = object;
        keptStatic += i < staticEntries ? 1u : 0u;
    }
    while (entries.size() > kept) {
        entries.popBack();
    }
    staticCount = keptStatic;
    region = newRegion;
    scratch.release();
    found.release();
    scene->unlock();
}

OrientedBox& sweptOrientedBoxBounds(OrientedBox& out, const OrientedBox& box, const Vector3& d, float s) {
    return OrientedBox::sweptBounds(out, box, d, s);
}

} // namespace vireo::physicssdk
