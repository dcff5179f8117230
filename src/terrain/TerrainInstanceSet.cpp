// The instance set's run-time operations (adding, removing, re-fitting heights, validation, prototypes) and
// the prototype run-time records the tree renderers draw from.

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "math/Matrix4x4.h"
#include "render/Renderer.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace vireo {

namespace {

// The one message of the operations a terrain does not offer.
constexpr char kTerrainUnavailableMessage[] = "This terrain operation is not available";

// With three prototypes 0 to 2 pass. With none, no index passes, so validateInstances then empties
// the set.
bool instanceSetIndexValid(int32_t index, size_t prototypeCount) {
    return index >= 0 && static_cast<size_t>(index) < prototypeCount;
}

// format must hold exactly one integer conversion, since index is the only argument passed on.
void instanceSetReportBadPrototype(int32_t index, const TerrainDataAsset* owner, const char* format) {
    String message;
    formatString(message, format, index);
    VIREO_REPORT(message.c_str(), kDiagnosticError, 0);
    (void)owner;
}

// A component is clamped into 0..1 (infinities to the nearer end); NaN is left for the caller to refuse.
float instanceSetClampUnit(float value) {
    // Returned early so that the result does not hang on the argument order of min and max, whose
    // comparisons with NaN are all false.
    if (std::isnan(value)) {
        return value;
    }
    return std::min(std::max(value, 0.0f), 1.0f);
}

// A position with a NaN component places the tree nowhere: every tree renderer would sort, lay out and
// convert it to integers (the billboards' order, the imposter columns), so it is refused.
bool instanceSetPositionUsable(const Vector3& position) {
    return !std::isnan(position.x) && !std::isnan(position.y) && !std::isnan(position.z);
}

// Infinities fail here as well, unlike in the position test, which runs on components already
// clamped to 0..1. One bad component is enough to refuse the box.
bool instanceSetBoundsUsable(const CenterExtentBox& box) {
    return std::isfinite(box.center.x) && std::isfinite(box.center.y) && std::isfinite(box.center.z) &&
           std::isfinite(box.extent.x) && std::isfinite(box.extent.y) && std::isfinite(box.extent.z);
}

// suffix completes the sentence after the entity's name, so it starts with a verb. The report
// carries the entity's instance id.
void prototypeWarn(const Entity& entity, const char* suffix) {
    String message;
    formatString(message, "The tree prototype '%s' %s", entity.getName(), suffix);
    VIREO_REPORT(message.c_str(), kDiagnosticWarning, entity.getInstanceId());
}

} // namespace

// ---- the instance set ----

float TerrainInstanceSet::sampleNormalisedHeight(float x, float z) const {
    // x and z are fractions across the grid, and the result is a fraction of the terrain's height:
    // with a size y of 600, an interpolated height of 150 gives 0.25.
    const TerrainHeightGrid& grid = owner->heightGrid;
    const float sizeY = grid.getWorldSize().y;
    // A flat terrain (size y 0) has every instance on the ground.
    return sizeY != 0.0f ? grid.getInterpolatedHeight(x, z) / sizeY : 0.0f;
}

