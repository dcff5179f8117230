/*
 * Picks which alternative renderers of an object a camera draws, from the object's distance and
 * size. An active group puts a record in a shared table and writes its index and level bits into
 * the scene entries of its renderers. Each cull then turns the records into level masks, which the
 * culling compares with those entries. Changes to a group go through unregistering and registering
 * again, while transform messages and forced levels edit its record in place. Class initialisation
 * creates the table, and groups that register without one take index 0.
 */
#include "render/DetailLevelGroup.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "render/CameraCulling.h"
#include "render/Renderer.h"
#include "render/lighting/RendererScene.h"
#include "resources/settings/SettingsServices.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace vireo {

namespace {

DetailLevelTable* g_detailLevelTable = nullptr;

// Handed to the settings as a function rather than a pointer, so the table is looked up at each
// call and a missing one gives null.
DetailLevelSettings* detailLevelSettingsOfTable() {
    return g_detailLevelTable != nullptr ? &g_detailLevelTable->quality : nullptr;
}

float detailLargestAbs(const Vector3& v) {
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

// Null when the renderer is not registered, there is no scene, or the handle is no longer valid.
// Callers test for null and still keep the group link on the renderer itself.
RendererSceneEntry* detailSceneEntryOf(const Renderer& renderer) {
    RendererScene* scene = getRendererScene();
    if (!renderer.isRegistered() || scene == nullptr || !scene->isValidHandle(renderer.sceneHandle)) {
        return nullptr;
    }
    return &scene->getEntry(renderer.sceneHandle);
}

} // namespace

// ---- the table ----

DetailLevelTable::DetailLevelTable() : records(kMemLabelDetailLevels) {
    // Takes slot 0, so groups' records start at index 1 and index 0 can stand for "registered
    // without a record".
    records.pushBack(DetailLevelRecord{});
}

void DetailLevelTable::add(DetailLevelGroup& group, const Vector3& worldPoint, float worldSize) {
    // Doubles the capacity when full, so adding many groups in a row does not reallocate for each
    // one.
    if (records.size() == records.capacity()) {
        records.reserve(std::max<size_t>(1, records.capacity() * 2));
    }
    records.pushBack(DetailLevelRecord{});
    const int32_t index = static_cast<int32_t>(records.size()) - 1;
    // The new record starts from defaults, so a level forced earlier is lost whenever the group
    // registers again.
    group.tableIndex = index;
    updateRecord(index, group, worldPoint, worldSize);
    records.back().forcedLevelMask = 0;
}

void DetailLevelTable::remove(DetailLevelGroup& group) {
    const int32_t index = group.tableIndex;
    // The record must point back at this group. Without that check, a stale index would remove
    // another group's record.
    if (index < 1 || index >= getRecordCount() || records[static_cast<size_t>(index)].group != &group) {
        group.tableIndex = -1;
        return;
    }
    const int32_t last = getRecordCount() - 1;
    // Filling the gap keeps the records contiguous. With groups at 1, 2 and 3, removing the first
    // copies record 3 into slot 1 and tells that group its index is now 1. A forced level moves
    // along, since it is part of the record.
    if (index != last) {
        records[static_cast<size_t>(index)] = records[static_cast<size_t>(last)];
        if (DetailLevelGroup* moved = records[static_cast<size_t>(index)].group) {
            moved->setLodGroupForRenderers(index);
        }
    }
    records.popBack();
    group.tableIndex = -1;
}

// Recomputes all that derives from the group's size, levels and position, but leaves
// forcedLevelMask alone, so a forced level survives a change of scale.
void DetailLevelTable::updateRecord(int32_t index, DetailLevelGroup& group, const Vector3& worldPoint,
                                    float worldSize) {
    DetailLevelRecord& record = records[static_cast<size_t>(index)];
    record.worldReferencePoint = worldPoint;
    record.group = &group;
    record.levelCount = std::min(group.getLevelCount(), kMaxDetailLevels);
    float largest = 0.0f;
    for (int32_t i = 0; i < record.levelCount; ++i) {
        const float height = group.getLevel(i).screenRelativeHeight;
        // The scaled distance up to which the level is used. A world size of 2 with heights 0.6,
        // 0.3 and 0.1 gives about 3.33, 6.67 and 20. A height of 0 gives infinity, so that level
        // has no far limit and the distance test in evaluate does not drop the group.
        record.levelDistance[i] = height > 0.0f ? worldSize / height : INFINITY;
        largest = std::max(largest, record.levelDistance[i]);
    }
    record.maxDistanceSquared = largest * largest;
    record.fadeDistance = 0.0f;
    const float width = group.fadeTransitionWidth;
    if (width > kDetailFadeWidthThreshold && record.levelCount > 0) {
        const float first = group.getLevel(0).screenRelativeHeight;
        // Keeps the divisor below positive. A fade width as large as the first height leaves the
        // band at 0, which means no cross-fade.
        if (first > width) {
            // The band is measured at the first level and used for every level of the record. With
            // world size 2, first height 0.6 and width 0.1 it is 2 / 0.5 - 2 / 0.6, about 0.67.
            record.fadeDistance = worldSize / (first - width) - worldSize / first;
        }
    }
}

// Picks, for each record, the first level whose distance lies beyond the view's scaled distance.
// This relies on heights that decrease, and so distances that grow, from level to level.
void DetailLevelTable::evaluate(const DetailLevelView& view, DynamicArray<uint8_t>& outMasks,
                                DynamicArray<float>& outFades) const {
    const size_t count = records.size();
    outMasks.clear();
    outFades.clear();
    // Every record starts at mask 0 and fade 0, so the ones skipped below, and record 0, draw no
    // level.
    outMasks.resize(count, 0);
    outFades.resize(count, 0.0f);
    constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
    const float a = view.orthographic != 0 ? view.orthographicSize
                                           : std::tan(view.fieldOfView * kDegreesToRadians * 0.5f);
    const float lodBias = quality.lodBias;
    // A larger bias shrinks the scaled distance: a bias of 2 halves it, so each level holds twice
    // as far out. A bias of 0 would divide by zero and counts as 1 instead.
    const float m = lodBias != 0.0f ? 2.0f * a / lodBias : 2.0f * a;
    // Levels before this one are not considered. A group with no level at or past it gets mask 0
    // unless a level is forced.
    const int32_t start = std::clamp(quality.maximumLodLevel, 0, kMaxDetailLevels);
    for (size_t r = 1; r < count; ++r) {
        const DetailLevelRecord& record = records[r];
        // A forced level wins over the distance, the bias and the first allowed level, and is
        // drawn without a cross-fade.
        if (record.forcedLevelMask != 0) {
            outMasks[r] = static_cast<uint8_t>(record.forcedLevelMask & 0xFF);
            outFades[r] = 1.0f;
            continue;
        }
        float measure = 0.0f; // squared scaled distance, or m for orthographic views
        if (view.orthographic == 0) {
            const Vector3 d = view.position - record.worldReferencePoint;
            // Kept squared so that only a chosen level needs a square root. With a 60 degree view
            // and bias 1, m is about 1.155, so a point 5 units away gives about 33.3, a scaled
            // distance of 5.77.
            measure = m * m * (d.x * d.x + d.y * d.y + d.z * d.z);
            // Past the farthest level the whole group is left at mask 0.
            if (measure > record.maxDistanceSquared) {
                continue;
            }
        } else {
            // An orthographic view has no distance falloff, so the group's position plays no part:
            // only the view's height and the bias are compared with the level distances.
            measure = m;
        }
        uint32_t bit = 1u << start;
        for (int32_t k = start; k < record.levelCount; ++k, bit <<= 1) {
            const float distance = record.levelDistance[k];
            // Continuing the example with distances 3.33, 6.67 and 20: 11.1 is not above 33.3 but
            // 44.4 is, so level 1 is chosen and the mask is 2.
            const bool chosen = view.orthographic == 0 ? distance * distance > measure : distance > measure;
            if (!chosen) {
                continue;
            }
            // How far the view still is from the end of the chosen level, in scaled units.
            const float x = distance - (view.orthographic == 0 ? std::sqrt(measure) : measure);
            if (record.fadeDistance != 0.0f && x < record.fadeDistance) {
                // Inside the band the next level is drawn as well. With a band of 0.67 and a
                // scaled distance of 6.35, level 1 has 0.32 left, so the mask becomes 2 | 4 = 6
                // and the fade about 0.47, falling towards 0 at the level's end. For level 7 the
                // next bit falls outside the byte and is masked off.
                outMasks[r] = static_cast<uint8_t>((bit | (bit << 1)) & 0xFF);
                outFades[r] = x / record.fadeDistance;
            } else {
                outMasks[r] = static_cast<uint8_t>(bit & 0xFF);
                outFades[r] = 1.0f;
            }
            break;
        }
    }
}

DetailLevelTable* getDetailLevelGroupTable() {
    return g_detailLevelTable;
}

// Does nothing when the table exists, so calling it again keeps the records and settings already
// there.
void createDetailLevelGroupTable() {
    if (g_detailLevelTable == nullptr) {
        g_detailLevelTable = VIREO_NEW(DetailLevelTable, kMemLabelDetailLevels);
        setDetailLevelSettingsSource(detailLevelSettingsOfTable);
    }
}

void destroyDetailLevelGroupTable() {
    if (g_detailLevelTable != nullptr) {
        // The source is withdrawn before the table goes, so the settings cannot reach the quality
        // values of a deleted table.
        setDetailLevelSettingsSource(nullptr);
        VIREO_DELETE(g_detailLevelTable, kMemLabelDetailLevels);
        g_detailLevelTable = nullptr;
    }
}

// Masks are indexed by record, so outCount includes the reserved record 0 and a scene entry's
// groupIndex can be used as it stands. The static arrays are refilled on each call instead of
// being allocated anew.
const uint8_t* evaluateDetailLevelsForCulling(const CullingParameters& parameters, int32_t& outCount) {
    outCount = 0;
    DetailLevelTable* table = g_detailLevelTable;
    if (table == nullptr) {
        return nullptr;
    }
    static DynamicArray<uint8_t> masks(kMemLabelDetailLevels);
    static DynamicArray<float> fades(kMemLabelDetailLevels);
    DetailLevelView view;
    view.position = parameters.lodReferencePosition;
    view.fieldOfView = parameters.fieldOfView;
    view.orthographic = parameters.orthographic;
    view.orthographicSize = parameters.orthographicHalfHeight;
    table->evaluate(view, masks, fades);
    outCount = static_cast<int32_t>(masks.size());
    return masks.data();
}

// ---- the group ----

DetailLevelGroup::DetailLevelGroup(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), levels(kMemLabelDetailLevels), registeredRenderers(kMemLabelDetailLevels) {}

DetailLevelGroup::~DetailLevelGroup() {
    // Member renderers hold a raw pointer to this group and the table holds another; both must be
    // cleared before the memory goes.
    unregisterGroup();
}

void DetailLevelGroup::reset() {
    Component::reset();
    size = 1.0f;
    localReferencePoint = {0.0f, 0.0f, 0.0f};
    fadeTransitionWidth = 0.0f;
    levels.clear();
}

void DetailLevelGroup::setDefaultLevels() {
    levels.clear();
    for (float height : kDefaultDetailLevelHeights) {
        DetailLevel level;
        level.screenRelativeHeight = height;
        levels.pushBack(level);
    }
    // An unregistered group needs nothing more; it picks up the levels when it registers.
    if (isRegistered()) {
        reregister();
    }
}

void DetailLevelGroup::awake(int32_t mode) {
    Component::awake(mode);
    if (isOwnerActive()) {
        // A group already registered is rebuilt from its current fields; reregister ignores one
        // that is not, so the check after it registers the group for the first time. Either way it
        // is registered exactly once.
        reregister();
        if (!isRegistered()) {
            registerGroup();
        }
    }
}

void DetailLevelGroup::onDeactivate(int32_t mode) {
    (void)mode;
    unregisterGroup();
}

void DetailLevelGroup::validate() {
    validateOwnerLink();
    // The record's distance array and the 8-bit masks have room for kMaxDetailLevels levels.
    if (levels.size() > static_cast<size_t>(kMaxDetailLevels)) {
        levels.resize(kMaxDetailLevels);
    }
}

// Without an owner or transform the scale counts as 1. A size of 2 under a scale of (1, -3, 2)
// gives 6.
float DetailLevelGroup::computeWorldSize() const {
    Entity* entity = getEntity();
    Transform* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    const float scale = transform != nullptr ? detailLargestAbs(transform->getApproximateWorldScale()) : 1.0f;
    return size * scale;
}

Vector3 DetailLevelGroup::computeWorldPoint() const {
    Entity* entity = getEntity();
    Transform* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    return transform != nullptr ? transform->transformPointFrom(localReferencePoint) : localReferencePoint;
}

// Sets tableIndex first, because the loop copies it into the scene entries. A renderer joins only
// one group, and an unresolved reference is skipped.
void DetailLevelGroup::registerGroup() {
    if (enabled != 0) {
        if (DetailLevelTable* table = getDetailLevelGroupTable()) {
            table->add(*this, computeWorldPoint(), computeWorldSize());
        } else {
            tableIndex = 0;
        }
    } else {
        // Index 0 still counts as registered, so a disabled group goes on owning its renderers and
        // unregisterGroup releases them later.
        tableIndex = 0;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const uint32_t bit = 1u << i;
        for (const ObjectReference& reference : levels[i].renderers) {
            Renderer* renderer = resolveStored<Renderer>(reference, this, "renderers");
            if (renderer == nullptr) {
                continue;
            }
            RendererSceneEntry* entry = detailSceneEntryOf(*renderer);
            if (renderer->renderGroup == nullptr) {
                // The link is set even without a scene entry; computeLodMask can supply the index
                // and mask for such a renderer.
                renderer->renderGroup = this;
                if (entry != nullptr) {
                    entry->groupIndex = static_cast<uint32_t>(tableIndex);
                    entry->groupLevelMask = bit;
                }
                registeredRenderers.pushBack(renderer);
            } else if (renderer->renderGroup == this) {
                if (entry != nullptr) {
                    entry->groupLevelMask |= bit;
                }
            } else {
                char message[256];
                std::snprintf(
                    message, sizeof(message),
                    "Renderer '%s' belongs to detail level group '%s' already; group '%s' leaves it out",
                    renderer->getName(), renderer->renderGroup->getName(), getName());
                VIREO_REPORT_WARNING(message);
            }
        }
    }
}

void DetailLevelGroup::unregisterGroup() {
    if (!isRegistered()) {
        return;
    }
    // Members are released while the list of them is intact; removing the record afterwards may
    // move another group's record into this slot.
    clearLodGroupOfRenderers();
    DetailLevelTable* table = getDetailLevelGroupTable();
    if (tableIndex > 0 && table != nullptr) {
        table->remove(*this);
    }
    // Needed for a group at index 0, which has no record for the table to remove.
    tableIndex = -1;
}

void DetailLevelGroup::reregister() {
    if (!isRegistered()) {
        return;
    }
    unregisterGroup();
    registerGroup();
}

void DetailLevelGroup::setEnabled(bool flag) {
    const uint8_t value = flag ? 1 : 0;
    if (value == enabled) {
        return;
    }
    enabled = value;
    // Moves between a real record and index 0: registerGroup reads the new flag, and the members
    // get their entries rewritten. A group with an inactive owner stays unregistered until it
    // awakes.
    unregisterGroup();
    if (isOwnerActive()) {
        registerGroup();
    }
}

void DetailLevelGroup::setLocalReferencePoint(const Vector3& point) {
    localReferencePoint = point;
    reregister();
}

void DetailLevelGroup::setSize(float value) {
    size = value;
    reregister();
}

void DetailLevelGroup::setLevels(const DynamicArray<DetailLevel>& newLevels) {
    levels.clear();
    for (const DetailLevel& level : newLevels) {
        levels.pushBack(level);
    }
    // Safe to do after the levels are replaced, because unregistering walks registeredRenderers
    // and not the levels, so renderers dropped from the list are released too.
    reregister();
}

bool DetailLevelGroup::setLevelsChecked(DynamicArray<DetailLevel>& newLevels) {
    if (newLevels.size() > static_cast<size_t>(kMaxDetailLevels)) {
        VIREO_REPORT_WARNING(
            "Detail level group: at most 8 levels are kept; the levels past the eighth are dropped");
        newLevels.resize(kMaxDetailLevels);
    }
    for (size_t i = 0; i < newLevels.size(); ++i) {
        float& height = newLevels[i].screenRelativeHeight;
        // Clamping comes before the comparison, so 1.5 followed by 1.2 becomes 1 and 1 and is
        // refused. The caller's list keeps the clamped heights and the cut even when the call
        // fails.
        height = std::clamp(height, 0.0f, 1.0f);
        if (i > 0 && newLevels[i - 1].screenRelativeHeight <= height) {
            VIREO_REPORT_ERROR(
                "Detail level group: the levels' screen heights must decrease from level to level");
            return false;
        }
    }
    setLevels(newLevels);
    // Replaces the group's size and reference point with ones measured from the new renderers, and
    // registers the group again.
    recalculateBounds();
    return true;
}

void DetailLevelGroup::forceLevel(int32_t level) {
    DetailLevelTable* table = getDetailLevelGroupTable();
    if (level >= getLevelCount()) {
        VIREO_REPORT_WARNING("Detail level group: the forced level is past the group's levels");
        return;
    }
    // Index 0 is refused as well, so a disabled group cannot write a forced mask into the reserved
    // record.
    if (table == nullptr || tableIndex < 1 || tableIndex >= table->getRecordCount()) {
        VIREO_REPORT_WARNING("Detail level group: a level can be forced only while the group is registered");
        return;
    }
    table->getRecord(tableIndex).forcedLevelMask = level < 0 ? 0u : 1u << level;
}

// Brings each renderer's world box into the group's space and joins them, skipping references that
// do not resolve. The result replaces localReferencePoint and size, including values set by hand.
void DetailLevelGroup::recalculateBounds() {
    Entity* entity = getEntity();
    Transform* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    Matrix4x4 worldToGroup;
    worldToGroup.setIdentity();
    if (transform != nullptr) {
        worldToGroup = transform->getFullWorldToLocalMatrix();
    }
    MinMaxBox box;
    box.setEmpty();
    for (const DetailLevel& level : levels) {
        for (const ObjectReference& reference : level.renderers) {
            Renderer* renderer = resolveStored<Renderer>(reference, this, "renderers");
            if (renderer == nullptr) {
                continue;
            }
            CenterExtentBox local;
            transformBoxCorners(renderer->getWorldBounds(), worldToGroup, local);
            box.encapsulate(local.center - local.extent);
            box.encapsulate(local.center + local.extent);
        }
    }
    float value = 1.0f;
    if (box.isValid()) {
        localReferencePoint = (box.min + box.max) * 0.5f;
        // A box from (-1, 0, -1) to (1, 4, 1) has its centre at (0, 2, 0) and a largest half
        // extent of 2, so the size is 4.
        value = detailLargestAbs((box.max - box.min) * 0.5f) * kDetailBoundsSizeFactor;
    } else {
        localReferencePoint = {0.0f, 0.0f, 0.0f};
    }
    // The size is in local units: a renderer box measured in the group's space already is, so only the
    // fallback value is divided by the scale.
    const float scale = transform != nullptr ? detailLargestAbs(transform->getApproximateWorldScale()) : 1.0f;
    // computeWorldSize multiplies the scale back in, so an empty group under a scale of 2 stores
    // 0.5 and ends with a world size of 1.
    size = !box.isValid() && scale > kDetailScaleThreshold ? value / scale : value;
    reregister();
}

void DetailLevelGroup::onTransformChanged(uint32_t changeFlags) {
    DetailLevelTable* table = getDetailLevelGroupTable();
    if (tableIndex < 1 || table == nullptr || tableIndex >= table->getRecordCount()) {
        return;
    }
    // The level distances depend on the world size, so only a change of scale needs the full
    // record; a move or rotation just shifts the reference point. Groups without a record are
    // skipped, as registering computes both afresh.
    if ((changeFlags & kTransformChangedScale) != 0) {
        table->updateRecord(tableIndex, *this, computeWorldPoint(), computeWorldSize());
    } else {
        table->getRecord(tableIndex).worldReferencePoint = computeWorldPoint();
    }
}

// ---- the renderer side ----

void DetailLevelGroup::setLodGroupForRenderers(int32_t index) {
    // Called by the table when this group's record moves to another slot. The entries must follow
    // at once, or the culling would read another record's mask for these renderers.
    tableIndex = index;
    for (Renderer* renderer : registeredRenderers) {
        if (RendererSceneEntry* entry = detailSceneEntryOf(*renderer)) {
            entry->groupIndex = static_cast<uint32_t>(index);
        }
    }
}

void DetailLevelGroup::clearLodGroupOfRenderers() {
    for (Renderer* renderer : registeredRenderers) {
        renderer->renderGroup = nullptr;
        if (RendererSceneEntry* entry = detailSceneEntryOf(*renderer)) {
            // The mask is cleared with the index, since index 0 with a mask left over is how the
            // members of a disabled group are marked for culling.
            entry->groupIndex = 0;
            entry->groupLevelMask = 0;
        }
    }
    registeredRenderers.clear();
}

// Compares instance ids, so no reference is resolved and the renderer need not be a registered
// member. A group that is disabled or unregistered reports index 0.
uint32_t DetailLevelGroup::computeLodMask(const Renderer& renderer, int32_t& groupIndex) const {
    uint32_t mask = 0;
    const int32_t id = renderer.getInstanceId();
    for (size_t i = 0; i < levels.size() && i < static_cast<size_t>(kMaxDetailLevels); ++i) {
        for (const ObjectReference& reference : levels[i].renderers) {
            if (reference.instanceId == id) {
                mask |= 1u << i;
                break;
            }
        }
    }
    groupIndex = tableIndex > 0 ? tableIndex : 0;
    return mask;
}

void DetailLevelGroup::removeRendererFromLodGroup(Renderer& renderer) {
    for (size_t i = 0; i < registeredRenderers.size(); ++i) {
        if (registeredRenderers[i] == &renderer) {
            // The last member fills the gap, so the list's order is not kept; nothing here depends
            // on it.
            registeredRenderers[i] = registeredRenderers.back();
            registeredRenderers.popBack();
            break;
        }
    }
    renderer.renderGroup = nullptr;
}

// ---- stored form ----

namespace {

constexpr char kDetailLevelTypeName[] = "DetailLevel";

template <typename Kind> void detailTransferLevel(Kind& kind, DetailLevel& level) {
    kind.transfer(level.screenRelativeHeight, "screenRelativeHeight");
    transferObjectReferenceList(kind, level.renderers, "renderers", "ObjectReference<Renderer>");
}

// One field, handled by kind: the type tree gets a description, the converting reader matches
// stored fields, the remapper visits references, and the other kinds move a count and then the
// elements.
template <typename Kind> void detailTransferLevels(Kind& kind, DynamicArray<DetailLevel>& levels) {
    constexpr const char* kFieldName = "levels";
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kFieldName, kVectorTypeName, &levels, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 1);
        kind.beginNode(kArrayElementName, kDetailLevelTypeName, nullptr, 0);
        // A default level stands in for the elements, since the description depends on their type
        // and not on the group's contents.
        DetailLevel level;
        detailTransferLevel(kind, level);
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When this returns false there is no field left to read here, and endField must not be
        // called.
        if (!kind.beginFieldOrConvert(&levels, kFieldName, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kDetailLevelTypeName, true,
            [&](uint32_t n) {
                levels.clear();
                levels.resize(n);
            },
            [&](uint32_t k) { detailTransferLevel(kind, levels[k]); }, [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Only the references inside the levels are visited; the number of levels stays as it is.
        for (DetailLevel& level : levels) {
            detailTransferLevel(kind, level);
        }
    } else {
        uint32_t count = static_cast<uint32_t>(levels.size());
        kind.transferElementCount(count, 8);
        if constexpr (Kind::kIsReading) {
            // Emptied first so that no old level's renderers survive, then sized so that the loop
            // below reads into existing elements.
            levels.clear();
            levels.resize(count);
        }
        for (DetailLevel& level : levels) {
            detailTransferLevel(kind, level);
        }
    }
}

} // namespace

// The calls fix the order of the stored fields. The table index and the member list are left out,
// being rebuilt on registration.
template <typename Kind> void DetailLevelGroup::transfer(Kind& kind) {
    Component::transfer(kind);
    transferValueField(kind, localReferencePoint, "localReferencePoint");
    kind.transfer(size, "size");
    kind.transfer(fadeTransitionWidth, "fadeTransitionWidth");
    detailTransferLevels(kind, levels);
    kind.transfer(enabled, "enabled", 1);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(DetailLevelGroup, DetailLevelGroup::kClassName);

Object* createDetailLevelGroup(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(DetailLevelGroup, label, label, mode);
}

// ---- registration ----

namespace {

int detailLevelGroupTransformChanged(Object* component, int, MessageData* data) {
    // A message without data counts as no flags, so only the reference point is refreshed.
    const auto flags = data != nullptr ? static_cast<uint32_t>(data->value) : 0u;
    static_cast<DetailLevelGroup*>(component)->onTransformChanged(flags);
    return 0;
}

void detailLevelGroupRegisterClass() {
    // The base class record must exist before a class that names it as its parent is added.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(DetailLevelGroup::kClassId, Component::kClassId, DetailLevelGroup::kClassName,
                   static_cast<int32_t>(sizeof(DetailLevelGroup)), createDetailLevelGroup, false);
}

void detailLevelGroupInitialize() {
    // The table comes first, so that it exists by the time transform messages can arrive.
    createDetailLevelGroupTable();
    registerDetailLevelGroupMessageHandlers();
}

} // namespace

void registerDetailLevelGroupMessageHandlers() {
    registerMessageHandler(DetailLevelGroup::kClassId, kTransformChangedMessage,
                           detailLevelGroupTransformChanged, kMessageParameterValueKindBase);
}

void registerDetailLevelGroupClassCallbacks() {
    registerClassCallbacks(DetailLevelGroup::kClassId, detailLevelGroupRegisterClass,
                           detailLevelGroupInitialize, nullptr, destroyDetailLevelGroupTable);
}

} // namespace vireo
