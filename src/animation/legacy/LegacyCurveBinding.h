#pragma once
// Binding of the older animation component's curves to the scene. A clip's curve names its target by text:
// a transform path below the component's entity, a class id and an attribute. Before it plays, the
// component gathers the distinct (path, class, attribute, script) keys of all its clips into a key set,
// each key with a dense index, and binds every key to a target object and a raw value address
// (LegacyCurveTarget). Attribute texts become a value address and a packed type code here: the transform
// channels, fields found through the target's type tree, an entity's active state, blend-shape weights and
// material properties.
//
// Binding failures are silent: the key's record keeps type code 0 and the property is left alone.
// Main thread only.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>
#include <map>

namespace vireo {

class Object;
class Transform;
class TypeTreeNode;

// The attribute texts of the transform channels (the clip's own names of them).
extern const char* const kLegacyRotationAttribute;
extern const char* const kLegacyPositionAttribute;
extern const char* const kLegacyScaleAttribute;
// The entity attribute of its active state.
extern const char* const kLegacyEntityActiveAttribute;
// A skinning renderer attribute naming a blend shape: this prefix, then the shape's name.
inline constexpr char kBlendShapePrefix[] = "blendShape.";
// Field type names that bind as kinds 9 and 10 (nothing writes them).
extern const char* const kLegacyTypeNameA;
extern const char* const kLegacyTypeNameB;

// Value kinds of a bound record (bits 0-3 of LegacyCurveTarget::kind).
inline constexpr uint32_t kLegacyKindUnbound = 0;
inline constexpr uint32_t kLegacyKindPosition = 1;
inline constexpr uint32_t kLegacyKindRotation = 2;
inline constexpr uint32_t kLegacyKindScale = 3;
inline constexpr uint32_t kLegacyKindFloat = 5;
inline constexpr uint32_t kLegacyKindBool = 6;
inline constexpr uint32_t kLegacyKindBlendShape = 7;
inline constexpr uint32_t kLegacyKindEntityActive = 8;
inline constexpr uint32_t kLegacyKindFieldA = 9;
inline constexpr uint32_t kLegacyKindFieldB = 10;
inline constexpr uint32_t kLegacyKindMaterialFloat = 11;
inline constexpr uint32_t kLegacyKindMaterialVector = 12;
inline constexpr uint32_t kLegacyKindMaterialTextureTransform = 13;
inline constexpr uint32_t kLegacyKindMask = 0xF;
inline constexpr uint32_t kLegacyKindIndexShift = 4;
inline constexpr uint32_t kLegacyKindNameMask = 0xFFFFFF;
inline constexpr uint32_t kLegacyKindComponentShift = 28;

// The channel-mask bits a transform key adds (the change flags of the transform).
inline constexpr int32_t kLegacyChannelPosition = 1;
inline constexpr int32_t kLegacyChannelRotation = 2;
inline constexpr int32_t kLegacyChannelScale = 8;

// Class ids the binding treats apart.
inline constexpr int32_t kLegacyEntityClassId = 1;
inline constexpr int32_t kLegacyTransformClassId = 4;
inline constexpr int32_t kLegacyMaterialClassId = 21;
inline constexpr int32_t kLegacyRendererClassId = 25;
inline constexpr int32_t kLegacyScriptClassId = 114;
inline constexpr int32_t kLegacySkinningRendererClassId = 137;

// One bound property. For the material kinds value holds the material index in its low 32 bits and the
// property's whole NameId in its high 32 bits (the kind keeps only 24 bits of it).
struct LegacyCurveTarget {
    int32_t targetId = 0;
    void* value = nullptr;
    uint32_t kind = 0;
    // Bit m: active state m has a curve for this entry (the blending fills it; 0 when bound).
    uint32_t stateMask = 0;
    Object* target = nullptr;
};
using LegacyCurveTargetArray = DynamicArray<LegacyCurveTarget>;

// The material index and full property NameId packed into LegacyCurveTarget::value.
inline void* packLegacyMaterialValue(int32_t materialIndex, int32_t nameId) {
    return reinterpret_cast<void*>((static_cast<uint64_t>(static_cast<uint32_t>(nameId)) << 32) |
                                   static_cast<uint32_t>(materialIndex));
}
inline int32_t legacyMaterialIndex(const LegacyCurveTarget& entry) {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.value)));
}
inline int32_t legacyMaterialNameId(const LegacyCurveTarget& entry) {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.value) >> 32));
}