// Clamps each position, then compacts the kept instances to the front in their old order. It sends
// no notice itself, so callers notify the owner's users afterwards, when the list is consistent
// again.
void TerrainInstanceSet::validateInstances() {
    std::set<int32_t> badIndices;
    size_t unplaced = 0;
    size_t kept = 0;
    for (size_t k = 0; k < instances.size(); ++k) {
        TerrainInstance& instance = instances[k];
        // Clamping comes before the tests: an infinite component becomes 0 or 1 and the instance
        // stays, so NaN is what the position test below still finds.
        instance.position.x = instanceSetClampUnit(instance.position.x);
        instance.position.y = instanceSetClampUnit(instance.position.y);
        instance.position.z = instanceSetClampUnit(instance.position.z);
        if (!instanceSetIndexValid(instance.prototypeIndex, prototypes.size())) {
            // The set gives one report per distinct bad index, however many instances share it. An
            // instance that also has a NaN position is counted here and not in unplaced.
            badIndices.insert(instance.prototypeIndex);
            continue;
        }
        if (!instanceSetPositionUsable(instance.position)) {
            ++unplaced;
            continue;
        }
        // kept never runs ahead of k, so no unread instance is overwritten. If only instance 1 of
        // four is bad, 2 moves to slot 1 and 3 to slot 2, and the resize to 3 drops the stale last
        // slot.
        if (kept != k) {
            instances[kept] = instance;
        }
        ++kept;
    }
    instances.resize(kept);
    for (int32_t index : badIndices) {
        instanceSetReportBadPrototype(
            index, owner,
            "A terrain instance names tree prototype %d, which the terrain does not "
            "have; the instance is removed");
    }
    if (unplaced > 0) {
        String message;
        formatString(message, "%zu terrain instances have a position that is not a number; they are removed",
                     unplaced);
        VIREO_REPORT(message.c_str(), kDiagnosticError, 0);
    }
}

void TerrainInstanceSet::validateAndNotify() {
    validateInstances();
    owner->notifyUsers(kTerrainInstancesChanged);
}

// The caller's y is ignored and replaced by the ground height at (x, z). A refused instance leaves
// the list untouched and sends no notice.
bool TerrainInstanceSet::addInstance(const TerrainInstance& instance) {
    if (!instanceSetIndexValid(instance.prototypeIndex, prototypes.size())) {
        instanceSetReportBadPrototype(
            instance.prototypeIndex, owner,
            "A terrain instance cannot be added: the terrain has no tree prototype %d");
        return false;
    }
    // Only x and z are tested, because y is about to be overwritten.
    if (std::isnan(instance.position.x) || std::isnan(instance.position.z)) {
        VIREO_REPORT("A terrain instance cannot be added: its position is not a number", kDiagnosticError, 0);
        return false;
    }
    TerrainInstance placed = instance;
    // The height query clamps to the grid's edge, so an x of 1.2 gets the height at 1, which is
    // also where validateInstances then puts x.
    placed.position.y = sampleNormalisedHeight(placed.position.x, placed.position.z);
    instances.pushBack(placed);
    validateInstances();
    owner->notifyUsers(kTerrainInstancesChanged);
    return true;
}

// Works in the same 0..1 coordinates as the positions, with point.y standing for z. Height plays
// no part, so the region is an upright cylinder. A prototypeIndex of -1 matches every prototype.
int32_t TerrainInstanceSet::removeInstances(const Vector2& point, float radius, int32_t prototypeIndex) {
    const float r2 = radius * radius;
    size_t kept = 0;
    for (size_t k = 0; k < instances.size(); ++k) {
        const TerrainInstance& instance = instances[k];
        const float dx = instance.position.x - point.x;
        const float dz = instance.position.z - point.y;
        const bool matches = prototypeIndex == -1 || prototypeIndex == instance.prototypeIndex;
        // Squared distances avoid a root, and the rim counts as inside. With radius 0.1 around
        // (0.5, 0.5), an instance at (0.53, 0.54) gives 0.0009 + 0.0016 = 0.0025, below 0.01, and
        // is dropped.
        if (matches && dx * dx + dz * dz <= r2) {
            continue;
        }
        if (kept != k) {
            instances[kept] = instance;
        }
        ++kept;
    }
    // Counted before the resize and the validation, so instances that validateInstances drops are
    // not part of the result.
    const auto removed = static_cast<int32_t>(instances.size() - kept);
    // Without a match the list is unchanged, so neither validation nor a notice is needed.
    if (removed == 0) {
        return 0;
    }
    instances.resize(kept);
    validateInstances();
    owner->notifyUsers(kTerrainInstancesChanged);
    return removed;
}

