/*
 * Turns the keys of animation curves (class, path, attribute, script) into records of which object
 * and value a curve writes. A LegacyBindingKeySet gathers the distinct keys and numbers them;
 * bindLegacyKeys resolves each one from the root transform through findLegacyTarget and
 * bindLegacyAttribute, and stores the result in the target array at the key's number.
 * compactLegacyCurveTargets runs after that, dropping what did not bind and renumbering keys and
 * records together. The type-tree cache is one shared instance that saves rebuilding field
 * layouts; binding also works without it.
 */
#include "animation/legacy/LegacyCurveBinding.h"

#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptComponent.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TypeTree.h"
#include "world/AnimationBindingRegistry.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstring>

namespace vireo {

const char* const kLegacyRotationAttribute = kRotationAttributeName;
const char* const kLegacyPositionAttribute = kPositionAttributeName;
const char* const kLegacyScaleAttribute = kScaleAttributeName;
const char* const kLegacyEntityActiveAttribute = kEntityActiveAttributeName;
// Type-tree names of the signed and unsigned 32-bit integers; legacyFieldKind maps them to the
// field kinds A and B.
const char* const kLegacyTypeNameA = kTypeNameSInt32;
const char* const kLegacyTypeNameB = kTypeNameUInt32;

namespace {

// The class id of both marker keys; no class has it.
constexpr int32_t kLegacyMarkerClassId = -1;
// A field's meta flag that lets an unsigned byte bind as a boolean.
constexpr uint32_t kLegacyMetaByteAsBool = 0x100;

// A marker is recognised by class id and hash together, so a real key whose hash happens to equal
// a marker's is still live.
bool legacyIsEmptyMarker(const LegacyBindingKey& key) {
    return key.classId == kLegacyMarkerClassId && key.hash == kLegacyKeyHashEmpty;
}
bool legacyIsDeletedMarker(const LegacyBindingKey& key) {
    return key.classId == kLegacyMarkerClassId && key.hash == kLegacyKeyHashDeleted;
}
LegacyBindingKey legacyMarker(uint32_t hash) {
    LegacyBindingKey key;
    key.classId = kLegacyMarkerClassId;
    key.hash = hash;
    return key;
}

// Null and empty text compare equal, so a key without a path matches one with an empty path,
// provided their hashes agree too.
bool legacyTextEquals(const char* a, const char* b) {
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

} // namespace

// ---- key set ----

LegacyBindingKeySet::LegacyBindingKeySet() : buckets(kMemLabelTemp) {
    // The buckets must exist before reserve runs: it doubles the current size, which would never
    // grow from 0, and probe masks with the size minus one.
    buckets.resize(kMinimumBuckets, legacyMarker(kLegacyKeyHashEmpty));
    reserve(kInitialReserve);
}

// The hash and class id are compared first, which settles most mismatches without touching the
// strings. The script is compared by pointer, not by content.
bool LegacyBindingKeySet::keysEqual(const LegacyBindingKey& a, const LegacyBindingKey& b) {
    return a.hash == b.hash && a.classId == b.classId && legacyTextEquals(a.path, b.path) &&
           legacyTextEquals(a.attribute, b.attribute) && a.script == b.script;
}

bool LegacyBindingKeySet::isLive(size_t bucket) const {
    const LegacyBindingKey& key = buckets[bucket];
    return !legacyIsEmptyMarker(key) && !legacyIsDeletedMarker(key);
}

// Returns the first live bucket at or after the given one, or the bucket count when none is left.
// Loops over the set start with 0 and continue with the last bucket plus one.
size_t LegacyBindingKeySet::skipEmptyAndDeleted(size_t bucket) const {
    while (bucket < buckets.size() && !isLive(bucket)) {
        ++bucket;
    }
    return bucket;
}

// Ends with exactly one result set: found for a key already present, otherwise freeSlot for the
// place to put it. The loop has no other exit than a match or an empty bucket, so the table must
// always keep an empty bucket; insert ensures this by holding live keys and deleted markers to
// half the buckets.
void LegacyBindingKeySet::probe(const LegacyBindingKey& key, int64_t& found, int64_t& freeSlot) const {
    // The mask works only for a power-of-two bucket count, which is why sizes change by doubling
    // and halving alone.
    const size_t mask = buckets.size() - 1;
    size_t index = key.hash & mask;
    found = -1;
    freeSlot = -1;
    int64_t firstDeleted = -1;
    for (size_t step = 1;; ++step) {
        const LegacyBindingKey& bucket = buckets[index];
        if (legacyIsEmptyMarker(bucket)) {
            // The first deleted bucket passed on the way is preferred, but only once an empty
            // bucket proves the key absent; taking it earlier could store a duplicate of a key
            // further along.
            freeSlot = firstDeleted >= 0 ? firstDeleted : static_cast<int64_t>(index);
            return;
        }
        if (legacyIsDeletedMarker(bucket)) {
            if (deleted != 0 && firstDeleted < 0) {
                firstDeleted = static_cast<int64_t>(index);
            }
        } else if (keysEqual(bucket, key)) {
            found = static_cast<int64_t>(index);
            return;
        }
        // The step grows by one each time, which visits every bucket of a power-of-two table. With
        // 64 buckets and hash 70 the order is 6, 7, 9, 12 and so on.
        index = (index + step) & mask;
    }
}

// Returns a bucket position, not the key's index, or -1 when absent. The position is valid only
// until the next rebuild.
int64_t LegacyBindingKeySet::find(const LegacyBindingKey& key) const {
    if (liveCount() == 0) {
        return -1;
    }
    int64_t found = -1;
    int64_t freeSlot = -1;
    probe(key, found, freeSlot);
    return found;
}

// Moves the live keys into a fresh table and drops the deleted markers. Keys keep their index, so
// target records stay matched, but bucket positions change. The new count must be a power of two
// with room for the live keys and at least one empty bucket.
void LegacyBindingKeySet::rebuild(size_t newBucketCount) {
    DynamicArray<LegacyBindingKey> old(kMemLabelTemp);
    old.swap(buckets);
    buckets.resize(newBucketCount, legacyMarker(kLegacyKeyHashEmpty));
    used = 0;
    deleted = 0;
    for (const LegacyBindingKey& key : old) {
        if (!legacyIsEmptyMarker(key) && !legacyIsDeletedMarker(key)) {
            int64_t found = -1;
            int64_t freeSlot = -1;
            probe(key, found, freeSlot);
            // The old table held no duplicates, so the probe cannot find the key and freeSlot is
            // always set.
            buckets[static_cast<size_t>(freeSlot)] = key;
            ++used;
        }
    }
}

// Only grows, until the count fills at most half the buckets: from 64 buckets, a count of 100
// needs 200 and gives 256.
void LegacyBindingKeySet::reserve(size_t count) {
    size_t wanted = buckets.size();
    while (count * 2 > wanted) {
        wanted *= 2;
    }
    if (wanted != buckets.size()) {
        rebuild(wanted);
    }
}

// Returns the index of the key, the existing one for a duplicate. A new key gets the live count as
// its index, so indexes run without gaps from 0 as long as keys are erased only together with a
// renumbering, as compactLegacyCurveTargets does.
int32_t LegacyBindingKeySet::insert(LegacyBindingKey key) {
    int64_t found = -1;
    int64_t freeSlot = -1;
    probe(key, found, freeSlot);
    if (found >= 0) {
        return buckets[static_cast<size_t>(found)].index;
    }
    if (shrinkPending) {
        shrinkPending = false;
        size_t smaller = buckets.size();
        // Halves while the live keys would fill less than a fifth of the smaller table. With 10
        // live keys, 256 buckets go to 128 and then 64, but not to 32, since 50 is not below 32;
        // the minimum size may stop it sooner.
        while (smaller / 2 >= kMinimumBuckets && liveCount() * 5 < smaller / 2) {
            smaller /= 2;
        }
        if (smaller != buckets.size()) {
            rebuild(smaller);
        }
    }
    // Deleted markers count as used because they lengthen probes as live keys do. With 64 buckets
    // and 32 used, the next insert rebuilds: to 128 if all 32 are live, at 64 again if only 10
    // are.
    if ((used + 1) * 2 > buckets.size()) {
        // Purging the deleted markers is enough while the live keys stay under half full.
        rebuild((liveCount() + 1) * 2 > buckets.size() ? buckets.size() * 2 : buckets.size());
    }
    // Probed again because a rebuild above may have moved every bucket, leaving the earlier free
    // slot meaningless.
    probe(key, found, freeSlot);
    key.index = static_cast<int32_t>(liveCount());
    LegacyBindingKey& slot = buckets[static_cast<size_t>(freeSlot)];
    // A reused deleted bucket is already counted in used, so only the deleted count changes; an
    // empty one adds to used.
    if (legacyIsDeletedMarker(slot)) {
        --deleted;
    } else {
        ++used;
    }
    slot = key;
    return key.index;
}

void LegacyBindingKeySet::eraseAt(size_t bucket) {
    if (!isLive(bucket)) {
        return;
    }
    // A deleted marker, not an empty one: an empty bucket would end probes early and hide keys
    // stored beyond it.
    buckets[bucket] = legacyMarker(kLegacyKeyHashDeleted);
    ++deleted;
    if (liveCount() * 5 < buckets.size() && buckets.size() > kMinimumBuckets) {
        // The shrink is left to the next insert, so bucket positions hold while a caller erases in
        // a loop over the buckets.
        shrinkPending = true;
    }
}

// Discards all keys, so numbering starts again at 0.
void createLegacyKeySet(LegacyBindingKeySet& set) {
    set = LegacyBindingKeySet();
}

int32_t insertLegacyKey(LegacyBindingKeySet& set, const LegacyBindingKey& key) {
    return set.insert(key);
}

// ---- type-tree cache ----

namespace {
// Null until createLegacyTypeTreeCache runs and again after destroyLegacyTypeTreeCache; callers of
// the getter must expect null.
LegacyTypeTreeCache* g_legacyTypeTreeCache = nullptr;
} // namespace

// The cache owns its trees, so pointers returned by get end with it.
LegacyTypeTreeCache::~LegacyTypeTreeCache() {
    for (auto& entry : trees) {
        delete entry.second;
    }
}

// Builds the tree from the first object seen of a class and returns it for every later object of
// that class. Only offsets may therefore be taken from it, never addresses, and the layout must
// not differ between instances; scripts bypass the cache in legacyBindField.
const TypeTreeNode* LegacyTypeTreeCache::get(Object& object) {
    const int32_t classId = object.getClassId();
    auto found = trees.find(classId);
    if (found != trees.end()) {
        return found->second;
    }
    auto* tree = new TypeTreeNode();
    generateTypeTree(object, *tree, 0);
    trees.emplace(classId, tree);
    return tree;
}

LegacyTypeTreeCache* getLegacyTypeTreeCache() {
    return g_legacyTypeTreeCache;
}

void createLegacyTypeTreeCache() {
    if (g_legacyTypeTreeCache == nullptr) {
        g_legacyTypeTreeCache = VIREO_NEW(LegacyTypeTreeCache, kMemLabelAnimation);
    }
}

void destroyLegacyTypeTreeCache() {
    if (g_legacyTypeTreeCache != nullptr) {
        VIREO_DELETE(g_legacyTypeTreeCache, kMemLabelAnimation);
        g_legacyTypeTreeCache = nullptr;
    }
}

// ---- attribute parsing ----

namespace {

// Chooses the kind from the type name alone, except for an unsigned byte, which binds as a boolean
// only with its meta flag set. Every other type gives the unbound kind, which makes the field
// route fail.
uint32_t legacyFieldKind(const TypeTreeNode& node) {
    const char* type = node.typeName.c_str();
    if (std::strcmp(type, kTypeNameFloat) == 0) {
        return kLegacyKindFloat;
    }
    if (std::strcmp(type, kTypeNameBool) == 0) {
        return kLegacyKindBool;
    }
    if (std::strcmp(type, kTypeNameUInt8) == 0) {
        return (node.metaFlags & kLegacyMetaByteAsBool) != 0 ? kLegacyKindBool : kLegacyKindUnbound;
    }
    if (std::strcmp(type, kLegacyTypeNameA) == 0) {
        return kLegacyKindFieldA;
    }
    if (std::strcmp(type, kLegacyTypeNameB) == 0) {
        return kLegacyKindFieldB;
    }
    return kLegacyKindUnbound;
}

// The field route: the attribute as a '.'-separated path into the target's type tree.
bool legacyBindField(LegacyTypeTreeCache* cache, int32_t classId, Object* target, const char* attribute,
                     void*& valueOut, uint32_t& typeCodeOut) {
    // Declared at function scope because the node found below points into this tree when the cache
    // is not used.
    TypeTreeNode ownTree;
    const TypeTreeNode* tree = nullptr;
    uint8_t* instanceStart = nullptr;
    uint8_t* instanceEnd = nullptr;
    if (classId == kLegacyScriptClassId) {
        auto* script = static_cast<ScriptComponent*>(target);
        // Without a managed instance there is no memory to hold the script's fields, so the curve
        // stays unbound.
        if (script->instance() == nullptr) {
            return false;
        }
        instanceStart = reinterpret_cast<uint8_t*>(script->instance());
        const int32_t instanceSize =
            script->scriptClass() != nullptr ? managedInstanceSize(script->scriptClass()) : 0;
        // With no script class the range is empty, so no field address can pass the test below.
        instanceEnd = instanceStart + (instanceSize > 0 ? instanceSize : 0);
        // Built anew for each script, since its nodes can carry addresses inside this particular
        // instance.
        generateTypeTree(*target, ownTree, 0);
        tree = &ownTree;
    } else if (cache != nullptr) {
        tree = cache->get(*target);
    } else {
        generateTypeTree(*target, ownTree, 0);
        tree = &ownTree;
    }
    const TypeTreeNode* node = findTypeTreeNodeByPath(*tree, attribute);
    if (node == nullptr) {
        return false;
    }
    const uint32_t kind = legacyFieldKind(*node);
    if (kind == kLegacyKindUnbound) {
        return false;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(target);
    // A script's field is written in place only when it lies in the managed instance itself: a field of
    // another managed object the script refers to is not the script's to animate.
    if (classId == kLegacyScriptClassId && node->byteOffset < 0 && node->address != nullptr &&
        node->address >= instanceStart && node->address < instanceEnd) {
        valueOut = node->address;
    } else if (node->byteOffset >= 0) {
        // Fields with an offset are addressed from the start of the native object: offset 24 gives
        // the target's address plus 24 bytes.
        valueOut = base + node->byteOffset;
    } else {
        return false;
    }
    typeCodeOut = kind;
    return true;
}

// The name id is masked before it is shifted, to keep its high bits out of the component's place
// above it. Component must be 0 to 3, as the callers pass.
uint32_t legacyPackMaterialKind(uint32_t kind, int32_t nameId, uint32_t component) {
    return kind | ((static_cast<uint32_t>(nameId) & kLegacyKindNameMask) << kLegacyKindIndexShift) |
           (component << kLegacyKindComponentShift);
}

// "[index].name", "name", "name.c": the material index, the property and its component.
bool legacyBindMaterialAttribute(const char* attribute, void*& valueOut, uint32_t& typeCodeOut) {
    // Without an index in brackets the first material is meant. For "[2]._Tint.g" the index is 2,
    // the property "_Tint" and the component 1.
    int32_t materialIndex = 0;
    const char* rest = attribute;
    if (rest[0] == '[') {
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr) {
            return false;
        }
        materialIndex = parseInteger(rest + 1);
        rest = dot + 1;
    }
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr) {
        const NameId name(rest);
        // The value here is the material index and name id packed together, not an address to
        // write through.
        valueOut = packLegacyMaterialValue(materialIndex, name.id);
        typeCodeOut = legacyPackMaterialKind(kLegacyKindMaterialFloat, name.id, 0);
        return true;
    }
    const String propertyName(rest, static_cast<size_t>(dot - rest));
    const NameId name(propertyName.c_str());
    const char selector = dot[1];
    const size_t length = std::strlen(attribute);
    // For the texture transform the last letter picks the axis: selector 's' gives component 0 for
    // x and 1 otherwise, selector 'o' gives 2 and 3.
    const char last = length > 0 ? attribute[length - 1] : '\0';
    uint32_t kind = kLegacyKindMaterialVector;
    uint32_t component = 0;
    switch (selector) {
    case 'r':
        if (dot[2] != '\0') {
            return false;
        }
        component = 0;
        break;
    case 'x':
        component = 0;
        break;
    case 'g':
    case 'y':
        component = 1;
        break;
    case 'b':
    case 'z':
        component = 2;
        break;
    case 'a':
    case 'w':
        component = 3;
        break;
    case 's':
        kind = kLegacyKindMaterialTextureTransform;
        component = last == 'x' ? 0 : 1;
        break;
    case 'o':
        kind = kLegacyKindMaterialTextureTransform;
        component = last == 'x' ? 2 : 3;
        break;
    default:
        valueOut = nullptr;
        typeCodeOut = 0;
        return false;
    }
    valueOut = packLegacyMaterialValue(materialIndex, name.id);
    typeCodeOut = legacyPackMaterialKind(kind, name.id, component);
    return true;
}

} // namespace

// Tries the special attributes of the class first and falls back to the field route for names they
// do not cover. Materials never fall back, nor do blend shape names, even when the shape is
// missing. classId must fit the target's real type because the casts are unchecked; for materials
// the target is the renderer. On failure the caller must ignore both outputs.
bool bindLegacyAttribute(LegacyTypeTreeCache* cache, int32_t classId, Object* target, const char* attribute,
                         void*& valueOut, uint32_t& typeCodeOut) {
    valueOut = nullptr;
    typeCodeOut = 0;
    if (target == nullptr || attribute == nullptr) {
        return false;
    }
    if (classId == kLegacyTransformClassId) {
        auto* transform = static_cast<Transform*>(target);
        if (std::strcmp(attribute, kLegacyPositionAttribute) == 0) {
            // Points straight into the transform, so the record is usable only while that
            // transform exists.
            valueOut = &transform->localPosition;
            typeCodeOut = kLegacyKindPosition;
            return true;
        }
        if (std::strcmp(attribute, kLegacyRotationAttribute) == 0) {
            valueOut = &transform->localRotation;
            typeCodeOut = kLegacyKindRotation;
            return true;
        }
        if (std::strcmp(attribute, kLegacyScaleAttribute) == 0) {
            valueOut = &transform->localScale;
            typeCodeOut = kLegacyKindScale;
            return true;
        }
    } else if (classId == kLegacyMaterialClassId) {
        return legacyBindMaterialAttribute(attribute, valueOut, typeCodeOut);
    } else if (classId == kLegacyEntityClassId) {
        if (std::strcmp(attribute, kLegacyEntityActiveAttribute) == 0) {
            // The entity itself stands as the value, not a field in it; the kind tells the writer
            // so.
            valueOut = target;
            typeCodeOut = kLegacyKindEntityActive;
            return true;
        }
    } else if (classId == kLegacySkinningRendererClassId) {
        const size_t prefixLength = sizeof(kBlendShapePrefix) - 1;
        if (std::strncmp(attribute, kBlendShapePrefix, prefixLength) == 0) {
            Mesh* mesh = static_cast<SkinningRenderer*>(target)->getMesh();
            const int32_t shape =
                mesh != nullptr ? mesh->blendShapeData.findChannelByName(attribute + prefixLength) : -1;
            if (shape < 0) {
                return false;
            }
            // The shape index travels in the bits above the kind and the value stays null. Such a
            // code must be masked with kLegacyKindMask before it is compared with a plain kind.
            typeCodeOut = kLegacyKindBlendShape + (static_cast<uint32_t>(shape) << kLegacyKindIndexShift);
            return true;
        }
    }
    return legacyBindField(cache, classId, target, attribute, valueOut, typeCodeOut);
}

// ---- keys to targets ----

Object* findLegacyTarget(const LegacyBindingKey& key, Transform& root) {
    // An empty or null path means the root itself; a path that leads nowhere leaves the key
    // without a target.
    Transform* transform = &root;
    if (key.path != nullptr && key.path[0] != '\0') {
        transform = root.findByPath(key.path);
        if (transform == nullptr) {
            return nullptr;
        }
    }
    if (key.classId == kLegacyTransformClassId) {
        return transform;
    }
    Entity* entity = transform->getEntity();
    if (entity == nullptr) {
        return nullptr;
    }
    if (key.classId == kLegacyEntityClassId) {
        return entity;
    }
    if (key.classId == kLegacyMaterialClassId) {
        // Material keys resolve to the entity's renderer, of whatever derived class; the material
        // index is in the attribute.
        return entity->findComponentDerivedFrom(kLegacyRendererClassId);
    }
    if (key.classId == kLegacyScriptClassId) {
        if (key.script == nullptr) {
            return nullptr;
        }
        // Scripts are looked up through a registered route, by the instance id of the script
        // asset. Without a route, script keys simply do not bind.
        const ScriptBindingRoute* route = getScriptBindingRoute();
        if (route == nullptr || route->findScript == nullptr) {
            return nullptr;
        }
        void* instance = nullptr;
        void* managedClass = nullptr;
        return route->findScript(*entity, key.script->getInstanceId(), instance, managedClass);
    }
    return entity->findComponentByClassId(key.classId);
}

// Resets the record first, so a key that fails leaves nothing behind from an earlier bind.
bool bindLegacyCurve(LegacyTypeTreeCache* cache, const LegacyBindingKey& key, LegacyCurveTarget& out,
                     Transform& root) {
    out = LegacyCurveTarget();
    Object* target = findLegacyTarget(key, root);
    if (target == nullptr) {
        return false;
    }
    void* value = nullptr;
    uint32_t code = 0;
    if (!bindLegacyAttribute(cache, key.classId, target, key.attribute, value, code)) {
        return false;
    }
    out.targetId = target->getInstanceId();
    out.value = value;
    out.kind = code;
    out.target = target;
    return true;
}

namespace {

using LegacyMarkedTransforms = DynamicArray<Transform*>;

// Needs the list sorted by pointer; bindLegacyKeys sorts it before the collection starts.
bool legacyIsMarked(const LegacyMarkedTransforms& marked, Transform* transform) {
    return std::binary_search(marked.begin(), marked.end(), transform);
}

// Depth-first from the root: the first animated transform on each branch is handed out; its subtree is
// covered by its own notification.
void legacyCollectAnimated(Transform& transform, const LegacyMarkedTransforms& marked,
                           DynamicArray<Transform*>& out, int32_t depth) {
    if (legacyIsMarked(marked, &transform)) {
        out.pushBack(&transform);
        return;
    }
    // Tested after the mark, so a marked transform at the depth limit is still handed out; only
    // the descent stops.
    if (depth >= kTransformMaxHierarchyDepth) {
        return;
    }
    for (size_t i = 0; i < transform.getChildCount(); ++i) {
        if (Transform* child = transform.getChild(i)) {
            legacyCollectAnimated(*child, marked, out, depth + 1);
        }
    }
}

// Other kinds give 0, which leaves the mask unchanged when it is combined.
int32_t legacyChannelBit(uint32_t code) {
    switch (code) {
    case kLegacyKindPosition:
        return kLegacyChannelPosition;
    case kLegacyKindRotation:
        return kLegacyChannelRotation;
    case kLegacyKindScale:
        return kLegacyChannelScale;
    default:
        return 0;
    }
}

} // namespace

// Fills one record per live key, at the key's index. The indexes must therefore be unique and
// below the live count, which holds after plain inserts or a compaction.
void bindLegacyKeys(LegacyTypeTreeCache* cache, LegacyBindingKeySet& set, Transform& root,
                    LegacyCurveTargetArray& targets, DynamicArray<Transform*>& animatedTransforms,
                    int32_t& channelMask) {
    // Cleared before resizing so that every record starts from its default rather than from the
    // previous bind.
    targets.clear();
    targets.resize(set.liveCount());
    animatedTransforms.clear();
    channelMask = 0;
    // The animated marks live only for this bind: a sorted list of the transforms that keys write.
    LegacyMarkedTransforms marked(kMemLabelTemp);
    for (size_t bucket = set.skipEmptyAndDeleted(0); bucket < set.bucketCount();
         bucket = set.skipEmptyAndDeleted(bucket + 1)) {
        const LegacyBindingKey& key = set.at(bucket);
        LegacyCurveTarget& record = targets[static_cast<size_t>(key.index)];
        if (!bindLegacyCurve(cache, key, record, root)) {
            // The unbound record keeps its place, so the indexes of the other keys stay right
            // until compaction.
            continue;
        }
        if (key.classId == kLegacyTransformClassId) {
            // A transform with several curves is listed several times, which the binary search
            // tolerates.
            marked.pushBack(static_cast<Transform*>(record.target));
            channelMask |= legacyChannelBit(record.kind);
        }
    }
    std::sort(marked.begin(), marked.end());
    legacyCollectAnimated(root, marked, animatedTransforms, 0);
}

// Removes unbound records and their keys and closes the gaps. Any curve table laid out by the old
// indexes no longer matches afterwards.
void compactLegacyCurveTargets(LegacyBindingKeySet& set, LegacyCurveTargetArray& targets) {
    if (set.liveCount() == targets.size()) {
        bool allBound = true;
        for (const LegacyCurveTarget& record : targets) {
            allBound = allBound && record.kind != kLegacyKindUnbound;
        }
        if (allBound) {
            return;
        }
    }
    if (set.liveCount() == 0) {
        targets.freeStorage();
        return;
    }
    // New positions of the kept records, in index order.
    DynamicArray<int32_t> newIndex(kMemLabelTemp);
    newIndex.resize(targets.size(), -1);
    LegacyCurveTargetArray kept(targets.label());
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].kind != kLegacyKindUnbound) {
            // With records bound, unbound, bound the new indexes are 0, -1, 1: the key at 2 moves
            // to 1 and the key at 1 is erased.
            newIndex[i] = static_cast<int32_t>(kept.size());
            kept.pushBack(targets[i]);
        }
    }
    for (size_t bucket = set.skipEmptyAndDeleted(0); bucket < set.bucketCount();
         bucket = set.skipEmptyAndDeleted(bucket + 1)) {
        LegacyBindingKey& key = set.at(bucket);
        const int32_t index = key.index >= 0 && static_cast<size_t>(key.index) < newIndex.size()
                                  ? newIndex[static_cast<size_t>(key.index)]
                                  : -1;
        if (index < 0) {
            // Erasing inside the loop is possible because eraseAt only writes a marker and never
            // rebuilds the table.
            set.eraseAt(bucket);
        } else {
            key.index = index;
        }
    }
    // The kept array was made with the targets' own memory label, so the swap leaves the storage
    // under the same label.
    targets.swap(kept);
}

// Wakes the target only for plain float and boolean fields. The second test on the kind rejects
// codes with an index or name packed above the mask, and a default record without a target is
// passed over.
void notifyLegacyBoundTarget(const LegacyCurveTarget& entry) {
    const uint32_t kind = entry.kind & kLegacyKindMask;
    if ((kind == kLegacyKindFloat || kind == kLegacyKindBool) && entry.kind <= kLegacyKindMask &&
        entry.target != nullptr) {
        entry.target->awake(kAwakeAnimated);
    }
}

} // namespace vireo
