#pragma once
// The reference-remap transfer kind: it visits only the object references of an object and passes each
// through a remapping function object, together with the reference's meta flags. Built with write-back it
// stores the returned ids into the fields (rewriting references after objects were copied); without, it
// only looks (collecting the objects an object depends on).
//
// Class transfers run it like the other kinds (StreamReader.h): primitives, alignment, counts and data
// blocks do nothing; a reference field calls remapReference, or the transfers of ObjectReferenceTransfers.h,
// which do. Meta flags pushed around a field combine with those of the enclosing fields.

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class LazyObjectReference;
class Object;
struct ObjectReference;

// The function object that a remapper calls for every reference.
class ReferenceRemapFunctor {
public:
    virtual int32_t remap(int32_t instanceId, uint32_t metaFlags) = 0;
    virtual ~ReferenceRemapFunctor() = default;
};

class ReferenceRemapper {
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kSwapsBytes = false;

    // functor null, meta-flag stack {0}. The stack's first kInlineMetaFlagDepth entries live in the
    // remapper itself, so that a walk over one object's few nested fields allocates nothing; deeper entries
    // live in the calling thread's temporary memory.
    static constexpr size_t kInlineMetaFlagDepth = 4;
    ReferenceRemapper(uint32_t transferFlags, bool writeBackIds);
    ReferenceRemapper(const ReferenceRemapper&) = delete;
    ReferenceRemapper& operator=(const ReferenceRemapper&) = delete;
    ~ReferenceRemapper() = default;

    // Makes (current meta flags | metaFlags) current.
    void pushMetaFlags(uint32_t metaFlags);
    // Restores the meta flags in force before the last push; the bottom entry 0 stays.
    void popMetaFlags();

    // The convention for one reference field: push the field's meta flags, take its instance id (a lazy
    // field's stored id, or the id of the object it points to, 0 for none), remap it with the current
    // flags, store the answer when writing back (a lazy field in its unresolved form), pop.
    void remapReference(LazyObjectReference& reference, uint32_t metaFlags);
    void remapReference(ObjectReference& reference, uint32_t metaFlags);
    void remapReference(int32_t& instanceId, uint32_t metaFlags);

    // The kind interface shared with the stream kinds: nothing but references is visited.
    template <typename T> void transfer(T&, const char* = nullptr, uint32_t = 0) {}
    void align() {}
    void setVersion(int32_t) {}
    void transferElementCount(uint32_t&, uint32_t) {}
    void transferDataBlockSize(uint32_t&, const char* = nullptr, uint32_t = 0) {}
    void transferDataBlockBytes(uint32_t, const void*) {}
    uint32_t getFlags() const { return flags; }
    bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }

    uint32_t getCurrentMetaFlags() const { return currentMetaFlags; }
    size_t metaFlagDepth() const { return inlineMetaFlagCount + metaFlagStack.size(); }
    bool isWritingBack() const { return writeBack != 0; }

    uint32_t flags;
    // Set by the caller after construction; not owned.
    ReferenceRemapFunctor* functor = nullptr;
    // The field and reference type names of the reference being remapped, for a functor that reports on
    // it; null when the transfer remaps a reference without naming it.
    const char* currentFieldName = nullptr;
    const char* currentTypeName = nullptr;
    // The bottom of the meta-flag stack (entry 0 is the bottom's 0) and the entries above it.
    uint32_t inlineMetaFlags[kInlineMetaFlagDepth] = {};
    uint32_t inlineMetaFlagCount = 1;
    DynamicArray<uint32_t> metaFlagStack;
    uint32_t currentMetaFlags = 0;
    uint8_t writeBack;
};

inline void transferVector3(ReferenceRemapper&, void*) {}
inline void transferVector4(ReferenceRemapper&, void*) {}

// The meta flag of references that the dependency collector follows.
inline constexpr uint32_t kMetaFollowDependency = 0x40;

using InstanceIdSet = TreeSet<int32_t>;

// Collects an object and every object reachable from it through references whose accumulated meta flags
// hold kMetaFollowDependency; each object is walked once, depth first. Ids that resolve to nothing are
// passed over and returned unchanged.
class DependencyCollector : public ReferenceRemapFunctor {
public:
    explicit DependencyCollector(InstanceIdSet* set) : collected(set) {}
    int32_t remap(int32_t instanceId, uint32_t metaFlags) override;

    InstanceIdSet* collected;
};

// Inserts object's id and those of all its dependencies into set.
void collectDependencies(Object& object, InstanceIdSet& set);

} // namespace vireo