// Puts every instance back on the ground after the heights have changed; x and z stay as they are,
// apart from the clamping in validateInstances.
void TerrainInstanceSet::resampleHeights() {
    for (TerrainInstance& instance : instances) {
        instance.position.y = sampleNormalisedHeight(instance.position.x, instance.position.z);
    }
    validateInstances();
    owner->notifyUsers(kTerrainInstancesChanged);
}

// The new list must be in place before validateInstances runs, as indices are checked against it.
// Going from four prototypes to two removes the instances that name 2 or 3. Indices are not
// remapped, so reordering the list changes which prototype an instance shows.
void TerrainInstanceSet::setPrototypes(const DynamicArray<TerrainInstancePrototype>& list) {
    prototypes = list;
    validateInstances();
    rebuildPrototypeRuntime();
}

void TerrainInstanceSet::rebuildPrototypeRuntime() {
    prototypeRuntime.clear();
    // All records are added before any is set up, so growth of the array moves records that own no
    // material copies yet. Record i belongs to prototype i; one whose setUp fails stays in place
    // and keeps the indices aligned.
    for (size_t i = 0; i < prototypes.size(); ++i) {
        prototypeRuntime.emplaceBack();
    }
    for (size_t i = 0; i < prototypes.size(); ++i) {
        prototypeRuntime[i].setUp(prototypes[i].object, prototypes[i].factor, owner);
    }
    owner->notifyUsers(kTerrainPrototypesChanged);
}

void TerrainInstanceSet::reportUnavailable(int32_t) {
    reportTerrainOperationUnavailable();
}

void reportTerrainOperationUnavailable() {
    VIREO_REPORT(kTerrainUnavailableMessage, kDiagnosticError, 0);
}

// ---- prototype run-time records ----

TerrainInstancePrototypeRuntime::TerrainInstancePrototypeRuntime() = default;

TerrainInstancePrototypeRuntime::~TerrainInstancePrototypeRuntime() {
    destroyMaterialCopies();
}

TerrainInstancePrototypeRuntime::TerrainInstancePrototypeRuntime(
    TerrainInstancePrototypeRuntime&& other) noexcept
    : object(other.object), mesh(other.mesh), materialFactors(std::move(other.materialFactors)),
      materialCopies(std::move(other.materialCopies)), materialColors(std::move(other.materialColors)),
      billboardMaterials(std::move(other.billboardMaterials)), billboardHeight(other.billboardHeight),
      billboardTop(other.billboardTop), billboardWidth(other.billboardWidth),
      billboardAspect(other.billboardAspect), bounds(other.bounds), bendScale(other.bendScale),
      copyIds(std::move(other.copyIds)) {
    // Ownership goes with copyIds: if both records kept the ids, the destructor of the source
    // would destroy materials that the new record still uses.
    other.copyIds.clear();
    other.materialCopies.clear();
    other.billboardMaterials.clear();
}

TerrainInstancePrototypeRuntime&
TerrainInstancePrototypeRuntime::operator=(TerrainInstancePrototypeRuntime&& other) noexcept {
    // Without this test a self-assignment would destroy the record's own copies.
    if (this != &other) {
        // Must precede the assignments below, which overwrite copyIds and with it the only list of
        // what to destroy.
        destroyMaterialCopies();
        object = other.object;
        mesh = other.mesh;
        materialFactors = std::move(other.materialFactors);
        materialCopies = std::move(other.materialCopies);
        materialColors = std::move(other.materialColors);
        billboardMaterials = std::move(other.billboardMaterials);
        billboardHeight = other.billboardHeight;
        billboardTop = other.billboardTop;
        billboardWidth = other.billboardWidth;
        billboardAspect = other.billboardAspect;
        bounds = other.bounds;
        bendScale = other.bendScale;
        copyIds = std::move(other.copyIds);
        other.copyIds.clear();
        other.materialCopies.clear();
        other.billboardMaterials.clear();
    }
    return *this;
}