struct LegacyBindingKey {
    const char* path = "";
    int32_t classId = -1;
    const char* attribute = "";
    Object* script = nullptr;
    uint32_t hash = 0;
    int32_t index = 0;
};

// The key set: open addressing over a power-of-two bucket count (at least 32), probed from the key hash by
// triangular steps, with empty and deleted marker keys. Grows above half full, shrinks below a fifth.
class LegacyBindingKeySet {
public:
    static constexpr size_t kMinimumBuckets = 32;
    static constexpr size_t kInitialReserve = 1024;

    LegacyBindingKeySet();

    // (found index, free index), one of them -1.
    void probe(const LegacyBindingKey& key, int64_t& found, int64_t& freeSlot) const;
    // The bucket index of the key, or -1.
    int64_t find(const LegacyBindingKey& key) const;
    // The key's index: the existing one when an equal key is present, else the next dense index.
    int32_t insert(LegacyBindingKey key);
    void eraseAt(size_t bucket);

    size_t liveCount() const { return used - deleted; }
    size_t bucketCount() const { return buckets.size(); }
    // True for a bucket that holds a live key.
    bool isLive(size_t bucket) const;
    // The first live bucket at or after bucket (bucketCount at the end).
    size_t skipEmptyAndDeleted(size_t bucket) const;
    LegacyBindingKey& at(size_t bucket) { return buckets[bucket]; }

    static bool keysEqual(const LegacyBindingKey& a, const LegacyBindingKey& b);

private:
    void rebuild(size_t newBucketCount);
    void reserve(size_t count);

    DynamicArray<LegacyBindingKey> buckets;
    size_t used = 0;
    size_t deleted = 0;
    bool shrinkPending = false;
};

// Sets up the set's markers and room for 1024 keys (what the constructor already did; kept as the named
// step of a rebuild).
void createLegacyKeySet(LegacyBindingKeySet& set);
int32_t insertLegacyKey(LegacyBindingKeySet& set, const LegacyBindingKey& key);

// Generated type trees of native classes by class id, for the field route.
class LegacyTypeTreeCache {
public:
    LegacyTypeTreeCache() = default;
    ~LegacyTypeTreeCache();
    LegacyTypeTreeCache(const LegacyTypeTreeCache&) = delete;
    LegacyTypeTreeCache& operator=(const LegacyTypeTreeCache&) = delete;

    // The class's tree, generated from object on the first request.
    const TypeTreeNode* get(Object& object);

private:
    std::map<int32_t, TypeTreeNode*> trees;
};
// The process-wide cache: null before createLegacyTypeTreeCache and after destroyLegacyTypeTreeCache.
LegacyTypeTreeCache* getLegacyTypeTreeCache();
void createLegacyTypeTreeCache();
void destroyLegacyTypeTreeCache();

// The attribute of a class on target into a value address and type code; false (null, 0) when it does not
// bind. cache may be null (field trees are then generated and dropped at once).
bool bindLegacyAttribute(LegacyTypeTreeCache* cache, int32_t classId, Object* target, const char* attribute,
                         void*& valueOut, uint32_t& typeCodeOut);
// The object a key names below root: null when the path or the component is missing.
Object* findLegacyTarget(const LegacyBindingKey& key, Transform& root);
// Binds one key outside a set.
bool bindLegacyCurve(LegacyTypeTreeCache* cache, const LegacyBindingKey& key, LegacyCurveTarget& out,
                     Transform& root);
// Binds every live key of the set at its index of targets; collects the transforms to notify (the top
// animated transforms of the hierarchy) and the channel mask.
void bindLegacyKeys(LegacyTypeTreeCache* cache, LegacyBindingKeySet& set, Transform& root,
                    LegacyCurveTargetArray& targets, DynamicArray<Transform*>& animatedTransforms,
                    int32_t& channelMask);
// Drops unbound records, renumbers the keys of the kept ones and removes the keys of the dropped ones.
void compactLegacyCurveTargets(LegacyBindingKeySet& set, LegacyCurveTargetArray& targets);
// Tells a component or script whose field was written (kinds 5 and 6) through its awake with the animated
// mode; other kinds do nothing.
void notifyLegacyBoundTarget(const LegacyCurveTarget& entry);

} // namespace vireo