void TerrainInstancePrototypeRuntime::destroyMaterialCopies() {
    // By id: a world being torn down may have deleted the copies already.
    for (int32_t id : copyIds) {
        destroyObjectById(id);
    }
    copyIds.clear();
    materialCopies.clear();
    billboardMaterials.clear();
}

// Every copy has to be made through here: an id missing from copyIds would never be destroyed by
// the record. A failed copy returns null and adds no id.
Material* TerrainInstancePrototypeRuntime::makeOwnedCopy(const Material& source) {
    Material* copy = Material::createCopy(source, kTreeMaterialCopyFlags);
    if (copy != nullptr) {
        copyIds.pushBack(copy->getInstanceId());
    }
    return copy;
}

// Takes the slot's pointer by reference to null it. A null slot, as on the first set-up, is
// accepted.
void TerrainInstancePrototypeRuntime::destroyOwnedCopy(Material*& copy) {
    if (copy == nullptr) {
        return;
    }
    const int32_t id = copy->getInstanceId();
    // The id is taken off the list so that destroyMaterialCopies does not ask for the same object
    // again.
    for (size_t k = 0; k < copyIds.size(); ++k) {
        if (copyIds[k] == id) {
            copyIds.erase(k);
            break;
        }
    }
    destroyObjectById(id);
    copy = nullptr;
}

void TerrainInstancePrototypeRuntime::clear() {
    // Leaves copyIds empty, so the move assignment that follows finds nothing more to destroy and
    // just restores the defaults.
    destroyMaterialCopies();
    *this = TerrainInstancePrototypeRuntime();
}

// Resets nothing first, so it expects a default record, as rebuildPrototypeRuntime gives it. After
// an early return the fields not yet reached keep their defaults.
void TerrainInstancePrototypeRuntime::setUp(const ObjectReference& prototypeObject, float factor,
                                            const Object* asset) {
    object = prototypeObject;
    auto* entity = static_cast<Entity*>(prototypeObject.resolveChecked(Entity::kClassId));
    if (entity == nullptr) {
        String message;
        formatString(message, "A tree prototype of terrain '%s' names no entity",
                     asset != nullptr ? asset->getName() : "");
        VIREO_REPORT(message.c_str(), kDiagnosticError, asset != nullptr ? asset->getInstanceId() : 0);
        return;
    }
    auto* link = static_cast<MeshLink*>(entity->findComponentDerivedFrom(MeshLink::kClassId));
    auto* renderer = static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId));
    auto* prototypeMesh =
        link != nullptr ? static_cast<Mesh*>(link->mesh.resolveChecked(Mesh::kClassId)) : nullptr;
    if (prototypeMesh == nullptr || renderer == nullptr) {
        prototypeWarn(*entity, "has no mesh link with a mesh, or no renderer");
        return;
    }
    mesh = link->mesh;
    const int32_t materialCount = renderer->getMaterialCount();
    // All slots are checked before any array is sized: one unresolved material leaves the record
    // with its mesh but no slots and no copies.
    for (int32_t k = 0; k < materialCount; ++k) {
        if (renderer->getMaterialReference(k).resolveChecked(Material::kClassId) == nullptr) {
            prototypeWarn(*entity, "has a material slot without a material");
            return;
        }
    }
    const auto slots = static_cast<size_t>(materialCount);
    // The arrays must have their full length before the loop, because setUpMaterial ignores an
    // index outside materialCopies.
    materialFactors.resize(slots, 1.0f);
    materialCopies.resize(slots, nullptr);
    materialColors.resize(slots, ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    billboardMaterials.resize(slots, nullptr);
    for (int32_t k = 0; k < materialCount; ++k) {
        auto* material =
            static_cast<Material*>(renderer->getMaterialReference(k).resolveChecked(Material::kClassId));
        // A missing billboard shader is only a warning; the remaining slots and the bounds are
        // still set up.
        if (!setUpMaterial(k, *material)) {
            prototypeWarn(*entity, "has a material whose shader names no billboard shader");
        }
    }
    if (!instanceSetBoundsUsable(prototypeMesh->localBounds)) {
        // The billboard figures keep their defaults: the imposter columns and billboards are laid out from
        // them and converted to texels.
        prototypeWarn(*entity, "has mesh bounds that are not finite numbers");
        // The bend scale does not depend on the bounds, so it is stored on this path too.
        bendScale = factor;
        return;
    }
    bounds = prototypeMesh->localBounds;
    const Vector3 lo = bounds.center - bounds.extent;
    const Vector3 hi = bounds.center + bounds.extent;
    billboardTop = hi.y;
    billboardHeight = 2.0f * bounds.extent.y;
    // Measured from the entity origin, not the box centre, so an off-centre mesh gets a wider
    // billboard. Centre (0.5, 3, 0) with extent (1, 3, 1.2) spans x -0.5 to 1.5 and z -1.2 to 1.2:
    // reach 1.5, width 3, height 6, aspect 0.5.
    const float reach = std::max({std::fabs(lo.x), std::fabs(hi.x), std::fabs(lo.z), std::fabs(hi.z)});
    billboardWidth = reach * kTreeBillboardWidthFactor;
    // A flat mesh has no height: its aspect stays 1 rather than dividing by zero.
    billboardAspect = billboardHeight > 0.0f ? billboardWidth / billboardHeight : 1.0f;
    bendScale = factor;
}

bool TerrainInstancePrototypeRuntime::setUpMaterial(int32_t i, Material& m) {
    if (i < 0 || static_cast<size_t>(i) >= materialCopies.size()) {
        return true;
    }
    const auto slot = static_cast<size_t>(i);
    const NameId colorName(kTreeColorProperty);
    const NameId factorName(kTreeFactorProperty);
    materialColors[slot] =
        m.hasProperty(colorName.id) ? m.getColor(colorName.id) : ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
    materialFactors[slot] = 1.0f;
    if (m.hasProperty(factorName.id)) {
        const float f = m.getFloat(factorName.id);
        // A factor of 0 (or one that is not a number) would make the billboard factor infinite: it stays 1.
        if (f > 0.0f || f < 0.0f) {
            // A factor of 0.5 gives 1 and 0.25 gives 2; a negative factor keeps its sign.
            materialFactors[slot] = static_cast<float>(0.5 / static_cast<double>(f));
        }
    }
    // Old copies go first, so a slot can be set up again without leaving unused materials behind.
    destroyOwnedCopy(materialCopies[slot]);
    destroyOwnedCopy(billboardMaterials[slot]);
    materialCopies[slot] = makeOwnedCopy(m);
    // A second copy, because the shader and properties set below must not reach the plain copy or
    // the source material.
    billboardMaterials[slot] = makeOwnedCopy(m);
    Material* billboard = billboardMaterials[slot];
    Shader* shader = billboard != nullptr ? billboard->getShaderOrDefault() : nullptr;
    Shader* billboardShader =
        shader != nullptr ? shader->findDependency(String(kTreeBillboardDependencyKey)) : nullptr;
    // A failed copy also ends here, since it yields no shader, so billboard is not null below.
    // When only the dependency is missing, the slot keeps a billboard copy that still has the
    // source's shader.
    if (billboardShader == nullptr) {
        return false;
    }
    billboard->setShader(billboardShader);
    billboard->setColor(colorName.id, materialColors[slot]);
    billboard->setFloat(NameId(kTreeBillboardFactorProperty).id, materialFactors[slot]);
    Matrix4x4 identity;
    identity.setIdentity();
    billboard->setMatrix(NameId(kTreeBillboardMatrixProperty).id, identity.m);
    return true;
}

} // namespace vireo
